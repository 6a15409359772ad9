/*
 * Builds repeatable sample text of an exact byte length, and describes where two texts part.
 */
#include "SampleText.h"

#include <algorithm>
#include <cstddef>

std::string LinesOfText(std::size_t size)
{
    static const char* const words[] = {"Größe ", "résumé ", "€ 42 ", "naïve ", "plain words "};
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) {
        std::string line = "line " + std::to_string(i) + ":";
        for (std::size_t w = 0; w <= i % 7; ++w)
            line += words[(i + w) % 5];
        line += '\n';
        // A line that does not fit is replaced, not cut, which could split a UTF-8 letter. Size 5
        // gives "xxxx\n".
        if (line.size() > size - text.size())
            line = std::string(size - text.size() - 1, 'x') + '\n';
        text += line;
    }
    return text;
}

std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
    // Signed, so a difference at 5 starts the excerpt at 0 instead of wrapping round.
    const auto from = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, at - 20));
    return "lengths " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + ": '" + actual.substr(from, 40) + "' against '" +
           expected.substr(from, 40) + "'";
}
