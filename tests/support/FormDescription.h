#pragma once

#include "Box.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// One object of a form description as its text says it, read line by line
// here rather than by the program's reader, so that a test compares what
// the program made of the description with the description itself.
struct DescribedObject {
    std::map<std::string, std::string, std::less<>> values; // as written: 'text' quoted, numbers as digits
    std::map<std::string, std::vector<std::string>, std::less<>> lists; // ( 'a' 'b' ), unquoted

    int Int(std::string_view property) const;
    // A quoted string without its quotes.
    std::string String(std::string_view property) const;
    const std::string& Raw(std::string_view property) const;
    // The object's Left, Top, Width and Height.
    int Left() const { return Int("Left"); }
    int Top() const { return Int("Top"); }
    int Width() const { return Int("Width"); }
    int Height() const { return Int("Height"); }
    Box Bounds() const { return {Left(), Top(), Width(), Height()}; }
};

// The object `name` of the description `text` (the form or one of its
// controls), with its own properties; those of objects inside it are not
// among them. Throws std::runtime_error when the text has no such object.
DescribedObject DescribedObjectNamed(std::string_view text, std::string_view name);

// The description embedded into this test program as the resource TFORM1.
std::string_view EmbeddedMainFormDescription();

// The object `name` of the embedded description, read the first time it is
// asked for (not before the program's resources are there: not from a
// static initialiser).
const DescribedObject& DescribedInMainForm(std::string_view name);

// Where the embedded description puts `name`: the form's outer frame on
// the screen, a control in the form's client area.
inline Box DescribedBounds(std::string_view name)
{
    return DescribedInMainForm(name).Bounds();
}
