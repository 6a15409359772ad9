// The main window under a real window manager, while the application's own
// message loop runs: what the user does with the frame never ends the
// program or loses the memo's text. A second thread plays the user through
// its own X connection; the loop runs on the test's main thread.
#include "ChildProcess.h"
#include "MainWindowFixture.h"
#include "classes/Application.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The outer frame where the description puts it.
XDriver::Rect DescribedFrame()
{
    const Box frame = DescribedBounds("Form1");
    return {frame.left, frame.top, frame.width, frame.height};
}

std::string WindowManager()
{
    const char* name = std::getenv("TEST_WINDOW_MANAGER");
    return name ? name : "none";
}

bool SameRect(const XDriver::Rect& a, const XDriver::Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Describe(const XDriver::Rect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

// The user's side: a thread with its own X connection that acts and then
// waits for what the program or the window manager shows.
class User {
public:
    User(const std::atomic<int>& clicks, const std::atomic<bool>& loopEnded) : clicks_(clicks), loopEnded_(loopEnded)
    {
    }

    // What must come gets half a minute: a busy machine is slow, not wrong.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) const
    {
        const auto deadline = Clock::now() + timeout;
        while (!done()) {
            if (loopEnded_ || Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // A real click on Button1 where the form description puts it, and its
    // eight lines appended.
    // A window manager that is still bringing a desktop back may take a
    // click for itself; what matters here is that the program handles one,
    // so a click that brought nothing within a while is made again. Every
    // click the program did handle is counted and its lines are checked.
    bool ClickButton1()
    {
        const int before = clicks_;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Until([&] { return x.Viewable(window); }))
                return false;
            const auto client = x.Geometry(window);
            const Box button = DescribedBounds("Button1");
            x.MoveAndClick(client.x + button.MiddleX(), client.y + button.MiddleY());
            if (Until([&] { return clicks_ > before; }, 10s))
                return true;
        }
        return false;
    }

    // A busy window manager now and then lets a request go by: one that has
    // had no effect within a few seconds is made again.
    bool Ask(const std::function<void()>& request, const std::function<bool()>& done) const
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            request();
            if (Until(done, 5s))
                return true;
        }
        return false;
    }

    bool FrameIs(const XDriver::Rect& wanted) const
    {
        return Until([&] { return SameRect(x.Frame(window), wanted); });
    }

    XDriver x;
    unsigned long window = 0;
    std::string failure; // the first thing that did not happen

private:
    const std::atomic<int>& clicks_;
    const std::atomic<bool>& loopEnded_;
};

// Each test runs the application's message loop to its end.
class WindowManagerTest : public MainFormTest<ProgramStarted::ForEachTest> {
protected:
    void SetUp() override
    {
        ASSERT_NE(WindowManager(), "none") << "runs on a screen with a window manager (tests/with-xvfb.sh --wm)";
        PinToCurrentProcessor();
        MainFormTest::SetUp();
        CreateMainForm();
        Form1->Button1->OnClick = [this](TObject* sender) {
            Form1->Button1Click(sender);
            ++clicks_;
        };
    }

    // Runs the application's message loop while the user clicks once, does
    // `act`, clicks again and closes the window with `close`. The loop must
    // end only then, with the memo's text intact: "Memo1" and every click's
    // lines.
    void Session(const std::function<bool(User&)>& act,
                 const std::function<void(User&)>& close = [](User& u) { u.x.RequestClose(u.window); })
    {
        std::atomic<bool> closing{false}, loopEnded{false};
        User user(clicks_, loopEnded);
        std::thread hand([&] {
            auto found = user.x.WaitForWindow("Form1", 30s);
            if (!found) {
                user.failure = "the window did not appear";
            } else {
                user.window = *found;
                // A window manager that tells nothing of its frame sees the
                // window moved into place once it is mapped.
                user.FrameIs(DescribedFrame());
                if (!user.ClickButton1())
                    user.failure = "the first click did not append its lines";
                else if (!act(user))
                    user.failure = user.failure.empty() ? "the window manager did not do it" : user.failure;
                else if (!user.ClickButton1())
                    user.failure = "the click afterwards did not append its lines";
            }
            closing = true;
            if (user.window && !loopEnded)
                close(user);
        });
        Application->Run();
        loopEnded = true;
        hand.join();

        EXPECT_TRUE(closing) << "the message loop ended before the window was closed";
        EXPECT_EQ(user.failure, "");
        const auto lines = Lines(*Form1->Memo1);
        ASSERT_GE(clicks_, 2);
        ASSERT_EQ(lines.size(), 1u + 8u * static_cast<unsigned>(clicks_.load()));
        EXPECT_EQ(lines[0], "Memo1");
        ExpectLeafLines(lines, 1);
    }

    std::atomic<int> clicks_{0};
};

TEST_F(WindowManagerTest, MinimisingAndRestoringKeepsTheProgramAndItsText)
{
    Session([](User& u) {
        if (!u.Ask([&] { u.x.Iconify(u.window); },
                   [&] { return u.x.State(u.window) == XDriver::WmState::kIconic && !u.x.Viewable(u.window); }))
            return u.failure = "not minimised", false;
        if (!u.Ask([&] { u.x.Restore(u.window); },
                   [&] { return u.x.State(u.window) == XDriver::WmState::kNormal && u.x.Viewable(u.window); }))
            return u.failure = "not restored", false;
        return u.FrameIs(DescribedFrame()) ||
               (u.failure = "restored elsewhere: " + Describe(u.x.Frame(u.window)), false);
    });
}

TEST_F(WindowManagerTest, MinimisingWithTheTitleBarButtonKeepsTheProgram)
{
    Session([](User& u) {
        const auto buttons = u.x.TitleButtons(u.window);
        if (buttons.size() < 3)
            return u.failure = "no title-bar buttons found", false;
        const auto& iconify = buttons[buttons.size() - 3]; // then maximise, then close
        u.x.MoveAndClick(iconify.x + iconify.width / 2, iconify.y + iconify.height / 2);
        if (!u.Until([&] { return u.x.State(u.window) == XDriver::WmState::kIconic; }))
            return u.failure = "not minimised", false;
        return u.Ask([&] { u.x.Restore(u.window); }, [&] { return u.x.Viewable(u.window); }) ||
               (u.failure = "not restored", false);
    });
}

struct DesktopMove {
    const char* name;
    bool (*act)(User&);
};

void PrintTo(const DesktopMove& move, std::ostream* out)
{
    *out << move.name;
}

class WindowManagerDesktopTest : public WindowManagerTest, public testing::WithParamInterface<DesktopMove> {};

TEST_P(WindowManagerDesktopTest, TheWindowOnAnotherDesktopIsStillTheMainWindow)
{
    Session(GetParam().act);
}

bool SwitchAwayAndBack(User& u)
{
    if (!u.Ask([&] { u.x.SwitchToDesktop(1); },
               [&] { return u.x.CurrentDesktop() == 1 && !u.x.Viewable(u.window); }))
        return u.failure = "did not go to desktop 2", false;
    return u.Ask([&] { u.x.SwitchToDesktop(0); },
                 [&] { return u.x.CurrentDesktop() == 0 && u.x.Viewable(u.window); }) ||
           (u.failure = "did not come back", false);
}

bool SendAwayAndBack(User& u)
{
    if (!u.Ask([&] { u.x.SendToDesktop(u.window, 2); },
               [&] { return u.x.DesktopOf(u.window) == 2 && !u.x.Viewable(u.window); }))
        return u.failure = "the window did not go to desktop 3", false;
    // Follow it there, then bring it home.
    if (!u.Ask([&] { u.x.SwitchToDesktop(2); }, [&] { return u.x.CurrentDesktop() == 2 && u.x.Viewable(u.window); }))
        return u.failure = "desktop 3 does not show it", false;
    return u.Ask(
               [&] {
                   u.x.SendToDesktop(u.window, 0);
                   u.x.SwitchToDesktop(0);
               },
               [&] { return u.x.DesktopOf(u.window) == 0 && u.x.CurrentDesktop() == 0 && u.x.Viewable(u.window); }) ||
           (u.failure = "the window did not come back", false);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowManagerDesktopTest,
                         testing::Values(DesktopMove{"SwitchToAnotherDesktopAndBack", &SwitchAwayAndBack},
                                         DesktopMove{"SendTheWindowToAnotherDesktopAndBack", &SendAwayAndBack}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowManagerTest, TheOuterFrameIsWhereTheDescriptionPutsItAtEveryStart)
{
    Session([](User& u) {
        const auto frame = u.x.Frame(u.window), client = u.x.Geometry(u.window);
        if (!SameRect(frame, DescribedFrame()))
            return u.failure = "the frame is " + Describe(frame), false;
        if (SameRect(client, frame))
            return u.failure = "the window manager put no frame around it", false;
        return true;
    });
    // Further windows of the same class, each shown as the first was: the
    // frame must not depend on how fast the window manager answers.
    XDriver x;
    for (int start = 2; start <= 8; ++start) {
        TForm1* another = nullptr;
        Application->CreateForm<TForm1>(another);
        another->Show();
        auto window = x.WaitForWindow("Form1", 30s);
        ASSERT_TRUE(window);
        x.Sync();
        EXPECT_TRUE(SameRect(x.Frame(*window), DescribedFrame()))
            << "start " << start << ": " << Describe(x.Frame(*window));
        delete another;
        PumpUntil([&] { return !x.FindWindow("Form1"); });
    }
}

TEST_F(WindowManagerTest, TheWindowIsSizeableAndTheControlsKeepTheirPlace)
{
    Session([](User& u) {
        if (!u.x.Sizeable(u.window))
            return u.failure = "the window's size hints fix its size", false;
        // The bottom-right corner of the frame, dragged in and then out.
        for (const int by : {-200, 150}) {
            const auto before = u.x.Frame(u.window);
            const int cornerX = before.x + before.width - 2, cornerY = before.y + before.height - 2;
            u.x.Drag(cornerX, cornerY, cornerX + by, cornerY + by / 2);
            if (!u.Until([&] { return u.x.Frame(u.window).width == before.width + by; }))
                return u.failure = "dragging the corner by " + std::to_string(by) + " left the frame " +
                                   Describe(u.x.Frame(u.window)),
                       false;
            if (!u.ClickButton1())
                return u.failure = "Button1 is not where it was after sizing by " + std::to_string(by), false;
        }
        return true;
    });
}

TEST_F(WindowManagerTest, MaximisingAndRestoringWithTheTitleBarButton)
{
    Session([](User& u) {
        const auto buttons = u.x.TitleButtons(u.window);
        if (buttons.size() < 3)
            return u.failure = "no title-bar buttons found", false;
        auto maximise = [&] {
            const auto now = u.x.TitleButtons(u.window);
            const auto& button = now[now.size() - 2];
            u.x.MoveAndClick(button.x + button.width / 2, button.y + button.height / 2);
        };
        maximise();
        if (!u.Until([&] { return u.x.Frame(u.window).width == 1280; }))
            return u.failure = "not maximised: " + Describe(u.x.Frame(u.window)), false;
        if (!u.ClickButton1())
            return u.failure = "Button1 is not at its place in the maximised window", false;
        maximise();
        return u.FrameIs(DescribedFrame()) || (u.failure = "restored to " + Describe(u.x.Frame(u.window)), false);
    });
}

TEST_F(WindowManagerTest, TheTitleBarsCloseButtonEndsTheLoop)
{
    Session([](User&) { return true; },
            [](User& u) {
                const auto buttons = u.x.TitleButtons(u.window);
                ASSERT_GE(buttons.size(), 3u);
                const auto& close = buttons.back();
                u.x.MoveAndClick(close.x + close.width / 2, close.y + close.height / 2);
            });
}

// The built program in a process of its own, as the user starts it: what
// the window manager does to its window leaves it running, and only closing
// ends it, with 0.
struct FrameAction {
    const char* name;
    bool (*act)(const XDriver&, unsigned long window);
};

bool Until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s)
{
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// As User::Ask: a request the window manager let go by is made again.
bool Ask(const std::function<void()>& request, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        request();
        if (Until(done, 5s))
            return true;
    }
    return false;
}

void PrintTo(const FrameAction& action, std::ostream* out)
{
    *out << action.name;
}

class WindowManagerProgramTest : public testing::TestWithParam<FrameAction> {};

TEST_P(WindowManagerProgramTest, TheProgramRunsOnUntilItsWindowIsClosed)
{
    ASSERT_NE(WindowManager(), "none");
    XDriver x;
    ChildProcess program(CPUIDVIEW_PATH);
    const auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    ASSERT_TRUE(Until([&] { return SameRect(x.Frame(*window), DescribedFrame()); })) << Describe(x.Frame(*window));
    ASSERT_TRUE(GetParam().act(x, *window)) << GetParam().name << " did not happen";
    ASSERT_TRUE(Until([&] { return x.Viewable(*window) && SameRect(x.Frame(*window), DescribedFrame()); }));
    // The sentinel: a click handled after the window came back shows lines
    // beyond "Memo1".
    const Box button = DescribedBounds("Button1");
    ASSERT_TRUE(x.AwaitSentinel(
        [&] {
            const auto client = x.Geometry(*window);
            x.MoveAndClick(client.x + button.MiddleX(), client.y + button.MiddleY());
        },
        [&] { return x.TextLines(*window, Memo1TextArea()) > 1; }, 30s));
    EXPECT_TRUE(program.Running());
    x.RequestClose(*window);
    EXPECT_EQ(program.WaitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WindowManagerProgramTest,
    testing::Values(FrameAction{"MinimiseAndRestore",
                                [](const XDriver& x, unsigned long w) {
                                    return Ask([&] { x.Iconify(w); },
                                               [&] { return x.State(w) == XDriver::WmState::kIconic; }) &&
                                           Ask([&] { x.Restore(w); }, [&] { return x.Viewable(w); });
                                }},
                    FrameAction{"SwitchToAnotherDesktopAndBack",
                                [](const XDriver& x, unsigned long w) {
                                    return Ask([&] { x.SwitchToDesktop(1); },
                                               [&] { return x.CurrentDesktop() == 1 && !x.Viewable(w); }) &&
                                           Ask([&] { x.SwitchToDesktop(0); }, [&] { return x.Viewable(w); });
                                }},
                    FrameAction{"SendToAnotherDesktopAndBack",
                                [](const XDriver& x, unsigned long w) {
                                    return Ask([&] { x.SendToDesktop(w, 3); },
                                               [&] { return x.DesktopOf(w) == 3 && !x.Viewable(w); }) &&
                                           Ask([&] { x.SendToDesktop(w, 0); }, [&] { return x.Viewable(w); });
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
