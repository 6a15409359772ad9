#include "Selection.h"

// The window the toolkit owns selections with is one of its internals.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/x.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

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
        const Time time = fl_event_time ? static_cast<Time>(fl_event_time) : CurrentTime;
        Request(selection == Selection::Clipboard ? clipboard_ : XA_PRIMARY, {utf8_, XA_STRING}, time, client,
                std::move(deliver), nullptr);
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
            // The next kind of text asked for (after UTF-8: an owner from before it).
            const auto next = std::find(targets_.begin(), targets_.end(), target_);
            if (next != targets_.end() && next + 1 != targets_.end())
                Ask(*(next + 1));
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
    std::function<void(bool)> done_;
    std::vector<Atom> targets_;
};

// Runs X requests to another program's window, which may be gone by now:
// their errors are this transfer's to handle, not the program's to report.
// Errors of requests made before are still reported as they were.
class ForeignWindowRequests {
public:
    explicit ForeignWindowRequests(Display* display)
        : display_(display), first_(NextRequest(display)), previous_(XSetErrorHandler(&ForeignWindowRequests::OnError))
    {
        current_ = this;
    }
    ~ForeignWindowRequests()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        current_ = nullptr;
    }
    ForeignWindowRequests(const ForeignWindowRequests&) = delete;
    ForeignWindowRequests& operator=(const ForeignWindowRequests&) = delete;

    // Whether all requests so far went through (waits for the server's answer).
    bool Succeeded()
    {
        XSync(display_, False);
        return !failed_;
    }

private:
    static int OnError(Display* display, XErrorEvent* error)
    {
        ForeignWindowRequests* self = current_;
        if (self && error->serial >= self->first_) {
            self->failed_ = true;
            return 0;
        }
        return self && self->previous_ ? self->previous_(display, error) : 0;
    }

    static inline ForeignWindowRequests* current_ = nullptr;
    Display* display_;
    unsigned long first_;
    XErrorHandler previous_;
    bool failed_ = false;
};

// The toolkit's own copy of a selection this program owns, read through
// its paste, which hands it over without the X server.
class ToolkitCopy final : public Fl_Widget {
public:
    ToolkitCopy() : Fl_Widget(0, 0, 0, 0) {}

    std::string_view Text(int clipboard)
    {
        text_ = {};
        Fl::paste(*this, clipboard, Fl::clipboard_plain_text);
        return text_;
    }

    int handle(int event) override
    {
        if (event != FL_PASTE)
            return 0;
        if (Fl::event_text() && Fl::event_length() > 0)
            text_ = std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
        return 1;
    }

    void draw() override {}

private:
    std::string_view text_;
};

// Hands large selections of this program to other programs in pieces, to
// any number of them at once, each at its own pace. Each transfer keeps the
// text as it was asked for, whatever the user copies meanwhile.
class SelectionServer {
public:
    static SelectionServer& Instance()
    {
        static SelectionServer server;
        return server;
    }

    void Start()
    {
        if (!started_) {
            started_ = true;
            Fl::add_system_handler(&SelectionServer::OnSystemEvent, this);
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    // Well under the smallest largest request a server may have, so that a
    // piece never comes near it.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;
    // A receiver that took nothing for this long has gone or given up.
    static constexpr auto kAbandoned = std::chrono::seconds(30);
    // Each transfer may hold a copy of the text.
    static constexpr std::size_t kMostTransfers = 8;

    struct Transfer {
        Window requestor = 0;
        Atom property = None;
        Atom type = None;
        std::shared_ptr<const std::string> text;
        std::size_t sent = 0;
        long requestorMask = 0; // what this program listened to there before
        Clock::time_point lastProgress;
    };

    static int OnSystemEvent(void* event, void* self)
    {
        return static_cast<SelectionServer*>(self)->Handle(*static_cast<const XEvent*>(event));
    }

    int Handle(const XEvent& event)
    {
        if (event.type == SelectionRequest) {
            try {
                return OnRequest(event.xselectionrequest);
            } catch (...) { // no memory for a copy of the text: that receiver gets nothing
                Answer(event.xselectionrequest, None);
                return 1;
            }
        }
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
            return OnPropertyDeleted(event.xproperty);
        return 0;
    }

    void Open()
    {
        if (display_)
            return;
        display_ = fl_display;
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        incr_ = XInternAtom(display_, "INCR", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        // What the toolkit hands out as text.
        for (const char* name : {"UTF8_STRING", "TEXT", "COMPOUND_TEXT", "text/plain;charset=UTF-8",
                                 "text/plain;charset=utf-8", "text/plain", "text/uri-list"})
            textTargets_.push_back(XInternAtom(display_, name, False));
        textTargets_.push_back(XA_STRING);
        long units = XExtendedMaxRequestSize(display_);
        if (units <= 0)
            units = XMaxRequestSize(display_);
        piece_ = std::min(kPiece, static_cast<std::size_t>(units) * 4 / 2);
        Fl_Group* const group = Fl_Group::current();
        Fl_Group::current(nullptr); // the copy belongs to no window
        copy_ = std::make_unique<ToolkitCopy>();
        Fl_Group::current(group);
    }

    int OnRequest(const XSelectionRequestEvent& request)
    {
        if (!fl_display || !fl_message_window || request.owner != fl_message_window)
            return 0;
        Open();
        if (request.selection != XA_PRIMARY && request.selection != clipboard_)
            return 0;
        if (std::find(textTargets_.begin(), textTargets_.end(), request.target) == textTargets_.end())
            return 0; // the toolkit answers what there is (TARGETS) and refuses the rest
        if (XGetSelectionOwner(display_, request.selection) != fl_message_window)
            return 0; // given up since: the toolkit refuses it
        const std::string_view text = copy_->Text(request.selection == clipboard_ ? 1 : 0);
        if (text.size() <= piece_)
            return 0; // fits in one property, as the toolkit sends it

        // Obsolete receivers name no property: the target is then the property.
        const Atom property = request.property != None ? request.property : request.target;
        // A receiver that asks again into the same property has given up the first transfer.
        const auto same = Find(request.requestor, property);
        if (same != transfers_.end())
            End(same);
        if (transfers_.size() >= kMostTransfers) {
            Answer(request, None);
            return 1;
        }

        Transfer transfer;
        transfer.requestor = request.requestor;
        transfer.property = property;
        // Bytes as the toolkit sends them, and under the same type.
        transfer.type = request.target == XA_STRING ? XA_STRING : utf8_;
        transfer.text = Share(text);
        transfer.lastProgress = Clock::now();
        {
            ForeignWindowRequests requests(display_);
            transfer.requestorMask = ListenedTo(request.requestor);
            XSelectInput(display_, request.requestor, transfer.requestorMask | PropertyChangeMask);
            const long size = static_cast<long>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
            XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            Answer(request, property);
            if (!requests.Succeeded())
                return 1; // the receiver has gone
        }
        transfers_.push_back(std::move(transfer));
        if (!Fl::has_timeout(&SelectionServer::OnTimer, this))
            Fl::add_timeout(1.0, &SelectionServer::OnTimer, this);
        return 1;
    }

    // Each piece goes once the receiver has taken the one before; the
    // transfer ends with an empty piece.
    int OnPropertyDeleted(const XPropertyEvent& event)
    {
        const auto at = Find(event.window, event.atom);
        if (at == transfers_.end())
            return 0;
        Transfer& transfer = *at;
        transfer.lastProgress = Clock::now();
        const std::size_t size = std::min(piece_, transfer.text->size() - transfer.sent);
        bool gone = false;
        {
            ForeignWindowRequests requests(display_);
            XChangeProperty(display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(transfer.text->data() + transfer.sent),
                            static_cast<int>(size));
            gone = !requests.Succeeded();
        }
        transfer.sent += size;
        if (size == 0 || gone)
            End(at);
        return 1;
    }

    static void OnTimer(void* self) { static_cast<SelectionServer*>(self)->DropAbandoned(); }

    void DropAbandoned()
    {
        const auto now = Clock::now();
        for (auto at = transfers_.begin(); at != transfers_.end();) {
            if (now - at->lastProgress > kAbandoned)
                at = End(at);
            else
                ++at;
        }
        if (!transfers_.empty())
            Fl::repeat_timeout(1.0, &SelectionServer::OnTimer, this);
    }

    std::vector<Transfer>::iterator Find(Window requestor, Atom property)
    {
        return std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& transfer) {
            return transfer.requestor == requestor && transfer.property == property;
        });
    }

    // What this program listens to on the receiver's window, not counting
    // what its transfers added: it may be a window of this program.
    long ListenedTo(Window requestor) const
    {
        for (const Transfer& transfer : transfers_)
            if (transfer.requestor == requestor)
                return transfer.requestorMask;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, requestor, &attributes))
            return 0;
        return attributes.your_event_mask;
    }

    std::vector<Transfer>::iterator End(std::vector<Transfer>::iterator at)
    {
        const Window requestor = at->requestor;
        const long mask = at->requestorMask;
        at = transfers_.erase(at);
        const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                      [&](const Transfer& transfer) { return transfer.requestor == requestor; });
        if (!more) {
            ForeignWindowRequests requests(display_);
            XSelectInput(display_, requestor, mask);
        }
        return at;
    }

    // Receivers of the same text at the same time share one copy of it.
    std::shared_ptr<const std::string> Share(std::string_view text) const
    {
        for (const Transfer& transfer : transfers_)
            if (*transfer.text == text)
                return transfer.text;
        return std::make_shared<const std::string>(text);
    }

    void Answer(const XSelectionRequestEvent& request, Atom property)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    }

    bool started_ = false;
    Display* display_ = nullptr;
    Atom clipboard_ = None, incr_ = None, utf8_ = None;
    std::vector<Atom> textTargets_;
    std::size_t piece_ = kPiece;
    std::unique_ptr<ToolkitCopy> copy_;
    std::vector<Transfer> transfers_;
};

} // namespace

void RequestSelectionText(Selection selection, const void* client, std::function<void(std::string)> deliver)
{
    SelectionTransfer::Instance().Request(selection, client, std::move(deliver));
}

bool RequestSelectionText(unsigned long selection, std::vector<unsigned long> targets, unsigned long time,
                          const void* client, std::function<void(std::string)> deliver, std::function<void(bool)> done)
{
    return SelectionTransfer::Instance().Request(selection, std::vector<Atom>(targets.begin(), targets.end()), time,
                                                 client, std::move(deliver), std::move(done));
}

bool SelectionOwnedHere(Selection selection)
{
    if (!fl_display || !fl_message_window)
        return false;
    const Atom atom = selection == Selection::Clipboard ? XInternAtom(fl_display, "CLIPBOARD", False) : XA_PRIMARY;
    return XGetSelectionOwner(fl_display, atom) == fl_message_window;
}

void ServeLargeSelections()
{
    SelectionServer::Instance().Start();
}

void ForgetSelectionRequests(const void* client)
{
    SelectionTransfer::Instance().Forget(client);
}

} // namespace fltk_backend
