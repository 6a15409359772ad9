#pragma once

#include "runtime/AnsiString.h"

// A list of text lines. The text of a list is its lines, each followed by a
// line break; setting it splits at line breaks, a trailing one not starting
// a further, empty line.
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    // Appends a new last line and returns its index.
    virtual int Add(const AnsiString& line) = 0;
    virtual int Count() const = 0;
    virtual AnsiString Strings(int index) const = 0;
    virtual AnsiString Text() const = 0;
    virtual void SetText(const AnsiString& text) = 0;
    virtual void Clear() = 0;

    AnsiString operator[](int index) const { return Strings(index); }
};
