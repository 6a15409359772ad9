#pragma once

#include "XDriver.h"

// The program's main window as the memo benchmarks measure it: made and
// shown on the virtual screen, this thread pinned to its processor.
// False, with the reason printed, if the window did not appear.
bool ShowMainWindow(const XDriver& x);

// The memo holding `lines` copies of the line of leaf 1, and drawn.
void FillMemo(int lines);

// Clicks Button1 `times` times, then lets the memo draw once.
void ClickButton1(int times);

void CloseMainWindow();
