// Implements: handing this program's large selections to other programs in
// pieces, to several at once; STRING, of any size, as Latin-1 (refused
// where the text has characters beyond it, so that the receiver asks for
// UTF8_STRING); refusing targets that are not text; and whether this
// program owns a selection. Does not: answer small requests for the other
// kinds of text, nor TARGETS; the toolkit still does, from its own copy of
// what the user copied.

#include "Display.h"
#include "ErrorTrap.h"
#include "Selection.h"

#include "fltk/ToolkitInternals.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fltk_backend {
namespace {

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

// The text as ISO 8859-1, which STRING is; nothing where a character is
// beyond U+00FF (or the text is not UTF-8).
std::optional<std::string> Latin1(std::string_view utf8)
{
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1.push_back(static_cast<char>(byte));
            continue;
        }
        // U+0080 to U+00FF are the two-byte sequences C2 and C3 start.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size())
            return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        latin1.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
        ++i;
    }
    return latin1;
}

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
        const x11::Atoms& atoms = x11::InternedAtoms();
        // What the toolkit hands out as text.
        textTargets_ = {atoms.utf8String,    atoms.text,      atoms.compoundText, atoms.textPlainUtf8,
                        atoms.textPlainUtf8Lower, atoms.textPlain, atoms.textUriList, XA_STRING};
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
        const Window owner = ToolkitSelectionWindow();
        if (!fl_display || !owner || request.owner != owner)
            return 0;
        Open();
        const Atom clipboard = x11::InternedAtoms().clipboard;
        if (request.selection != XA_PRIMARY && request.selection != clipboard)
            return 0;
        if (request.target == x11::InternedAtoms().targets)
            return 0; // the toolkit says what there is
        if (std::find(textTargets_.begin(), textTargets_.end(), request.target) == textTargets_.end()) {
            Answer(request, None); // only text is offered
            return 1;
        }
        if (XGetSelectionOwner(display_, request.selection) != owner)
            return 0; // given up since: the toolkit refuses it
        std::string_view text = copy_->Text(request.selection == clipboard ? 1 : 0);
        std::optional<std::string> latin1;
        if (request.target == XA_STRING) {
            latin1 = Latin1(text);
            if (!latin1) {
                Answer(request, None);
                return 1;
            }
            text = *latin1;
            if (text.size() <= piece_) {
                SendWhole(request, XA_STRING, text);
                return 1;
            }
        } else if (text.size() <= piece_) {
            return 0; // fits in one property, as the toolkit sends it
        }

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
        transfer.type = request.target == XA_STRING ? XA_STRING : x11::InternedAtoms().utf8String;
        transfer.text = Share(text);
        transfer.lastProgress = Clock::now();
        {
            x11::ErrorTrap trap(display_);
            transfer.requestorMask = ListenedTo(request.requestor);
            XSelectInput(display_, request.requestor, transfer.requestorMask | PropertyChangeMask);
            const long size = static_cast<long>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
            XChangeProperty(display_, request.requestor, property, x11::InternedAtoms().incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            Answer(request, property);
            if (trap.ErrorCame())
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
            x11::ErrorTrap trap(display_);
            XChangeProperty(display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(transfer.text->data() + transfer.sent),
                            static_cast<int>(size));
            gone = trap.ErrorCame();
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
            x11::ErrorTrap trap(display_);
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

    void SendWhole(const XSelectionRequestEvent& request, Atom type, std::string_view text)
    {
        const Atom property = request.property != None ? request.property : request.target;
        x11::ErrorTrap trap(display_);
        XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        Answer(request, property);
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
    std::vector<Atom> textTargets_;
    std::size_t piece_ = kPiece;
    std::unique_ptr<ToolkitCopy> copy_;
    std::vector<Transfer> transfers_;
};

} // namespace

void ServeLargeSelections()
{
    SelectionServer::Instance().Start();
}

bool SelectionOwnedHere(Selection selection)
{
    const Window owner = ToolkitSelectionWindow();
    if (!fl_display || !owner)
        return false;
    const Atom atom = selection == Selection::Clipboard ? x11::InternedAtoms().clipboard : XA_PRIMARY;
    return XGetSelectionOwner(fl_display, atom) == owner;
}

} // namespace fltk_backend
