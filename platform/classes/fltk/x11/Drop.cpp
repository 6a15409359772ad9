// Implements: text that another program drops on a widget of ours, taken
// from the toolkit at the drop and fetched through our own transfer, of any
// size. Does not: follow the drag (the toolkit does, and says whether the
// widget takes it), nor drag anything out of this program.

#include "Drop.h"

#include "Display.h"
#include "DropOffer.h"
#include "Property.h"
#include "SelectionReceiver.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace fltk_backend {
namespace {

// The drop protocol between programs: the toolkit keeps its part of the
// drag (enter, position, leave and the answer whether the widget takes
// it); the drop itself, on a widget of ours, is taken from it here, before
// it sees the event, and the text comes through our own transfer.
class DropReceiver {
public:
    static DropReceiver& Instance()
    {
        static DropReceiver receiver;
        return receiver;
    }

    void Add(Fl_Widget& widget, std::function<int()> dropPosition, std::function<void(int, std::string)> insert)
    {
        if (!listening_) {
            listening_ = true;
            Fl::add_system_handler(&DropReceiver::OnSystemEvent, this);
        }
        targets_[&widget] = Target{std::move(dropPosition), std::move(insert)};
    }

    void Remove(Fl_Widget& widget) { targets_.erase(&widget); }

private:
    struct Target {
        std::function<int()> dropPosition;
        std::function<void(int, std::string)> insert;
    };

    void Open()
    {
        if (display_ || !fl_display)
            return;
        display_ = fl_display;
        const x11::Atoms& atoms = x11::InternedAtoms();
        // The kinds of text taken, best first: UTF-8 under its names, then
        // Latin-1, then text of no stated encoding, taken as UTF-8.
        textTypes_ = {atoms.utf8String, atoms.textPlainUtf8Lower, atoms.textPlainUtf8, XA_STRING,
                      atoms.textPlain,  atoms.text};
    }

    static int OnSystemEvent(void* event, void* self)
    {
        return static_cast<DropReceiver*>(self)->Handle(*static_cast<const XEvent*>(event));
    }

    int Handle(const XEvent& event)
    {
        if (event.type != ClientMessage || event.xclient.format != 32)
            return 0;
        Open(); // the display is open once events come
        const x11::Atoms& atoms = x11::InternedAtoms();
        const Atom message = event.xclient.message_type;
        if (message == atoms.xdndEnter)
            OnEnter(event.xclient);
        else if (message == atoms.xdndLeave)
            offered_.clear();
        else if (message == atoms.xdndDrop)
            return OnDrop(event.xclient);
        return 0; // the toolkit follows the drag as before
    }

    // What the source offers, as it says when the drag comes in.
    void OnEnter(const XClientMessageEvent& message)
    {
        source_ = static_cast<Window>(message.data.l[0]);
        offered_.clear();
        std::optional<x11::Property> list;
        x11::PropertyContents contents;
        if (x11::KindsInList(message.data.l)) { // more than three kinds: a list on the source's window
            list = x11::ReadProperty(source_, x11::InternedAtoms().xdndTypeList, XA_ATOM, x11::AfterReading::Keep,
                                     x11::kLongestKindList);
            if (list)
                contents = {list->type, list->format, list->items, list->data.get()};
        }
        offered_ = x11::OfferedKinds(message.data.l, list ? &contents : nullptr);
    }

    int OnDrop(const XClientMessageEvent& message)
    {
        Fl_Window* window = fl_find(message.window);
        Fl_Widget* widget = Fl::belowmouse();
        const Window source = static_cast<Window>(message.data.l[0]);
        if (!window || !widget || widget->top_window() != window || !targets_.count(widget) || source != source_)
            return 0;
        std::vector<Atom> targets = x11::TextTargets(textTypes_, offered_);
        if (targets.empty())
            return 0; // no text: what the toolkit makes of it, as before

        const Window to = message.window;
        const auto time = static_cast<unsigned long>(message.data.l[2]);
        fl_event_time = time;
        offered_.clear();
        // The widget's own part of the drop, as the toolkit would have done it.
        if (!Fl::handle(FL_DND_RELEASE, window) || Fl::belowmouse() != widget || !targets_.count(widget)) {
            Finished(source, to, false);
            return 1;
        }
        const int position = targets_[widget].dropPosition();
        const bool started = x11::RequestSelectionText(
            x11::InternedAtoms().xdndSelection, std::move(targets), time, widget,
            [this, widget, position](std::string text) {
                const auto target = targets_.find(widget);
                if (target != targets_.end())
                    target->second.insert(position, std::move(text));
            },
            [this, source, to](bool delivered) { Finished(source, to, delivered); });
        if (!started) // a paste is still arriving
            Finished(source, to, false);
        return 1;
    }

    // The source may let go of its text now.
    void Finished(Window source, Window to, bool accepted)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = source;
        event.xclient.message_type = x11::InternedAtoms().xdndFinished;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(to);
        event.xclient.data.l[1] = accepted ? 1 : 0;
        event.xclient.data.l[2] = accepted ? static_cast<long>(x11::InternedAtoms().xdndActionCopy) : 0;
        XSendEvent(display_, source, False, NoEventMask, &event);
        XFlush(display_);
    }

    bool listening_ = false;
    Display* display_ = nullptr;
    std::vector<Atom> textTypes_;
    Window source_ = 0;
    std::vector<Atom> offered_;
    std::map<Fl_Widget*, Target> targets_;
};

} // namespace

void AcceptTextDrops(Fl_Widget& widget, std::function<int()> dropPosition,
                     std::function<void(int position, std::string text)> insert)
{
    DropReceiver::Instance().Add(widget, std::move(dropPosition), std::move(insert));
}

void ForgetTextDrops(Fl_Widget& widget)
{
    DropReceiver::Instance().Remove(widget);
}

} // namespace fltk_backend
