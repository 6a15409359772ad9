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
        if (event == FL_KEYBOARD && Fl::focus() == this &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
            !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) {
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }
};

class FltkButtonPeer final : public backend::ButtonPeer, public FltkWidgetPeer {
public:
    FltkButtonPeer(backend::FormPeer& parent, std::function<void()> onClick) : onClick_(std::move(onClick))
    {
        ParentOf(parent).Group().add(button_);
        button_.callback(&FltkButtonPeer::OnCallback, this);
    }

    ~FltkButtonPeer() override
    {
        if (button_.parent())
            button_.parent()->remove(button_);
    }

    Fl_Widget& Widget() override { return button_; }

    void SetBounds(const backend::Bounds& b) override { button_.resize(b.left, b.top, b.width, b.height); }

    void SetFont(const TFont& font) override
    {
        const FlFont f = ToFlFont(font);
        button_.labelfont(f.face);
        button_.labelsize(f.size);
        button_.labelcolor(f.color);
    }

    void SetFocus() override { button_.take_focus(); }
    bool Focused() const override { return Fl::focus() == &button_; }

    void SetCaption(std::string_view caption) override
    {
        caption_.assign(caption);
        button_.label(caption_.c_str());
    }

private:
    static void OnCallback(Fl_Widget*, void* data) { static_cast<FltkButtonPeer*>(data)->onClick_(); }

    PushButton button_;
    std::string caption_;
    std::function<void()> onClick_;
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::ButtonPeer> backend::CreateButtonPeer(FormPeer& parent, std::function<void()> onClick)
{
    return std::make_unique<fltk_backend::FltkButtonPeer>(parent, std::move(onClick));
}
