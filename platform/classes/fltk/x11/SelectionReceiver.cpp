// Implements: the paste of another program's selection, in one property or
// in pieces, into a window of our own: the X side of it, which feeds what
// arrives to SelectionReception. Does not: paste what this program owns (the
// toolkit does, from its own copy), nor go on with a transfer whose owner
// has gone quiet.

#include "SelectionReceiver.h"

#include "Display.h"
#include "Property.h"
#include "Selection.h"
#include "SelectionReception.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <chrono>
#include <optional>
#include <utility>

namespace fltk_backend {
namespace x11 {
namespace {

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
        if (reception_) {
            if (Clock::now() - lastProgress_ < kStalled)
                return false;
            Reset();
        }
        selection_ = selection;
        time_ = time == CurrentTime ? ServerTimeNow() : time;
        client_ = client;
        deliver_ = std::move(deliver);
        done_ = std::move(done);
        reception_.emplace(std::move(targets),
                           SelectionReception::Kinds{InternedAtoms().incr, XA_STRING});
        Ask(reception_->Target());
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

    // The server's time now, which it tells whoever changes a property:
    // a paste asked for with no event of its own (a key's, a click's) goes
    // to whoever owns the selection now, and an owner that took it after
    // the program's last event serves a request of this time.
    Time ServerTimeNow()
    {
        const Atom probe = InternedAtoms().timeProbe;
        XChangeProperty(display_, window_, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent notice;
        XPointer wanted = reinterpret_cast<XPointer>(this);
        XIfEvent(display_, &notice, &SelectionTransfer::IsTimeNotice, wanted);
        return notice.xproperty.time;
    }

    static Bool IsTimeNotice(Display*, XEvent* event, XPointer self)
    {
        const auto* transfer = reinterpret_cast<const SelectionTransfer*>(self);
        return event->type == PropertyNotify && event->xproperty.window == transfer->window_ &&
               event->xproperty.atom == InternedAtoms().timeProbe;
    }

    void Ask(Atom target)
    {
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
            if (event.type == SelectionNotify && reception_ && reception_->AwaitingReply() &&
                event.xselection.selection == selection_)
                OnReply(event.xselection);
            else if (event.type == PropertyNotify && reception_ && reception_->AwaitingPieces() &&
                     event.xproperty.atom == property_ && event.xproperty.state == PropertyNewValue) {
                if (const PropertyContents* piece = Read()) // else an older notice of a piece already read
                    Go(reception_->Piece(piece));
            }
        } catch (...) { // no memory for the text: the paste does not happen
            Reset();
        }
        return 1;
    }

    // What the property holds now, deleted once read: for the owner of a
    // transfer in pieces, the sign to send the next one. Kept until the
    // next read, the reception having taken its bytes by then.
    const PropertyContents* Read()
    {
        read_ = ReadProperty(window_, property_, AnyPropertyType, AfterReading::Delete);
        if (!read_)
            return nullptr;
        contents_ = PropertyContents{read_->type, read_->format, read_->items, read_->data.get()};
        return &contents_;
    }

    void OnReply(const XSelectionEvent& reply)
    {
        if (reply.property == None)
            Go(reception_->Refused());
        else // reading deleted the property: for a transfer in pieces, the sign to send the first one
            Go(reception_->Answered(Read()));
    }

    void Go(SelectionReception::Next next)
    {
        lastProgress_ = Clock::now();
        switch (next) {
        case SelectionReception::Next::Ask:
            Ask(reception_->Target());
            break;
        case SelectionReception::Next::Wait:
            break;
        case SelectionReception::Next::Deliver:
            Finish();
            break;
        case SelectionReception::Next::GiveUp:
            Reset();
            break;
        }
    }

    void Finish()
    {
        std::string text = reception_->Text();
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
        reception_.reset();
        read_.reset();
        client_ = nullptr;
        deliver_ = nullptr;
        if (auto done = std::move(done_)) {
            done_ = nullptr;
            done(false);
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom property_ = None;
    Atom selection_ = None;
    Time time_ = CurrentTime;
    Clock::time_point lastProgress_{};
    std::optional<SelectionReception> reception_; // none: no transfer
    std::optional<Property> read_; // what Read last read
    PropertyContents contents_;
    const void* client_ = nullptr;
    std::function<void(std::string)> deliver_;
    std::function<void(bool)> done_;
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
    // Asked for as of the server's time now, not the program's last event:
    // a paste through the screen reader's bus comes with no event at all,
    // and the selection goes to whoever owns it when the paste is asked.
    return x11::RequestSelectionText(selection == Selection::Clipboard ? atoms.clipboard : XA_PRIMARY,
                              {atoms.utf8String, XA_STRING}, CurrentTime, client, std::move(deliver), nullptr);
}

void ForgetSelectionRequests(const void* client)
{
    x11::SelectionTransfer::Instance().Forget(client);
}

} // namespace fltk_backend
