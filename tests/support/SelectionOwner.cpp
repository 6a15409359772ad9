/*
 * Puts a text on an X selection from a child process and reads selections back through another, so
 * that a paste crosses process boundaries. Each constructor writes its text to a temporary file,
 * builds a command line and hands it to Start, which waits until the X server reports a new owner
 * window. The free functions need no SelectionOwner: they use a short-lived X connection of their
 * own, or run xclip and collect its output through a file.
 */
#include "SelectionOwner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

const char* Name(SelectionOwner::Selection selection)
{
    return selection == SelectionOwner::Selection::Clipboard ? "clipboard" : "primary";
}

// mkstemp creates the file as it picks the name, so the name is taken at once. The descriptor is
// closed because the file is opened again by name; removing it is left to the caller.
std::string TemporaryFile()
{
    char name[] = "/tmp/cpuidview-selection-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    close(fd);
    return name;
}

// Closes the display at the end of the scope, also when an exception leaves it. A copy would close
// the same display twice, so there is none.
class Connection {
public:
    Connection() : display_(XOpenDisplay(nullptr))
    {
        if (!display_)
            throw std::runtime_error("cannot open the X display");
    }
    ~Connection() { XCloseDisplay(display_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* operator*() const { return display_; }

    // None when nobody owns the selection. CLIPBOARD has to be looked up by name, while PRIMARY is
    // a predefined atom.
    Window Owner(SelectionOwner::Selection selection) const
    {
        const Atom atom = selection == SelectionOwner::Selection::Clipboard
                              ? XInternAtom(display_, "CLIPBOARD", False)
                              : XA_PRIMARY;
        return XGetSelectionOwner(display_, atom);
    }

private:
    Display* display_;
};

} // namespace

SelectionOwner::SelectionOwner(const std::string& text, Selection selection, const std::string& target, int requests)
    : file_(TemporaryFile())
{
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before the child can open it.
    std::ofstream(file_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    // With -quiet xclip stays in the foreground; otherwise it would go on in a forked process and
    // the child started here would end at once.
    std::vector<std::string> argv{"xclip", "-quiet", "-selection", Name(selection)};
    if (!target.empty())
        argv.insert(argv.end(), {"-target", target});
    if (requests > 0)
        argv.insert(argv.end(), {"-loops", std::to_string(requests)});
    argv.insert(argv.end(), {"-in", file_});
    Start(std::move(argv), selection);
}

SelectionOwner::SelectionOwner(const std::string& text, Slowly slowly, Selection selection)
    : file_(TemporaryFile()), report_(TemporaryFile())
{
    std::ofstream(file_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    std::vector<std::string> argv{SLOW_SELECTION_OWNER_PATH};
    if (selection == Selection::Primary)
        argv.emplace_back("--primary");
    // A piece of 1000 and a pause of 50 ms become the arguments "1000", "50" and the file's name.
    argv.insert(argv.end(), {std::to_string(slowly.piece), std::to_string(slowly.pause.count()), file_});
    Start(std::move(argv), selection);
}

// Returns once the X server has the new owner as the selection's owner:
// until then a paste would still get the one before.
void SelectionOwner::Start(std::vector<std::string> argv, Selection selection)
{
    const Connection x;
    // Asked before the child starts: later, the child's own window could be taken for the earlier
    // owner, and the loop below would wait in vain.
    const Window before = x.Owner(selection);
    owner_ = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, report_.empty() ? "/dev/null" : report_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const Window owner = x.Owner(selection);
        if (owner != None && owner != before)
            return;
        if (!owner_->Running() || std::chrono::steady_clock::now() > deadline) {
            // A constructor that throws gets no destructor call, so the child and the files are
            // cleared away here.
            owner_.reset();
            std::remove(file_.c_str());
            if (!report_.empty())
                std::remove(report_.c_str());
            throw std::runtime_error(argv[0] + " did not take the selection");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SelectionOwner::Served(std::chrono::milliseconds timeout)
{
    return owner_->WaitForExit(timeout) == 0;
}

// Counts the report's lines that begin with "piece ". For xclip no report is kept, so nothing
// opens and the count is 0.
int SelectionOwner::PiecesHandedOver() const
{
    std::ifstream in(report_);
    int pieces = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("piece ", 0) == 0)
            ++pieces;
    return pieces;
}

SelectionOwner::~SelectionOwner()
{
    if (owner_ && owner_->Running())
        owner_->Continue(); // a held owner ends as any other
    owner_.reset();
    std::remove(file_.c_str());
    if (!report_.empty())
        std::remove(report_.c_str());
}

std::optional<std::string> ReadSelection(SelectionOwner::Selection selection, const std::function<void()>& meanwhile,
                                         std::chrono::milliseconds timeout, const std::string& target)
{
    const std::string file = TemporaryFile();
    std::optional<int> status;
    {
        std::vector<std::string> argv{"xclip", "-out", "-selection", Name(selection)};
        if (!target.empty())
            argv.insert(argv.end(), {"-target", target});
        ChildProcess xclip(argv, {}, file);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (xclip.Running() && std::chrono::steady_clock::now() < deadline) {
            // When this process owns the selection, xclip gets its answer only if the event loop
            // runs here in between.
            if (meanwhile)
                meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        status = xclip.WaitForExit(std::chrono::milliseconds(0));
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    // An empty optional differs from 0 too, so a missing exit status and a failed xclip both give
    // nothing, while an empty output read with success gives an empty string.
    if (status != 0)
        return std::nullopt;
    return text;
}

void ClearSelection(SelectionOwner::Selection selection)
{
    const Connection x;
    const Atom atom = selection == SelectionOwner::Selection::Clipboard ? XInternAtom(*x, "CLIPBOARD", False) : XA_PRIMARY;
    XSetSelectionOwner(*x, atom, None, CurrentTime);
    // Waits until the server has handled the request, so a SelectionHasOwner that follows does not
    // see the old owner.
    XSync(*x, False);
}

bool SelectionHasOwner(SelectionOwner::Selection selection)
{
    const Connection x;
    return x.Owner(selection) != None;
}

// Any owner ends the wait, even one from before the copy, so the selection has to be cleared
// first. `timeout` limits the wait for an owner; the reading has its own default limit.
std::optional<std::string> CopiedText(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!SelectionHasOwner(SelectionOwner::Selection::Clipboard)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ReadSelection(SelectionOwner::Selection::Clipboard);
}

void MiddleClick(int rootX, int rootY)
{
    const Connection x;
    // The pointer moves first, since a button event takes place wherever the pointer is; -1 stands
    // for the screen it is on.
    XTestFakeMotionEvent(*x, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(*x, Button2, True, CurrentTime);
    XTestFakeButtonEvent(*x, Button2, False, CurrentTime);
    XSync(*x, False);
}
