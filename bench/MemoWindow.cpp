/*
 * Opens, fills, clicks and closes the main form through the global Form1. ShowMainWindow has to
 * come first, as it creates the form that the other functions use. Closing deletes the form before
 * the units are finalized, and clears the pointer.
 */
#include "MemoWindow.h"

#include "GuiTest.h"
#include "Unit1.h"
#include "classes/Application.h"
#include "runtime/Units.h"

#include <chrono>
#include <cstdio>
#include <string>

bool ShowMainWindow(const XDriver& x)
{
    PinToCurrentProcessor();
    InitializeUnits();
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Form1->Show();
    if (!x.WaitForWindow("Form1", std::chrono::seconds(5))) {
        std::fprintf(stderr, "the window did not appear\n");
        return false;
    }
    // The condition is never true, so only the 100 ms limit ends this wait.
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    return true;
}

void FillMemo(int lines)
{
    const std::string line = TForm1::CpuidHex(1).str() + "\n";
    std::string text;
    text.reserve(line.size() * static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
        text += line;
    Form1->Memo1->Lines->SetText(AnsiString(std::move(text)));
    Application->ProcessMessages();
}

void ClickButton1(int times)
{
    for (int click = 0; click < times; ++click)
        Form1->Button1->Click();
    Application->ProcessMessages();
}

void CloseMainWindow()
{
    delete Form1;
    Form1 = nullptr;
    FinalizeUnits();
}
