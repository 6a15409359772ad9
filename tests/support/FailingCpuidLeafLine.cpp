// The line of one leaf for a program whose first click fails: the real
// unit's click appends the lines of leaves 1 to 3, then this fails as the
// platform does where memory runs out. That the platform's operations raise
// EOutOfMemory then is shown on the headless backend; this program shows
// what the real toolkit makes of such a failure, observed from outside.
// Later clicks are as the real ones. The program is built with the real
// line under the name UnfailingCpuidLeafLine (tests/CMakeLists.txt).
#include "CpuidLine.h"
#include "runtime/Exception.h"

AnsiString UnfailingCpuidLeafLine(std::int32_t leaf);

AnsiString CpuidLeafLine(std::int32_t leaf)
{
    static bool failed = false;
    if (leaf == 4 && !failed) {
        failed = true;
        throw EOutOfMemory();
    }
    return UnfailingCpuidLeafLine(leaf);
}
