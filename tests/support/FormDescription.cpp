/*
 * Picks one object out of a form description by its header and indentation and keeps its
 * properties as written; Int() and String() convert them only when asked. DescribedInMainForm()
 * feeds the embedded resource through this parser and keeps each object it has read for later
 * calls. An absent object or property, or a string without its quotes, ends in std::runtime_error.
 */
#include "FormDescription.h"

#include "TextLines.h"

#include "runtime/Resources.h"

#include <mutex>
#include <stdexcept>

namespace {

std::size_t Indent(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

std::string_view Trimmed(std::string_view text)
{
    // The carriage return goes too, since lines are split at "\n" alone and may end in "\r\n".
    const std::size_t first = text.find_first_not_of(" \r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \r");
    return text.substr(first, last - first + 1);
}

std::string Unquoted(std::string_view text)
{
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        throw std::runtime_error("not a quoted string: " + std::string(text));
    std::string result;
    // Runs between the outer quotes. In 'it''s' the first inner quote is appended and the second
    // skipped, which gives it's.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        result += text[i];
        if (text[i] == '\'')
            ++i; // '' is one quote
    }
    return result;
}

} // namespace

int DescribedObject::Int(std::string_view property) const
{
    return std::stoi(Raw(property));
}

std::string DescribedObject::String(std::string_view property) const
{
    return Unquoted(Raw(property));
}

const std::string& DescribedObject::Raw(std::string_view property) const
{
    // The map's std::less<> lets it be searched with a string_view, without building a string.
    const auto found = values.find(property);
    if (found == values.end())
        throw std::runtime_error("the description gives no " + std::string(property));
    return found->second;
}

DescribedObject DescribedObjectNamed(std::string_view text, std::string_view name)
{
    const auto lines = SplitLines(text, "\n");
    const std::string header = "object " + std::string(name) + ":";
    std::size_t at = 0;
    // The colon ends the name, so "object Memo1:" does not match "object Memo10:". What follows it
    // is ignored.
    while (at < lines.size() && Trimmed(lines[at]).substr(0, header.size()) != header)
        ++at;
    if (at == lines.size())
        throw std::runtime_error("the description has no object " + std::string(name));

    // Its own properties are indented one step (two spaces) more than its header.
    const std::size_t own = Indent(lines[at]) + 2;
    DescribedObject object;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view content = Trimmed(line);
        if (content.empty())
            continue;
        // With the header indented by 2, `own` is 4: a line indented by 2 ends the object, and one
        // indented by 6 belongs to something nested.
        if (Indent(line) < own)
            break; // its "end"
        if (Indent(line) > own)
            continue; // inside an object it holds
        const std::size_t equals = content.find(" = ");
        if (equals == std::string_view::npos)
            continue; // "object ..." or "end" of an object it holds
        const std::string property(content.substr(0, equals));
        const std::string_view value = content.substr(equals + 3);
        // A lone "(" opens a list with one item on each following line. The inner loop moves the
        // same `i`, so the outer one resumes after the list.
        if (value != "(") {
            object.values[property] = std::string(value);
            continue;
        }
        auto& items = object.lists[property];
        for (++i; i < lines.size(); ++i) {
            std::string_view item = Trimmed(lines[i]);
            // The last item carries the closing parenthesis, as in 'b'). One inside the text, as
            // in 'b)', is followed by a quote and does not end the list.
            const bool last = !item.empty() && item.back() == ')';
            if (last)
                item.remove_suffix(1);
            items.push_back(Unquoted(item));
            if (last)
                break;
        }
    }
    return object;
}

const DescribedObject& DescribedInMainForm(std::string_view name)
{
    // Asked for by a test's threads alike.
    static std::mutex guard;
    // References into a std::map survive later insertions, so the returned one stays valid after
    // the lock is released. Nothing is stored when the parser throws.
    static std::map<std::string, DescribedObject, std::less<>> read;
    const std::lock_guard lock(guard);
    auto found = read.find(name);
    if (found == read.end())
        found = read.emplace(std::string(name), DescribedObjectNamed(EmbeddedMainFormDescription(), name)).first;
    return found->second;
}

std::string_view EmbeddedMainFormDescription()
{
    const auto data = FindResourceData("TFORM1", ResourceType::RcData);
    if (!data)
        throw std::runtime_error("no TFORM1 is embedded in this program");
    return {reinterpret_cast<const char*>(data->data()), data->size()};
}
