// The memo's context menu with real input: opened by a right click at the
// pointer, by Shift+F10 and the Menu key below the caret; each entry chosen
// by its underlined letter (or the arrows and Enter) does what the keys do,
// with the clipboard read and filled by another program; a greyed entry's
// letter does nothing; Escape closes it with the text as it was. A drag
// that starts in the memo's left margin selects from the line's start, a
// press that comes before the memo has first been drawn lands on its text,
// and after a click inside the selection Shift with a key selects again.
//
// The open menu runs the program's loop until it closes, so what the user
// does while it is open is done from a thread of its own, with a connection
// of its own, once the server has mapped the menu's window.
#include "Box.h"
#include "FormDescription.h"
#include "MainWindowFixture.h"
#include "SelectionOwner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The user's hands while the menu is open: started before the menu is asked
// for, it waits for the menu's window, notes where it is and does `act`.
class UserAtTheMenu {
public:
    explicit UserAtTheMenu(std::function<void(XDriver&)> act)
        : UserAtTheMenu(std::function<void(XDriver&, unsigned long)>(
              [act = std::move(act)](XDriver& hands, unsigned long) { act(hands); }))
    {
    }

    // `act` is told which window the menu is.
    explicit UserAtTheMenu(std::function<void(XDriver&, unsigned long)> act)
    {
        thread_ = std::thread([this, act = std::move(act)] {
            XDriver hands;
            hands.WatchMaps();
            watching_ = true;
            if (const auto menu = hands.WaitForMap(20s)) {
                menu_ = hands.Geometry(*menu);
                act(hands, *menu);
            }
            done_ = true;
        });
        while (!watching_)
            std::this_thread::sleep_for(1ms);
    }

    ~UserAtTheMenu()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Pumps the program's loop (the menu runs inside it) until the user is done.
    bool Finish()
    {
        const bool done = PumpUntil([this] { return done_.load(); }, 40s);
        if (thread_.joinable())
            thread_.join();
        return done && menu_.has_value();
    }

    // The menu's window on the screen, once it was seen.
    XDriver::Rect Menu() const { return menu_.value_or(XDriver::Rect{}); }

private:
    std::atomic<bool> watching_{false};
    std::atomic<bool> done_{false};
    std::optional<XDriver::Rect> menu_;
    std::thread thread_;
};

// The keys pressed one after another at the open menu. The toolkit's menu
// takes every key already queued in the turn that closes it, so keys that
// must reach it one at a time are pressed at a hand's pace.
std::function<void(XDriver&)> Press(std::vector<std::string> keys, std::chrono::milliseconds pace = 0ms)
{
    return [keys = std::move(keys), pace](XDriver& hands) {
        for (const auto& key : keys) {
            hands.Key(key);
            hands.Sync();
            std::this_thread::sleep_for(pace);
        }
    };
}

// The keys, then Enter at a hand's pace; Escape too if the menu is still
// open after it (Enter with no entry highlighted), so that it closes.
std::function<void(XDriver&, unsigned long)> PressAndEnter(std::vector<std::string> keys)
{
    return [keys = std::move(keys)](XDriver& hands, unsigned long menu) {
        Press(keys, 150ms)(hands);
        Press({"Return"})(hands);
        for (int wait = 0; wait < 100 && hands.Viewable(menu); ++wait)
            std::this_thread::sleep_for(20ms);
        if (hands.Viewable(menu))
            Press({"Escape"})(hands);
    };
}

class ContextMenuTest : public MainWindowFixture {
protected:
    XDriver::Rect MemoOnScreen() const
    {
        const auto at = x.Geometry(window_);
        const Box memo = DescribedBounds("Memo1");
        return {at.x + memo.left, at.y + memo.top, memo.width, memo.height};
    }

    void RightClickAt(int rootX, int rootY) const
    {
        x.MoveTo(rootX, rootY);
        x.ButtonDown(3);
        x.ButtonUp(3);
    }

    void RightClickOnTheFirstLine() const
    {
        const auto at = x.Geometry(window_);
        const auto [clientX, clientY] = OnMemo1sFirstLine();
        RightClickAt(at.x + clientX, at.y + clientY);
    }

    // The menu opened by a right click on the memo's first line, `keys` pressed at it.
    [[nodiscard]] bool RightClickAndPress(std::vector<std::string> keys, std::chrono::milliseconds pace = 0ms)
    {
        UserAtTheMenu user(Press(std::move(keys), pace));
        RightClickOnTheFirstLine();
        return user.Finish();
    }

    // Typing after the menu has closed: the keys reach the memo again, and
    // whatever the menu did is done by the time the typing shows.
    [[nodiscard]] bool TypeAndSee(const std::string& key, const std::string& expected)
    {
        x.Key(key);
        return PumpUntil([&] { return MemoText() == expected; });
    }

    static std::optional<std::string> Clipboard() { return Read(SelectionOwner::Selection::Clipboard); }
    // What is selected, as the primary selection hands it to another program.
    static std::optional<std::string> Selected() { return Read(SelectionOwner::Selection::Primary); }

    static std::optional<std::string> Read(SelectionOwner::Selection selection)
    {
        return ReadSelection(selection, [] { Application->ProcessMessages(); });
    }

    // The memo's text at the start, selected by Ctrl+A.
    void SelectAllByKey()
    {
        ASSERT_TRUE(ClickIntoMemo1());
        ClearSelection(SelectionOwner::Selection::Primary);
        x.Key("a", XDriver::kControl);
        ASSERT_TRUE(PumpUntil([] { return SelectionHasOwner(SelectionOwner::Selection::Primary); }));
    }
};

// --- Opening ------------------------------------------------------------------

enum class Opening { RightClick, ShiftF10, MenuKey };

struct OpeningCase {
    const char* name;
    Opening opening;
};

class ContextMenuOpeningTest : public ContextMenuTest, public testing::WithParamInterface<OpeningCase> {};

TEST_P(ContextMenuOpeningTest, OpensWhereAskedAndEscapeClosesItWithNothingChanged)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home");
    const std::string before = MemoText();
    const auto memo = MemoOnScreen();
    // The pointer away from the memo, so that a menu at the caret cannot be one at the pointer.
    const auto window = x.Geometry(window_);
    const int awayX = window.x + 20, awayY = window.y + window.height - 20;

    UserAtTheMenu user(Press({"Escape"}));
    const auto [clientX, clientY] = OnMemo1sFirstLine();
    switch (GetParam().opening) {
    case Opening::RightClick:
        RightClickAt(window.x + clientX, window.y + clientY);
        break;
    case Opening::ShiftF10:
        x.MoveTo(awayX, awayY);
        x.Key("F10", XDriver::kShift);
        break;
    case Opening::MenuKey:
        x.MoveTo(awayX, awayY);
        x.Key("Menu");
        break;
    }
    ASSERT_TRUE(user.Finish()) << "no menu opened";
    const auto menu = user.Menu();
    if (GetParam().opening == Opening::RightClick) {
        EXPECT_NEAR(menu.x, window.x + clientX, 1);
        EXPECT_NEAR(menu.y, window.y + clientY, 1);
    } else {
        // The caret is at the start of the first line: the menu opens just below it.
        EXPECT_GE(menu.x, memo.x);
        EXPECT_LT(menu.x, memo.x + 12);
        EXPECT_GT(menu.y, memo.y);
        EXPECT_LT(menu.y, window.y + clientY + 20);
    }
    EXPECT_GT(menu.width, 40);
    EXPECT_GT(menu.height, 6 * 10); // six entries
    // Closed, the keys are the memo's again, the caret where it was.
    ASSERT_TRUE(TypeAndSee("q", "q" + before)) << "now: " << MemoText();
}

INSTANTIATE_TEST_SUITE_P(Ways, ContextMenuOpeningTest,
                         testing::Values(OpeningCase{"RightClick", Opening::RightClick},
                                         OpeningCase{"ShiftF10", Opening::ShiftF10},
                                         OpeningCase{"MenuKey", Opening::MenuKey}),
                         [](const testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

// --- The entries --------------------------------------------------------------

TEST_F(ContextMenuTest, CopyHandsTheSelectionToAnotherProgram)
{
    SelectAllByKey();
    ClearSelection(SelectionOwner::Selection::Clipboard);
    ASSERT_TRUE(RightClickAndPress({"c"}));
    EXPECT_EQ(Clipboard(), std::string("Memo1"));
    EXPECT_EQ(MemoText(), "Memo1\n");
}

TEST_F(ContextMenuTest, TheArrowsAndEnterChooseAnEntryPastTheGreyedOnes)
{
    SelectAllByKey();
    ClearSelection(SelectionOwner::Selection::Clipboard);
    // Undo is greyed (nothing typed): the first Down is Cut, the second Copy.
    ASSERT_TRUE(RightClickAndPress({"Down", "Down", "Return"}));
    EXPECT_EQ(Clipboard(), std::string("Memo1"));
    EXPECT_EQ(MemoText(), "Memo1\n");
}

TEST_F(ContextMenuTest, CutTakesTheSelectionToTheClipboard)
{
    SelectAllByKey();
    ASSERT_TRUE(RightClickAndPress({"t"}));
    EXPECT_EQ(Clipboard(), std::string("Memo1"));
    ASSERT_TRUE(TypeAndSee("q", "q\n")) << "now: " << MemoText();
}

TEST_F(ContextMenuTest, DeleteRemovesTheSelectionAndLeavesTheClipboard)
{
    SelectionOwner other("held elsewhere");
    SelectAllByKey();
    ASSERT_TRUE(RightClickAndPress({"d"}));
    ASSERT_TRUE(TypeAndSee("q", "q\n")) << "now: " << MemoText();
    EXPECT_EQ(Clipboard(), std::string("held elsewhere"));
}

TEST_F(ContextMenuTest, PasteBringsInAnotherProgramsText)
{
    SelectionOwner other("from elsewhere ");
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("Home");
    ASSERT_TRUE(RightClickAndPress({"p"}));
    ASSERT_TRUE(PumpUntil([] { return MemoText() == "from elsewhere Memo1\n"; })) << "now: " << MemoText();
}

TEST_F(ContextMenuTest, UndoTakesBackTheTyping)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End");
    ASSERT_TRUE(TypeAndSee("x", "Memo1x\n"));
    ASSERT_TRUE(RightClickAndPress({"u"}));
    ASSERT_TRUE(PumpUntil([] { return MemoText() == "Memo1\n"; })) << "now: " << MemoText();
}

TEST_F(ContextMenuTest, SelectAllSelectsTheWholeText)
{
    ASSERT_TRUE(ClickIntoMemo1());
    ClearSelection(SelectionOwner::Selection::Primary);
    ASSERT_TRUE(RightClickAndPress({"a"}));
    EXPECT_EQ(Selected(), std::string("Memo1"));
}

// --- Moving through the entries from the keyboard ------------------------------
// Opened by the Menu key with another program's text on the clipboard, no
// entry highlighted: with the caret at the end, Paste and Select All are
// active; with the whole text selected, Cut, Copy, Paste and Delete (Undo
// and Select All greyed). Up from nothing goes to the last active entry and
// on up from it, End to the last active entry and Home to the first,
// wherever the highlight is; Enter chooses the entry they reached.

enum class Reached { Cut, Paste, Delete, SelectAll };

struct KeysCase {
    const char* name;
    bool allSelected;
    std::vector<std::string> keys;
    Reached reached;
};

void PrintTo(const KeysCase& keys, std::ostream* out)
{
    *out << keys.name;
}

class ContextMenuKeysTest : public ContextMenuTest, public testing::WithParamInterface<KeysCase> {};

TEST_P(ContextMenuKeysTest, ReachTheEntryTheyName)
{
    const SelectionOwner other("HELLO");
    if (GetParam().allSelected)
        SelectAllByKey();
    else
        CaretToTheEndOfTheMemo();
    // The pointer away from where the menu opens, so that it highlights nothing.
    const auto window = x.Geometry(window_);
    x.MoveTo(window.x + 20, window.y + window.height - 20);
    UserAtTheMenu user(PressAndEnter(GetParam().keys));
    x.Key("Menu");
    ASSERT_TRUE(user.Finish()) << "no menu opened";
    switch (GetParam().reached) {
    case Reached::Paste: {
        const std::string pasted = GetParam().allSelected ? "HELLO\n" : "Memo1HELLO\n";
        EXPECT_TRUE(PumpUntil([&] { return MemoText() == pasted; }, 10s)) << "now: " << MemoText();
        break;
    }
    case Reached::Cut:
    case Reached::Delete:
    case Reached::SelectAll:
        EXPECT_TRUE(TypeAndSee("q", "q\n")) << "now: " << MemoText();
        break;
    }
    if (GetParam().reached == Reached::Cut) {
        EXPECT_EQ(Clipboard(), std::string("Memo1"));
    }
    if (GetParam().reached == Reached::Delete) {
        EXPECT_EQ(Clipboard(), std::string("HELLO"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ContextMenuKeysTest,
    testing::Values(KeysCase{"Up", false, {"Up"}, Reached::SelectAll},
                    KeysCase{"UpUp", false, {"Up", "Up"}, Reached::Paste},
                    KeysCase{"DownDown", false, {"Down", "Down"}, Reached::SelectAll},
                    KeysCase{"End", false, {"End"}, Reached::SelectAll},
                    KeysCase{"DownEnd", false, {"Down", "End"}, Reached::SelectAll},
                    KeysCase{"Home", false, {"Home"}, Reached::Paste},
                    KeysCase{"UpHome", false, {"Up", "Home"}, Reached::Paste},
                    KeysCase{"UpHomeEnd", false, {"Up", "Home", "End"}, Reached::SelectAll},
                    KeysCase{"SelectedUp", true, {"Up"}, Reached::Delete},
                    KeysCase{"SelectedUpUp", true, {"Up", "Up"}, Reached::Paste},
                    KeysCase{"SelectedHome", true, {"Home"}, Reached::Cut},
                    KeysCase{"SelectedDownDownHome", true, {"Down", "Down", "Home"}, Reached::Cut},
                    KeysCase{"SelectedEnd", true, {"End"}, Reached::Delete},
                    KeysCase{"SelectedDownEnd", true, {"Down", "End"}, Reached::Delete}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

// --- Greyed entries -------------------------------------------------------------
// With nothing selected, nothing typed and nobody owning the clipboard, the
// letters of Undo, Cut, Copy, Paste and Delete choose nothing: the menu
// stays open, so the next letter, Select All's, is still the menu's, and
// what is typed then replaces the whole text. Had the greyed letter closed
// the menu, the "a" would have been typed into the memo.

struct GreyedCase {
    const char* name;
    const char* letter;
};

void PrintTo(const GreyedCase& greyed, std::ostream* out)
{
    *out << greyed.name;
}

class ContextMenuGreyedTest : public ContextMenuTest, public testing::WithParamInterface<GreyedCase> {};

TEST_P(ContextMenuGreyedTest, ItsLetterLeavesTheMenuOpenAndDoesNothing)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End");
    ClearSelection(SelectionOwner::Selection::Clipboard);
    ASSERT_TRUE(RightClickAndPress({GetParam().letter, "a"}, 150ms));
    ASSERT_TRUE(TypeAndSee("q", "q\n")) << "now: " << MemoText();
    EXPECT_FALSE(SelectionHasOwner(SelectionOwner::Selection::Clipboard));
}

INSTANTIATE_TEST_SUITE_P(Entries, ContextMenuGreyedTest,
                         testing::Values(GreyedCase{"Undo", "u"}, GreyedCase{"Cut", "t"}, GreyedCase{"Copy", "c"},
                                         GreyedCase{"Paste", "p"}, GreyedCase{"Delete", "d"}),
                         [](const testing::TestParamInfo<GreyedCase>& info) { return std::string(info.param.name); });

// --- A drag from the left margin ------------------------------------------------
// Between the memo's edge and its text: pressed 1 to 4 pixels inside the
// left edge and dragged past the end of the first line, the whole line is
// selected, as if the press had been at its start.

class LeftMarginDragTest : public ContextMenuTest, public testing::WithParamInterface<int> {};

TEST_P(LeftMarginDragTest, SelectsTheLineFromItsStart)
{
    ASSERT_TRUE(ClickIntoMemo1());
    x.Key("End", XDriver::kControl);
    ClearSelection(SelectionOwner::Selection::Primary);
    const auto memo = MemoOnScreen();
    const int y = x.Geometry(window_).y + OnMemo1sFirstLine().second;
    // At a hand's pace: the toolkit takes the pointer's motion as it comes,
    // and a release already queued behind it would end the drag first.
    const auto handsPace = [] { PumpUntil([] { return false; }, 40ms); };
    x.MoveTo(memo.x + GetParam(), y);
    x.ButtonDown();
    handsPace();
    for (const int along : {10, 30, memo.width / 2}) {
        x.MoveTo(memo.x + along, y);
        handsPace();
    }
    x.ButtonUp();
    ASSERT_TRUE(PumpUntil([] { return SelectionHasOwner(SelectionOwner::Selection::Primary); }))
        << "nothing selected from " << GetParam() << " px inside the edge";
    EXPECT_EQ(Selected(), std::string("Memo1"));
}

INSTANTIATE_TEST_SUITE_P(PixelsInside, LeftMarginDragTest, testing::Values(1, 2, 3, 4));

// --- A press before the first draw -----------------------------------------------
// A click the moment the window is on the screen, queued before the program
// has drawn anything (as on a busy machine, or while an input method is
// joined to the window): the memo has not laid itself out yet, and the press
// gives it the keyboard all the same, the text as it was.

class PressBeforeTheFirstDrawTest : public MainFormTest<> {
protected:
    XDriver x;
};

TEST_F(PressBeforeTheFirstDrawTest, GivesTheMemoTheKeyboard)
{
    OpenMainForm(); // shown, and the program's loop not yet turned
    const auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    const auto at = x.Geometry(*window);
    const auto [memoX, memoY] = OnMemo1sFirstLine();
    x.MoveAndClick(at.x + memoX, at.y + memoY);
    x.Sync();
    EXPECT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
    EXPECT_EQ(MemoText(), "Memo1\n");
}

// --- Selecting again after a click inside the selection -------------------------
// A press inside the selection may begin dragging the selected text away;
// let go where it was pressed, it is a plain click: the selection goes and
// the keys select from the caret again. Here the whole of a two-line text is
// selected, clicked on its first line, and Shift with a key from the start
// selects, as does Shift with a click; Ctrl+C copies that, and the typing
// after it replaces it.

struct ShiftKeyCase {
    const char* name;
    const char* key;
    const char* selected; // from the text's start
};

void PrintTo(const ShiftKeyCase& shiftKey, std::ostream* out)
{
    *out << shiftKey.name;
}

class ClickInSelectionTest : public ContextMenuTest {
protected:
    static constexpr const char* kText = "Memo1\nline1\n";

    // A second line typed, all selected by Ctrl+A, then a click at the first
    // line's start: inside the selection, and where the caret then is.
    void ClickInsideTheWholeTextSelected()
    {
        ASSERT_TRUE(ClickIntoMemo1());
        x.Key("End", XDriver::kControl);
        x.Key("Return");
        for (const char* letter : {"l", "i", "n", "e", "1"})
            x.Key(letter);
        ASSERT_TRUE(PumpUntil([] { return MemoText() == kText; })) << "now: " << MemoText();
        ClearSelection(SelectionOwner::Selection::Primary);
        x.Key("a", XDriver::kControl);
        ASSERT_TRUE(PumpUntil([] { return SelectionHasOwner(SelectionOwner::Selection::Primary); }));
        ClickAt(Memo1TextArea().x + 1, OnMemo1sFirstLine().second);
    }

    // Ctrl+C, then a letter as the sentinel: it replaces what is selected,
    // `selected` from the text's start, or goes in at the caret.
    void ExpectSelectedFromTheStart(const std::string& selected)
    {
        ClearSelection(SelectionOwner::Selection::Clipboard);
        x.Key("c", XDriver::kControl);
        x.Key("q");
        ASSERT_TRUE(PumpUntil([] { return MemoText() != kText; })) << "the typing never showed";
        EXPECT_EQ(MemoText(), "q" + std::string(kText).substr(selected.size()));
        EXPECT_EQ(Clipboard(), selected);
    }
};

class ClickInSelectionThenShiftKeyTest : public ClickInSelectionTest,
                                         public testing::WithParamInterface<ShiftKeyCase> {};

TEST_P(ClickInSelectionThenShiftKeyTest, SelectsFromTheCaret)
{
    ASSERT_NO_FATAL_FAILURE(ClickInsideTheWholeTextSelected());
    x.Key("Home", XDriver::kControl);
    x.Key(GetParam().key, XDriver::kShift);
    ExpectSelectedFromTheStart(GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClickInSelectionThenShiftKeyTest,
                         testing::Values(ShiftKeyCase{"End", "End", "Memo1"}, ShiftKeyCase{"Right", "Right", "M"},
                                         ShiftKeyCase{"Down", "Down", "Memo1\n"}),
                         [](const testing::TestParamInfo<ShiftKeyCase>& info) { return std::string(info.param.name); });

TEST_F(ClickInSelectionTest, ShiftWithAClickSelectsFromWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(ClickInsideTheWholeTextSelected());
    const Box memo = DescribedBounds("Memo1");
    const int firstLineY = OnMemo1sFirstLine().second;
    x.KeyDown("Shift_L");
    ClickAt(memo.left + memo.width - 8, firstLineY + 2 * (firstLineY - memo.top)); // past the second line's end
    x.KeyUp("Shift_L");
    ExpectSelectedFromTheStart("Memo1\nline1");
}

} // namespace
