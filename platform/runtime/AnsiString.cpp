#include "runtime/AnsiString.h"

#include "runtime/Exception.h"

#include <ostream>

AnsiString::AnsiString(const char* text) : text_(RaisingOutOfMemory([&] { return std::string(text ? text : ""); }))
{
}

AnsiString::AnsiString(const char* data, std::size_t length)
    : text_(RaisingOutOfMemory([&] { return std::string(data, length); }))
{
}

void RaiseOutOfMemory()
{
    throw EOutOfMemory();
}

AnsiString::AnsiString(std::string text) noexcept : text_(std::move(text)) {}

AnsiString::AnsiString(std::string_view text) : text_(RaisingOutOfMemory([&] { return std::string(text); })) {}

AnsiString::AnsiString(const AnsiString& other) : text_(RaisingOutOfMemory([&] { return other.text_; })) {}

AnsiString& AnsiString::operator=(const AnsiString& other)
{
    return RaisingOutOfMemory([&]() -> AnsiString& {
        text_ = other.text_;
        return *this;
    });
}

AnsiString& AnsiString::operator+=(const AnsiString& tail)
{
    return RaisingOutOfMemory([&]() -> AnsiString& {
        text_ += tail.text_;
        return *this;
    });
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
