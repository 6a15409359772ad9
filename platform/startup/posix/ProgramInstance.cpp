/*
 * Gives WinMain a null instance and an empty, writable command line.
 */
#include "../ProgramInstance.h"

HINSTANCE ProgramInstance()
{
    return nullptr;
}

LPSTR ProgramCommandLine()
{
    static char empty[] = "";
    return empty;
}
