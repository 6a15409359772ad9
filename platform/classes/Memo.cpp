#include "classes/Memo.h"

#include "backend/Backend.h"
#include "classes/Form.h"

#include <algorithm>
#include <string>
#include <vector>

// The memo's lines, kept in the native control itself. Every rule about
// lines is here, for every backend: a line break ends a line, and the break
// at the very end starts no further one; the program's line never joins the
// user's last line; the text of the lines is each line with a break after
// it. Memory that runs out in any of them is raised as EOutOfMemory.
//
// Reading line i must not read the text before it, so the lines are found
// once and their starts kept: the position just after each break, in the
// control's own units. The program's appends extend them; an edit of the
// user's drops those from where it was, and they are found again from
// there when next asked for.
class TMemoLines final : public TStrings {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    void Attach(backend::MemoPeer& peer)
    {
        Forget();
        peer.SetChangeHandler([this](std::size_t from) { ChangedFrom(from); });
    }

    int Add(const AnsiString& line) override
    {
        return RaisingOutOfMemory([&] {
            auto& peer = Found();
            const int before = CountFound();
            const bool breakFirst = length_ > 0 && !EndsWithBreak();
            // Room for the new starts first, so that the peer's append cannot fail after the text went in.
            const std::size_t needed = breaks_.size() + (breakFirst ? 1 : 0) +
                                       static_cast<std::size_t>(std::count(line.view().begin(), line.view().end(), '\n'));
            if (breaks_.capacity() < needed)
                breaks_.reserve(std::max(needed, 2 * breaks_.capacity()));
            length_ = peer.Append(breakFirst, line.view(), breaks_);
            scanned_ = length_;
            // A break at the end of `line` starts no line: the new one is the one before it.
            return std::max(before, CountFound() - 1);
        });
    }

    int Count() const override
    {
        return RaisingOutOfMemory([&] {
            Found();
            return CountFound();
        });
    }

    AnsiString Strings(int index) const override
    {
        return RaisingOutOfMemory([&] {
            auto& peer = Found();
            if (index < 0 || index >= CountFound())
                throw Exception(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
            const auto i = static_cast<std::size_t>(index);
            const std::size_t start = i == 0 ? 0 : breaks_[i - 1];
            const bool broken = i < breaks_.size();
            lineBuffer_.clear();
            peer.Read(start, broken ? breaks_[i] : length_, nullptr, lineBuffer_);
            std::string_view line = lineBuffer_;
            if (broken && !line.empty())
                line.remove_suffix(1); // the break
            AnsiString read(line);
            if (lineBuffer_.capacity() > kLineBufferKept)
                std::string().swap(lineBuffer_);
            return read;
        });
    }

    AnsiString Text() const override
    {
        return RaisingOutOfMemory([&] {
            auto& peer = Known();
            std::string text;
            text.reserve(length_ + 1);
            // Read from the start, the whole text shows where its lines are.
            if (scanned_ == 0)
                Scan(peer, text);
            else
                peer.Read(0, length_, nullptr, text);
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            return AnsiString(text);
        });
    }

    // The break that ends the last line is not put into the control, which
    // would show an empty line after it.
    void SetText(const AnsiString& text) override
    {
        std::string_view view = text.view();
        if (!view.empty() && view.back() == '\n')
            view.remove_suffix(1);
        SetWholeText(view);
    }

    void Clear() override { SetWholeText({}); }

    void SetWholeText(std::string_view text)
    {
        auto& peer = memo_.MemoPeer();
        Forget();
        RaisingOutOfMemory([&] { peer.SetText(text); });
    }

private:
    void Forget() const
    {
        breaks_.clear();
        scanned_ = 0;
        lengthKnown_ = false;
    }

    void ChangedFrom(std::size_t from)
    {
        lengthKnown_ = false;
        if (from >= scanned_ && (breaks_.empty() ? scanned_ == 0 : scanned_ == breaks_.back()))
            return; // what is known lies before the change
        // Rescanning starts at a line start, where the control can read from.
        breaks_.erase(std::upper_bound(breaks_.begin(), breaks_.end(), from), breaks_.end());
        scanned_ = breaks_.empty() ? 0 : breaks_.back();
    }

    backend::MemoPeer& Known() const
    {
        auto& peer = memo_.MemoPeer();
        if (!lengthKnown_) {
            length_ = peer.Length();
            lengthKnown_ = true;
        }
        return peer;
    }

    // Every line start known, looking only at what changed since.
    backend::MemoPeer& Found() const
    {
        auto& peer = Known();
        if (scanned_ < length_) {
            std::string text;
            Scan(peer, text);
        }
        return peer;
    }

    // Reads from the last line start known to the end into `text`, keeping
    // the starts it finds.
    void Scan(backend::MemoPeer& peer, std::string& text) const
    {
        const std::size_t known = breaks_.size();
        try {
            peer.Read(scanned_, length_, &breaks_, text);
            scanned_ = length_;
        } catch (...) {
            breaks_.resize(known);
            throw;
        }
    }

    bool EndsWithBreak() const { return !breaks_.empty() && breaks_.back() == length_; }

    int CountFound() const
    {
        if (length_ == 0)
            return 0;
        return static_cast<int>(breaks_.size()) + (EndsWithBreak() ? 0 : 1);
    }

    TMemo& memo_;
    // The position just after each line break, up to `scanned_`, which is a
    // line start or the end.
    mutable backend::MemoPeer::LineStarts breaks_;
    mutable std::size_t scanned_ = 0;
    mutable std::size_t length_ = 0;
    mutable bool lengthKnown_ = false;
    // What Strings reads a line into, kept from line to line while lines
    // are short, so that reading one allocates only the string it returns.
    static constexpr std::size_t kLineBufferKept = 4096;
    mutable std::string lineBuffer_;
};

const ComponentClass TMemo::ClassInfo("TMemo", &TControl::ClassInfo, &ConstructComponent<TMemo>,
                                      {
                                          StringListProperty("Lines.Strings", &TMemo::SetLinesStrings),
                                      });

TMemo::TMemo(TComponent* owner) : TControl(owner), Lines(new TMemoLines(*this)), lines_(Lines) {}

// The peer goes after the lines, and must not tell them of a change then.
TMemo::~TMemo()
{
    if (auto* peer = static_cast<backend::MemoPeer*>(Peer()))
        peer->SetChangeHandler(nullptr);
}

void TMemo::SetLinesStrings(const std::vector<std::string>& lines)
{
    const std::string text = RaisingOutOfMemory([&] {
        std::string text;
        for (const auto& line : lines) {
            if (&line != &lines.front())
                text += '\n';
            text += line;
        }
        return text;
    });
    if (Peer())
        static_cast<TMemoLines&>(*lines_).SetWholeText(text);
    else
        initialText_ = std::move(text);
}

std::unique_ptr<backend::ControlPeer> TMemo::CreatePeer(backend::FormPeer& parent,
                                                       const backend::ControlSettings& settings)
{
    auto peer = backend::CreateMemoPeer(parent, settings, initialText_);
    static_cast<TMemoLines&>(*lines_).Attach(*peer);
    std::string().swap(initialText_);
    return peer;
}

backend::MemoPeer& TMemo::MemoPeer() const
{
    auto* peer = static_cast<backend::MemoPeer*>(Peer());
    if (!peer)
        throw Exception(AnsiString("Control '" + Name().str() + "' has no parent window"));
    return *peer;
}
