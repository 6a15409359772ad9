// Implements: the paste of another program's selection, in one property or
// in pieces, into a window of our own, and the memo's form of its text.
// Does not: paste what this program owns (the toolkit does, from its own
// copy), nor go on with a transfer whose owner has gone quiet.

#include "SelectionReceiver.h"

#include "Display.h"
#include "Property.h"
#include "Selection.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>

namespace fltk_backend {
namespace x11 {
namespace {

// Text that reaches the memo: line breaks as '\n' and no NUL, which the
// toolkit's buffer would take for the end of the text.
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

// One transfer at a time, into a property of an unmapped window of our own:
// its events never reach the toolkit, which would take them for its own.
class SelectionTransfer {
public:
    static SelectionTransfer& Instance()
    {
        static SelectionTransfer transfer;
        return transfer;
    }

    bool Request(Atom selection, std::vector<Atom> targets, Time time, const void* client,
                 std::function<void(std::string)> deliver, std::function<void(bool)> done)
    {
        if (!fl_display || targets.empty())
            return false;
        Open();
        // A paste still arriving goes on; one whose owner has gone quiet is given up.
        if (state_ != State::Idle) {
            if (Clock::now() - lastProgress_ < kStalled)
                return false;
            Reset();
        }
        selection_ = selection;
        targets_ = std::move(targets);
        time_ = time;
        client_ = client;
        deliver_ = std::move(deliver);
        done_ = std::move(done);
        std::string().swap(data_);
        Ask(targets_.front());
        return true;
    }

    void Forget(const void* client)
    {
        if (client_ == client) {
            client_ = nullptr;
            deliver_ = nullptr;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kStalled = std::chrono::seconds(2);
    static constexpr std::size_t kLargestReservation = std::size_t{256} << 20;
    enum class State { Idle, AwaitingReply, Incremental };

    void Open()
    {
        if (window_)
            return;
        display_ = fl_display;
        window_ = XCreateSimpleWindow(display_, Root(), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        property_ = InternedAtoms().receivedSelection;
        Fl::add_system_handler(&SelectionTransfer::OnSystemEvent, this);
    }

    void Ask(Atom target)
    {
        target_ = target;
        type_ = None;
        state_ = State::AwaitingReply;
        lastProgress_ = Clock::now();
        XDeleteProperty(display_, window_, property_);
        XConvertSelection(display_, selection_, target, property_, window_, time_);
        XFlush(display_);
    }

    static int OnSystemEvent(void* event, void* self)
    {
        return static_cast<SelectionTransfer*>(self)->Handle(*static_cast<const XEvent*>(event));
    }

    int Handle(const XEvent& event)
    {
        if (!window_ || event.xany.window != window_)
            return 0;
        try {
            if (event.type == SelectionNotify && state_ == State::AwaitingReply &&
                event.xselection.selection == selection_)
                OnReply(event.xselection);
            else if (event.type == PropertyNotify && state_ == State::Incremental &&
                     event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue)
                OnPiece();
        } catch (...) { // no memory for the text: the paste does not happen
            Reset();
        }
        return 1;
    }

    void OnReply(const XSelectionEvent& reply)
    {
        if (reply.property == None) {
            // The next kind of text asked for (after UTF-8: an owner from before it).
            const auto next = std::find(targets_.begin(), targets_.end(), target_);
            if (next != targets_.end() && next + 1 != targets_.end())
                Ask(*(next + 1));
            else
                Reset();
            return;
        }
        const auto property = ReadProperty(window_, property_, AnyPropertyType, AfterReading::Delete);
        if (property && property->type == InternedAtoms().incr) {
            // Reading deleted the property, which tells the owner to send the first piece.
            std::size_t expected = 0;
            if (property->format == 32 && property->items >= 1)
                expected = static_cast<std::size_t>(property->Longs()[0]);
            data_.reserve(std::min(expected, kLargestReservation));
            state_ = State::Incremental;
            lastProgress_ = Clock::now();
        } else if (property && property->format == 8) {
            type_ = property->type;
            data_.assign(property->Bytes());
            Finish();
        } else {
            Reset();
        }
    }

    void OnPiece()
    {
        const auto piece = ReadProperty(window_, property_, AnyPropertyType, AfterReading::Delete);
        if (!piece) // an older notice of a piece already read
            return;
        lastProgress_ = Clock::now();
        if (piece->format != 8 && piece->items != 0) {
            Reset();
            return;
        }
        if (piece->items == 0) {
            Finish(); // an empty piece ends the transfer
            return;
        }
        type_ = piece->type;
        data_.append(piece->Bytes());
    }

    void Finish()
    {
        // The type says what the bytes are, whatever was asked for.
        std::string text = MemoText(data_, type_ == XA_STRING);
        auto deliver = std::move(deliver_);
        auto done = std::move(done_);
        done_ = nullptr;
        Reset();
        const bool delivered = deliver && !text.empty();
        if (delivered)
            deliver(std::move(text));
        if (done)
            done(delivered);
    }

    // Ends the transfer with nothing delivered.
    void Reset()
    {
        state_ = State::Idle;
        client_ = nullptr;
        deliver_ = nullptr;
        std::string().swap(data_);
        if (auto done = std::move(done_)) {
            done_ = nullptr;
            done(false);
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom property_ = None;
    State state_ = State::Idle;
    Atom selection_ = None, target_ = None, type_ = None;
    Time time_ = CurrentTime;
    Clock::time_point lastProgress_{};
    std::string data_;
    const void* client_ = nullptr;
    std::function<void(std::string)> deliver_;
    std::function<void(bool)> done_;
    std::vector<Atom> targets_;
};

} // namespace

bool RequestSelectionText(Atom selection, std::vector<Atom> targets, Time time, const void* client,
                          std::function<void(std::string)> deliver, std::function<void(bool)> done)
{
    return SelectionTransfer::Instance().Request(selection, std::move(targets), time, client, std::move(deliver),
                                                 std::move(done));
}

} // namespace x11

bool RequestSelectionText(Selection selection, const void* client, std::function<void(std::string)> deliver)
{
    if (!fl_display)
        return false;
    const x11::Atoms& atoms = x11::InternedAtoms();
    const Time time = fl_event_time ? static_cast<Time>(fl_event_time) : CurrentTime;
    return x11::RequestSelectionText(selection == Selection::Clipboard ? atoms.clipboard : XA_PRIMARY,
                              {atoms.utf8String, XA_STRING}, time, client, std::move(deliver), nullptr);
}

void ForgetSelectionRequests(const void* client)
{
    x11::SelectionTransfer::Instance().Forget(client);
}

} // namespace fltk_backend
