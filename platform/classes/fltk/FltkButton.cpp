/*
 * Wraps a toolkit push button as a button peer. Mouse clicks, Space and a plain Enter all end in
 * the widget's one callback, which OnCallback turns into a call of onClick_ on the peer passed as
 * its data.
 */
#include "backend/Backend.h"

#include "FltkPeer.h"
#include "FltkStyle.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include <string>

namespace fltk_backend {
namespace {

// Space already clicks a focused toolkit button; Enter does too here.
class PushButton final : public Fl_Button {
public:
    PushButton() : Fl_Button(0, 0, 1, 1) {}

    int handle(int event) override
    {
        // Lock keys are not in the mask, so Enter with Num Lock on still clicks; with Shift, Ctrl,
        // Alt or Meta held it goes to the base class.
        if (event == FL_KEYBOARD && Fl::focus() == this &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
            !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) {
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }
};

class FltkButtonPeer final : public FltkControl<backend::ButtonPeer, PushButton> {
public:
    FltkButtonPeer(backend::FormPeer& parent, std::function<void()> onClick)
        : FltkControl(parent), onClick_(std::move(onClick))
    {
        widget_.callback(&FltkButtonPeer::OnCallback, this);
    }

    void SetFont(const TFont& font) override
    {
        const FlFont f = ToFlFont(font);
        widget_.labelfont(f.face);
        widget_.labelsize(f.size);
        widget_.labelcolor(f.color);
    }

    void SetCaption(std::string_view caption) override
    {
        // label() keeps the pointer and copies nothing, so the text lives in caption_ and is set
        // again after each assignment, which may move it.
        caption_.assign(caption);
        widget_.label(caption_.c_str());
    }

private:
    static void OnCallback(Fl_Widget*, void* data) { static_cast<FltkButtonPeer*>(data)->onClick_(); }

    std::string caption_;
    std::function<void()> onClick_;
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::ButtonPeer> backend::CreateButtonPeer(FormPeer& parent, std::function<void()> onClick)
{
    return std::make_unique<fltk_backend::FltkButtonPeer>(parent, std::move(onClick));
}
