#pragma once

#include "FormDescription.h"
#include "PinnedProcessor.h"
#include "XDriver.h"

#include <chrono>
#include <functional>
#include <utility>

// Runs the toolkit's event handling until `done` holds or time runs out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The sentinel, for the program in this process. X hands a client its input
// in the order it was sent, so once an event sent after some input has been
// handled, so has that input. After input whose effect is that nothing
// happens, `send` a sentinel whose effect that input cannot have caused and
// run the event loop until `arrived` says it is there; assert afterwards.
// The order holds for one device: a window manager's grab may hold clicks
// back while keys go on, so after clicks the sentinel is a click.
bool AwaitSentinel(const std::function<void()>& send, const std::function<bool()>& arrived,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Points and parts of the main window's client area where its description
// puts the controls: a point on Memo1's first line, well clear of its
// border, and the area inside its border, where the text is drawn.
std::pair<int, int> OnMemo1sFirstLine();
XDriver::Rect Memo1TextArea();
