#include "runtime/Units.h"
#include "runtime/WinMain.h"

#include "ProgramInstance.h"

// Linked into the program itself: brings the units up, hands control to the
// program's entry function and takes the units down again.
int main()
{
    InitializeUnits();
    const int result = WinMain(ProgramInstance(), nullptr, ProgramCommandLine(), kShowDefault);
    FinalizeUnits();
    return result;
}
