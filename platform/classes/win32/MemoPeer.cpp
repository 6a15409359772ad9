#include "Peer.h"

#include <algorithm>
#include <optional>
#include <string>

namespace win32_backend {
namespace {

std::string ToNative(std::string_view text)
{
    std::string native;
    native.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            native += '\r';
        native += c;
    }
    return native;
}

std::string FromNative(std::string native)
{
    std::string text;
    text.reserve(native.size());
    for (std::size_t i = 0; i < native.size(); ++i)
        if (!(native[i] == '\r' && i + 1 < native.size() && native[i + 1] == '\n'))
            text += native[i];
    return text;
}

// Positions in the edit count its own (wide) characters, not our bytes.
LPARAM NativeLength(const std::string& text)
{
    return MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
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
    explicit Win32MemoPeer(backend::FormPeer& parent)
    {
        Attach(CreateChild(parent, "EDIT",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                               ES_WANTRETURN,
                           WS_EX_CLIENTEDGE));
        SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0); // no limit but memory
        editProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MemoProc)));
        editClassProc_ = editProc_;
    }

    ~Win32MemoPeer() override
    {
        SetWindowLongPtrA(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    }

    int AppendLine(std::string_view line) override
    {
        const End end = KnownEnd();
        std::string piece;
        piece.reserve(line.size() + 2);
        if (end.length > 0 && !end.endsWithBreak)
            piece += "\r\n";
        piece += ToNative(line);

        // The caret has to go to the end for the text to go in there. While
        // the user is elsewhere, it is put back only when the memo is used
        // again, rather than at every append.
        if (!selection_) {
            Selection user;
            Edit(EM_GETSEL, reinterpret_cast<WPARAM>(&user.start), reinterpret_cast<LPARAM>(&user.end));
            selection_ = user;
        }
        appending_ = true;
        Edit(EM_SETSEL, static_cast<WPARAM>(end.length), end.length);
        Edit(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
        appending_ = false;
        const int lines = end.lines + static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
        end_ = End{end.length + NativeLength(piece), !piece.empty() ? piece.back() == '\n' : end.endsWithBreak, lines};
        if (focused_)
            RestoreSelection();
        return end_->endsWithBreak ? lines - 2 : lines - 1;
    }

    int LineCount() const override
    {
        const End end = KnownEnd();
        if (end.length == 0)
            return 0;
        return end.endsWithBreak ? end.lines - 1 : end.lines;
    }

    std::string Line(int index) const override
    {
        const auto start = SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(index), 0);
        if (start < 0)
            return {};
        const auto length = static_cast<std::size_t>(SendMessageA(Handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        std::string line(std::max<std::size_t>(length, sizeof(WORD)) + 1, '\0');
        *reinterpret_cast<WORD*>(line.data()) = static_cast<WORD>(line.size());
        const auto copied = SendMessageA(Handle(), EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<std::size_t>(copied));
        return line;
    }

    std::string Text() const override
    {
        const int length = GetWindowTextLengthA(Handle());
        std::string native(static_cast<std::size_t>(length) + 1, '\0');
        native.resize(static_cast<std::size_t>(GetWindowTextA(Handle(), native.data(), length + 1)));
        return FromNative(std::move(native));
    }

    void SetText(std::string_view text) override
    {
        selection_.reset();
        SetWindowTextA(Handle(), ToNative(text).c_str());
        end_.reset();
    }

    void OnCommand(WORD code) override
    {
        if (code == EN_CHANGE && !appending_)
            end_.reset();
    }

private:
    struct End {
        LPARAM length = 0; // in the edit's characters
        bool endsWithBreak = false;
        int lines = 1; // as the edit counts them: an empty text has one
    };
    struct Selection {
        DWORD start = 0;
        DWORD end = 0;
    };

    // Where the text ends, asked of the edit only after someone else has
    // changed the text.
    End KnownEnd() const
    {
        if (!end_) {
            HWND edit = Handle();
            const auto lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
            const auto start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
            const auto last = SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
            end_ = End{start + last, start > 0 && last == 0, static_cast<int>(lines)};
        }
        return *end_;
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
            end_.reset();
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
            return memo->OnMessage(message, wParam, lParam);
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
    mutable std::optional<End> end_;
    std::optional<Selection> selection_;
    bool appending_ = false;
};

} // namespace
} // namespace win32_backend

std::unique_ptr<backend::MemoPeer> backend::CreateMemoPeer(FormPeer& parent)
{
    return std::make_unique<win32_backend::Win32MemoPeer>(parent);
}
