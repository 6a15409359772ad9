// Implements: the push button (backend::ButtonPeer): a click by the left
// mouse button let go over it, by Space let go or Enter pressed while it has
// the focus, one click a press however long a key is held. Does not: act as
// the form's default button.

#include "backend/Backend.h"

#include "accessibility/Loader.h"
#include "Peer.h"
#include "Style.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include <string>

namespace fltk_backend {
namespace {

bool IsEnter(int key)
{
    return key == FL_Enter || key == FL_KP_Enter;
}

// A push button: a press of the left mouse button clicks it when it is let
// go over the button; Space clicks it when Space is let go, Enter when it
// goes down. A key held down is one press, however often the server
// repeats it. One press is one click: Space while the mouse holds the
// button down, or the mouse while Space does, joins the press under way.
class PushButton final : public Fl_Button {
public:
    PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}

    int handle(int event) override
    {
        switch (event) {
        case FL_KEYBOARD:
            if (Fl::focus() != this || Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META))
                break;
            if (Fl::event_key() == ' ') {
                if (!spaceDown_ && !spaceJoined_) {
                    if (pressed_)
                        spaceJoined_ = true;
                    else {
                        spaceDown_ = true;
                        value(1);
                    }
                }
                return 1;
            }
            if (IsEnter(Fl::event_key())) {
                if (!enterDown_) {
                    enterDown_ = true;
                    do_callback();
                }
                return 1;
            }
            break;
        case FL_KEYUP:
            if (Fl::event_key() == ' ' && spaceJoined_) {
                spaceJoined_ = false;
                return 1;
            }
            if (Fl::event_key() == ' ' && spaceDown_) {
                spaceDown_ = false;
                value(0);
                do_callback();
                return 1;
            }
            if (IsEnter(Fl::event_key()) && enterDown_) {
                enterDown_ = false;
                return 1;
            }
            break;
        case FL_UNFOCUS:
            // A key let go elsewhere no longer belongs to this button.
            if (spaceDown_)
                value(0);
            spaceDown_ = spaceJoined_ = enterDown_ = false;
            break;
        case FL_PUSH:
            if (spaceDown_)
                return Fl::event_button() == FL_LEFT_MOUSE ? 1 : 0;
            pressed_ = Fl::event_button() == FL_LEFT_MOUSE && Fl_Button::handle(event);
            return pressed_ ? 1 : 0;
        case FL_DRAG:
            // A press that began elsewhere is not this button's.
            return pressed_ ? Fl_Button::handle(event) : 0;
        case FL_RELEASE:
            if (!pressed_)
                return 0;
            pressed_ = false;
            // The toolkit may not have delivered the motion that took the
            // pointer off (or back onto) the button before the release:
            // the release's own position decides.
            Fl_Button::handle(FL_DRAG);
            break;
        default:
            break;
        }
        return Fl_Button::handle(event);
    }

private:
    bool pressed_ = false;
    bool spaceDown_ = false;
    bool spaceJoined_ = false; // Space went down while the mouse held the button
    bool enterDown_ = false;
};

class FltkButtonPeer final : public FltkControl<backend::ButtonPeer, PushButton> {
public:
    FltkButtonPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view caption,
                   std::function<void()> onClick)
        : FltkControl(parent, settings.bounds), onClick_(std::move(onClick))
    {
        widget_.callback(&FltkButtonPeer::OnCallback, this);
        FltkButtonPeer::SetFont(settings.font);
        FltkButtonPeer::SetCaption(caption);
    }

    void SetFont(const TFont& font) override
    {
        const ResolvedFont f = ResolveFont(font);
        widget_.labelfont(f.face);
        widget_.labelsize(f.size);
        widget_.labelcolor(f.color);
    }

    void SetCaption(std::string_view caption) override
    {
        caption_.assign(caption);
        widget_.label(caption_.c_str());
    }

private:
    static void OnCallback(Fl_Widget*, void* data) { static_cast<FltkButtonPeer*>(data)->onClick_(); }

    std::string caption_;
    std::function<void()> onClick_;
    std::unique_ptr<BusPresence> accessible_ = MakeAccessibleButton(widget_);
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::ButtonPeer> backend::CreateButtonPeer(FormPeer& parent, const ControlSettings& settings,
                                                             std::string_view caption, std::function<void()> onClick)
{
    return std::make_unique<fltk_backend::FltkButtonPeer>(parent, settings, caption, std::move(onClick));
}
