// Implements: OfferedKinds and TextTargets. Does not: trust the source; a
// list of another format or with kinds of none is taken for what it holds.

#include "DropOffer.h"

#include <algorithm>

namespace fltk_backend::x11 {

std::vector<unsigned long> OfferedKinds(const long (&message)[5], const PropertyContents* list)
{
    std::vector<unsigned long> kinds;
    if (KindsInList(message)) {
        if (list && list->format == 32 && list->data) {
            const auto* listed = reinterpret_cast<const unsigned long*>(list->data);
            const auto count = std::min<unsigned long>(list->items, kLongestKindList);
            kinds.assign(listed, listed + count);
        }
    } else {
        for (int i = 2; i <= 4; ++i)
            if (message[i])
                kinds.push_back(static_cast<unsigned long>(message[i]));
    }
    return kinds;
}

std::vector<unsigned long> TextTargets(const std::vector<unsigned long>& wanted,
                                       const std::vector<unsigned long>& offered)
{
    std::vector<unsigned long> targets;
    for (unsigned long kind : wanted)
        if (std::find(offered.begin(), offered.end(), kind) != offered.end() &&
            std::find(targets.begin(), targets.end(), kind) == targets.end())
            targets.push_back(kind);
    return targets;
}

} // namespace fltk_backend::x11
