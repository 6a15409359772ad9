// Implements: the message box (backend::ShowMessageBox): a modal window with
// the text and an OK button, or standard error when there is no display.
// Does not: icons, or buttons other than OK.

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
#include <cstdio>
#include <string>

namespace {
void CloseBox(Fl_Widget*, void* window)
{
    static_cast<Fl_Window*>(window)->hide();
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
    fl_font(FL_HELVETICA, 14);
    int textW = 0, textH = 0;
    fl_measure(message.c_str(), textW, textH, 0);
    const int width = std::clamp(textW + 40, 240, 900);
    const int height = std::max(textH, 20) + 80;

    Fl_Group* const current = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Window box(width, height, caption.c_str());
    Fl_Box label(20, 16, width - 40, height - 70, message.c_str());
    label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    label.labelsize(14);
    Fl_Return_Button ok(width / 2 - 40, height - 44, 80, 28, "OK");
    ok.callback(&CloseBox, &box);
    box.callback(&CloseBox, &box);
    box.end();
    Fl_Group::current(current);
    const auto accessibleBox = fltk_backend::MakeAccessibleAlert(box);
    const auto accessibleText = fltk_backend::MakeAccessibleLabel(label);
    const auto accessibleOk = fltk_backend::MakeAccessibleButton(ok);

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
