// Implements: the window's and the controls' fit (ScreenFit.h), one axis at
// a time. Does not: round or scale; the lengths come in as the screen's.

#include "ScreenFit.h"

#include <algorithm>

namespace screen_fit {
namespace {

struct Span {
    int start;
    int length;
};

// Moves first, so that a window smaller than the area keeps its size;
// shrinks only what the area cannot hold.
Span MoveThenShrink(Span span, int areaStart, int areaLength)
{
    const int areaEnd = areaStart + areaLength;
    if (span.start + span.length > areaEnd)
        span.start = areaEnd - span.length;
    if (span.start < areaStart)
        span.start = areaStart;
    span.length = std::min(span.length, areaEnd - span.start);
    return span;
}

Span CutAtEdge(Span span, int areaLength)
{
    if (areaLength <= 0 || span.start + span.length <= areaLength)
        return span;
    if (span.start >= areaLength)
        return MoveThenShrink(span, 0, areaLength);
    span.length = areaLength - span.start;
    return span;
}

} // namespace

backend::Bounds FitWindow(const backend::Bounds& window, const backend::Bounds& workArea)
{
    if (workArea.width <= 0 || workArea.height <= 0)
        return window;
    const Span x = MoveThenShrink({window.left, window.width}, workArea.left, workArea.width);
    const Span y = MoveThenShrink({window.top, window.height}, workArea.top, workArea.height);
    return {x.start, y.start, x.length, y.length};
}

backend::Bounds FitControl(const backend::Bounds& control, int width, int height)
{
    const Span x = CutAtEdge({control.left, control.width}, width);
    const Span y = CutAtEdge({control.top, control.height}, height);
    return {x.start, y.start, x.length, y.length};
}

} // namespace screen_fit
