// Implements: the work area of the monitor a window is on (backend::
// WorkAreaAt): the monitor that holds most of it, or the nearest, less the
// task bar and other desk bands. Does not: place the window (the form does).

#include "Peer.h"

backend::WorkArea backend::WorkAreaAt(const Bounds& placeAndSize)
{
    const Bounds& b = placeAndSize; // one unit is one pixel: the program is aware of each monitor's density
    const RECT frame{b.left, b.top, b.left + b.width, b.top + b.height};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &info))
        return {};
    const RECT& work = info.rcWork;
    return {{work.left, work.top, work.right - work.left, work.bottom - work.top}, 1};
}
