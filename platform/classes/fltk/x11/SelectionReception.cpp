// Implements: SelectionReception and MemoText. Does not: make X requests;
// it only reads what it is handed, trusting none of it.

#include "SelectionReception.h"

#include <algorithm>
#include <new>
#include <utility>

namespace fltk_backend::x11 {

std::string MemoText(std::string_view raw, bool latin1)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == '\0' || (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            continue;
        if (latin1 && c >= 0x80) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

SelectionReception::SelectionReception(std::vector<unsigned long> targets, Kinds kinds)
    : targets_(std::move(targets)), kinds_(kinds)
{
    if (targets_.empty())
        state_ = State::Ended;
}

SelectionReception::Next SelectionReception::Refused()
{
    if (state_ != State::AwaitingReply)
        return Next::Wait;
    // The next kind of text (after UTF-8: an owner from before it).
    if (asked_ + 1 < targets_.size()) {
        ++asked_;
        return Next::Ask;
    }
    return End(Next::GiveUp);
}

SelectionReception::Next SelectionReception::Answered(const PropertyContents* property)
{
    if (state_ != State::AwaitingReply)
        return Next::Wait;
    if (!property)
        return End(Next::GiveUp);
    if (property->type == kinds_.incremental) {
        // The size it announces, if it says one as it should.
        std::size_t expected = 0;
        if (property->format == 32 && property->items >= 1 && property->data)
            expected = static_cast<std::size_t>(*reinterpret_cast<const unsigned long*>(property->data));
        try {
            data_.reserve(std::min(expected, kLargestReservation));
        } catch (const std::bad_alloc&) {
            // Only a hint: the pieces are kept as they come, while they fit.
        }
        state_ = State::Pieces;
        return Next::Wait;
    }
    if (property->format != 8)
        return End(Next::GiveUp);
    type_ = property->type;
    if (property->items && property->data)
        data_.assign(reinterpret_cast<const char*>(property->data), property->items);
    return End(Next::Deliver);
}

SelectionReception::Next SelectionReception::Piece(const PropertyContents* piece)
{
    if (state_ != State::Pieces || !piece)
        return Next::Wait;
    if (piece->items == 0)
        return End(Next::Deliver); // an empty piece ends the transfer
    if (piece->format != 8 || !piece->data)
        return End(Next::GiveUp);
    type_ = piece->type;
    try {
        data_.append(reinterpret_cast<const char*>(piece->data), piece->items);
    } catch (const std::bad_alloc&) {
        return End(Next::GiveUp); // a paste larger than memory is not made; the memo keeps its text
    }
    return Next::Wait;
}

std::string SelectionReception::Text()
{
    // The type says what the bytes are, whatever was asked for.
    std::string text = MemoText(data_, type_ == kinds_.latin1);
    std::string().swap(data_);
    return text;
}

SelectionReception::Next SelectionReception::End(Next how)
{
    state_ = State::Ended;
    if (how != Next::Deliver)
        std::string().swap(data_);
    return how;
}

} // namespace fltk_backend::x11
