#pragma once

#include <cstddef>
#include <string>

// `size` bytes of numbered lines with letters beyond ASCII (two- and
// three-byte UTF-8), ending in a line break: text a user might paste or drop.
std::string LinesOfText(std::size_t size);

// Where two texts first differ, for a message that does not print megabytes.
std::string FirstDifference(const std::string& actual, const std::string& expected);
