// Whatever other X clients send, receiving it never crashes, hangs or grows
// without bound, and what reaches the memo is text it can hold: the drop
// receiver's reading of a drag's offer (its enter message and its list of
// kinds) and the receiving of a selection, in one property or in pieces,
// fed answers and pieces of any type, format and length in any order.
// The input is a script: the offer first, then steps, each a byte saying
// what comes next and the property it brings.
#include "DropOffer.h"
#include "SelectionReception.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fltk_backend::x11::PropertyContents;
using fltk_backend::x11::SelectionReception;

// Atoms as this script numbers them.
constexpr unsigned long kIncremental = 1, kLatin1 = 2, kUtf8 = 3, kPlain = 4, kOther = 5;

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Left() const { return at_ < size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned Short() { return Byte() | (unsigned{Byte()} << 8); }
    long Long()
    {
        unsigned long value = 0;
        for (std::size_t i = 0; i < sizeof value; ++i)
            value |= static_cast<unsigned long>(Byte()) << (8 * i);
        return static_cast<long>(value);
    }
    // Mostly one of the atoms the receivers know, now and then any number.
    unsigned long Atom()
    {
        const std::uint8_t pick = Byte();
        return pick < 240 ? pick % 7 : static_cast<unsigned long>(Long());
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A property as the X library hands it over: `items` items of the format's
// size (a long for 32 bits, a byte for a format it never gives), and one NUL
// after them.
struct ReadProperty {
    PropertyContents contents;
    std::vector<unsigned char> bytes;

    static ReadProperty From(Script& script)
    {
        ReadProperty read;
        read.contents.type = script.Atom();
        const std::uint8_t format = script.Byte();
        read.contents.format = format < 64 ? 8 : format < 128 ? 32 : format < 192 ? 16 : format;
        read.contents.items = script.Short() % 4097;
        const std::size_t unit = read.contents.format == 32 ? sizeof(long) : read.contents.format == 16 ? 2 : 1;
        read.bytes.resize(read.contents.items * unit + 1);
        for (std::size_t i = 0; i + 1 < read.bytes.size(); ++i)
            read.bytes[i] = script.Byte();
        read.contents.data = read.bytes.data();
        return read;
    }
};

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "not so: %s\n", what);
        std::abort();
    }
}

bool IsSubsequence(std::string_view part, std::string_view whole)
{
    std::size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    return true;
}

// The drop receiver: what the source offers, and what is asked of it.
std::vector<unsigned long> DropTargets(Script& script)
{
    long message[5];
    for (long& value : message)
        value = script.Byte() < 128 ? static_cast<long>(script.Atom()) : script.Long();
    ReadProperty list = ReadProperty::From(script);
    const bool hasList = script.Byte() & 1;
    const auto offered = fltk_backend::x11::OfferedKinds(message, hasList ? &list.contents : nullptr);
    Check(offered.size() <= static_cast<std::size_t>(std::max(3L, fltk_backend::x11::kLongestKindList)),
          "no more kinds than a list is read for");
    const std::vector<unsigned long> wanted{kUtf8, kPlain, kLatin1, kOther};
    const auto targets = fltk_backend::x11::TextTargets(wanted, offered);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Check(std::find(offered.begin(), offered.end(), targets[i]) != offered.end(), "only kinds offered are asked for");
        Check(std::find(targets.begin() + static_cast<long>(i) + 1, targets.end(), targets[i]) == targets.end(),
              "each kind asked for once");
    }
    return targets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(data, size);
    std::vector<unsigned long> targets = DropTargets(script);
    if (targets.empty())
        targets = {kUtf8, kLatin1}; // what a paste asks for
    SelectionReception reception(targets, {kIncremental, kLatin1});
    std::string received; // the bytes of text that the owner's answer and pieces held
    for (int step = 0; script.Left() && step < 100000; ++step) {
        const std::uint8_t what = script.Byte();
        ReadProperty read = ReadProperty::From(script);
        const PropertyContents* property = (what & 4) ? nullptr : &read.contents;
        // Text it takes: the answer in one property, or a piece once pieces are awaited.
        if (property && property->format == 8 &&
            ((what % 3 == 1 && reception.AwaitingReply() && property->type != kIncremental) ||
             (what % 3 == 2 && reception.AwaitingPieces())))
            received.append(reinterpret_cast<const char*>(property->data), property->items);
        SelectionReception::Next next = SelectionReception::Next::Wait;
        switch (what % 3) {
        case 0:
            next = reception.Refused();
            break;
        case 1:
            next = reception.Answered(property);
            break;
        default:
            next = reception.Piece(property);
            break;
        }
        if (next == SelectionReception::Next::Ask)
            Check(std::find(targets.begin(), targets.end(), reception.Target()) != targets.end(),
                  "only kinds meant are asked for");
        if (next == SelectionReception::Next::Deliver) {
            const std::string text = reception.Text();
            // No NUL, which would end the memo's text; every line break kept,
            // a CR before one dropped.
            Check(text.find('\0') == std::string::npos, "no NUL");
            Check(std::count(text.begin(), text.end(), '\n') == std::count(received.begin(), received.end(), '\n'),
                  "every line break kept");
            Check(text.size() <= 2 * received.size(), "at most two bytes for one");
            // Only Latin-1 made into UTF-8 adds bytes; all else is the owner's, in its order.
            const bool ascii = std::none_of(text.begin(), text.end(),
                                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (ascii)
                Check(IsSubsequence(text, received), "the owner's bytes in its order");
            break;
        }
        if (next == SelectionReception::Next::GiveUp)
            break;
    }
    return 0;
}
