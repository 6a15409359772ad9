/*
 * Holds the parts of the string value that are not inline. Every constructor here funnels into the
 * string_view one, so empty text ends up with no block at all. Both changing operations build the
 * complete new block before releasing the old one, so an allocation that fails leaves the value as
 * it was.
 */
#include "runtime/AnsiString.h"

#include "runtime/Exception.h"

#include <ostream>

namespace {
// What Data() gives an empty value: no character to write over.
char noCharacters[1] = {};
} // namespace

AnsiString::AnsiString(const char* text) : AnsiString(std::string_view(text ? text : "")) {}

AnsiString::AnsiString(const char* data, std::size_t length) : AnsiString(std::string_view(data, length)) {}

AnsiString::AnsiString(const std::string& text) : AnsiString(std::string_view(text)) {}

void RaiseOutOfMemory()
{
    throw EOutOfMemory();
}

std::string AnsiString::str() const
{
    return RaisingOutOfMemory([this] { return std::string(view()); });
}

char* AnsiString::UnsharedData()
{
    if (!shared_)
        return noCharacters;
    Block* own = NewBlock(view());
    Release();
    shared_ = own;
    return Characters(shared_);
}

AnsiString& AnsiString::operator+=(const AnsiString& tail)
{
    if (tail.IsEmpty())
        return *this;
    // The tail may be this very value or share its block, so both parts are copied before Release:
    // "ab" += itself allocates four characters and gives "abab".
    const std::string_view head = view();
    Block* joined = Allocate(head.size() + tail.view().size());
    std::char_traits<char>::copy(Characters(joined), head.data(), head.size());
    std::char_traits<char>::copy(Characters(joined) + head.size(), tail.view().data(), tail.view().size());
    Release();
    shared_ = joined;
    return *this;
}

AnsiString operator+(AnsiString head, const AnsiString& tail)
{
    head += tail;
    return head;
}

std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept
{
    return a.view().compare(b.view()) <=> 0;
}

std::ostream& operator<<(std::ostream& out, const AnsiString& text)
{
    return out << text.view();
}
