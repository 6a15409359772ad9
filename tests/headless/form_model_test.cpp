// The main window's model as its description builds it, and what the
// native window and controls are given of it, on the headless backend: no
// display. What only a real toolkit shows (frames, pixels, real input) is
// tested on X.
#include "FormDescription.h"
#include "MainFormTest.h"
#include "headless/Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace backend {
// Found by argument-dependent lookup, as the checks below need them.
static bool operator==(const Bounds& a, const Bounds& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

[[maybe_unused]] static void PrintTo(const Bounds& b, std::ostream* out)
{
    *out << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}";
}
} // namespace backend

namespace {

// A length of the description on a screen of `dpi`, to the nearest pixel.
int Scaled(int length, int dpi)
{
    return (length * dpi + 48) / 96; // lengths here are positive
}

backend::Bounds Scaled(const DescribedObject& object, int dpi)
{
    return {Scaled(object.Left(), dpi), Scaled(object.Top(), dpi), Scaled(object.Width(), dpi),
            Scaled(object.Height(), dpi)};
}

// The window keeps the description's place in the screen's pixels; only its
// size follows the density.
backend::Bounds ScaledWindow(const DescribedObject& form, int dpi)
{
    return {form.Left(), form.Top(), Scaled(form.Width(), dpi), Scaled(form.Height(), dpi)};
}

class FormModelTest : public MainFormTest<> {
protected:
    void TearDown() override
    {
        MainFormTest::TearDown();
        headless::Reset();
    }

    // Creates the main window as start-up does, on a screen of `dpi`, and shows it.
    void Open(int dpi = 96)
    {
        headless::SetScreenDpi(dpi);
        OpenMainForm();
        ASSERT_EQ(headless::Forms().size(), 1u);
        window_ = headless::Forms().front();
        button_ = window_->FindButton();
        memo_ = window_->FindMemo();
        ASSERT_TRUE(button_ && memo_);
    }

    const std::string_view text_ = EmbeddedMainFormDescription();
    const DescribedObject form_ = DescribedObjectNamed(text_, "Form1");
    const DescribedObject button1_ = DescribedObjectNamed(text_, "Button1");
    const DescribedObject memo1_ = DescribedObjectNamed(text_, "Memo1");
    headless::Form* window_ = nullptr;
    headless::Button* button_ = nullptr;
    headless::Memo* memo_ = nullptr;
};

TEST_F(FormModelTest, TheMainWindowIsWhatItsDescriptionSays)
{
    Open();
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_TRUE(window_->Visible());
    EXPECT_EQ(Form1->Caption().str(), form_.String("Caption"));
    EXPECT_EQ(window_->Caption(), form_.String("Caption"));
    ASSERT_EQ(form_.Raw("Color"), "clBtnFace");
    EXPECT_EQ(Form1->Color(), clBtnFace);
    EXPECT_EQ(window_->Color(), clBtnFace);

    // Positions and sizes, at the density the description is laid out at.
    ASSERT_EQ(form_.Int("PixelsPerInch"), 96);
    const struct {
        const TControl& control;
        const DescribedObject& described;
        const headless::Control& native;
    } placed[] = {{*Form1, form_, *window_}, {*Form1->Button1, button1_, *button_}, {*Form1->Memo1, memo1_, *memo_}};
    for (const auto& [control, described, native] : placed) {
        SCOPED_TRACE(control.Name().str());
        EXPECT_EQ(control.Left(), described.Left());
        EXPECT_EQ(control.Top(), described.Top());
        EXPECT_EQ(control.Width(), described.Width());
        EXPECT_EQ(control.Height(), described.Height());
        EXPECT_EQ(native.Bounds(), Scaled(described, 96));
    }

    // One font, as read, for the window and every control on it.
    const TFont& font = Form1->Font();
    EXPECT_EQ(font.Name.str(), form_.String("Font.Name"));
    EXPECT_EQ(font.Height, form_.Int("Font.Height"));
    ASSERT_EQ(form_.Raw("Font.Color"), "clWindowText");
    EXPECT_EQ(font.Color, clWindowText);
    ASSERT_EQ(form_.Raw("Font.Charset"), "DEFAULT_CHARSET");
    EXPECT_EQ(font.Charset, TFontCharset::Default);
    ASSERT_EQ(form_.Raw("Font.Style"), "[]");
    EXPECT_EQ(font.Style, TFontStyles{});
    for (const headless::Control* native : {static_cast<const headless::Control*>(window_),
                                            static_cast<const headless::Control*>(button_),
                                            static_cast<const headless::Control*>(memo_)}) {
        ASSERT_TRUE(native->Font());
        EXPECT_EQ(native->Font()->Name, font.Name);
        EXPECT_EQ(native->Font()->Height, font.Height);
        EXPECT_EQ(native->Font()->Color, font.Color);
        EXPECT_EQ(native->Font()->Style, font.Style);
    }

    EXPECT_EQ(Form1->Button1->Caption().str(), button1_.String("Caption"));
    EXPECT_EQ(button_->Caption(), button1_.String("Caption"));
    const std::vector<std::string> lines{Form1->Memo1->Lines->Strings(0).str()};
    EXPECT_EQ(Form1->Memo1->Lines->Count(), 1);
    EXPECT_EQ(lines, memo1_.lists.at("Lines.Strings"));
    EXPECT_EQ(memo_->Text(), memo1_.lists.at("Lines.Strings").front());
}

// The description is read into the form first; then the window and each
// control are made once, as they are to be on this screen, with the
// program's icon, and given the tab order once: nothing is moved, sized or
// given a font again on the way to the screen.
TEST_F(FormModelTest, TheWindowAndItsControlsAreMadeOnceAsTheyAreToBe)
{
    Open(144);
    EXPECT_EQ(window_->Bounds(), ScaledWindow(form_, 144));
    EXPECT_EQ(button_->Bounds(), Scaled(button1_, 144));
    EXPECT_EQ(memo_->Bounds(), Scaled(memo1_, 144));
    EXPECT_EQ(window_->Icon(), "MAINICON");
    for (const headless::Control* native : {static_cast<const headless::Control*>(window_),
                                            static_cast<const headless::Control*>(button_),
                                            static_cast<const headless::Control*>(memo_)}) {
        EXPECT_EQ(native->BoundsChanges(), 0);
        EXPECT_EQ(native->FontChanges(), 0);
    }
    EXPECT_EQ(window_->TabOrderChanges(), 1);

    // What the program sets from then on still goes to the window at once.
    Form1->SetCaption("Renamed");
    EXPECT_EQ(window_->Caption(), "Renamed");
    Form1->Memo1->SetBounds(10, 20, 30, 40);
    EXPECT_EQ(memo_->Bounds(), (backend::Bounds{15, 30, 45, 60}));
    EXPECT_EQ(memo_->BoundsChanges(), 1);
}

TEST_F(FormModelTest, TabGoesByTabOrderAndTheFirstHasTheFocus)
{
    ASSERT_LT(button1_.Int("TabOrder"), memo1_.Int("TabOrder"));
    Open();
    const std::vector<TControl*> order{Form1->Button1, Form1->Memo1};
    EXPECT_EQ(Form1->TabOrderedControls(), order);
    const std::vector<headless::Control*> nativeOrder{button_, memo_};
    EXPECT_EQ(window_->TabOrder(), nativeOrder);
    EXPECT_TRUE(button_->HasFocus());
    EXPECT_TRUE(Form1->Button1->Focused());
    EXPECT_FALSE(Form1->Memo1->Focused());

    // Given another order later, the window is given it too.
    Form1->Button1->SetTabOrder(2);
    const std::vector<TControl*> reordered{Form1->Memo1, Form1->Button1};
    EXPECT_EQ(Form1->TabOrderedControls(), reordered);
    const std::vector<headless::Control*> nativeReordered{memo_, button_};
    EXPECT_EQ(window_->TabOrder(), nativeReordered);
}

// The properties keep the description's figures; only the native window
// and its controls get the screen's.
TEST_F(FormModelTest, AScreenOfAnotherDensityScalesOnlyWhatTheNativeWindowGets)
{
    for (const int dpi : {96, 120, 144, 192, 240}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        Open(dpi);
        EXPECT_EQ(Form1->ScreenDpi(), dpi);
        EXPECT_EQ(Form1->PixelsPerInch(), form_.Int("PixelsPerInch"));
        EXPECT_EQ(Form1->Left(), form_.Left());
        EXPECT_EQ(Form1->Button1->Width(), button1_.Width());
        EXPECT_EQ(Form1->Memo1->Height(), memo1_.Height());
        EXPECT_EQ(Form1->Font().Height, form_.Int("Font.Height"));

        EXPECT_EQ(window_->Bounds(), ScaledWindow(form_, dpi));
        EXPECT_EQ(button_->Bounds(), Scaled(button1_, dpi));
        EXPECT_EQ(memo_->Bounds(), Scaled(memo1_, dpi));
        // A negative height (without internal leading) scales as its magnitude does.
        const int height = form_.Int("Font.Height");
        ASSERT_LT(height, 0);
        for (const headless::Control* native : {static_cast<const headless::Control*>(window_),
                                                static_cast<const headless::Control*>(button_),
                                                static_cast<const headless::Control*>(memo_)}) {
            ASSERT_TRUE(native->Font());
            EXPECT_EQ(native->Font()->Height, -Scaled(-height, dpi));
        }
        CloseMainForm();
    }
}

// Where the user has taken the window to a screen of another density, the
// controls and the font follow it, and the window takes the frame that the
// system suggests there, not the description's position.
TEST_F(FormModelTest, MovedToAScreenOfAnotherDensityTheControlsFollow)
{
    Open(96);
    const backend::Bounds suggested{1200, 40, Scaled(form_.Width(), 144) + 3, Scaled(form_.Height(), 144) - 2};
    window_->MoveToScreen(144, suggested);
    EXPECT_EQ(Form1->ScreenDpi(), 144);
    EXPECT_EQ(window_->Bounds(), suggested);
    EXPECT_EQ(button_->Bounds(), Scaled(button1_, 144));
    EXPECT_EQ(memo_->Bounds(), Scaled(memo1_, 144));
    EXPECT_EQ(memo_->Font()->Height, -Scaled(-form_.Int("Font.Height"), 144));
    EXPECT_EQ(Form1->Button1->Left(), button1_.Left());

    // Back on a screen like the first, everything is as it was opened.
    window_->MoveToScreen(96, Scaled(form_, 96));
    EXPECT_EQ(window_->Bounds(), Scaled(form_, 96));
    EXPECT_EQ(button_->Bounds(), Scaled(button1_, 96));
    EXPECT_EQ(memo_->Font()->Height, form_.Int("Font.Height"));

    // A move that keeps the density changes nothing.
    const int changes = window_->BoundsChanges() + button_->BoundsChanges() + memo_->FontChanges();
    window_->MoveToScreen(96, suggested);
    EXPECT_EQ(window_->BoundsChanges() + button_->BoundsChanges() + memo_->FontChanges(), changes);
    EXPECT_EQ(window_->Bounds(), Scaled(form_, 96));
}

// Screens as users have them: a work area (the monitor less a panel where
// there is one), the units windows are placed in (FLTK 1.4 places in units
// of the density's factor), a window manager's frame.
struct FitCase {
    const char* name;
    backend::Bounds workArea; // in units
    double pixelsPerUnit;
    int dpi; // what the form lays out for: the screen's, or 96 where the toolkit scales
    headless::FrameThickness frame;
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name << " at " << c.dpi << " dpi";
}

std::vector<FitCase> FitCases()
{
    std::vector<FitCase> cases;
    const struct {
        const char* name;
        int width, height;
    } screens[] = {{"1280x1024", 1280, 1024}, {"1366x768", 1366, 768}, {"1024x768", 1024, 768}};
    for (const auto& screen : screens)
        for (const int dpi : {96, 120, 144, 192}) {
            // Bare, and under a window manager with a panel along the bottom.
            cases.push_back({screen.name, {0, 0, screen.width, screen.height}, 1, dpi, {}});
            cases.push_back({screen.name, {0, 0, screen.width, screen.height - 30}, 1, dpi, {4, 4, 23, 4}});
            // The toolkit scaling by the factor, the form at 96 within it.
            const double unit = dpi / 96.0;
            cases.push_back({screen.name,
                             {0, 0, static_cast<int>(screen.width / unit), static_cast<int>(screen.height / unit)},
                             unit, 96, {}});
        }
    // A second monitor right of a first, with its panel at the top.
    cases.push_back({"1024x768 right of 1920x1080", {1920, 28, 1024, 740}, 1, 144, {1, 1, 20, 1}});
    return cases;
}

class WindowFitTest : public FormModelTest, public testing::WithParamInterface<FitCase> {};

// The window lies inside the work area, and so does every control of it;
// where the window fits at its designed place it is there, and where it
// fits at all it keeps its size.
TEST_P(WindowFitTest, EveryControlLiesInsideTheWorkArea)
{
    const FitCase& c = GetParam();
    headless::SetWorkArea({c.workArea, c.pixelsPerUnit}, c.frame);
    Open(c.dpi);
    const backend::Bounds& area = c.workArea;
    const backend::Bounds window = window_->Bounds();
    EXPECT_GE(window.left, area.left);
    EXPECT_GE(window.top, area.top);
    EXPECT_LE(window.left + window.width, area.left + area.width);
    EXPECT_LE(window.top + window.height, area.top + area.height);

    const auto unit = [&](int pixels) { return static_cast<int>(std::lround(pixels / c.pixelsPerUnit)); };
    const backend::Bounds designed{unit(form_.Left()), unit(form_.Top()), Scaled(form_.Width(), c.dpi),
                                   Scaled(form_.Height(), c.dpi)};
    const bool fitsWhereDesigned = designed.left >= area.left && designed.top >= area.top &&
                                   designed.left + designed.width <= area.left + area.width &&
                                   designed.top + designed.height <= area.top + area.height;
    if (fitsWhereDesigned) {
        EXPECT_EQ(window, designed);
    }
    if (designed.width <= area.width) {
        EXPECT_EQ(window.width, designed.width);
    }
    if (designed.height <= area.height) {
        EXPECT_EQ(window.height, designed.height);
    }

    const int clientWidth = window.width - c.frame.left - c.frame.right;
    const int clientHeight = window.height - c.frame.top - c.frame.bottom;
    const struct {
        const headless::Control* native;
        const DescribedObject* described;
        const char* name;
    } controls[] = {{button_, &button1_, "Button1"}, {memo_, &memo1_, "Memo1"}};
    for (const auto& [native, described, name] : controls) {
        SCOPED_TRACE(name);
        const backend::Bounds b = native->Bounds();
        const backend::Bounds wanted = Scaled(*described, c.dpi);
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.left + b.width, clientWidth);
        EXPECT_LE(b.top + b.height, clientHeight);
        EXPECT_GT(b.width, 0);
        EXPECT_GT(b.height, 0);
        // Where it fits, as the description says; otherwise cut, not moved.
        if (wanted.left + wanted.width <= clientWidth) {
            EXPECT_EQ(b.width, wanted.width);
        }
        if (wanted.left < clientWidth) {
            EXPECT_EQ(b.left, wanted.left);
        }
        if (wanted.top < clientHeight) {
            EXPECT_EQ(b.top, wanted.top);
        }
    }
    // The work area was asked for where the window was designed to be.
    ASSERT_FALSE(headless::WorkAreaQueries().empty());
    EXPECT_EQ(headless::WorkAreaQueries().back().left, form_.Left());
    EXPECT_EQ(headless::WorkAreaQueries().back().top, form_.Top());
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFitTest, testing::ValuesIn(FitCases()));

// Taken by the user to a monitor whose work area the suggested frame
// overruns, the window is brought inside it, and the controls inside the
// window.
TEST_F(FormModelTest, MovedToAMonitorTooSmallTheWindowIsKeptOnIt)
{
    Open(96);
    const backend::Bounds small{1280, 0, 1024, 738};
    headless::SetWorkArea({small, 1});
    window_->MoveToScreen(192, {1500, 200, Scaled(form_.Width(), 192), Scaled(form_.Height(), 192)});
    EXPECT_EQ(window_->Bounds(), small);
    const backend::Bounds memo = memo_->Bounds();
    EXPECT_EQ(memo.left, Scaled(memo1_.Left(), 192));
    EXPECT_EQ(memo.left + memo.width, small.width);
}

// A loop that nothing could ever wake would hang the suite until CTest
// gives up on it; it stops at once instead, and says why.
using FormModelDeathTest = FormModelTest;
TEST_F(FormModelDeathTest, ALoopWithNothingToRunFailsInsteadOfHanging)
{
    Open();
    EXPECT_DEATH(Application->Run(), "the message loop waits with no task posted");
}

TEST_F(FormModelTest, ClosingTheMainWindowEndsTheMessageLoop)
{
    Open();
    headless::Post([this] { button_->Click(); });
    headless::Post([this] { window_->RequestClose(); });
    Application->Run();
    EXPECT_FALSE(window_->Visible());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(headless::MessageLoopWaits(), 2);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), 9);
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

} // namespace
