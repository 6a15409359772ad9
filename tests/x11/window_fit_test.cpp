// The main window on screens that its designed place and size at their
// density overrun: 1280x1024, 1366x768 and 1024x768 (CTest names the
// screen), bare and under openbox, with the desktop's work area smaller
// than the screen and without one, at 96, 120, 144 and 192 dpi.
#include "MainWindowFixture.h"
#include "ToolkitLine.h"
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

int Scaled(int length, int dpi)
{
    return (length * dpi + 48) / 96;
}

// FLTK 1.4 places a window in whole units of its density's factor.
const int kPlacing = toolkit_line::kScalesItself ? 2 : 0;

// The desktop's side of the screen, through a connection of the test's own.
class Desktop {
public:
    Desktop() : display_(XOpenDisplay(nullptr)) {}
    ~Desktop()
    {
        if (panel_)
            XDestroyWindow(display_, panel_);
        if (setWorkArea_)
            XDeleteProperty(display_, Root(), Intern("_NET_WORKAREA"));
        XCloseDisplay(display_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    Box Screen() const
    {
        const int s = DefaultScreen(display_);
        return {0, 0, DisplayWidth(display_, s), DisplayHeight(display_, s)};
    }

    bool OnFirstScreen() const { return DefaultScreen(display_) == 0; }

    // What a desktop without a window manager of its own leaves there.
    void SetWorkArea(const Box& area)
    {
        const long values[4] = {area.left, area.top, area.width, area.height};
        XChangeProperty(display_, Root(), Intern("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 4);
        XSync(display_, False);
        setWorkArea_ = true;
    }

    // A panel along the bottom that reserves its height, as a task bar does:
    // the window manager takes it off the work area it announces.
    bool AddPanel(int height)
    {
        const Box screen = Screen();
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
        panel_ = XCreateWindow(display_, Root(), 0, screen.height - height, screen.width, height, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel, &attributes);
        const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(display_, panel_, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dock), 1);
        const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen.width - 1};
        XChangeProperty(display_, panel_, Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(display_, panel_, Intern("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 4);
        XMapWindow(display_, panel_);
        XSync(display_, False);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto area = WorkArea(); area && area->height == screen.height - height)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The first desktop's, as the root window holds it now.
    std::optional<Box> WorkArea() const
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<Box> area;
        if (XGetWindowProperty(display_, Root(), Intern("_NET_WORKAREA"), 0, 4, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && format == 32 && items == 4) {
            const auto* v = reinterpret_cast<const long*>(data);
            area = Box{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                       static_cast<int>(v[3])};
        }
        if (data)
            XFree(data);
        return area;
    }

private:
    Window Root() const { return DefaultRootWindow(display_); }
    Atom Intern(const char* name) const { return XInternAtom(display_, name, False); }

    Display* display_;
    Window panel_ = 0;
    bool setWorkArea_ = false;
};

class WindowFitTest : public MainWindowFixture {
protected:
    void SetUp() override {}

    void Open()
    {
        ShowOnScreen(5s);
        if (HasFatalFailure())
            return;
        PumpUntil([] { return false; }, 150ms);
        x.Sync();
    }

    void Close()
    {
        CloseMainForm();
        PumpUntil([this] { return !x.FindWindow("Form1"); });
    }

    // At each density: the frame inside `area`, at the designed place where
    // it fits there; the memo whole inside the window and so inside the
    // area, its far corner taking a click; the button clicking.
    void ExpectEverythingInside(const Box& area)
    {
        for (const int dpi : {96, 120, 144, 192}) {
            SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
            resources_.Set("Xft.dpi:\t" + std::to_string(dpi) + "\n");
            Open();
            ASSERT_TRUE(Form1);
            const auto frame = x.Frame(window_);
            EXPECT_GE(frame.x, area.left - kPlacing);
            EXPECT_GE(frame.y, area.top - kPlacing);
            EXPECT_LE(frame.x + frame.width, area.Right() + kPlacing);
            EXPECT_LE(frame.y + frame.height, area.Bottom() + kPlacing);

            const Box form = DescribedBounds("Form1");
            const Box designed{form.left, form.top, Scaled(form.width, dpi), Scaled(form.height, dpi)};
            if (designed.left >= area.left && designed.top >= area.top && designed.Right() <= area.Right() &&
                designed.Bottom() <= area.Bottom()) {
                EXPECT_NEAR(frame.x, designed.left, kPlacing) << "moved although it fits where designed";
                EXPECT_NEAR(frame.y, designed.top, kPlacing);
                EXPECT_NEAR(frame.width, designed.width, kPlacing);
            } else if (designed.width <= area.width) {
                EXPECT_NEAR(frame.width, designed.width, kPlacing) << "shrunk although moving was enough";
            }

            // The memo's white face, with its sunken frame around it inside
            // the window: not cut off by the window's edge.
            const auto client = x.Geometry(window_);
            Snapshot shot(window_);
            ASSERT_TRUE(shot.Valid());
            const auto white =
                shot.Bound(shot.Whole(), [&](int px, int py) { return shot.Rgb(px, py) == 0xFFFFFF; });
            ASSERT_TRUE(white);
            EXPECT_LT(white->Right(), shot.Whole().width) << "the memo runs past the window's right edge";
            EXPECT_LT(white->Bottom(), shot.Whole().height) << "the memo runs past the window's bottom edge";
            EXPECT_LE(client.x + white->Right(), area.Right() + kPlacing);
            EXPECT_LE(client.y + white->Bottom(), area.Bottom() + kPlacing);
            const Box memo = {Scaled(DescribedBounds("Memo1").left, dpi), Scaled(DescribedBounds("Memo1").top, dpi),
                              0, 0};
            EXPECT_NEAR(white->left, memo.left, Scaled(3, dpi)) << "the memo was moved, not cut";

            const Box button = {Scaled(DescribedBounds("Button1").left, dpi),
                                Scaled(DescribedBounds("Button1").top, dpi),
                                Scaled(DescribedBounds("Button1").width, dpi),
                                Scaled(DescribedBounds("Button1").height, dpi)};
            EXPECT_LE(client.x + button.Right(), area.Right() + kPlacing);
            if (!desktop_.OnFirstScreen()) {
                // XTest's clicks do not reach a second screen's windows on
                // Xvfb: there the places above are what is checked.
                Close();
                continue;
            }
            ClickAt(button.MiddleX(), button.MiddleY());
            ASSERT_TRUE(WaitForLineCount(9));
            // Left of the scroll bar that the lines bring.
            ClickAt(white->MiddleX(), white->Bottom() - 3);
            EXPECT_TRUE(PumpUntil([] { return Form1->Memo1->Focused(); }));
            Close();
        }
    }

    RootResources resources_;
    Desktop desktop_;
};

bool WindowManaged()
{
    const char* wm = std::getenv("TEST_WINDOW_MANAGER");
    return wm && std::string(wm) != "none";
}

// No work area said: the screen is the limit.
TEST_F(WindowFitTest, WithoutAWorkAreaTheScreenHoldsEveryControl)
{
    if (x.FindWindow("Form1"))
        Close();
    if (WindowManaged()) {
        // A window manager that says what it leaves free says so here.
        const auto area = desktop_.WorkArea();
        ASSERT_TRUE(area);
        ExpectEverythingInside(*area);
    } else {
        ASSERT_FALSE(desktop_.WorkArea());
        ExpectEverythingInside(desktop_.Screen());
    }
}

// A panel at the bottom (under a window manager), or a work area that a
// desktop set with room for panels at the top and left (bare).
TEST_F(WindowFitTest, TheDesktopsWorkAreaHoldsEveryControl)
{
    if (x.FindWindow("Form1"))
        Close();
    const Box screen = desktop_.Screen();
    if (WindowManaged()) {
        ASSERT_TRUE(desktop_.AddPanel(48)) << "the window manager did not take the panel off its work area";
    } else {
        desktop_.SetWorkArea({40, 30, screen.width - 40, screen.height - 30 - 48});
    }
    const auto area = desktop_.WorkArea();
    ASSERT_TRUE(area);
    ASSERT_LT(area->height, screen.height);
    ExpectEverythingInside(*area);
}

} // namespace
