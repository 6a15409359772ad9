#pragma once

// The program's entry function, called once by the run-time start-up with
// the four customary arguments of a GUI program.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using LPSTR = char*;

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
