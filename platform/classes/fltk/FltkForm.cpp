/*
 * Backs a form with a top-level toolkit window. SetBounds records the outer bounds and sizes the
 * window to them; once the window is shown, FitFrame takes the frame's share off the client area,
 * there and again in Show. Close requests pass from the window's callback to the function given at
 * creation, and child controls reach the window through ParentOf and Group.
 */
#include "backend/Backend.h"

#include "FltkIcon.h"
#include "FltkPeer.h"
#include "FltkStyle.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>

namespace fltk_backend {
namespace {

class FormWindow final : public Fl_Window {
public:
    explicit FormWindow(std::function<void()> onCloseRequest)
        : Fl_Window(0, 0, 1, 1), onCloseRequest_(std::move(onCloseRequest))
    {
        // A group becomes the current one when constructed; without end(), widgets created later
        // would be added to it automatically.
        end();
        callback(&FormWindow::OnCallback, this);
    }

private:
    static void OnCallback(Fl_Widget*, void* data)
    {
        // Escape would close the window and lose the memo's text.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
            return;
        // The toolkit's default callback would hide the window; here the decision is left to
        // onCloseRequest_.
        static_cast<FormWindow*>(data)->onCloseRequest_();
    }

    std::function<void()> onCloseRequest_;
};

class FltkFormPeer final : public backend::FormPeer, public FltkParent {
public:
    explicit FltkFormPeer(std::function<void()> onCloseRequest) : window_(std::move(onCloseRequest)) {}

    Fl_Group& Group() override { return window_; }

    void SetBounds(const backend::Bounds& bounds) override
    {
        outer_ = bounds;
        window_.resize(bounds.left, bounds.top, bounds.width, bounds.height);
        if (window_.shown())
            FitFrame();
    }

    void SetFont(const TFont& font) override
    {
        const FlFont f = ToFlFont(font);
        window_.labelfont(f.face);
    }

    void SetFocus() override { window_.take_focus(); }
    bool Focused() const override { return Fl::focus() == &window_; }

    void SetCaption(std::string_view caption) override
    {
        caption_.assign(caption);
        window_.label(caption_.c_str());
    }

    void SetColor(TColor color) override
    {
        window_.color(ToFlColor(color));
        window_.redraw();
    }

    void SetTabOrder(std::span<backend::ControlPeer* const> controls) override
    {
        // Focus moves in child order, and inserting a child again moves it. A peer that is no
        // FltkWidgetPeer uses up no index.
        int index = 0;
        for (backend::ControlPeer* control : controls)
            if (auto* widget = dynamic_cast<FltkWidgetPeer*>(control))
                window_.insert(widget->Widget(), index++);
    }

    void Show() override
    {
        // Set before show(), since the icon is handed over when the window is created.
        if (const Fl_RGB_Image* icon = ProgramIcon())
            window_.icon(icon);
        window_.show();
        FitFrame();
    }

    void Hide() override { window_.hide(); }
    bool Visible() const override { return window_.shown() && window_.visible(); }

private:
    // Left, top, width and height are the outer frame: where a window
    // manager adds a frame, the client area is what remains of it.
    void FitFrame()
    {
        // With outer_ 400 by 300 and a decorated size of 408 by 327, the frame takes 8 and 27,
        // leaving a client area of 392 by 273.
        const int frameW = window_.decorated_w() - window_.w();
        const int frameH = window_.decorated_h() - window_.h();
        if (frameW > 0 || frameH > 0)
            window_.resize(window_.x(), window_.y(), outer_.width - frameW, outer_.height - frameH);
    }

    mutable FormWindow window_; // the toolkit's queries are not const
    std::string caption_;
    backend::Bounds outer_;
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::FormPeer> backend::CreateFormPeer(std::function<void()> onCloseRequest)
{
    return std::make_unique<fltk_backend::FltkFormPeer>(std::move(onCloseRequest));
}

fltk_backend::FltkParent& fltk_backend::ParentOf(backend::FormPeer& form)
{
    // Casts across to an unrelated base; a form of another kind throws std::bad_cast.
    return dynamic_cast<FltkParent&>(form);
}
