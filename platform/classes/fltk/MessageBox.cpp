// Implements: the message box (backend::ShowMessageBox): a modal window with
// the text and an OK button, scaled by the screen's density as the form is
// and centred over the program's window where one is shown, or standard
// error when there is no display. Does not: icons, or buttons other than
// OK; nor place the box on Wayland, where the compositor does.

#include "backend/Backend.h"

#include "accessibility/Loader.h"
#include "DisplaySystem.h"
#include "x11/InputMethod.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
void CloseBox(Fl_Widget*, void* window)
{
    static_cast<Fl_Window*>(window)->hide();
}

// The window the box is about: the program's top-level window on the
// screen, if there is one.
Fl_Window* ShownWindow()
{
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (!window->parent() && window->visible())
            return window;
    return nullptr;
}
} // namespace

void backend::ShowMessageBox(std::string_view title, std::string_view text)
{
    const std::string caption(title);
    const std::string message(text);

    std::string why;
    if (!fltk_backend::OpenDisplaySystem(why)) {
        // No screen to show a box on: standard error is what is left.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
        std::fflush(stderr);
        return;
    }
    // Laid out at 96 dpi and scaled as the form is: by the program on FLTK
    // 1.3, by the toolkit itself on 1.4 (where what is left is 96).
    const double scale = fltk_backend::DisplayDpi() / 96.0;
    const auto scaled = [scale](int length) { return static_cast<int>(std::lround(length * scale)); };
    const int fontSize = scaled(14);
    fl_font(FL_HELVETICA, fontSize);
    int textW = 0, textH = 0;
    fl_measure(message.c_str(), textW, textH, 0);
    const int width = std::clamp(textW + scaled(40), scaled(240), scaled(900));
    const int height = std::max(textH, scaled(20)) + scaled(80);

    Fl_Group* const current = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Window box(width, height, caption.c_str());
    Fl_Box label(scaled(20), scaled(16), width - scaled(40), height - scaled(70), message.c_str());
    label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    label.labelsize(fontSize);
    Fl_Return_Button ok(width / 2 - scaled(40), height - scaled(44), scaled(80), scaled(28), "OK");
    ok.labelsize(fontSize);
    ok.callback(&CloseBox, &box);
    box.callback(&CloseBox, &box);
    box.end();
    Fl_Group::current(current);
    const auto accessibleBox = fltk_backend::MakeAccessibleAlert(box);
    const auto accessibleText = fltk_backend::MakeAccessibleLabel(label);
    const auto accessibleOk = fltk_backend::MakeAccessibleButton(ok);

    // Over the middle of the window it is about, not wherever a window
    // manager (or, with none, the screen's corner) would put it.
    if (const Fl_Window* over = ShownWindow())
        box.position(over->x() + (over->w() - width) / 2, over->y() + (over->h() - height) / 2);
    box.set_modal();
    box.show();
    ok.take_focus();
    fltk_backend::JoinInputMethodToNewestWindow();
    // Not the toolkit's wait for the box to be on the screen: that never
    // returns if the box is closed in the batch of events that shows it (an
    // Enter pressed at once), which would leave the process with no window.
    while (box.shown())
        Fl::wait();
    // The window the box stood in front of gets the keyboard back.
    fltk_backend::JoinInputMethodToNewestWindow();
}
