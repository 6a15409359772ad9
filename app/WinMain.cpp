/*
 * Creates the main form, runs the application's loop, and shows an exception that escapes either
 * step.
 */
#include "Unit1.h"
#include "classes/Application.h"
#include "runtime/Exception.h"
#include "runtime/WinMain.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        Application->Initialize();
        Application->CreateForm<TForm1>(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    } catch (...) {
        // ShowException is given an Exception, so one is thrown here to stand for any other type.
        try {
            throw Exception("");
        } catch (Exception& exception) {
            Application->ShowException(exception);
        }
    }
    return 0;
}
