// The least FLTK program that opens the same window: a button and a text
// box with the same geometry. The start-up benchmark's yardstick.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>

int main()
{
    Fl_Window window(331, 125, 928, 480, "Form1");
    Fl_Button button(176, 72, 75, 25, "Button1");
    Fl_Text_Buffer buffer;
    buffer.text("Memo1\n");
    Fl_Text_Editor memo(320, 72, 409, 89);
    memo.buffer(&buffer);
    window.end();
    window.show();
    return Fl::run();
}
