// Pastes from other programs, which own the clipboard or the primary
// selection in processes of their own: the text arrives whole and byte for
// byte at any size (large ones come in pieces), goes where the user pastes
// it, and the program's lines still go after it, even when they are
// appended while the paste is still arriving.
#include "MainWindowFixture.h"
#include "SampleText.h"
#include "SelectionOwner.h"
#include "classes/Application.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

using ClipboardTest = MainWindowFixture;

class PasteSizeTest : public ClipboardTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(PasteSizeTest, CtrlVPastesItWholeAndAClickAppendsAfterIt)
{
    const std::string pasted = LinesOfText(GetParam());
    const SelectionOwner owner(pasted);
    CaretToTheEndOfTheMemo();
    x.Key("v", XDriver::kControl);
    const std::string expected = "Memo1" + pasted;
    ASSERT_TRUE(WaitForMemoLength(expected.size())) << "length now " << Form1->Memo1->Lines->Text().Length();
    ExpectMemoText(expected);
    ExpectAClickToFollow(expected);
}

// A small paste comes in one piece; 1,050,000 bytes is the smallest that the
// owner sends in pieces; 100 MB is many pieces.
INSTANTIATE_TEST_SUITE_P(Sizes, PasteSizeTest, testing::Values(std::size_t{40}, std::size_t{1'050'000}, std::size_t{100'000'000}),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

// A paste that arrives slowly, in pieces, while the user clicks Button1 and
// then puts the caret elsewhere: it lands whole where the caret (or the
// selection) was when the user pasted, and every line of the clicks stays
// whole at the end, as if the paste had come first.
struct SlowPaste {
    const char* name;
    std::function<void(XDriver&)> keys; // after Ctrl+End, where the user pastes
    bool endsWithBreak;                 // the pasted text
    std::string before, after;          // of "Memo1", on either side of the paste
};

void PrintTo(const SlowPaste& paste, std::ostream* out)
{
    *out << paste.name;
}

class SlowPasteTest : public ClipboardTest, public testing::WithParamInterface<SlowPaste> {};

TEST_P(SlowPasteTest, LandsWholeWhereItWasAskedForAndTheClicksLinesStayWhole)
{
    const SlowPaste& paste = GetParam();
    std::string pasted = LinesOfText(200'000);
    if (!paste.endsWithBreak)
        pasted.pop_back();
    SelectionOwner owner(pasted, SelectionOwner::Slowly{16 << 10, 10ms});
    CaretToTheEndOfTheMemo();
    paste.keys(x);
    x.Key("v", XDriver::kControl);

    // Held in the middle of its pieces, the owner lets the clicks come first.
    ASSERT_TRUE(PumpUntil([&] { return owner.PiecesHandedOver() >= 1; }));
    owner.Hold();
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    owner.GoOn();
    ASSERT_TRUE(PumpUntil([&] { return owner.PiecesHandedOver() >= 3; }));
    owner.Hold();
    ASSERT_TRUE(ClickIntoMemo1()); // the caret elsewhere
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(17));
    owner.GoOn();

    std::string users = paste.before + pasted + paste.after;
    if (users.back() != '\n')
        users += '\n';
    const std::string expected = users + OneClicksLines() + OneClicksLines();
    ASSERT_TRUE(WaitForMemoLength(expected.size())) << "length now " << Form1->Memo1->Lines->Text().Length();
    EXPECT_TRUE(owner.Served(10s));
    ExpectMemoText(expected);
    ExpectAClickToFollow(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SlowPasteTest,
    testing::Values(SlowPaste{"AtTheEnd", [](XDriver&) {}, false, "Memo1", ""},
                    SlowPaste{"AtTheEndEndingWithABreak", [](XDriver&) {}, true, "Memo1", ""},
                    SlowPaste{"InTheLine", [](XDriver& x) { x.Key("Home"); x.Key("Right"); x.Key("Right"); },
                              false, "Me", "mo1"},
                    SlowPaste{"OverASelection",
                              [](XDriver& x) {
                                  x.Key("Home");
                                  x.Key("Right");
                                  for (int i = 0; i < 3; ++i)
                                      x.Key("Right", XDriver::kShift);
                              },
                              true, "M", "1"}),
    [](const testing::TestParamInfo<SlowPaste>& info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, TheMiddleButtonPastesThePrimarySelectionWhereItIsPressed)
{
    const std::string pasted = LinesOfText(3'000'000);
    const SelectionOwner owner(pasted, Selection::Primary);
    const auto at = x.Geometry(window_);
    // Before the "M" of "Memo1".
    MiddleClick(at.x + DescribedBounds("Memo1").left + 4, at.y + OnMemo1sFirstLine().second);
    const std::string expected = pasted + "Memo1\n";
    ASSERT_TRUE(WaitForMemoLength(expected.size()));
    ExpectMemoText(expected);
    EXPECT_TRUE(Form1->Memo1->Focused());
    ExpectAClickToFollow(expected);
}

TEST_F(ClipboardTest, TextFromAnOwnerOfLatin1OnlyArrivesAsTheSameLetters)
{
    const SelectionOwner owner("caf\xE9 cr\xE8me \xBD\n", Selection::Clipboard, "STRING");
    CaretToTheEndOfTheMemo();
    x.Key("v", XDriver::kControl);
    const std::string expected = "Memo1café crème ½\n";
    ASSERT_TRUE(WaitForMemoLength(expected.size(), 30s));
    ExpectMemoText(expected);
}

// Text copied in a Windows program ends its lines with CR LF and may hold a
// NUL: the memo gets its own line breaks, and nothing of the text after a NUL
// is lost, so the lines are counted as the user sees them.
TEST_F(ClipboardTest, WindowsLineBreaksArriveAsTheMemosAndANulIsLeftOut)
{
    using namespace std::string_literals;
    const SelectionOwner owner("one\r\ntwo\r\n\r\nthree\0four\r\n"s);
    CaretToTheEndOfTheMemo();
    x.Key("v", XDriver::kControl);
    const std::string expected = "Memo1one\ntwo\n\nthreefour\n";
    ASSERT_TRUE(WaitForMemoLength(expected.size(), 30s)) << "length now " << Form1->Memo1->Lines->Text().Length();
    ExpectMemoText(expected);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), 4);
    EXPECT_EQ(Form1->Memo1->Lines->Strings(3), AnsiString("threefour"));
    ExpectAClickToFollow(expected);
}

TEST_F(ClipboardTest, WhatTheUserCopiesFromTheMemoOtherProgramsAndTheMemoPaste)
{
    ClickButton1();
    ASSERT_TRUE(WaitForLineCount(9));
    std::string text = Form1->Memo1->Lines->Text().str();
    text.pop_back(); // the break that Text() ends with is not in the memo
    CaretToTheEndOfTheMemo();
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    x.Key("End", XDriver::kControl);
    x.Key("v", XDriver::kControl);
    ASSERT_TRUE(WaitForMemoLength((text + text + "\n").size(), 30s));
    ExpectMemoText(text + text + "\n");

    const auto copied = ReadSelection(Selection::Clipboard, [] { Application->ProcessMessages(); });
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, text);
}

// Copies out of the memo, pasted by other programs: the text as the user
// copied it, byte for byte, at any size. Beyond what the X server takes in
// one request it goes out in pieces.
struct Copy {
    const char* name;
    std::size_t size;
    Selection selection;
    const char* key = "c"; // with Ctrl, after Ctrl+A, for the clipboard
    const char* target = ""; // what the other program asks for; empty, UTF-8 text
};

void PrintTo(const Copy& copy, std::ostream* out)
{
    *out << copy.name;
}

class CopyTest : public ClipboardTest {
protected:
    // The memo holds about `size` bytes of the user's lines; returns its text.
    static std::string FillMemo(std::size_t size)
    {
        Form1->Memo1->Lines->SetText(AnsiString(LinesOfText(size)));
        std::string text = Form1->Memo1->Lines->Text().str();
        text.pop_back(); // the break that Text() ends with is not in the memo
        return text;
    }

    // Ctrl+A selects all, which is the primary selection; Ctrl+C copies it
    // to the clipboard. The selection has an owner again once that happened.
    void SelectAllAndCopy(Selection selection, const char* key = "c")
    {
        ClearSelection(selection);
        CaretToTheEndOfTheMemo();
        x.Key("a", XDriver::kControl);
        if (selection == Selection::Clipboard)
            x.Key(key, XDriver::kControl);
        ASSERT_TRUE(PumpUntil([&] { return SelectionHasOwner(selection); }, 60s));
    }
};

class CopySizeTest : public CopyTest, public testing::WithParamInterface<Copy> {};

TEST_P(CopySizeTest, AnotherProgramPastesItWholeAndAClickStillAppends)
{
    const Copy& copy = GetParam();
    const std::string text = FillMemo(copy.size);
    const bool cut = copy.key == std::string("x");
    const std::string before = cut ? "" : Form1->Memo1->Lines->Text().str();
    SelectAllAndCopy(copy.selection, copy.key);

    testing::internal::CaptureStderr();
    const auto copied = ReadSelection(copy.selection, [] { Application->ProcessMessages(); }, 120s, copy.target);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(copied) << "xclip failed";
    EXPECT_TRUE(*copied == text) << FirstDifference(*copied, text);
    EXPECT_EQ(errors, "");
    ExpectAClickToFollow(before);
}

// 40 bytes go in one piece, as always; the server takes at most about 16 MB
// in one request. What the memo hands out as UTF-8 text is the same bytes
// under every name of it an older program may ask for (STRING, which is
// Latin-1, is copy_targets' case).
INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         testing::Values(Copy{"Clipboard40Bytes", 40, Selection::Clipboard},
                                         Copy{"Clipboard20MB", 20'000'000, Selection::Clipboard},
                                         Copy{"Clipboard100MB", 100'000'000, Selection::Clipboard},
                                         Copy{"Primary20MB", 20'000'000, Selection::Primary},
                                         Copy{"Cut20MB", 20'000'000, Selection::Clipboard, "x"},
                                         Copy{"Clipboard20MBAsText", 20'000'000, Selection::Clipboard, "c", "TEXT"},
                                         Copy{"Primary40BytesAsText", 40, Selection::Primary, "c", "TEXT"}),
                         [](const testing::TestParamInfo<Copy>& info) { return std::string(info.param.name); });

// A receiver that asks for the clipboard, takes the notice that the text
// comes in pieces, and is gone before the first piece: a program that was
// closed in the middle of a paste.
class VanishingReceiver {
public:
    VanishingReceiver() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            throw std::runtime_error("cannot open the X display");
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        const Atom property = XInternAtom(display_, "VANISHING", False);
        XConvertSelection(display_, XInternAtom(display_, "CLIPBOARD", False), XInternAtom(display_, "UTF8_STRING", False),
                          property, window_, CurrentTime);
        XFlush(display_);
    }
    ~VanishingReceiver() { XCloseDisplay(display_); }
    VanishingReceiver(const VanishingReceiver&) = delete;
    VanishingReceiver& operator=(const VanishingReceiver&) = delete;

    // Handles what arrived; true once it is gone.
    bool Gone()
    {
        while (!gone_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionNotify)
                continue;
            if (event.xselection.property != None) {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(display_, window_, event.xselection.property, 0, 16, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data);
                if (data)
                    XFree(data);
                if (type != None) {
                    char* name = XGetAtomName(display_, type);
                    type_ = name;
                    XFree(name);
                }
            }
            XDestroyWindow(display_, window_);
            XSync(display_, False);
            gone_ = true;
        }
        return gone_;
    }

    // The type of the answer it had.
    const std::string& Type() const { return type_; }

private:
    Display* display_;
    Window window_ = 0;
    std::string type_;
    bool gone_ = false;
};

TEST_F(CopyTest, ReceiversAtOnceEachGetTheWholeTextAndOneThatVanishesHarmsNone)
{
    const std::string text = FillMemo(20'000'000);
    const std::string before = Form1->Memo1->Lines->Text().str();
    SelectAllAndCopy(Selection::Clipboard);

    testing::internal::CaptureStderr();
    VanishingReceiver vanishing;
    struct Receiver {
        std::string file;
        std::unique_ptr<ChildProcess> xclip;
    };
    std::vector<Receiver> receivers(3);
    for (Receiver& receiver : receivers) {
        char name[] = "/tmp/cpuidview-copy-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        receiver.file = name;
        receiver.xclip = std::make_unique<ChildProcess>(std::vector<std::string>{"xclip", "-out", "-selection", "clipboard"},
                                                        std::vector<std::string>{}, receiver.file);
    }
    const bool done = PumpUntil(
        [&] {
            const bool gone = vanishing.Gone();
            return gone && std::none_of(receivers.begin(), receivers.end(),
                                        [](Receiver& receiver) { return receiver.xclip->Running(); });
        },
        120s);
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(vanishing.Type(), "INCR");
    for (Receiver& receiver : receivers) {
        EXPECT_EQ(receiver.xclip->WaitForExit(0ms), 0);
        std::ifstream in(receiver.file, std::ios::binary);
        const std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(receiver.file.c_str());
        EXPECT_TRUE(copied == text) << FirstDifference(copied, text);
    }
    EXPECT_EQ(errors, "");
    ExpectAClickToFollow(before);
}

} // namespace
