// Implements: turning a node's text offsets between bytes of UTF-8 (the
// widget side's) and characters (the bus's), with each node's counts kept
// up to date as its text changes.
// Does not: keep a copy of any text; what it counts, it asks the node for.

#pragma once

#include "NodeContract.h"

#include <string_view>
#include <unordered_map>

namespace fltk_backend::accessibility {

// The toolkit's text may have been left not quite valid by a paste or a
// drop: every byte that does not continue a sequence counts as one
// character, so offsets never run past the text.
bool ContinuesCharacter(char c);
int CharacterCount(std::string_view text);
// The byte where character `index` starts; the text's length past its end.
int ByteOf(std::string_view text, int index);

class Utf8Offsets {
public:
    int CharactersIn(const Node& node) { return MeasureOf(node).characters; }
    int ToCharacter(const Node& node, int byte);
    int ToByte(const Node& node, int character);
    // After the node's text changed: returns the change's length in characters.
    int Inserted(const Node& node, std::string_view text);
    int Erased(const Node& node, std::string_view erased);
    // The node is going away.
    void Forget(const Node& node) { measures_.erase(&node); }

private:
    // How many bytes and characters a text has: kept up to date with each
    // change, so that while the two are equal (ASCII) an offset is the same
    // in both and nothing has to be counted.
    struct Measure {
        int bytes = -1; // not measured yet
        int characters = 0;
    };

    Measure& MeasureOf(const Node& node);
    int Changed(const Node& node, std::string_view text, int sign);

    std::unordered_map<const Node*, Measure> measures_;
};

} // namespace fltk_backend::accessibility
