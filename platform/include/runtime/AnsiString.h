#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <utility>

// The 8-bit string value that the program passes around. Copies share one
// block of characters, counted, until one of them is changed: Data() and +=
// first give the value that changes characters of its own. One value is used
// by one thread at a time, but its copies may go to other threads: the count
// of a block's holders is atomic. A value releases its characters on every
// exit path, exceptions included. Where making, changing or reading one out
// as a std::string runs out of memory, it raises EOutOfMemory; copying,
// moving and releasing one need no memory.
class AnsiString {
public:
    AnsiString() noexcept = default;
    AnsiString(const char* text);
    AnsiString(const char* data, std::size_t length);
    explicit AnsiString(const std::string& text);
    // Inline: the memo's lines are read this way.
    explicit AnsiString(std::string_view text);
    // `length` copies of `fill`, to be written over in place through Data().
    // Inline, and one allocation: the CPUID line is made this way, at every
    // line of a click.
    AnsiString(std::size_t length, char fill);
    AnsiString(const AnsiString& other) noexcept;
    AnsiString(AnsiString&& other) noexcept;
    AnsiString& operator=(const AnsiString& other) noexcept;
    AnsiString& operator=(AnsiString&& other) noexcept;
    ~AnsiString();

    const char* c_str() const noexcept { return shared_ ? Characters(shared_) : ""; }
    // The characters to write over in place: this value's alone from then on.
    char* Data();
    int Length() const noexcept { return static_cast<int>(view().size()); }
    bool IsEmpty() const noexcept { return !shared_; }
    // A std::string with the characters, for code that wants one.
    std::string str() const;
    std::string_view view() const noexcept
    {
        return shared_ ? std::string_view(Characters(shared_), shared_->length) : std::string_view();
    }

    AnsiString& operator+=(const AnsiString& tail);
    friend AnsiString operator+(AnsiString head, const AnsiString& tail);

    friend bool operator==(const AnsiString& a, const AnsiString& b) noexcept { return a.view() == b.view(); }
    friend std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept;

private:
    // The head of one allocation; the characters follow it, with a NUL
    // after them. An empty value holds none, so making it needs no memory.
    struct Block {
        std::atomic<std::size_t> holders;
        std::size_t length;
        // Set by the first copy. Until then the one value that holds the
        // block is the only one that touches it, so a plain flag can say
        // that it holds it alone: the compiler then sees that a line just
        // made is written in place, as it does for a std::string, which a
        // look at the atomic count would hide from it.
        bool copied;
    };

    static char* Characters(Block* block) noexcept { return reinterpret_cast<char*>(block) + sizeof(Block); }
    // A block of `length` characters, not yet written but for the NUL, held by one value.
    static Block* Allocate(std::size_t length);
    static Block* NewBlock(std::string_view text);
    bool HeldAlone() const noexcept
    {
        return !shared_->copied || shared_->holders.load(std::memory_order_acquire) == 1;
    }
    void Release() noexcept;
    char* UnsharedData();

    Block* shared_ = nullptr;
};

// Raises EOutOfMemory (declared with the exceptions, which need this class).
[[noreturn]] void RaiseOutOfMemory();

inline AnsiString::Block* AnsiString::Allocate(std::size_t length)
{
    if (length > static_cast<std::size_t>(-1) / 2)
        RaiseOutOfMemory();
    void* memory = nullptr;
    try {
        memory = ::operator new(sizeof(Block) + length + 1);
    } catch (const std::bad_alloc&) {
        RaiseOutOfMemory();
    }
    Block* block = ::new (memory) Block{{1}, length, false};
    Characters(block)[length] = '\0';
    return block;
}

inline AnsiString::Block* AnsiString::NewBlock(std::string_view text)
{
    Block* block = Allocate(text.size());
    std::char_traits<char>::copy(Characters(block), text.data(), text.size());
    return block;
}

inline AnsiString::AnsiString(std::string_view text)
{
    if (!text.empty())
        shared_ = NewBlock(text);
}

inline AnsiString::AnsiString(std::size_t length, char fill)
{
    if (length == 0)
        return;
    shared_ = Allocate(length);
    std::char_traits<char>::assign(Characters(shared_), length, fill);
}

inline AnsiString::AnsiString(const AnsiString& other) noexcept : shared_(other.shared_)
{
    if (!shared_)
        return;
    shared_->holders.fetch_add(1, std::memory_order_relaxed);
    // Written once, while `other` is still the block's one holder; copies
    // that come later, on any thread, only read it.
    if (!shared_->copied)
        shared_->copied = true;
}

inline AnsiString::AnsiString(AnsiString&& other) noexcept : shared_(other.shared_)
{
    other.shared_ = nullptr;
}

inline AnsiString& AnsiString::operator=(const AnsiString& other) noexcept
{
    AnsiString copy(other);
    return *this = std::move(copy);
}

inline AnsiString& AnsiString::operator=(AnsiString&& other) noexcept
{
    if (this != &other) {
        Release();
        shared_ = other.shared_;
        other.shared_ = nullptr;
    }
    return *this;
}

inline AnsiString::~AnsiString()
{
    Release();
}

// A value that holds its characters alone frees them without counting
// down: no other value can take a share of them meanwhile.
inline void AnsiString::Release() noexcept
{
    if (shared_ && (HeldAlone() || shared_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)) {
        shared_->~Block();
        ::operator delete(shared_);
    }
    shared_ = nullptr;
}

inline char* AnsiString::Data()
{
    if (shared_ && HeldAlone())
        return Characters(shared_);
    return UnsharedData();
}

// Lets test frameworks and diagnostics print the value.
std::ostream& operator<<(std::ostream& out, const AnsiString& text);
