#include "runtime/AnsiString.h"

#include <ostream>

AnsiString::AnsiString(const char* text) : text_(text ? text : "") {}

AnsiString::AnsiString(const char* data, std::size_t length) : text_(data, length) {}

AnsiString::AnsiString(std::string text) noexcept : text_(std::move(text)) {}

AnsiString::AnsiString(std::string_view text) : text_(text) {}

AnsiString& AnsiString::operator+=(const AnsiString& tail)
{
    text_ += tail.text_;
    return *this;
}

AnsiString operator+(AnsiString head, const AnsiString& tail)
{
    head += tail;
    return head;
}

std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept
{
    return a.text_.compare(b.text_) <=> 0;
}

std::ostream& operator<<(std::ostream& out, const AnsiString& text)
{
    return out << text.str();
}
