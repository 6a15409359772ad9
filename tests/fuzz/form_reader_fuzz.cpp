// Whatever the bytes, reading them as the main window's form description
// gives a form or an Exception with a message: never a crash, a hang, a
// leak or unbounded memory.
#include "Unit1.h"
#include "classes/Application.h"
#include "classes/FormReader.h"
#include "runtime/Units.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool initialized = [] {
        InitializeUnits();
        Application->Initialize();
        return true;
    }();
    (void)initialized;

    TForm1 form(nullptr);
    try {
        ReadFormDescription(form, TForm1::ClassInfo, std::string_view(reinterpret_cast<const char*>(data), size),
                            "TFORM1");
    } catch (const Exception& e) {
        if (e.Message.IsEmpty())
            std::abort(); // a failure must say what is wrong
    }
    return 0;
}
