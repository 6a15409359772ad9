/*
 * Opens the display and runs toolkit events: check() polls, wait() blocks until something happens.
 */
#include "backend/Backend.h"

#include <FL/Fl.H>
#include <FL/x.H>

void backend::InitializeToolkit()
{
    fl_open_display();
    Fl::scheme(nullptr);
    Fl::visible_focus(1);
}

void backend::ProcessMessages()
{
    Fl::check();
}

void backend::WaitMessage()
{
    Fl::wait();
}
