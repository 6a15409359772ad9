#include "backend/Backend.h"

#include <FL/Fl.H>

void backend::InitializeToolkit()
{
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
