#pragma once

#include "backend/Backend.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace backend {

// A control whose positions are the bytes of its text.
struct BytePositions {
    std::size_t operator()(std::string_view piece) const noexcept { return piece.size(); }
};

// What every memo peer does with text it reads or appends: adds to `starts`
// the position just after each of the control's line breaks in `text`,
// which begins at position `at` of the control. `lineBreak` is the
// control's own break, ending in '\n' ("\r\n" for a control in which a lone
// '\n' stays in its line); `positions` says how many of the control's
// positions a piece of the text takes.
template <class Positions = BytePositions>
void AddLineStarts(std::string_view text, std::size_t at, MemoPeer::LineStarts& starts,
                   std::string_view lineBreak = "\n", Positions positions = {})
{
    std::size_t counted = 0;
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        const std::size_t end = i + 1;
        if (end < lineBreak.size() || text.substr(end - lineBreak.size(), lineBreak.size()) != lineBreak)
            continue;
        at += positions(text.substr(counted, end - counted));
        counted = end;
        starts.push_back(static_cast<std::uint32_t>(at));
    }
}

} // namespace backend
