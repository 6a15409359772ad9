// Implements: what a drag's source says it offers, read from its XdndEnter
// message and its list of kinds, and which of them are taken as text.
// Does not: read the list from the source's window (Drop.cpp does), nor
// follow the drag.
#pragma once

#include "SelectionReception.h"

#include <vector>

namespace fltk_backend::x11 {

// More than any source offers: a longer list is not read past it.
inline constexpr long kLongestKindList = 256;

// Whether the enter message says the kinds are in a list on the source's window.
inline bool KindsInList(const long (&message)[5])
{
    return (message[1] & 1) != 0;
}

// The kinds offered: up to three in the message, or those of `list` (the
// list read from the source's window; nullptr if there was none).
std::vector<unsigned long> OfferedKinds(const long (&message)[5], const PropertyContents* list);

// The kinds of text in `offered` that are taken, each once, in the order of
// `wanted` (best first).
std::vector<unsigned long> TextTargets(const std::vector<unsigned long>& wanted,
                                       const std::vector<unsigned long>& offered);

} // namespace fltk_backend::x11
