#pragma once

#include "XDriver.h"

#include <chrono>
#include <functional>

// Runs the toolkit's event handling until `done` holds or time runs out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Keeps the calling thread on the processor it is on now, so that leaf 1
// (which carries the processor's APIC id) reads the same in test and program.
void PinToCurrentProcessor();

// Lets a message box observer press OK the way a user would.
void DismissMessageBoxWithEnter(const XDriver& x);
