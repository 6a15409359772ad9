// Implements: the memo (backend::MemoPeer): a multi-line EDIT without scroll
// bars or wrapping, CR LF inside and '\n' outside, appends that put the
// user's caret and selection back, and an append the edit has no room for
// refused whole, as memory running out. Does not: say where a change of the
// user's began; the edit does not tell.

#include "Peer.h"

#include "backend/LineStarts.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32_backend {
namespace {

// The text in '\n' terms, as it goes into the edit.
void AppendNative(std::string& native, std::string_view text)
{
    for (char c : text) {
        if (c == '\n')
            native += '\r';
        native += c;
    }
}

std::string ToNative(std::string_view text)
{
    std::string native;
    native.reserve(text.size() + text.size() / 16);
    AppendNative(native, text);
    return native;
}

// Only the edit's own breaks become '\n': a lone '\r' or '\n' stays in its line.
std::string FromNative(std::string_view native)
{
    std::string text;
    text.reserve(native.size());
    for (std::size_t i = 0; i < native.size(); ++i)
        if (!(native[i] == '\r' && i + 1 < native.size() && native[i + 1] == '\n'))
            text += native[i];
    return text;
}

// Positions in the edit count its own (wide) characters, not our bytes.
std::size_t NativeLength(std::string_view text)
{
    if (text.empty())
        return 0;
    return static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0));
}

// Adds the position after each of the edit's breaks in `native`, which
// starts at position `at`.
void AddBreaks(std::string_view native, std::size_t at, backend::MemoPeer::LineStarts& breaks)
{
    backend::AddLineStarts(native, at, breaks, "\r\n", &NativeLength);
}

// Messages that neither read nor move the caret or the selection, nor change
// the text: they may come while an append has left the caret at the end.
bool LeavesSelectionAlone(UINT message)
{
    switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_TIMER:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MOVE:
    case WM_SIZE:
    case WM_NCCALCSIZE:
    case WM_SHOWWINDOW:
    case WM_GETOBJECT:
    case WM_GETDLGCODE:
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETLINE:
    case EM_GETFIRSTVISIBLELINE:
    case EM_LINESCROLL:
    case EM_GETMODIFY:
    case EM_GETLIMITTEXT:
        return true;
    default:
        return false;
    }
}

// A multi-line EDIT without scroll bars or wrapping: each of its lines is
// one line of text, so its own line bookkeeping answers every question. The
// text never gets a line break of ours at its end, so the edit shows as many
// lines as Lines holds.
class Win32MemoPeer final : public Win32Control<backend::MemoPeer> {
public:
    Win32MemoPeer(backend::FormPeer& parent, const backend::ControlSettings& settings, std::string_view text)
    {
        Attach(CreateChild(parent, "EDIT",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                               ES_WANTRETURN,
                           WS_EX_CLIENTEDGE, settings.bounds));
        SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0); // no limit but memory
        editProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MemoProc)));
        editClassProc_ = editProc_;
        ApplyFont(settings.font);
        if (!text.empty())
            Win32MemoPeer::SetText(text);
    }

    ~Win32MemoPeer() override
    {
        SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    }

    // Lengths and positions are the edit's own. Its line bookkeeping is
    // what lets one line be read without the text before it: the whole text
    // is fetched only to read it all.
    std::size_t Length() const override
    {
        if (!length_) {
            HWND edit = Handle();
            const auto lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
            const auto start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
            length_ = static_cast<std::size_t>(start + SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        }
        return *length_;
    }

    void Read(std::size_t start, std::size_t end, LineStarts* breaks, std::string& text) const override
    {
        text += ReadText(start, end, breaks);
    }

    std::size_t Append(bool breakFirst, std::string_view text, LineStarts& breaks) override
    {
        const std::size_t end = Length();
        std::string native;
        native.reserve(text.size() + 2);
        if (breakFirst)
            native += "\r\n";
        AppendNative(native, text);

        // The caret has to go to the end for the text to go in there. While
        // the user is elsewhere, it is put back only when the memo is used
        // again, rather than at every append.
        if (!selection_) {
            Selection user;
            Edit(EM_GETSEL, reinterpret_cast<WPARAM>(&user.start), reinterpret_cast<LPARAM>(&user.end));
            selection_ = user;
        }
        const std::size_t expected = end + NativeLength(native);
        appending_ = true;
        outOfRoom_ = false;
        Edit(EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
        Edit(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(native.c_str()));
        length_.reset();
        if (outOfRoom_ || Length() != expected) {
            // The edit took part of the text or none: what it took goes
            // again, so that the text and its line starts stay as they were.
            if (Length() > end) {
                Edit(EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(Length()));
                Edit(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
            }
            length_.reset();
            appending_ = false;
            if (focused_)
                RestoreSelection();
            throw EOutOfMemory();
        }
        appending_ = false;
        AddBreaks(native, end, breaks);
        length_ = expected;
        if (focused_)
            RestoreSelection();
        return *length_;
    }

    void SetText(std::string_view text) override
    {
        selection_.reset();
        SetWindowTextA(Handle(), ToNative(text).c_str());
        length_.reset();
    }

    void SetChangeHandler(std::function<void(std::size_t from)> handler) override { changed_ = std::move(handler); }

    void OnCommand(WORD code) override
    {
        if (code == EN_CHANGE && !appending_)
            Changed();
        // Out of memory, or at the limit the edit was given: it did not
        // take all of what it was handed.
        if (code == EN_ERRSPACE || code == EN_MAXTEXT)
            outOfRoom_ = true;
    }

private:
    // The text from `start` to `end`, read as the edit gives it.
    std::string ReadText(std::size_t start, std::size_t end, LineStarts* breaks) const
    {
        if (end <= start)
            return {};
        HWND edit = Handle();
        const auto line = SendMessageA(edit, EM_LINEFROMCHAR, start, 0);
        const auto lineStart = static_cast<std::size_t>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        const auto next = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line + 1), 0);
        const auto lineLength = static_cast<std::size_t>(SendMessageA(edit, EM_LINELENGTH, lineStart, 0));
        // The edit hands out a line only into a buffer whose size fits in a
        // WORD, and a character may take two bytes.
        if (lineStart == start && lineLength < 0x7FFF &&
            (next < 0 ? end <= Length() : end <= static_cast<std::size_t>(next))) {
            std::string text = LineText(line, lineLength);
            if (next >= 0 && end == static_cast<std::size_t>(next)) {
                text += '\n';
                if (breaks)
                    breaks->push_back(static_cast<std::uint32_t>(end));
            }
            return text;
        }
        // More than one line: from the start, which is the only place the
        // edit gives its text from.
        const int length = GetWindowTextLengthA(edit);
        std::string native(static_cast<std::size_t>(length) + 1, '\0');
        native.resize(static_cast<std::size_t>(GetWindowTextA(edit, native.data(), length + 1)));
        const std::size_t from = ByteOffset(native, 0, start);
        const std::string_view range = std::string_view(native).substr(from, ByteOffset(native, from, end - start));
        if (breaks)
            AddBreaks(range, start, *breaks);
        return FromNative(range);
    }

    struct Selection {
        DWORD start = 0;
        DWORD end = 0;
    };

    void Changed()
    {
        length_.reset();
        if (changed_)
            changed_(0); // the edit does not say where
    }

    // Line `line` of the edit, `length` characters long, without its break.
    std::string LineText(LRESULT line, std::size_t length) const
    {
        std::string text(std::max<std::size_t>(2 * length, sizeof(WORD)) + 1, '\0');
        *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(text.size());
        const auto copied = SendMessageA(Handle(), EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(copied));
        return text;
    }

    // Where in `native`, from byte `from` on, `units` of the edit's characters end.
    static std::size_t ByteOffset(std::string_view native, std::size_t from, std::size_t units)
    {
        std::size_t at = from;
        for (; units > 0 && at < native.size(); --units)
            at += IsDBCSLeadByte(static_cast<BYTE>(native[at])) && at + 1 < native.size() ? 2 : 1;
        return at - from;
    }

    // Puts the user's caret and selection back where the appends found them,
    // leaving the view on the newest lines.
    void RestoreSelection()
    {
        if (!selection_)
            return;
        const Selection user = *selection_;
        selection_.reset();
        const auto top = Edit(EM_GETFIRSTVISIBLELINE, 0, 0);
        Edit(EM_SETSEL, user.start, static_cast<LPARAM>(user.end));
        const auto moved = Edit(EM_GETFIRSTVISIBLELINE, 0, 0);
        if (moved != top)
            Edit(EM_LINESCROLL, 0, top - moved);
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (selection_ && !appending_ && !LeavesSelectionAlone(message)) {
            if (message == WM_SETTEXT)
                selection_.reset();
            else
                RestoreSelection();
        }
        switch (message) {
        case WM_SETFOCUS:
            focused_ = true;
            break;
        case WM_KILLFOCUS:
            focused_ = false;
            break;
        case WM_GETDLGCODE:
            // A control that asks for its text to be selected when tabbed
            // into gets it selected whole by dialog-style navigation, and
            // the next key typed replaces every line.
            return CallWindowProcA(editProc_, Handle(), message, wParam, lParam) & ~DLGC_HASSETSEL;
        case WM_CHAR:
            if (wParam == 1) { // Ctrl+A
                CallWindowProcA(editProc_, Handle(), EM_SETSEL, 0, -1);
                return 0;
            }
            break;
        case WM_SETTEXT: {
            const LRESULT result = CallWindowProcA(editProc_, Handle(), message, wParam, lParam);
            Changed();
            return result;
        }
        default:
            break;
        }
        return CallWindowProcA(editProc_, Handle(), message, wParam, lParam);
    }

    static LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (auto* memo = static_cast<Win32MemoPeer*>(FromHandle(hwnd)))
            return GuardedMessage([&] { return memo->OnMessage(message, wParam, lParam); }, 0);
        return CallWindowProcA(editClassProc_, hwnd, message, wParam, lParam);
    }

    // Our own messages go straight to the edit, past the hook above.
    LRESULT Edit(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return CallWindowProcA(editProc_, Handle(), message, wParam, lParam);
    }

    WNDPROC editProc_ = nullptr;
    bool focused_ = false;
    static inline WNDPROC editClassProc_ = nullptr; // for messages after the peer is gone
    mutable std::optional<std::size_t> length_;
    std::function<void(std::size_t)> changed_;
    std::optional<Selection> selection_;
    bool appending_ = false;
    bool outOfRoom_ = false; // since the append began
};

} // namespace
} // namespace win32_backend

std::unique_ptr<backend::MemoPeer> backend::CreateMemoPeer(FormPeer& parent, const ControlSettings& settings,
                                                         std::string_view text)
{
    return std::make_unique<win32_backend::Win32MemoPeer>(parent, settings, text);
}
