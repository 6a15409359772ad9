#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of a text, each without its break. A break at the very end
// starts no further line, as the memo counts them; an empty text has none.
inline std::vector<std::string> SplitLines(std::string_view text, std::string_view lineBreak)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(lineBreak);
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + lineBreak.size());
    }
    return lines;
}
