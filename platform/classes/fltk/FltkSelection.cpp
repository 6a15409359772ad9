#include "FltkSelection.h"

// The window the toolkit owns selections with is one of its internals.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

namespace fltk_backend {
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

    void Request(Selection selection, const void* client, std::function<void(std::string)> deliver)
    {
        if (!fl_display)
            return;
        Open();
        // A paste still arriving goes on; one whose owner has gone quiet is given up.
        if (state_ != State::Idle && Clock::now() - lastProgress_ < kStalled)
            return;
        selection_ = selection == Selection::Clipboard ? clipboard_ : XA_PRIMARY;
        time_ = fl_event_time ? static_cast<Time>(fl_event_time) : CurrentTime;
        client_ = client;
        deliver_ = std::move(deliver);
        std::string().swap(data_);
        Ask(utf8_);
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
    static constexpr long kWholeProperty = 0x1FFFFFFF; // in 32-bit units
    static constexpr std::size_t kLargestReservation = std::size_t{256} << 20;
    enum class State { Idle, AwaitingReply, Incremental };

    void Open()
    {
        if (window_)
            return;
        display_ = fl_display;
        const Window root = RootWindow(display_, fl_screen);
        window_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        property_ = XInternAtom(display_, "CPUIDVIEW_SELECTION", False);
        incr_ = XInternAtom(display_, "INCR", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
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
            if (target_ == utf8_)
                Ask(XA_STRING); // an owner from before UTF-8
            else
                Reset();
            return;
        }
        Property property(display_, window_, property_);
        if (property.type == incr_) {
            // Reading deleted the property, which tells the owner to send the first piece.
            std::size_t expected = 0;
            if (property.format == 32 && property.count >= 1)
                expected = static_cast<std::size_t>(reinterpret_cast<const unsigned long*>(property.data)[0]);
            data_.reserve(std::min(expected, kLargestReservation));
            state_ = State::Incremental;
            lastProgress_ = Clock::now();
        } else if (property.format == 8) {
            type_ = property.type;
            data_.assign(reinterpret_cast<const char*>(property.data), property.count);
            Finish();
        } else {
            Reset();
        }
    }

    void OnPiece()
    {
        Property property(display_, window_, property_);
        if (property.type == None) // an older notice of a piece already read
            return;
        lastProgress_ = Clock::now();
        if (property.format != 8 && property.count != 0) {
            Reset();
            return;
        }
        if (property.count == 0) {
            Finish(); // an empty piece ends the transfer
            return;
        }
        type_ = property.type;
        data_.append(reinterpret_cast<const char*>(property.data), property.count);
    }

    void Finish()
    {
        // The type says what the bytes are, whatever was asked for.
        std::string text = MemoText(data_, type_ == XA_STRING);
        auto deliver = std::move(deliver_);
        Reset();
        if (deliver && !text.empty())
            deliver(std::move(text));
    }

    void Reset()
    {
        state_ = State::Idle;
        client_ = nullptr;
        deliver_ = nullptr;
        std::string().swap(data_);
    }

    // A property read whole and deleted, as the receiver of a selection must.
    struct Property {
        Property(Display* display, Window window, Atom atom)
        {
            unsigned long after = 0;
            if (XGetWindowProperty(display, window, atom, 0, kWholeProperty, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) != Success) {
                type = None;
                data = nullptr;
                count = 0;
            }
        }
        ~Property()
        {
            if (data)
                XFree(data);
        }
        Property(const Property&) = delete;
        Property& operator=(const Property&) = delete;

        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned char* data = nullptr;
    };

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom property_ = None, incr_ = None, utf8_ = None, clipboard_ = None;
    State state_ = State::Idle;
    Atom selection_ = None, target_ = None, type_ = None;
    Time time_ = CurrentTime;
    Clock::time_point lastProgress_{};
    std::string data_;
    const void* client_ = nullptr;
    std::function<void(std::string)> deliver_;
};

} // namespace

void RequestSelectionText(Selection selection, const void* client, std::function<void(std::string)> deliver)
{
    SelectionTransfer::Instance().Request(selection, client, std::move(deliver));
}

bool SelectionOwnedHere(Selection selection)
{
    if (!fl_display || !fl_message_window)
        return false;
    const Atom atom = selection == Selection::Clipboard ? XInternAtom(fl_display, "CLIPBOARD", False) : XA_PRIMARY;
    return XGetSelectionOwner(fl_display, atom) == fl_message_window;
}

void ForgetSelectionRequests(const void* client)
{
    SelectionTransfer::Instance().Forget(client);
}

} // namespace fltk_backend
