// Typing a language into the built program's memo through the keyboard's
// input method, with real key events, beside a Tk text box on the same
// screen that types the same keys: dead keys on German, French and US
// international layouts, Compose sequences, and an input method server
// (uim with anthy, as Debian ships them) converting Japanese. What each
// holds is read back through the clipboard after a click: the memo's text
// stays where it was when Button1 adds its lines. In the locale every
// system has (C.UTF-8), and in one compiled for the suite (de_DE.UTF-8).
// The text the input method is still composing is read off the screen.
#include "ChildProcess.h"
#include "FormDescription.h"
#include "GuiTest.h"
#include "SelectionOwner.h"
#include "TextLines.h"
#include "TextRendering.h"
#include "TkTextBox.h"
#include "XDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

using namespace std::chrono_literals;
using Selection = SelectionOwner::Selection;

struct Key {
    const char* keysym;
    unsigned modifiers = XDriver::kNone;
};

bool Run(const std::vector<std::string>& argv)
{
    ChildProcess command(argv, {}, "/dev/null");
    return command.WaitForExit(60s) == 0;
}

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char name[] = "/tmp/cpuidview-typing-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("cannot create a temporary folder");
        path_ = name;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Locales of the suite's own, compiled from the C library's definitions (the
// locales package) into a folder that only the processes given LOCPATH
// look in: nothing on the machine changes, and no root is needed.
class PrivateLocales {
public:
    // "de_DE" becomes de_DE.UTF-8; whether it could be made.
    bool Add(const std::string& territory)
    {
        const std::string target = folder_.Path() + "/" + territory + ".UTF-8";
        if (std::filesystem::exists(target + "/LC_CTYPE"))
            return true;
        Run({"localedef", "-i", territory, "-f", "UTF-8", target}); // warns, and may say 1, where all is well
        return std::filesystem::exists(target + "/LC_CTYPE");
    }
    std::string Variable() const { return "LOCPATH=" + folder_.Path(); }

private:
    TemporaryFolder folder_;
};

PrivateLocales& SuiteLocales()
{
    static PrivateLocales locales;
    return locales;
}

// The whole screen's keyboard layout, as a user picks it, with the Menu key
// as the Compose key.
void UseLayout(const std::string& layout, const std::string& variant)
{
    ASSERT_TRUE(Run({"setxkbmap", "-layout", layout, "-variant", variant, "-option", "", "-option", "compose:menu"}))
        << "setxkbmap " << layout << " " << variant;
}

// The keys in turn, as a hand types them. A hand lets a key go and presses it
// again a few milliseconds later, never in the same one: the toolkit takes a
// release followed at once by a press of the same key with the same time for
// a held key's repeat, and reads that press past the input method. The
// server stamps each key when it takes it, so the pause starts once it has
// taken the last one: on a busy machine keys only flushed to it can wait in
// its queue and be stamped in one millisecond together.
void TypeKeys(const XDriver& x, const std::vector<Key>& keys)
{
    for (const Key& key : keys) {
        x.Key(key.keysym, key.modifiers);
        x.Sync();
        std::this_thread::sleep_for(2ms);
    }
}

// The window can be on the screen a moment before the toolkit takes clicks
// in it: the click into the memo's first line is made again until a copy of
// all the memo holds shows that the memo has the keyboard (`holds` says
// whether the copy is the memo's).
bool ClickUntilTheMemoHasTheKeyboard(const XDriver& x, unsigned long window,
                                     const std::function<bool(const std::string&)>& holds)
{
    const auto at = x.Geometry(window);
    const auto [memoX, memoY] = OnMemo1sFirstLine();
    for (int attempt = 0; attempt < 20; ++attempt) {
        ClearSelection(Selection::Clipboard);
        x.MoveAndClick(at.x + memoX, at.y + memoY);
        x.Key("a", XDriver::kControl);
        x.Key("c", XDriver::kControl);
        const auto copied = CopiedText(1s);
        if (copied && holds(*copied))
            return true;
    }
    return false;
}

// How the window gets the keyboard: given to it, as a window manager does
// when it maps a window or the user picks it; or following the pointer, as
// on a screen that nobody manages (and under a window manager that focuses
// where the pointer is), once the click into the memo brings the pointer in.
enum class Focus { Given, FollowsPointer };

// Until what the keys typed has reached the program; nothing to wait for
// where the keys are read in the program (dead keys, Compose).
using TypingDone = std::function<bool()>;

// What the user typed into the memo at the end of its first line, read back
// once Button1 has been clicked: the first line's text after "Memo1", when
// the memo holds that line and the click's eight lines, nothing else.
std::optional<std::string> TypedIntoTheMemo(const std::vector<Key>& keys, const std::vector<std::string>& environment,
                                             Focus focus = Focus::Given, const TypingDone& typingDone = {})
{
    XDriver x; // opened once the layout is set, so that its keysyms are the layout's
    ChildProcess program({CPUIDVIEW_PATH}, environment);
    const auto window = x.WaitForWindow("Form1", 30s);
    if (!window) {
        ADD_FAILURE() << "no window";
        return std::nullopt;
    }
    if (focus == Focus::Given)
        x.Focus(*window);
    const auto at = x.Geometry(*window);
    const auto [memoX, memoY] = OnMemo1sFirstLine();
    if (!ClickUntilTheMemoHasTheKeyboard(x, *window, [](const std::string& text) { return text == "Memo1"; })) {
        ADD_FAILURE() << "the memo never had the keyboard";
        return std::nullopt;
    }
    x.Key("End", XDriver::kControl);
    TypeKeys(x, keys);
    // Neither the select-all below nor a click may come before the text the
    // keys typed: the one would have the text replace all, the other would
    // take the keyboard, and the text with it, to Button1.
    if (typingDone && !typingDone()) {
        ADD_FAILURE() << "what the keys typed never reached the memo";
        return std::nullopt;
    }
    ClearSelection(Selection::Clipboard);
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    const std::optional<std::string> held = CopiedText();
    const Box button = DescribedBounds("Button1");
    x.MoveAndClick(at.x + button.MiddleX(), at.y + button.MiddleY());
    x.MoveAndClick(at.x + memoX, at.y + memoY);
    ClearSelection(Selection::Clipboard);
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    const auto copied = CopiedText();
    if (!copied) {
        ADD_FAILURE() << "no copy after the click; before it the memo held: " << held.value_or("(no copy)");
        return std::nullopt;
    }
    std::string text = *copied;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    const auto lines = SplitLines(text, "\n");
    EXPECT_EQ(lines.size(), 9u) << "the memo holds:\n" << text;
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find_first_not_of("0123456789ABCDEF"), std::string::npos) << "line " << i << ": " << lines[i];
    if (lines.empty() || lines[0].rfind("Memo1", 0) != 0) {
        ADD_FAILURE() << "the memo holds:\n" << text;
        return std::nullopt;
    }
    return lines[0].substr(5);
}

// What the same keys type into the Tk text box, read back after a click into it.
// `ready`, where given, waits until the box can take the keys.
std::optional<std::string> TypedIntoOneTkBox(const std::vector<Key>& keys, const std::vector<std::string>& environment,
                                             const std::function<bool()>& ready)
{
    XDriver x;
    ChildProcess tk({"/usr/bin/python3", TK_TEXT_SCRIPT, "Tk reference"}, environment);
    const std::optional<unsigned long> window = ReadyTkTextBox(x, "Tk reference");
    if (!window || (ready && !ready()))
        return std::nullopt;
    const auto at = x.Geometry(*window);
    x.MoveAndClick(at.x + 30, at.y + 10);
    TypeKeys(x, keys);
    x.MoveAndClick(at.x + 30, at.y + 10);
    ClearSelection(Selection::Clipboard);
    x.Key("F2");
    return CopiedText();
}

// What the keys type into a Tk text box that has taken all of them. The keys
// wait for the box to say it is ready, yet a box may still read its first
// keys without its input context (a dead key or the input method's switch
// is then lost, on a busy machine): one whose text is not `expected` gives
// way to a new one, twice at most. The reference is Tk with every key, and
// what the memo types is compared with that. `readiness`, where given, makes
// the wait for each box before its keys.
std::optional<std::string> TypedIntoTk(const std::vector<Key>& keys, const std::vector<std::string>& environment,
                                       const std::string& expected,
                                       const std::function<std::function<bool()>()>& readiness = {})
{
    std::optional<std::string> typed;
    for (int attempt = 0; attempt < 3 && typed != expected; ++attempt)
        typed = TypedIntoOneTkBox(keys, environment, readiness ? readiness() : std::function<bool()>{});
    return typed;
}

// --- Dead keys and Compose -----------------------------------------------------

struct Typing {
    const char* name;
    const char* layout;
    const char* variant;
    std::vector<Key> keys;
    const char* typed;
};

void PrintTo(const Typing& typing, std::ostream* out)
{
    *out << typing.name;
}

const std::vector<Typing> kTypings = {
    {"GermanDeadAcute", "de", "", {{"dead_acute"}, {"e"}, {"dead_acute"}, {"E", XDriver::kShift}}, "éÉ"},
    {"GermanDeadCircumflex", "de", "", {{"dead_circumflex"}, {"a"}, {"u"}, {"dead_circumflex"}, {"o"}}, "âuô"},
    {"GermanUmlautsAndComposedOe", "de", "", {{"adiaeresis"}, {"ssharp"}, {"Multi_key"}, {"o"}, {"e"}}, "äßœ"},
    {"FrenchDeadCircumflexAndDiaeresis", "fr", "",
     {{"dead_circumflex"}, {"e"}, {"dead_diaeresis", XDriver::kShift}, {"i"}, {"ccedilla"}}, "êïç"},
    {"UsInternationalDeadKeys", "us", "intl",
     {{"dead_acute"}, {"e"}, {"dead_grave"}, {"a"}, {"dead_diaeresis", XDriver::kShift}, {"u"}}, "éàü"},
    {"UsComposeSequences", "us", "",
     {{"Multi_key"}, {"o"}, {"e"}, {"Multi_key"}, {"s"}, {"s"}, {"Multi_key"}, {"e"}, {"equal"}, {"Multi_key"},
      {"a"}, {"e"}},
     "œß€æ"},
    // A dead key then one it does not combine with: both characters, as Tk has them.
    {"UsInternationalDeadKeyThenSpace", "us", "intl", {{"dead_acute"}, {"space"}, {"x"}}, "'x"},
};

struct Locale {
    const char* name;
    const char* territory; // compiled for the suite; nullptr: one every system has
};

class DeadKeysAndComposeTest : public testing::TestWithParam<std::tuple<Typing, Locale>> {};

TEST_P(DeadKeysAndComposeTest, TypeInTheMemoWhatTheyTypeInTk)
{
    const auto& [typing, locale] = GetParam();
    std::vector<std::string> environment{std::string("LC_ALL=") + locale.name, "XMODIFIERS=@im=none"};
    if (locale.territory) {
        ASSERT_TRUE(SuiteLocales().Add(locale.territory)) << "localedef " << locale.territory;
        environment.push_back(SuiteLocales().Variable());
    }
    UseLayout(typing.layout, typing.variant);
    if (HasFatalFailure())
        return;
    const auto reference = TypedIntoTk(typing.keys, environment, typing.typed);
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference, typing.typed) << "Tk";
    const auto typed = TypedIntoTheMemo(typing.keys, environment);
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, *reference);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeadKeysAndComposeTest,
                         testing::Combine(testing::ValuesIn(kTypings),
                                          testing::Values(Locale{"C.UTF-8", nullptr}, Locale{"de_DE.UTF-8", "de_DE"})),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    (std::get<1>(info.param).territory ? std::get<1>(info.param).territory : "C");
                         });

// --- An input method server ------------------------------------------------------

// uim's X input method server with anthy, for the suite's own screen, with a
// home and runtime folder of its own. It offers itself for the locales the
// system has for its language and for UTF-8 text, so it runs in a Japanese
// locale of the suite's and finds an en_US one beside it: the one Xlib names
// C.UTF-8 by when it asks for a server.
class InputMethodServer {
public:
    InputMethodServer()
    {
        for (const char* territory : {"ja_JP", "en_US"})
            if (!locales_.Add(territory))
                throw std::runtime_error(std::string("cannot compile the locale ") + territory);
        const std::string home = home_.Path();
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"stdbuf", "-oL", "uim-xim", "--engine=anthy", "--trace-xim"},
            std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                     "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data",
                                     "LC_ALL=ja_JP.UTF-8", locales_.Variable(), "XMODIFIERS=@im=uim"},
            home + "/log");
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!(ready_ = Announced()) && server_->Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
    }
    ~InputMethodServer()
    {
        // Asked to end, so that it ends its helper too.
        kill(server_->Pid(), SIGTERM);
        server_->WaitForExit(10s);
    }
    InputMethodServer(const InputMethodServer&) = delete;
    InputMethodServer& operator=(const InputMethodServer&) = delete;

    bool Ready() const { return ready_; }

    // How often a client has told the server that one of its windows has the
    // keyboard (its trace of the protocol says so as each message comes).
    int FocusesGiven() const { return TraceLines("XIM_SET_IC_FOCUS"); }

    // How often a client has answered the server's redrawing of the text
    // being composed: once for each key that changes that text.
    int ComposingShown() const { return TraceLines("<-: XIM_PREEDIT_CARET_REPLY"); }

    // How many converted texts the clients have taken: the server hands one
    // over synchronously, and its client answers once it has put the text
    // in its queue of events, ahead of any key that comes after.
    int TextsTaken() const
    {
        std::ifstream in(home_.Path() + "/log");
        int handed = 0;
        int taken = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("XIM_COMMIT") != std::string::npos) {
                ++handed;
            } else if (line.rfind("<-: XIM_SYNC_REPLY", 0) == 0 && handed > taken) {
                ++taken;
            }
        }
        return taken;
    }

    // Until `count` says `atLeast` or more.
    bool Await(int (InputMethodServer::*count)() const, int atLeast) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((this->*count)() < atLeast) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Until a client tells the server of a focus after the `before`th.
    bool AwaitFocus(int before) const { return Await(&InputMethodServer::FocusesGiven, before + 1); }

private:
    // The lines of the server's trace that hold `text`.
    int TraceLines(const std::string& text) const
    {
        std::ifstream in(home_.Path() + "/log");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }

    // Whether the server names itself on the root window, as clients look for it.
    bool Announced() const
    {
        const std::string file = home_.Path() + "/servers";
        ChildProcess xprop({"xprop", "-root", "XIM_SERVERS"}, {}, file);
        xprop.WaitForExit(10s);
        std::ifstream in(file);
        const std::string servers((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return servers.find("@server=uim") != std::string::npos;
    }

    PrivateLocales locales_;
    TemporaryFolder home_;
    std::unique_ptr<ChildProcess> server_;
    bool ready_ = false;
};

// Clicks Button1 of the program whose click fails, closes the error box
// that shows, and gives the memo the keyboard again; whether all went so.
bool OnceAnErrorBoxHasGone(const XDriver& x, unsigned long window)
{
    const auto at = x.Geometry(window);
    const Box button = DescribedBounds("Button1");
    x.MoveAndClick(at.x + button.MiddleX(), at.y + button.MiddleY());
    const auto box = x.WaitForWindow("cpuidview_failing_click", 30s);
    if (!box)
        return false;
    x.RequestClose(*box);
    if (!x.AwaitSentinel([] {}, [&] { return !x.FindWindow("cpuidview_failing_click"); }))
        return false;
    // "Memo1" and the three leaves the click added before it failed.
    const auto fourLines = [](const std::string& text) { return SplitLines(text, "\n").size() == 4; };
    return ClickUntilTheMemoHasTheKeyboard(x, window, fourLines);
}

// After an error box over the window has gone (closed as a window manager
// closes it, the keyboard following the pointer back), what the input
// method converts at the end of the memo: the last line's text after the
// leaf line the failing click left there.
std::optional<std::string> TypedAfterAnErrorBox(const std::vector<Key>& keys, const std::vector<std::string>& environment,
                                                const TypingDone& typingDone)
{
    XDriver x;
    ChildProcess program({FAILING_CLICK_PROGRAM_PATH}, environment);
    const auto window = x.WaitForWindow("Form1", 30s);
    if (!window || !OnceAnErrorBoxHasGone(x, *window))
        return std::nullopt;
    x.Key("End", XDriver::kControl);
    TypeKeys(x, keys);
    if (!typingDone())
        return std::nullopt;
    ClearSelection(Selection::Clipboard);
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    const auto copied = CopiedText();
    if (!copied)
        return std::nullopt;
    const auto lines = SplitLines(*copied, "\n");
    if (lines.size() != 4 || lines.back().size() < 32)
        return std::nullopt;
    return lines.back().substr(32);
}

// The server does not keep a client's keys in the order they came: a key it
// leaves alone goes back at once, while the text it converted waits until
// the client has answered its last redrawing of the text being composed
// (its trace shows the converted text queued behind that answer, and the
// next key passed back before it). A key typed straight after Return can so
// reach the memo before 日本語, as it can reach any client that draws the
// composed text itself, the more so the later that client answers; a
// hand's next key comes long after, the test's comes at once: so each key
// after the converting ones waits until the memo has taken the text.
TypingDone OnceTheTextIsTaken(const InputMethodServer& server)
{
    const int before = server.TextsTaken();
    return [&server, before] { return server.Await(&InputMethodServer::TextsTaken, before + 1); };
}

// One server for the suite: the name it leaves on the root window outlives
// it, so a second one could not be told from the first by that.
const InputMethodServer& SuiteInputMethodServer()
{
    static const InputMethodServer server;
    return server;
}

// Where the memo is typed into: a window just shown, the keyboard given to
// it or following the pointer; or one an error box stood over.
enum class Window { GivenTheKeyboard, FollowedByTheKeyboard, AfterAnErrorBox };

class InputMethodTest : public testing::TestWithParam<Window> {};

TEST_P(InputMethodTest, ConvertsInTheMemoWhatItConvertsInTk)
{
    UseLayout("us", "");
    if (HasFatalFailure())
        return;
    const InputMethodServer& server = SuiteInputMethodServer();
    ASSERT_TRUE(server.Ready()) << "uim-xim did not take its selection";
    const std::vector<std::string> environment{"LC_ALL=C.UTF-8", "XMODIFIERS=@im=uim"};
    // Shift+Space turns anthy on; the keys are read as kana, Space converts
    // them, Return takes the conversion.
    const std::vector<Key> keys{{"space", XDriver::kShift}, {"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"},
                                {"space"}, {"Return"}};
    // Tk sets its input contexts up (more than one) as its window gets the
    // keyboard: the keys are typed once the server has heard of a focus.
    const auto reference = TypedIntoTk(keys, environment, "日本語", [&] {
        const int before = server.FocusesGiven();
        return [&server, before] { return server.AwaitFocus(before); };
    });
    ASSERT_TRUE(reference);
    EXPECT_EQ(*reference, "日本語") << "Tk";
    const TypingDone typingDone = OnceTheTextIsTaken(server);
    const auto typed = GetParam() == Window::AfterAnErrorBox
                           ? TypedAfterAnErrorBox(keys, environment, typingDone)
                           : TypedIntoTheMemo(keys, environment,
                                              GetParam() == Window::GivenTheKeyboard ? Focus::Given : Focus::FollowsPointer,
                                              typingDone);
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, *reference);
}

INSTANTIATE_TEST_SUITE_P(Windows, InputMethodTest,
                         testing::Values(Window::GivenTheKeyboard, Window::FollowedByTheKeyboard,
                                         Window::AfterAnErrorBox),
                         [](const auto& info) {
                             switch (info.param) {
                             case Window::GivenTheKeyboard: return std::string("GivenTheKeyboard");
                             case Window::FollowedByTheKeyboard: return std::string("FollowedByTheKeyboard");
                             case Window::AfterAnErrorBox: break;
                             }
                             return std::string("AfterAnErrorBox");
                         });

// --- The text being composed ------------------------------------------------------

// The memo's text area once it shows something other than `before` and has
// stopped changing; nullopt if it never changes.
std::optional<InkImage> MemoOnceChangedFrom(unsigned long window, const InkImage& before)
{
    const XDriver::Rect area = Memo1TextArea();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    InkImage last = CaptureInk(window, area);
    int same = 0;
    while (last.ink == before.ink || same < 3) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(40ms);
        InkImage now = CaptureInk(window, area);
        same = now.ink == last.ink ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

struct Composing {
    const char* name;
    std::vector<Key> keys; // after the switch to Japanese, before Return takes the text
    const char* taken;
};

void PrintTo(const Composing& composing, std::ostream* out)
{
    *out << composing.name;
}

class PreeditTest : public testing::TestWithParam<std::tuple<Composing, Locale, Window>> {};

// While the input method composes, the memo shows the text at the caret as
// it then shows it once taken: the same pixels, in the memo's font, where
// the taken text goes (a server that drew it with the X server's own fonts
// showed the raw codes of the text's character set there, `$K$[$s$4`). In a
// window just shown, and in one an error box stood over, whose going has
// the toolkit make its input context anew.
TEST_P(PreeditTest, ShowsTheTextBeingComposedAsItShowsItOnceTaken)
{
    const auto& [composing, locale, where] = GetParam();
    UseLayout("us", "");
    if (HasFatalFailure())
        return;
    const InputMethodServer& server = SuiteInputMethodServer();
    ASSERT_TRUE(server.Ready()) << "uim-xim did not take its selection";
    std::vector<std::string> environment{std::string("LC_ALL=") + locale.name, "XMODIFIERS=@im=uim"};
    if (locale.territory) {
        ASSERT_TRUE(SuiteLocales().Add(locale.territory)) << "localedef " << locale.territory;
        environment.push_back(SuiteLocales().Variable());
    }
    XDriver x;
    const bool afterAnErrorBox = where == Window::AfterAnErrorBox;
    ChildProcess program({afterAnErrorBox ? FAILING_CLICK_PROGRAM_PATH : CPUIDVIEW_PATH}, environment);
    const auto window = x.WaitForWindow("Form1", 30s);
    ASSERT_TRUE(window);
    if (afterAnErrorBox) {
        ASSERT_TRUE(OnceAnErrorBoxHasGone(x, *window));
    } else {
        x.Focus(*window);
        ASSERT_TRUE(ClickUntilTheMemoHasTheKeyboard(x, *window, [](const std::string& text) { return text == "Memo1"; }));
    }
    ClearSelection(Selection::Clipboard);
    x.Key("c", XDriver::kControl); // all the memo holds, still selected
    const auto held = CopiedText();
    ASSERT_TRUE(held);
    x.Key("End", XDriver::kControl);
    const auto before = MemoOnceChangedFrom(*window, InkImage{});
    ASSERT_TRUE(before);
    std::vector<Key> keys{{"space", XDriver::kShift}};
    keys.insert(keys.end(), composing.keys.begin(), composing.keys.end());
    // Each key after the switch changes the text being composed; the screen
    // is read once the memo has been given the last change.
    const int shown = server.ComposingShown();
    TypeKeys(x, keys);
    ASSERT_TRUE(server.Await(&InputMethodServer::ComposingShown, shown + static_cast<int>(composing.keys.size())))
        << "the server never handed the memo the text being composed: it drew the text itself, or stopped";
    const auto shownWhileComposing = MemoOnceChangedFrom(*window, *before);
    ASSERT_TRUE(shownWhileComposing);
    // Home takes the caret away from the taken text, to the line's start,
    // once the memo has the text (see OnceTheTextIsTaken).
    const TypingDone textTaken = OnceTheTextIsTaken(server);
    TypeKeys(x, {{"Return"}});
    ASSERT_TRUE(textTaken());
    TypeKeys(x, {{"Home"}});
    const auto shownOnceTaken = MemoOnceChangedFrom(*window, *shownWhileComposing);
    ASSERT_TRUE(shownOnceTaken);

    ClearSelection(Selection::Clipboard);
    x.Key("a", XDriver::kControl);
    x.Key("c", XDriver::kControl);
    const auto copied = CopiedText();
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, *held + composing.taken);

    // The taken text's ink, past the text before it and the caret after it
    // (where the caret stays while the text is composed).
    const XDriver::Rect memo1 = before->InkBounds();
    const int from = memo1.x + memo1.width + 1;
    const XDriver::Rect past{from, 0, shownOnceTaken->width - from, shownOnceTaken->height};
    XDriver::Rect taken = shownOnceTaken->Cropped(past).InkBounds();
    ASSERT_GT(taken.width, 0) << "no taken text past Memo1";
    taken.x += from;
    const InkImage composed = shownWhileComposing->Cropped(taken);
    const InkImage takenText = shownOnceTaken->Cropped(taken);
    const double distance = InkDistance(composed, takenText);
    if (distance >= 0.1) {
        composed.Save(std::string("/tmp/cpuidview-preedit-") + composing.name + "-composing.pgm");
        takenText.Save(std::string("/tmp/cpuidview-preedit-") + composing.name + "-taken.pgm");
    }
    EXPECT_LT(distance, 0.1) << "what the memo showed while composing " << composing.taken
                             << " is not what it shows once it is taken (saved in /tmp/cpuidview-preedit-*.pgm)";
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, PreeditTest,
    testing::Combine(testing::Values(Composing{"Kana", {{"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}}, "にほんご"},
                                     Composing{"Kanji", {{"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}, {"space"}}, "日本語"}),
                     testing::Values(Locale{"C.UTF-8", nullptr}, Locale{"ja_JP.UTF-8", "ja_JP"}),
                     testing::Values(Window::GivenTheKeyboard, Window::AfterAnErrorBox)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               (std::get<1>(info.param).territory ? std::get<1>(info.param).territory : "C") +
               (std::get<2>(info.param) == Window::AfterAnErrorBox ? "_AfterAnErrorBox" : "");
    });

// --- A click while composing -----------------------------------------------------

// The memo with the keyboard, "Memo1" and an empty line after it, the caret
// on that line and the input method composing にほんご there (Shift+Space
// and the keys, the server having handed the memo every change).
struct ComposingOnTheSecondLine {
    XDriver x;
    ChildProcess program;
    std::optional<unsigned long> window;

    explicit ComposingOnTheSecondLine(const InputMethodServer& server)
        : program({CPUIDVIEW_PATH}, {"LC_ALL=C.UTF-8", "XMODIFIERS=@im=uim"})
    {
        window = x.WaitForWindow("Form1", 30s);
        if (!window) {
            ADD_FAILURE() << "no window";
            return;
        }
        x.Focus(*window);
        if (!ClickUntilTheMemoHasTheKeyboard(x, *window, [](const std::string& text) { return text == "Memo1"; })) {
            ADD_FAILURE() << "the memo never had the keyboard";
            window.reset();
            return;
        }
        x.Key("End", XDriver::kControl);
        TypeKeys(x, {{"Return"}});
        const int shown = server.ComposingShown();
        TypeKeys(x, {{"space", XDriver::kShift}, {"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}});
        if (!server.Await(&InputMethodServer::ComposingShown, shown + 7)) {
            ADD_FAILURE() << "the server never handed the memo the text being composed";
            window.reset();
        }
    }

    // All the memo holds, copied once the keys before have reached it.
    std::optional<std::string> Held() const
    {
        ClearSelection(Selection::Clipboard);
        x.Key("a", XDriver::kControl);
        x.Key("c", XDriver::kControl);
        return CopiedText();
    }
};

// A click in the text while the input method composes ends the composition
// where it was typed, and then moves the caret to the click, as GTK's text
// view does (and a Windows edit): the text being composed was carried along
// to the click and taken there, into the middle of another line. Return,
// which the server then passes on with nothing left to take, shows where the
// caret went.
TEST(ClickWhileComposingTest, TakesTheTextWhereItWasTypedThenMovesTheCaret)
{
    UseLayout("us", "");
    if (HasFatalFailure())
        return;
    const InputMethodServer& server = SuiteInputMethodServer();
    ASSERT_TRUE(server.Ready()) << "uim-xim did not take its selection";
    ComposingOnTheSecondLine memo(server);
    ASSERT_TRUE(memo.window);
    const auto at = memo.x.Geometry(*memo.window);
    const XDriver::Rect text = Memo1TextArea();
    memo.x.MoveAndClick(at.x + text.x + 1, at.y + OnMemo1sFirstLine().second); // before the M of Memo1
    TypeKeys(memo.x, {{"Return"}});
    const auto held = memo.Held();
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, "\nMemo1\nにほんご");
}

// --- Composing inside a line and at a long line's end --------------------------

// The memo's one line: "Memo1" as it starts, typed on to twice the memo's
// width, or a line of a million characters pasted over it (with a line
// that long in view, the memo draws the view itself).
enum class Line { Memo1, TypedPastTheEdge, MillionCharacters };

std::string LineName(Line line)
{
    switch (line) {
    case Line::Memo1: return "Memo1";
    case Line::TypedPastTheEdge: return "TypedPastTheEdge";
    case Line::MillionCharacters: break;
    }
    return "MillionCharacters";
}

void PrintTo(Line line, std::ostream* out)
{
    *out << LineName(line);
}

// A window of the program with the memo holding `line` only, the memo
// having the keyboard and the caret at the line's end.
struct MemoWithALine {
    XDriver x;
    ChildProcess program;
    std::optional<unsigned long> window;
    std::string text;

    explicit MemoWithALine(Line line) : program({CPUIDVIEW_PATH}, {"LC_ALL=C.UTF-8", "XMODIFIERS=@im=uim"})
    {
        window = x.WaitForWindow("Form1", 30s);
        if (!window) {
            ADD_FAILURE() << "no window";
            return;
        }
        x.Focus(*window);
        if (!ClickUntilTheMemoHasTheKeyboard(x, *window, [](const std::string& held) { return held == "Memo1"; })) {
            ADD_FAILURE() << "the memo never had the keyboard";
            window.reset();
            return;
        }
        text = "Memo1";
        if (line == Line::TypedPastTheEdge) {
            x.Key("End", XDriver::kControl);
            // Digits, each at least a few pixels wide.
            const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
            std::vector<Key> keys;
            for (int i = 0; static_cast<int>(text.size()) * 4 < 2 * DescribedBounds("Memo1").width; ++i) {
                keys.push_back({digits[i % 10]});
                text += digits[i % 10];
            }
            TypeKeys(x, keys);
        } else if (line == Line::MillionCharacters) {
            text.clear();
            for (int i = 0; text.size() < 1'000'000; ++i)
                text += std::to_string(1'000'000 + i).substr(1) + ",";
            SelectionOwner owner(text, Selection::Clipboard, {}, 1);
            x.Key("v", XDriver::kControl); // over the whole text, still selected
            if (!owner.Served(30s))
                ADD_FAILURE() << "the paste never asked for the line";
        }
        if (Held() != text) {
            ADD_FAILURE() << "the memo does not hold the line";
            window.reset();
        }
    }

    // All the memo holds, copied once the keys before have reached it; the
    // caret left at the end.
    std::optional<std::string> Held() const
    {
        ClearSelection(Selection::Clipboard);
        x.Key("a", XDriver::kControl);
        x.Key("c", XDriver::kControl);
        const auto copied = CopiedText();
        x.Key("End", XDriver::kControl);
        return copied;
    }
};

// The memo's text area while the input method composes `keys` (after its
// switch to Japanese), and once Return has taken the text; `before`, what it
// showed before the keys. Each fails the test and is empty where the memo
// never showed it.
struct ComposedAndTaken {
    std::optional<InkImage> before, composing, taken;
};

ComposedAndTaken ComposeAndTake(const MemoWithALine& memo, const std::vector<Key>& composed)
{
    ComposedAndTaken shown;
    const InputMethodServer& server = SuiteInputMethodServer();
    shown.before = MemoOnceChangedFrom(*memo.window, InkImage{});
    if (!shown.before) {
        ADD_FAILURE() << "the memo never showed its line";
        return shown;
    }
    std::vector<Key> keys{{"space", XDriver::kShift}};
    keys.insert(keys.end(), composed.begin(), composed.end());
    const int changes = server.ComposingShown();
    TypeKeys(memo.x, keys);
    if (!server.Await(&InputMethodServer::ComposingShown, changes + static_cast<int>(composed.size()))) {
        ADD_FAILURE() << "the server never handed the memo the text being composed";
        return shown;
    }
    shown.composing = MemoOnceChangedFrom(*memo.window, *shown.before);
    if (!shown.composing) {
        ADD_FAILURE() << "the memo never showed the text being composed";
        return shown;
    }
    const TypingDone textTaken = OnceTheTextIsTaken(server);
    TypeKeys(memo.x, {{"Return"}});
    if (!textTaken()) {
        ADD_FAILURE() << "the memo never took the text";
        return shown;
    }
    shown.taken = MemoOnceChangedFrom(*memo.window, *shown.composing);
    if (!shown.taken)
        ADD_FAILURE() << "the memo never showed the taken text";
    return shown;
}

// What follows the caret on its line moves along while the input method
// composes, to where it will be once the text is taken, and the caret is
// drawn at the end of the text being composed, as GTK's text view shows
// them: the text being composed was drawn over what followed the caret,
// hiding it, with no caret. The memo's line, from its top to just above its
// foot (where the text being composed is underlined), is the same while
// composing as once taken.
class ComposingMidLineTest : public testing::TestWithParam<std::tuple<Composing, Line>> {};

TEST_P(ComposingMidLineTest, MovesTheRestOfTheLineAlongAndShowsTheCaretAfterTheText)
{
    const auto& [composing, line] = GetParam();
    UseLayout("us", "");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SuiteInputMethodServer().Ready()) << "uim-xim did not take its selection";
    const MemoWithALine memo(line);
    ASSERT_TRUE(memo.window);
    TypeKeys(memo.x, {{"Home"}, {"Right"}, {"Right"}});
    const ComposedAndTaken shown = ComposeAndTake(memo, composing.keys);
    ASSERT_TRUE(shown.taken);
    EXPECT_EQ(memo.Held(), memo.text.substr(0, 2) + composing.taken + memo.text.substr(2));

    // The caret before the third character spans the line.
    const XDriver::Rect ink = shown.before->InkBounds();
    const XDriver::Rect rows{0, ink.y, shown.taken->width, ink.height - 1};
    const InkImage whileComposing = shown.composing->Cropped(rows);
    const InkImage onceTaken = shown.taken->Cropped(rows);
    const double distance = InkDistance(whileComposing, onceTaken);
    const std::string saved = std::string("/tmp/cpuidview-midline-") + composing.name + "-" + LineName(line);
    if (distance >= 0.1) {
        whileComposing.Save(saved + "-composing.pgm");
        onceTaken.Save(saved + "-taken.pgm");
    }
    EXPECT_LT(distance, 0.1) << "the line while composing " << composing.taken << " is not the line once it is taken"
                             << " (saved in " << saved << "-*.pgm)";
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ComposingMidLineTest,
    testing::Combine(testing::Values(Composing{"Kana", {{"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}}, "にほんご"},
                                     Composing{"Kanji", {{"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}, {"space"}},
                                               "日本語"}),
                     testing::Values(Line::Memo1, Line::MillionCharacters)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + LineName(std::get<1>(info.param)); });

// The rightmost `columns` of an image's ink in the rows given.
InkImage RightmostInk(const InkImage& image, int top, int height, int columns)
{
    const XDriver::Rect ink = image.Cropped({0, top, image.width, height}).InkBounds();
    return image.Cropped({ink.x + ink.width - columns, top, columns, height});
}

// At the end of a line wider than the memo the caret is at the memo's right
// edge, and the text being composed went past it, unseen, until it was
// taken: the memo scrolls so that it shows, as GTK's text view does. Its ink
// at the right of the line is the same as once taken (the caret after it),
// wherever each leaves the line's start.
class ComposingPastTheRightEdgeTest : public testing::TestWithParam<Line> {};

TEST_P(ComposingPastTheRightEdgeTest, ScrollsTheTextBeingComposedIntoView)
{
    UseLayout("us", "");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SuiteInputMethodServer().Ready()) << "uim-xim did not take its selection";
    const MemoWithALine memo(GetParam());
    ASSERT_TRUE(memo.window);
    const ComposedAndTaken shown = ComposeAndTake(memo, {{"n"}, {"i"}, {"h"}, {"o"}, {"n"}, {"g"}, {"o"}});
    ASSERT_TRUE(shown.taken);
    EXPECT_EQ(memo.Held(), memo.text + "にほんご");

    // The line's rows above its foot, where the text being composed is
    // underlined; the width of more than one of its characters.
    const XDriver::Rect ink = shown.before->InkBounds();
    const int columns = 3 * ink.height;
    const InkImage whileComposing = RightmostInk(*shown.composing, ink.y, ink.height - 1, columns);
    const InkImage onceTaken = RightmostInk(*shown.taken, ink.y, ink.height - 1, columns);
    const double distance = InkDistance(whileComposing, onceTaken);
    const std::string saved = "/tmp/cpuidview-right-edge-" + LineName(GetParam());
    if (distance >= 0.1) {
        shown.composing->Save(saved + "-composing.pgm");
        shown.taken->Save(saved + "-taken.pgm");
    }
    EXPECT_LT(distance, 0.1) << "the line's end while composing is not the line's end once the text is taken"
                             << " (saved in " << saved << "-*.pgm)";
}

INSTANTIATE_TEST_SUITE_P(Lines, ComposingPastTheRightEdgeTest,
                         testing::Values(Line::TypedPastTheEdge, Line::MillionCharacters),
                         [](const auto& info) { return LineName(info.param); });

} // namespace
