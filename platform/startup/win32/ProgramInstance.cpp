#include <windows.h>

// Kept apart from the entry function's declaration, which windows.h would
// otherwise declare with its own calling convention.
HINSTANCE__* ProgramInstance()
{
    return GetModuleHandleA(nullptr);
}

char* ProgramCommandLine()
{
    return GetCommandLineA();
}
