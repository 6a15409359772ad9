#include "Drop.h"

#include "Selection.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <map>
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
        const auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
        enter_ = atom("XdndEnter");
        leave_ = atom("XdndLeave");
        drop_ = atom("XdndDrop");
        finished_ = atom("XdndFinished");
        typeList_ = atom("XdndTypeList");
        selection_ = atom("XdndSelection");
        copy_ = atom("XdndActionCopy");
        // The kinds of text taken, best first: UTF-8 under its names, then
        // Latin-1, then text of no stated encoding, taken as UTF-8.
        for (const char* name : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8", "STRING",
                                 "text/plain", "TEXT"})
            textTypes_.push_back(name == std::string("STRING") ? XA_STRING : atom(name));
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
        const Atom message = event.xclient.message_type;
        if (message == enter_)
            OnEnter(event.xclient);
        else if (message == leave_)
            offered_.clear();
        else if (message == drop_)
            return OnDrop(event.xclient);
        return 0; // the toolkit follows the drag as before
    }

    // What the source offers, as it says when the drag comes in.
    void OnEnter(const XClientMessageEvent& message)
    {
        source_ = static_cast<Window>(message.data.l[0]);
        offered_.clear();
        if (message.data.l[1] & 1) { // more than three kinds: a list on the source's window
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, source_, typeList_, 0, 0x8000000L, False, XA_ATOM, &type, &format,
                                   &count, &after, &data) == Success &&
                type == XA_ATOM && format == 32 && data)
                offered_.assign(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
            if (data)
                XFree(data);
        } else {
            for (int i = 2; i <= 4; ++i)
                if (message.data.l[i])
                    offered_.push_back(static_cast<Atom>(message.data.l[i]));
        }
    }

    int OnDrop(const XClientMessageEvent& message)
    {
        Fl_Window* window = fl_find(message.window);
        Fl_Widget* widget = Fl::belowmouse();
        const Window source = static_cast<Window>(message.data.l[0]);
        if (!window || !widget || widget->top_window() != window || !targets_.count(widget) || source != source_)
            return 0;
        std::vector<unsigned long> targets;
        for (Atom type : textTypes_)
            for (Atom offered : offered_)
                if (offered == type)
                    targets.push_back(type);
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
        const bool started = RequestSelectionText(
            selection_, std::move(targets), time, widget,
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
        event.xclient.message_type = finished_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(to);
        event.xclient.data.l[1] = accepted ? 1 : 0;
        event.xclient.data.l[2] = accepted ? static_cast<long>(copy_) : 0;
        XSendEvent(display_, source, False, NoEventMask, &event);
        XFlush(display_);
    }

    bool listening_ = false;
    Display* display_ = nullptr;
    Atom enter_ = None, leave_ = None, drop_ = None, finished_ = None, typeList_ = None, selection_ = None,
         copy_ = None;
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
