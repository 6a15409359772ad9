#pragma once

#include "classes/ClassRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The syntax of a form description, before any class is looked at.
struct ParsedProperty {
    std::string name;
    PropertyValue value;
    int line = 0;
};

struct ParsedObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<ParsedProperty> properties;
    std::vector<std::unique_ptr<ParsedObject>> children;
};

// Thrown with the line where the description stops making sense.
class EFormSyntax : public Exception {
public:
    EFormSyntax(int line, const AnsiString& what) : Exception(what), Line(line) {}
    int Line;
};

inline constexpr int kMaxObjectNesting = 16;

ParsedObject ParseFormDescription(std::string_view text);
