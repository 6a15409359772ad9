/*
 * Supplies what start-up passes to WinMain, apart from the previous instance.
 */
#pragma once

#include "runtime/WinMain.h"

inline constexpr int kShowDefault = 10;

HINSTANCE ProgramInstance();
LPSTR ProgramCommandLine();
