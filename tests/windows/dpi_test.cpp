// The main window at the screen density the Wine prefix is set to
// (CPUIDVIEW_EXPECTED_DPI says which), and after a move to a monitor of
// another density. The form lives in this process, so that the move's
// message carries its rectangle as Windows delivers it.
#include "CpuidInstruction.h"
#include "CpuidLine.h"
#include "FormDescription.h"
#include "MainFormTest.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

int Scaled(int length, int dpi)
{
    return length >= 0 ? (length * dpi + 48) / 96 : -((-length * dpi + 48) / 96);
}

// Where the description puts `name`, scaled to `dpi`.
RECT ScaledRect(const char* name, int dpi)
{
    const Box described = DescribedBounds(name);
    const int l = Scaled(described.left, dpi), t = Scaled(described.top, dpi);
    return {l, t, l + Scaled(described.width, dpi), t + Scaled(described.height, dpi)};
}

// Where the description puts the window at `dpi`: its place in the
// screen's pixels as described, its size scaled.
RECT ScaledWindowRect(int dpi)
{
    const Box described = DescribedBounds("Form1");
    return {described.left, described.top, described.left + Scaled(described.width, dpi),
            described.top + Scaled(described.height, dpi)};
}

void ExpectRect(const RECT& actual, const RECT& expected, const char* what)
{
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// The size that `text` takes in `font`.
SIZE Extent(HFONT font, const std::string& text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

std::vector<std::string> Lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < Form1->Memo1->Lines->Count(); ++i)
        lines.push_back(Form1->Memo1->Lines->Strings(i).str());
    return lines;
}

// Leaf 1's EBX top byte is the APIC id of whichever processor ran it.
void ExpectLeafLines(const std::vector<std::string>& lines, std::size_t first)
{
    ASSERT_EQ((lines.size() - first) % 8, 0u);
    for (std::size_t i = first; i < lines.size(); ++i) {
        const int leaf = static_cast<int>((i - first) % 8) + 1;
        std::string expected = FormatCpuidLine(ExecuteCpuid(leaf, 0)).str(), actual = lines[i];
        if (leaf == 1) {
            expected.replace(8, 2, "..");
            actual.replace(8, 2, "..");
        }
        EXPECT_EQ(actual, expected) << "line " << i;
    }
}

class WindowsDpiTest : public MainFormTest<> {
protected:
    void SetUp() override
    {
        const char* expected = std::getenv("CPUIDVIEW_EXPECTED_DPI");
        ASSERT_TRUE(expected) << "run by dpi-cases.sh, which sets the prefix's density";
        dpi_ = std::atoi(expected);
        OpenMainForm();
        Application->ProcessMessages();
        form_ = FindWindowA("cpuidviewForm", "Form1");
        ASSERT_TRUE(form_);
        button_ = GetWindow(form_, GW_CHILD);
        memo_ = GetWindow(button_, GW_HWNDNEXT);
        ASSERT_TRUE(button_ && memo_);
    }

    // The controls where the description puts them at `dpi`, in its font
    // at that density, and their text inside them.
    void ExpectLayoutAt(int dpi)
    {
        SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
        ExpectRect(RectInParent(button_), ScaledRect("Button1", dpi), "button");
        ExpectRect(RectInParent(memo_), ScaledRect("Memo1", dpi), "memo");
        for (HWND control : {button_, memo_}) {
            auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
            ASSERT_TRUE(font);
            LOGFONTA description{};
            GetObjectA(font, sizeof description, &description);
            EXPECT_EQ(description.lfHeight, Scaled(DescribedInMainForm("Form1").Int("Font.Height"), dpi));
        }
        // Text not clipped: the caption, in the button's font, inside the
        // button's face with room for its frame.
        auto font = reinterpret_cast<HFONT>(SendMessageA(button_, WM_GETFONT, 0, 0));
        const SIZE caption = Extent(font, "Button1");
        RECT face{};
        GetClientRect(button_, &face);
        EXPECT_LT(caption.cx + 2 * 3, face.right) << "caption " << caption.cx << " px wide";
        EXPECT_LT(caption.cy + 2 * 2, face.bottom) << "caption " << caption.cy << " px high";
        // ... and grown with the density, against the description's font as is.
        const DescribedObject& form = DescribedInMainForm("Form1");
        HFONT designFont = CreateFontA(form.Int("Font.Height"), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                       0, form.String("Font.Name").c_str());
        const SIZE atDesign = Extent(designFont, "Button1");
        DeleteObject(designFont);
        const double scale = dpi / 96.0;
        EXPECT_NEAR(caption.cx, atDesign.cx * scale, 2 + atDesign.cx * scale * 0.15);
        EXPECT_NEAR(caption.cy, atDesign.cy * scale, 2 + atDesign.cy * scale * 0.15);
    }

    int dpi_ = 96;
    HWND form_ = nullptr;
    HWND button_ = nullptr;
    HWND memo_ = nullptr;
};

TEST_F(WindowsDpiTest, OpensScaledToTheScreensDensity)
{
    EXPECT_EQ(Form1->ScreenDpi(), dpi_);
    RECT frame{};
    GetWindowRect(form_, &frame);
    ExpectRect(frame, ScaledWindowRect(dpi_), "window");
    ExpectLayoutAt(dpi_);

    SendMessageA(button_, BM_CLICK, 0, 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);
}

TEST_F(WindowsDpiTest, MovingToAMonitorOfAnotherDensityRescalesAndTakesTheSuggestedFrame)
{
    SendMessageA(button_, BM_CLICK, 0, 0);
    const int other = dpi_ == 144 ? 192 : 144;
    const Box described = DescribedBounds("Form1");
    RECT suggested = {40, 30, 40 + Scaled(described.width, other), 30 + Scaled(described.height, other)};
    SendMessageA(form_, WM_DPICHANGED, MAKEWPARAM(other, other), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(Form1->ScreenDpi(), other);
    RECT frame{};
    GetWindowRect(form_, &frame);
    ExpectRect(frame, suggested, "window");
    ExpectLayoutAt(other);

    // And back, to where it started.
    RECT home = ScaledWindowRect(dpi_);
    SendMessageA(form_, WM_DPICHANGED, MAKEWPARAM(dpi_, dpi_), reinterpret_cast<LPARAM>(&home));
    GetWindowRect(form_, &frame);
    ExpectRect(frame, home, "window");
    ExpectLayoutAt(dpi_);

    // The text went through both moves, and the button still clicks.
    SendMessageA(button_, BM_CLICK, 0, 0);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "Memo1");
    ExpectLeafLines(lines, 1);
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// On whatever screen the test runs (dpi-cases.sh runs it on screens of
// 1280x1024, 1366x768 and 1024x768 too): the window inside its monitor's
// work area, at the designed place where it fits there, moved before it is
// shrunk; each control inside the window's client area, at its scaled place,
// cut at the client area's edge where it would run past it.
TEST_F(WindowsDpiTest, TheWindowAndEveryControlLieInsideTheWorkArea)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(form_, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    RECT frame{};
    GetWindowRect(form_, &frame);
    EXPECT_TRUE(Inside(frame, work)) << "window " << Text(frame) << ", work area " << Text(work);
    const RECT designed = ScaledWindowRect(dpi_);
    if (Inside(designed, work)) {
        ExpectRect(frame, designed, "window where it fits");
    } else if (designed.right - designed.left <= work.right - work.left) {
        EXPECT_EQ(frame.right - frame.left, designed.right - designed.left) << "shrunk although moving was enough";
    }

    RECT client{};
    GetClientRect(form_, &client);
    for (const auto& [control, name] : {std::pair{button_, "Button1"}, std::pair{memo_, "Memo1"}}) {
        SCOPED_TRACE(name);
        const RECT inParent = RectInParent(control);
        EXPECT_TRUE(Inside(inParent, client)) << Text(inParent) << " in a client area of " << Text(client);
        RECT onScreen{};
        GetWindowRect(control, &onScreen);
        EXPECT_TRUE(Inside(onScreen, work)) << Text(onScreen);
        const RECT wanted = ScaledRect(name, dpi_);
        EXPECT_EQ(inParent.left, wanted.left);
        EXPECT_EQ(inParent.top, wanted.top);
        if (wanted.right <= client.right) {
            EXPECT_EQ(inParent.right, wanted.right);
        }
    }
    // The button still clicks, and the memo takes its lines.
    SendMessageA(button_, BM_CLICK, 0, 0);
    EXPECT_EQ(Lines().size(), 9u);
}

// The box that a failing click shows: over the middle of the window, and
// in a font for this density.
TEST_F(WindowsDpiTest, TheErrorBoxIsScaledAndCentredOnTheWindow)
{
    ProgramUnderTest program("cpuidview_failing_click.exe");
    HWND window = program.WaitForWindow("Form1");
    ASSERT_TRUE(window);
    HWND button = GetWindow(window, GW_CHILD);
    ASSERT_TRUE(button);
    PostMessageA(button, BM_CLICK, 0, 0);
    HWND box = program.WaitForWindow("cpuidview_failing_click");
    ASSERT_TRUE(box);
    RECT b{}, w{};
    GetWindowRect(box, &b);
    GetWindowRect(window, &w);
    EXPECT_NEAR((b.left + b.right) / 2, (w.left + w.right) / 2, 2) << Text(b) << " over " << Text(w);
    EXPECT_NEAR((b.top + b.bottom) / 2, (w.top + w.bottom) / 2, 2) << Text(b) << " over " << Text(w);
    // Its OK button, laid out in units of the system's font for this
    // density (the font itself is the other process's to read): some 23
    // pixels high at 96 dpi, as many times higher as the density is.
    HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
    ASSERT_TRUE(ok);
    RECT okRect{};
    GetWindowRect(ok, &okRect);
    EXPECT_GE(okRect.bottom - okRect.top, 18 * dpi_ / 96) << Text(okRect);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// What the window system is asked while the form is made: every window
// made (where, how large, with what text) and every later move, size, text
// or font given to one of them.
class CreationLog {
public:
    struct Made {
        HWND window;
        std::string windowClass;
        RECT rect;
        std::string text;
    };

    CreationLog()
    {
        current_ = this;
        cbt_ = SetWindowsHookExA(WH_CBT, &OnCbt, nullptr, GetCurrentThreadId());
        calls_ = SetWindowsHookExA(WH_CALLWNDPROC, &OnCall, nullptr, GetCurrentThreadId());
    }
    ~CreationLog()
    {
        UnhookWindowsHookEx(calls_);
        UnhookWindowsHookEx(cbt_);
        current_ = nullptr;
    }

    std::vector<Made> made;
    std::vector<std::string> changes;

private:
    // The form, and its child windows; not the windows that the system makes
    // for itself on the way (the input method's, for one).
    static bool IsOfThisWindow(HWND window, const CREATESTRUCTA& cs)
    {
        return ClassOf(window) == "cpuidviewForm" || (cs.hwndParent && current_->Ours(cs.hwndParent));
    }

    bool Ours(HWND window) const
    {
        for (const Made& m : made)
            if (m.window == window)
                return true;
        return false;
    }

    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_CREATEWND && IsOfThisWindow(window, *reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs)) {
            const CREATESTRUCTA& cs = *reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
            current_->made.push_back({window, ClassOf(window), {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy},
                                      cs.lpszName ? cs.lpszName : ""});
        } else if (code == HCBT_MOVESIZE && current_->Ours(window)) {
            const RECT& r = *reinterpret_cast<RECT*>(lParam);
            current_->changes.push_back(ClassOf(window) + " moved or sized to " + std::to_string(r.left) + "," +
                                        std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
                                        std::to_string(r.bottom - r.top));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static LRESULT CALLBACK OnCall(int code, WPARAM wParam, LPARAM lParam)
    {
        const CWPSTRUCT& call = *reinterpret_cast<CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && current_->Ours(call.hwnd)) {
            if (call.message == WM_SETFONT)
                current_->changes.push_back(ClassOf(call.hwnd) + " given a font");
            else if (call.message == WM_SETTEXT)
                current_->changes.push_back(ClassOf(call.hwnd) + " given the text '" +
                                            reinterpret_cast<const char*>(call.lParam) + "'");
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static CreationLog* current_;
    HHOOK cbt_ = nullptr;
    HHOOK calls_ = nullptr;
};

CreationLog* CreationLog::current_ = nullptr;

// The description is read first, then each window is made once: where and
// as large as it is to be at this density, with its caption (and the
// program's icon); each control then gets its font once, the memo its text,
// and nothing is moved or sized.
TEST_F(WindowsDpiTest, EachWindowIsMadeOnceAsTheDescriptionSaysAtThisDensity)
{
    CloseMainForm(); // the fixture's form, made without looking
    CreationLog log;
    CreateMainForm();
    ASSERT_EQ(log.made.size(), 3u);
    EXPECT_EQ(log.made[0].windowClass, "cpuidviewForm");
    EXPECT_EQ(log.made[0].text, DescribedInMainForm("Form1").String("Caption"));
    ExpectRect(log.made[0].rect, ScaledWindowRect(dpi_), "window as made");
    EXPECT_TRUE(GetClassLongPtrA(log.made[0].window, GCLP_HICON)) << "the window shows no icon";
    EXPECT_EQ(log.made[1].windowClass, "Button");
    EXPECT_EQ(log.made[1].text, DescribedInMainForm("Button1").String("Caption"));
    ExpectRect(log.made[1].rect, ScaledRect("Button1", dpi_), "button as made");
    EXPECT_EQ(log.made[2].windowClass, "Edit");
    ExpectRect(log.made[2].rect, ScaledRect("Memo1", dpi_), "memo as made");
    const auto& memoLines = DescribedInMainForm("Memo1").lists.at("Lines.Strings");
    ASSERT_EQ(memoLines.size(), 1u);
    const std::vector<std::string> expected = {"cpuidviewForm given a font", "Button given a font",
                                               "Edit given a font", "Edit given the text '" + memoLines[0] + "'"};
    EXPECT_EQ(log.changes, expected);
}

} // namespace
