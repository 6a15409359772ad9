// Implements: every backend entry point over plain state, and the faults a
// test asks for. Does not: draw, open a display or block: a wait runs the
// next task a test posted, and with none it stops the program.

#include "Headless.h"

#include "backend/LineStarts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <new>

namespace headless {
namespace {

// Keeps one process-wide State that the native peers, the backend entry points and a test's helper
// functions all work on. The Create functions make objects that are both a backend peer and a
// plain control; each control enters itself in its parent's list and each form in State, and their
// destructors take them out, so controls must go before their form. A test posts tasks, which
// ProcessMessages and WaitMessage take from the front of one queue. Operations that can be made to
// fail pass Checkpoint before they change anything, and a fault armed by FailOn is raised there.
struct Fault {
    // Passes through Checkpoint left until the fault is raised; zero or less means none is armed.
    int countdown = 0;
    std::function<void()> raise;
};

struct State {
    std::vector<Form*> forms;
    // Not owned; the destructor of the control it points to clears it.
    const Control* focused = nullptr;
    int screenDpi = 96;
    backend::WorkArea workArea;
    FrameThickness frame;
    std::vector<backend::Bounds> workAreaAskedAt;
    std::deque<std::function<void()>> tasks;
    int waits = 0;
    std::vector<MessageBox> boxes;
    // Indexed by the operation's value, so HideForm must stay the highest: a value above it would
    // index past the end.
    std::array<Fault, static_cast<std::size_t>(Operation::HideForm) + 1> faults;
};

State& Global()
{
    static State state;
    return state;
}

// A misuse of the native layer that a real toolkit would answer with a crash
// or a hang somewhere later: here it stops the program where it happens.
[[noreturn]] void Refuse(const char* what)
{
    std::fprintf(stderr, "headless backend: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void Checkpoint(Operation operation)
{
    Fault& fault = Global().faults[static_cast<std::size_t>(operation)];
    // With a countdown of 3, two passes lower it to 1 and return, and the third reaches 0 and goes
    // on to raise. An unarmed slot returns before the decrement, so it stays at 0.
    if (fault.countdown <= 0 || --fault.countdown > 0)
        return;
    // The slot is emptied before the call, so a fault is raised once, and raise may arm the same
    // operation again without that being wiped.
    auto raise = std::move(fault.raise);
    fault = {};
    if (raise)
        raise();
    // Reached when no function was given, or when it returned without throwing: the operation
    // fails either way.
    throw std::bad_alloc();
}

} // namespace

// ---- Control ----

Control::Control(Form* parent, const backend::Bounds& bounds, const TFont& font)
    : parent_(parent), bounds_(bounds), font_(font)
{
    if (parent_)
        parent_->controls_.push_back(this);
}

Control::~Control()
{
    // A pointer left behind could match a later control built at the same address, which would
    // then seem to have the focus.
    if (Global().focused == this)
        Global().focused = nullptr;
    if (parent_) {
        // Both lists hold plain pointers. One left in controls_ would also make the form's
        // destructor stop the program.
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        auto& order = parent_->tabOrder_;
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
    }
}

bool Control::HasFocus() const noexcept
{
    return Global().focused == this;
}

void Control::StoreBounds(const backend::Bounds& bounds)
{
    bounds_ = bounds;
    // Counts calls, even with unchanged bounds; the bounds given to the constructor are not
    // counted.
    ++boundsChanges_;
}

void Control::StoreFont(const TFont& font)
{
    font_ = font;
    ++fontChanges_;
}

void Control::TakeFocus() noexcept
{
    Global().focused = this;
}

// ---- Button ----

void Button::Click()
{
    if (onClick_)
        onClick_();
}

// ---- Memo ----

void Memo::Select(std::size_t start, std::size_t end)
{
    // Each end is cut to the text's length: with 5 bytes, Select(3, 9) keeps 3 and 5. A start
    // after the end is kept as it is, and Type puts the two in order.
    selection_ = {std::min(start, text_.size()), std::min(end, text_.size())};
}

void Memo::Type(std::string_view text)
{
    const std::size_t from = std::min(selection_.start, selection_.end);
    const std::size_t to = std::max(selection_.start, selection_.end);
    // With "hello" selected from 4 back to 1, typing "X" replaces bytes 1 to 3 and gives "hXo";
    // the caret lands at 2 and the handler is told 1.
    text_.replace(from, to - from, text);
    selection_.start = selection_.end = from + text.size();
    // Called last, so the handler finds the new text and caret in place. Append and SetText do not
    // call it.
    if (changed_)
        changed_(from);
}

// ---- Form ----

Form::Form(const backend::FormSettings& settings, std::function<void()> onCloseRequest)
    : Control(nullptr, settings.bounds, settings.font), caption_(settings.caption), color_(settings.color),
      icon_(settings.icon), onCloseRequest_(std::move(onCloseRequest)), screenDpi_(Global().screenDpi)
{
    Global().forms.push_back(this);
}

Form::~Form()
{
    // Controls still alive would reach through their parent pointer into a destroyed form when
    // their own destructors run.
    if (!controls_.empty())
        Refuse("a form's window was destroyed while controls were still on it");
    auto& forms = Global().forms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

Button* Form::FindButton() const
{
    // The list is in order of creation, so the first button made is the one found.
    for (Control* control : controls_)
        if (auto* button = dynamic_cast<Button*>(control))
            return button;
    return nullptr;
}

Memo* Form::FindMemo() const
{
    for (Control* control : controls_)
        if (auto* memo = dynamic_cast<Memo*>(control))
            return memo;
    return nullptr;
}

void Form::RequestClose()
{
    if (onCloseRequest_)
        onCloseRequest_();
}

void Form::MoveToScreen(int dpi, const backend::Bounds& suggested)
{
    // Stored before the handler runs, so the handler sees the new value. The suggested bounds are
    // only passed on, not applied here.
    screenDpi_ = dpi;
    if (onScreenDpi_)
        onScreenDpi_(dpi, suggested);
}

// ---- The test's side ----

std::vector<Form*> Forms()
{
    // A copy of the list, so a caller can go through it while forms come and go; the pointers in
    // it do not keep a form alive.
    return Global().forms;
}

void SetScreenDpi(int dpi)
{
    // Forms already made keep the value they copied when built; MoveToScreen changes theirs.
    Global().screenDpi = dpi;
}

void SetWorkArea(const backend::WorkArea& area, const FrameThickness& frame)
{
    Global().workArea = area;
    Global().frame = frame;
}

const std::vector<backend::Bounds>& WorkAreaQueries()
{
    return Global().workAreaAskedAt;
}

void Post(std::function<void()> task)
{
    Global().tasks.push_back(std::move(task));
}

std::size_t PendingTasks()
{
    return Global().tasks.size();
}

int MessageLoopWaits()
{
    return Global().waits;
}

const std::vector<MessageBox>& MessageBoxes()
{
    return Global().boxes;
}

void FailOn(Operation operation, int n, std::function<void()> raise)
{
    // Counts from this call on and replaces what was armed for the operation; an n of zero or less
    // disarms it.
    Global().faults[static_cast<std::size_t>(operation)] = {n, std::move(raise)};
}

void Reset()
{
    // The forms and the focus are left alone, since they follow the lifetimes of objects that may
    // still exist.
    State& state = Global();
    state.tasks.clear();
    state.waits = 0;
    state.boxes.clear();
    state.faults = {};
    state.screenDpi = 96;
    state.workArea = {};
    state.frame = {};
    state.workAreaAskedAt.clear();
}

// ---- The native peers ----

namespace {

Form& FormOf(backend::FormPeer& parent)
{
    // The peer interface and Form are unrelated bases of one object, so only a dynamic cast gets
    // from one to the other.
    auto* form = dynamic_cast<Form*>(&parent);
    if (!form)
        Refuse("a control was given a parent that is not a headless form");
    return *form;
}

class HeadlessFormPeer final : public backend::FormPeer, public Form {
public:
    HeadlessFormPeer(const backend::FormSettings& settings, std::function<void()> onCloseRequest)
        : Form(settings, std::move(onCloseRequest))
    {
    }

    void SetBounds(const backend::Bounds& bounds) override { StoreBounds(bounds); }
    void SetFont(const TFont& font) override { StoreFont(font); }
    void SetFocus() override { TakeFocus(); }
    bool Focused() const override { return HasFocus(); }

    void SetCaption(std::string_view caption) override { caption_.assign(caption); }
    void SetColor(TColor color) override { color_ = color; }

    void SetTabOrder(std::span<backend::ControlPeer* const> controls) override
    {
        // Built aside, so that running out of memory leaves the old order and its count untouched.
        std::vector<Control*> order;
        order.reserve(controls.size());
        for (backend::ControlPeer* peer : controls) {
            auto* control = dynamic_cast<Control*>(peer);
            // A null peer also ends up here, as the cast gives null for it.
            if (!control || control->Parent() != this)
                Refuse("the tab order names a control that is not on this form");
            order.push_back(control);
        }
        tabOrder_ = std::move(order);
        ++tabOrderChanges_;
    }

    void Show() override { visible_ = true; }
    void Hide() override
    {
        // Comes first, so a form whose hiding fails stays visible.
        Checkpoint(Operation::HideForm);
        visible_ = false;
    }
    bool Visible() const override { return visible_; }

    void SetScreenDpiHandler(std::function<void(int dpi, const backend::Bounds& suggested)> handler) override
    {
        onScreenDpi_ = std::move(handler);
    }

    // A frame as thick as the one the test says the window manager adds.
    backend::Bounds ClientArea() const override
    {
        const FrameThickness& f = Global().frame;
        // A width of 400 with 8 on each side leaves 384; a frame thicker than the form still
        // leaves 1.
        return {0, 0, std::max(1, Bounds().width - f.left - f.right), std::max(1, Bounds().height - f.top - f.bottom)};
    }
};

class HeadlessButtonPeer final : public backend::ButtonPeer, public Button {
public:
    HeadlessButtonPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view caption,
                       std::function<void()> onClick)
        : Button(&FormOf(parent), settings, caption, std::move(onClick))
    {
    }

    void SetBounds(const backend::Bounds& bounds) override { StoreBounds(bounds); }
    void SetFont(const TFont& font) override { StoreFont(font); }
    void SetFocus() override { TakeFocus(); }
    bool Focused() const override { return HasFocus(); }
    void SetCaption(std::string_view caption) override { caption_.assign(caption); }
};

class HeadlessMemoPeer final : public backend::MemoPeer, public Memo {
public:
    HeadlessMemoPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view text)
        : Memo(&FormOf(parent), settings, text)
    {
    }

    void SetBounds(const backend::Bounds& bounds) override { StoreBounds(bounds); }
    void SetFont(const TFont& font) override { StoreFont(font); }
    void SetFocus() override { TakeFocus(); }
    bool Focused() const override { return HasFocus(); }

    // Positions are bytes of the text as it is kept.
    std::size_t Length() const override { return text_.size(); }

    void Read(std::size_t start, std::size_t end, LineStarts* breaks, std::string& text) const override
    {
        // The end is cut first because the start is then cut to it: a start past the end gives an
        // empty range. What is read is added to the caller's string, whose old contents stay.
        end = std::min(end, text_.size());
        start = std::min(start, end);
        text.append(text_, start, end - start);
        if (breaks)
            backend::AddLineStarts(std::string_view(text_).substr(start, end - start), start, *breaks);
    }

    std::size_t Append(bool breakFirst, std::string_view text, LineStarts& breaks) override
    {
        Checkpoint(Operation::AppendLine);
        const std::size_t at = text_.size();
        const std::string_view first = breakFirst ? "\n" : "";
        text_.reserve(at + first.size() + text.size()); // what can fail, before anything changes
        text_.append(first).append(text);
        // The break and the text begin at different offsets: adding "de" with a break to "abc"
        // puts the break at 3 and the text at 4, and returns 6.
        backend::AddLineStarts(first, at, breaks);
        backend::AddLineStarts(text, at + first.size(), breaks);
        return text_.size();
    }

    void SetChangeHandler(std::function<void(std::size_t from)> handler) override { changed_ = std::move(handler); }

    void SetText(std::string_view text) override
    {
        Checkpoint(Operation::SetText);
        text_.assign(text);
        // Old positions could lie past the end of a shorter text, where the replace in Type would
        // throw.
        selection_ = {};
    }
};

} // namespace
} // namespace headless

std::unique_ptr<backend::FormPeer> backend::CreateFormPeer(const FormSettings& settings,
                                                           std::function<void()> onCloseRequest)
{
    headless::Checkpoint(headless::Operation::CreatePeer);
    return std::make_unique<headless::HeadlessFormPeer>(settings, std::move(onCloseRequest));
}

std::unique_ptr<backend::ButtonPeer> backend::CreateButtonPeer(FormPeer& parent, const ControlSettings& settings,
                                                             std::string_view caption, std::function<void()> onClick)
{
    headless::Checkpoint(headless::Operation::CreatePeer);
    return std::make_unique<headless::HeadlessButtonPeer>(parent, settings, caption, std::move(onClick));
}

std::unique_ptr<backend::MemoPeer> backend::CreateMemoPeer(FormPeer& parent, const ControlSettings& settings,
                                                         std::string_view text)
{
    headless::Checkpoint(headless::Operation::CreatePeer);
    // A memo made empty does not use up a pass of an armed SetText fault.
    if (!text.empty())
        headless::Checkpoint(headless::Operation::SetText); // the text goes in as the memo is made
    return std::make_unique<headless::HeadlessMemoPeer>(parent, settings, text);
}

int backend::ScreenDpiAt(const Bounds&)
{
    // The place is ignored: one value holds everywhere.
    return headless::Global().screenDpi;
}

backend::WorkArea backend::WorkAreaAt(const Bounds& placeAndSize)
{
    auto& state = headless::Global();
    state.workAreaAskedAt.push_back(placeAndSize);
    return state.workArea;
}

void backend::InitializeToolkit()
{
    headless::Checkpoint(headless::Operation::InitializeToolkit);
}

void backend::ProcessMessages()
{
    // What was waiting when it was called; what those tasks post waits for the next turn.
    auto& tasks = headless::Global().tasks;
    // The count is fixed at the start, but a task may itself wait or reset and so shorten the
    // queue, hence the second test.
    for (std::size_t waiting = tasks.size(); waiting > 0 && !tasks.empty(); --waiting) {
        // Taken off the queue before it runs, so a task that throws is not run again, and one that
        // clears the queue does not destroy itself while running.
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
}

void backend::WaitMessage()
{
    auto& state = headless::Global();
    ++state.waits;
    if (state.tasks.empty())
        headless::Refuse("the message loop waits with no task posted, so it would never return "
                         "(post what the user does before running the loop)");
    // One task for each wait, in the order posted.
    auto task = std::move(state.tasks.front());
    state.tasks.pop_front();
    task();
}

void backend::ShowMessageBox(std::string_view title, std::string_view text)
{
    headless::Checkpoint(headless::Operation::ShowMessageBox);
    headless::Global().boxes.push_back({std::string(title), std::string(text)});
}

std::string backend::ProgramName()
{
    std::error_code error;
    // With an error code the call reports failure without throwing, and the fixed name is used.
    // The stem drops folder and extension: "/opt/demo.bin" gives "demo".
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("headless") : path.stem().string();
}
