#pragma once

#include <compare>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>

// The 8-bit string value that the program passes around. Copies are cheap
// enough for our line lengths; the value owns its characters and releases
// them on every exit path, exceptions included. Where making or growing one
// runs out of memory, it raises EOutOfMemory.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* text);
    AnsiString(const char* data, std::size_t length);
    explicit AnsiString(std::string text) noexcept;
    explicit AnsiString(std::string_view text);
    // `length` copies of `fill`, to be written over in place through Data().
    // Inline: the CPUID line is made this way, at every line of a click.
    AnsiString(std::size_t length, char fill);
    AnsiString(const AnsiString& other);
    AnsiString(AnsiString&& other) noexcept = default;
    AnsiString& operator=(const AnsiString& other);
    AnsiString& operator=(AnsiString&& other) noexcept = default;
    ~AnsiString() = default;

    const char* c_str() const noexcept { return text_.c_str(); }
    char* Data() noexcept { return text_.data(); }
    int Length() const noexcept { return static_cast<int>(text_.size()); }
    bool IsEmpty() const noexcept { return text_.empty(); }
    const std::string& str() const noexcept { return text_; }
    std::string_view view() const noexcept { return text_; }

    AnsiString& operator+=(const AnsiString& tail);
    friend AnsiString operator+(AnsiString head, const AnsiString& tail);

    friend bool operator==(const AnsiString&, const AnsiString&) = default;
    friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept;

private:
    std::string text_;
};

// Raises EOutOfMemory (declared with the exceptions, which need this class).
[[noreturn]] void RaiseOutOfMemory();

inline AnsiString::AnsiString(std::size_t length, char fill) try : text_(length, fill) {
} catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
}

// Lets test frameworks and diagnostics print the value.
std::ostream& operator<<(std::ostream& out, const AnsiString& text);
