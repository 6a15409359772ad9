// What the run-time library's operations do when memory runs out: they
// raise the platform's own EOutOfMemory, which itself needs no memory.
#include "CpuidLine.h"
#include "FailingAllocator.h"
#include "runtime/AnsiString.h"
#include "runtime/Exception.h"
#include "runtime/IntToHex.h"

#include <gtest/gtest.h>

#include <new>
#include <string_view>

namespace {
// Longer than any string keeps in its own storage, so that making it allocates.
constexpr const char* kLongText = "a line longer than a string holds without the heap";

struct Operation {
    const char* name;
    // Gets a long string made while memory was still there, so an operation that needs one as
    // input does not fail on making it.
    void (*run)(const AnsiString& longString);
};

void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.name;
}

class OutOfMemoryTest : public testing::TestWithParam<Operation> {};

TEST_P(OutOfMemoryTest, RaisesEOutOfMemory)
{
    // Must come before memoryRunOut, because making this string needs memory itself. The same
    // order holds in the copy test below.
    const AnsiString longString(kLongText);
    const MemoryRunOut memoryRunOut;
    try {
        GetParam().run(longString);
        ADD_FAILURE() << "it needed no memory";
    } catch (const EOutOfMemory& error) {
        // Compared through str(), so no AnsiString has to be built for the expected text while
        // memory is out.
        EXPECT_EQ(error.Message.str(), "Out of memory");
    } catch (const std::bad_alloc&) {
        ADD_FAILURE() << "a std::bad_alloc came out of the platform";
    }
}

// Each operation must really need the heap, or the test reports that it needed no memory. That is
// why the sizes are large: IntToHex(1, 40) asks for 39 zeros and a 1, and Joined adds the 50
// characters of kLongText to an empty string.
INSTANTIATE_TEST_SUITE_P(
    Strings, OutOfMemoryTest,
    testing::Values(Operation{"FromText", [](const AnsiString&) { AnsiString made(kLongText); }},
                    Operation{"FromCharacters", [](const AnsiString&) { AnsiString made(kLongText, 40); }},
                    Operation{"FromView", [](const AnsiString&) { AnsiString made{std::string_view(kLongText)}; }},
                    // A copy shares the characters: changing it is what needs memory.
                    Operation{"CopiedThenWritten",
                              [](const AnsiString& s) {
                                  AnsiString copy(s);
                                  // Asking for writable characters is enough to force the separate
                                  // copy; nothing has to be written.
                                  copy.Data();
                              }},
                    Operation{"AssignedThenAppended",
                              [](const AnsiString& s) {
                                  AnsiString target;
                                  target = s;
                                  // The assignment only shares the characters, so the append is
                                  // the step that has to fail.
                                  target += "x";
                              }},
                    Operation{"Appended",
                              [](const AnsiString& s) {
                                  AnsiString target("x");
                                  target += s;
                              }},
                    Operation{"Joined", [](const AnsiString& s) { (void)(AnsiString() + s); }},
                    Operation{"Filled", [](const AnsiString&) { AnsiString made(40, '0'); }},
                    Operation{"IntToHex", [](const AnsiString&) { (void)IntToHex(1, 40); }},
                    Operation{"TheCpuidLine", [](const AnsiString&) { (void)FormatCpuidLine({1, 2, 3, 4}); }}),
    [](const testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

TEST(AnsiStringCopyTest, NeedsNoMemory)
{
    const AnsiString original(kLongText);
    const MemoryRunOut memoryRunOut;
    // Copy construction and assignment are both tried with memory already out. Nothing is caught
    // here, so an exception from either one fails the test.
    AnsiString copy(original);
    AnsiString assigned;
    assigned = copy;
    EXPECT_EQ(assigned, original);
}

TEST(EOutOfMemoryTest, IsMadeAndThrownWithNoMemoryLeft)
{
    const MemoryRunOut memoryRunOut;
    try {
        // Caught below as Exception, which shows that a handler for the general type also receives
        // it and can read its text.
        throw EOutOfMemory();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}

} // namespace
