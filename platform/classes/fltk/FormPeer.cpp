// Implements: the form's window (backend::FormPeer): caption, colour, icon,
// font, tab order, and bounds that are its outer frame, the window manager's
// frame taken off before the window is mapped and checked once it is. Does
// not: anchors or a resizable part, nor close on Escape; nor place the
// window on Wayland, where the compositor alone places windows.

#include "backend/Backend.h"

#include "accessibility/Loader.h"
#include "DisplaySystem.h"
#include "Icon.h"
#include "Peer.h"
#include "Style.h"
#include "ToolkitInternals.h"
#include "x11/Frame.h"
#include "x11/InputMethod.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace fltk_backend {
namespace {

class FormWindow final : public Fl_Window {
public:
    FormWindow(const backend::Bounds& client, std::function<void()> onCloseRequest)
        : Fl_Window(client.left, client.top, client.width, client.height), onCloseRequest_(std::move(onCloseRequest))
    {
        end();
        // No anchors: the controls keep their place from the top-left corner
        // whatever size the user gives the window.
        resizable(nullptr);
        size_range(1, 1);
        callback(&FormWindow::OnCallback, this);
    }

    // The toolkit fixes the size of a window without a resizable part each
    // time the program sizes it; the user may still size this one.
    void Place(const backend::Bounds& client)
    {
        resize(client.left, client.top, client.width, client.height);
        size_range(1, 1);
    }

private:
    static void OnCallback(Fl_Widget*, void* data)
    {
        // Escape would close the window and lose the memo's text.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
            return;
        static_cast<FormWindow*>(data)->onCloseRequest_();
    }

    std::function<void()> onCloseRequest_;
};

class FltkFormPeer final : public backend::FormPeer, public FltkParent {
public:
    FltkFormPeer(const backend::FormSettings& settings, std::function<void()> onCloseRequest)
        : window_(ClientFor(settings.bounds, {}), std::move(onCloseRequest)), caption_(settings.caption),
          outer_(settings.bounds), client_(ClientFor(settings.bounds, {}))
    {
        window_.label(caption_.c_str());
        window_.color(ToFlColor(settings.color));
        window_.labelfont(ResolveFont(settings.font).face);
        if (!settings.icon.empty())
            icon_ = ProgramIcon(settings.icon);
        if (icon_)
            window_.icon(icon_.get());
    }

    Fl_Group& Group() override { return window_; }

    void SetBounds(const backend::Bounds& bounds) override
    {
        outer_ = bounds;
        client_ = ClientFor(bounds, extents_);
        window_.Place(client_);
    }

    void SetFont(const TFont& font) override
    {
        const ResolvedFont f = ResolveFont(font);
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
        int index = 0;
        for (backend::ControlPeer* control : controls)
            if (auto* widget = dynamic_cast<FltkWidgetPeer*>(control))
                window_.insert(widget->Widget(), index++);
    }

    void Show() override
    {
        if (window_.shown()) {
            window_.show(); // raises it, and brings it back from an icon
            JoinInputMethodToNewestWindow();
            return;
        }
        const bool managed = WindowManagerFramesWindows();
        if (managed) {
            // Asked before mapping, so that the window appears where and as
            // large as it should, without a jump.
            extents_ = InToolkitUnits(AskFrameExtents(kFrameWait).value_or(FrameExtents{}));
            client_ = ClientFor(outer_, extents_);
            window_.Place(client_);
        }
        window_.show();
        if (!managed && OpenedDisplaySystem() == DisplaySystem::X11) {
            const double unit = PixelsPerToolkitUnit();
            PlaceUnframed(window_, static_cast<int>(std::lround(client_.left * unit)),
                          static_cast<int>(std::lround(client_.top * unit)));
        }
        JoinInputMethodToNewestWindow();
        SendDisplayRequestsNow(); // on the screen now, not at the loop's next turn
        if (managed)
            CorrectFrame();
    }

    void Hide() override { window_.hide(); }
    bool Visible() const override { return window_.shown() && window_.visible(); }
    backend::Bounds ClientArea() const override { return {0, 0, window_.w(), window_.h()}; }

private:
    static constexpr std::chrono::milliseconds kFrameWait{500};

    // Left, top, width and height are the outer frame: where a window
    // manager adds a frame, the client area is what remains of it, and the
    // toolkit places the client area itself (its windows keep their place
    // when the frame goes around them).
    static backend::Bounds ClientFor(const backend::Bounds& outer, const FrameExtents& e)
    {
        return {outer.left + e.left, outer.top + e.top, std::max(1, outer.width - e.left - e.right),
                std::max(1, outer.height - e.top - e.bottom)};
    }

    // A window manager that did not answer the question, or whose frame came
    // out otherwise, is measured once its frame is there, and the window is
    // moved and sized by what is off. Some place a frame differently when
    // it is mapped and when it is moved, so it may take a second step.
    void CorrectFrame()
    {
        auto frame = InToolkitUnits(WaitForFrame(window_, kFrameWait * 2));
        for (int step = 0; frame && step < 3 && !SameBounds(*frame, outer_); ++step) {
            client_ = {client_.left + outer_.left - frame->left, client_.top + outer_.top - frame->top,
                       std::max(1, client_.width + outer_.width - frame->width),
                       std::max(1, client_.height + outer_.height - frame->height)};
            window_.Place(client_);
            frame = InToolkitUnits(WaitForFrame(window_, kFrameWait, pixels_));
        }
        // Later changes of the bounds keep to what this window manager does.
        extents_ = {client_.left - outer_.left, outer_.width - client_.width - (client_.left - outer_.left),
                    client_.top - outer_.top, outer_.height - client_.height - (client_.top - outer_.top)};
    }

    // The window manager measures its frame in the screen's pixels; the
    // toolkit places windows in its own units (see PixelsPerToolkitUnit).
    static int InToolkitUnits(int pixels) { return static_cast<int>(std::lround(pixels / PixelsPerToolkitUnit())); }

    static FrameExtents InToolkitUnits(const FrameExtents& e)
    {
        return {InToolkitUnits(e.left), InToolkitUnits(e.right), InToolkitUnits(e.top), InToolkitUnits(e.bottom)};
    }

    std::optional<backend::Bounds> InToolkitUnits(const std::optional<backend::Bounds>& frame)
    {
        pixels_ = frame;
        if (!frame)
            return frame;
        return backend::Bounds{InToolkitUnits(frame->left), InToolkitUnits(frame->top), InToolkitUnits(frame->width),
                               InToolkitUnits(frame->height)};
    }

    mutable FormWindow window_; // the toolkit's queries are not const
    std::string caption_;
    std::unique_ptr<Fl_RGB_Image> icon_;
    backend::Bounds outer_;
    backend::Bounds client_;  // what was asked of the toolkit for the client area
    FrameExtents extents_;    // the window manager's frame, as last known
    std::optional<backend::Bounds> pixels_; // the frame last measured, in the screen's pixels
    std::unique_ptr<BusPresence> accessible_ = MakeAccessibleFrame(window_);
};

} // namespace
} // namespace fltk_backend

std::unique_ptr<backend::FormPeer> backend::CreateFormPeer(const FormSettings& settings,
                                                           std::function<void()> onCloseRequest)
{
    return std::make_unique<fltk_backend::FltkFormPeer>(settings, std::move(onCloseRequest));
}

fltk_backend::FltkParent& fltk_backend::ParentOf(backend::FormPeer& form)
{
    return dynamic_cast<FltkParent&>(form);
}
