#pragma once

#include "runtime/AnsiString.h"

#include <exception>

// Base of the program's exception family. Only the entry function and the
// platform's event dispatch catch it; everything else lets it pass.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message);

    const char* what() const noexcept override;

    AnsiString Message;
};

// Raised where an allocation failed, so that callers see one family.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory();
};
