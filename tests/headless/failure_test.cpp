// What the user is shown when the program fails, on the headless backend:
// the whole program through its entry function, with faults made where
// memory could run out and handlers that throw. One box for each failure,
// with the message of an Exception and nothing of anything else; a click or
// a close that fails leaves the program running.
#include "Unit1.h"
#include "classes/Application.h"
#include "headless/Headless.h"
#include "runtime/Units.h"
#include "runtime/WinMain.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ShownTexts()
{
    std::vector<std::string> texts;
    for (const auto& box : headless::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

headless::Form& MainWindow()
{
    return *headless::Forms().at(0);
}

// The main window's memo as the native control holds it: one line more
// after the last break, as a control shows it.
std::vector<std::string> MemoLines()
{
    return SplitLines(MainWindow().FindMemo()->Text() + "\n", "\n");
}

// The lines of a fresh window after clicks that added the leaves `from`
// to `to` each.
std::vector<std::string> Expected(std::initializer_list<std::pair<int, int>> clicks)
{
    std::vector<std::string> lines{"Memo1"};
    for (const auto& [from, to] : clicks)
        for (int leaf = from; leaf <= to; ++leaf)
            lines.push_back(TForm1::CpuidHex(leaf).str());
    return lines;
}

// Runs the program from its entry function as the platform's start-up does;
// the tasks posted before run in its message loop. Returns what WinMain returns.
class ProgramRun : public testing::Test {
protected:
    void SetUp() override { InitializeUnits(); }
    void TearDown() override
    {
        FinalizeUnits();
        headless::Reset();
    }

    static int RunWinMain()
    {
        char commandLine[] = "";
        return WinMain(nullptr, nullptr, commandLine, 10);
    }
    static void PostClick()
    {
        headless::Post([] { MainWindow().FindButton()->Click(); });
    }
    static void PostClose()
    {
        headless::Post([] { MainWindow().RequestClose(); });
    }
};

// ---- Start-up ----

struct StartUpFault {
    const char* name;
    headless::Operation operation;
    int n;
};
void PrintTo(const StartUpFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class StartUpOutOfMemoryTest : public ProgramRun, public testing::WithParamInterface<StartUpFault> {};

TEST_P(StartUpOutOfMemoryTest, IsShownOnceAsOutOfMemoryAndTheLoopIsNeverEntered)
{
    headless::FailOn(GetParam().operation, GetParam().n);

    EXPECT_EQ(RunWinMain(), 0);

    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Out of memory"});
    EXPECT_EQ(headless::MessageLoopWaits(), 0);
    EXPECT_TRUE(headless::Forms().empty()) << "a window was left behind";
    EXPECT_EQ(Form1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Where, StartUpOutOfMemoryTest,
    testing::Values(StartUpFault{"InitializingTheToolkit", headless::Operation::InitializeToolkit, 1},
                    StartUpFault{"CreatingTheWindow", headless::Operation::CreatePeer, 1},
                    StartUpFault{"CreatingTheButton", headless::Operation::CreatePeer, 2},
                    StartUpFault{"CreatingTheMemo", headless::Operation::CreatePeer, 3},
                    StartUpFault{"FillingTheMemoFromTheDescription", headless::Operation::SetText, 1}),
    [](const testing::TestParamInfo<StartUpFault>& info) { return std::string(info.param.name); });

// A box that cannot be shown, memory having run out for it too, leaves
// nothing to show: the program still ends as it does after any failure.
TEST_F(ProgramRun, AStartUpFailureThatCannotBeShownStillEndsWithZero)
{
    headless::FailOn(headless::Operation::CreatePeer, 1);
    headless::FailOn(headless::Operation::ShowMessageBox, 1);

    EXPECT_EQ(RunWinMain(), 0);

    EXPECT_TRUE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::MessageLoopWaits(), 0);
}

// ---- A click ----

struct ClickFailure {
    const char* name;
    // Makes the next click fail; the click after it is the program's own.
    void (*arrange)();
    std::vector<std::string> (*linesAfterTheFailure)();
    const char* shown;
};
void PrintTo(const ClickFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

// The next click runs `handler` in place of Button1Click, the one after it
// Button1Click again.
void FailNextClickWith(void (*handler)())
{
    Form1->Button1->OnClick = [handler](TObject*) {
        const auto fail = handler; // this function object goes with the next line
        Form1->Button1->OnClick = [](TObject* sender) { Form1->Button1Click(sender); };
        Form1->Memo1->Lines->Add("before the failure");
        fail();
    };
}

std::vector<std::string> OneLineBeforeTheFailure()
{
    return {"Memo1", "before the failure"};
}

class ClickFailureTest : public ProgramRun, public testing::WithParamInterface<ClickFailure> {};

TEST_P(ClickFailureTest, IsShownOnceAndTheProgramGoesOn)
{
    const ClickFailure& failure = GetParam();
    headless::Post([&failure] { failure.arrange(); });
    PostClick();
    headless::Post([&failure] {
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown});
        EXPECT_EQ(MemoLines(), failure.linesAfterTheFailure());
        EXPECT_TRUE(MainWindow().Visible());
    });
    PostClick();
    PostClose();

    EXPECT_EQ(RunWinMain(), 0);

    EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown}) << "more than the one box";
    std::vector<std::string> lines = failure.linesAfterTheFailure();
    const auto click = Expected({{1, 8}});
    lines.insert(lines.end(), click.begin() + 1, click.end());
    EXPECT_EQ(MemoLines(), lines);
    EXPECT_EQ(headless::PendingTasks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClickFailureTest,
    testing::Values(
        // Leaves 1 to 3 get into the memo, leaf 4 does not.
        ClickFailure{"OutOfMemoryInTheMemo", [] { headless::FailOn(headless::Operation::AppendLine, 4); },
                     [] { return Expected({{1, 3}}); }, "Out of memory"},
        ClickFailure{"AnException", [] { FailNextClickWith([] { throw Exception("the handler failed"); }); },
                     &OneLineBeforeTheFailure, "the handler failed"},
        ClickFailure{"SomethingElse",
                     [] { FailNextClickWith([] { throw std::runtime_error("a foreign exception's own text"); }); },
                     &OneLineBeforeTheFailure, ""},
        // Memory that ran out in the handler's own code, not in the platform's.
        ClickFailure{"TheHandlersOwnAllocation", [] { FailNextClickWith([] { throw std::bad_alloc(); }); },
                     &OneLineBeforeTheFailure, ""}),
    [](const testing::TestParamInfo<ClickFailure>& info) { return std::string(info.param.name); });

// ---- Closing ----

struct CloseFailure {
    const char* name;
    std::function<void()> raise;
    const char* shown;
};
void PrintTo(const CloseFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class CloseFailureTest : public ProgramRun, public testing::WithParamInterface<CloseFailure> {};

TEST_P(CloseFailureTest, IsShownOnceAndTheWindowStaysUntilClosedAgain)
{
    const CloseFailure& failure = GetParam();
    headless::FailOn(headless::Operation::HideForm, 1, failure.raise);
    PostClose();
    headless::Post([&failure] {
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown});
        EXPECT_TRUE(MainWindow().Visible());
        EXPECT_FALSE(Application->Terminated());
    });
    PostClick();
    PostClose();

    EXPECT_EQ(RunWinMain(), 0);

    EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown});
    EXPECT_EQ(MemoLines(), Expected({{1, 8}}));
}

INSTANTIATE_TEST_SUITE_P(Failures, CloseFailureTest,
                         testing::Values(CloseFailure{"OutOfMemory", {}, "Out of memory"},
                                         CloseFailure{"SomethingElse", [] { throw std::runtime_error("foreign"); }, ""}),
                         [](const testing::TestParamInfo<CloseFailure>& info) { return std::string(info.param.name); });

// ---- Any other event ----

// An event whose handling fails where no handler of the program's catches
// it (a paste or a drop whose text memory cannot hold) is shown as a
// failing click is, and the window stays with the user's text.
struct EventFailure {
    const char* name;
    void (*raise)();
    const char* shown;
};
void PrintTo(const EventFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class EventFailureTest : public ProgramRun, public testing::WithParamInterface<EventFailure> {};

TEST_P(EventFailureTest, IsShownOnceAndTheUsersTextStays)
{
    const EventFailure& failure = GetParam();
    headless::Post([] { MainWindow().FindMemo()->Type("typed by the user"); });
    headless::Post(failure.raise);
    headless::Post([&failure] {
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown});
        EXPECT_TRUE(MainWindow().Visible());
    });
    PostClick();
    PostClose();

    EXPECT_EQ(RunWinMain(), 0);

    EXPECT_EQ(ShownTexts(), std::vector<std::string>{failure.shown}) << "more than the one box";
    const std::vector<std::string> lines = MemoLines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NE(lines.front().find("typed by the user"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(), TForm1::CpuidHex(8).str());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EventFailureTest,
    testing::Values(EventFailure{"OutOfMemory", [] { throw std::bad_alloc(); }, "Out of memory"},
                    EventFailure{"AnException", [] { throw Exception("the paste failed"); }, "the paste failed"},
                    EventFailure{"SomethingElse", [] { throw std::runtime_error("foreign"); }, ""}),
    [](const testing::TestParamInfo<EventFailure>& info) { return std::string(info.param.name); });

} // namespace
