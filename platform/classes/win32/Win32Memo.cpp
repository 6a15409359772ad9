/*
 * Wraps a native multi-line EDIT as the memo's peer and translates between its \r\n line breaks
 * and the \n used outside. SetText and Text convert whole texts; AppendLine, LineCount and Line
 * ask the control by message and keep no copy, so the control holds the only state. An appended
 * line ends in a break, which leaves an empty last line in the control: LineCount leaves that one
 * out, and AppendLine allows for it in the index it returns.
 */
#include "Win32Peer.h"

#include <algorithm>
#include <string>

namespace win32_backend {
namespace {

// Expects bare \n breaks: "a\nb" becomes "a\r\nb", while a \r already before a \n stays and gains
// a second one.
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

// Drops a \r only when a \n follows it, so a lone \r survives.
std::string FromNative(std::string native)
{
    std::string text;
    text.reserve(native.size());
    for (std::size_t i = 0; i < native.size(); ++i)
        if (!(native[i] == '\r' && i + 1 < native.size() && native[i + 1] == '\n'))
            text += native[i];
    return text;
}

// A multi-line EDIT without scroll bars or wrapping: each of its lines is
// one line of text, so its own line bookkeeping answers every question.
class Win32MemoPeer final : public Win32Control<backend::MemoPeer> {
public:
    explicit Win32MemoPeer(backend::FormPeer& parent)
    {
        Attach(CreateChild(parent, "EDIT",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                               ES_WANTRETURN,
                           WS_EX_CLIENTEDGE));
        SendMessageA(Handle(), EM_SETLIMITTEXT, 0, 0); // no limit but memory
    }

    int AppendLine(std::string_view line) override
    {
        HWND edit = Handle();
        DWORD selStart = 0, selEnd = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
        const auto length = static_cast<LPARAM>(GetWindowTextLengthA(edit));
        std::string piece;
        piece.reserve(line.size() + 4);
        // After SetText("a") the last line still has text, so a break must close it first; after
        // "a\r\n" it is empty and the new text starts there.
        if (length > 0 && LastLineLength() > 0)
            piece += "\r\n";
        piece.append(line);
        piece += "\r\n";
        // Only the new text goes in: the control's text is not rewritten.
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
        // The insertion went through the selection, so the previous one is put back.
        SendMessageA(edit, EM_SETSEL, selStart, static_cast<LPARAM>(selEnd));
        const auto lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
        SendMessageA(edit, EM_LINESCROLL, 0, lines);
        // Appending "a" to an empty control gives "a\r\n": two lines, so index 0.
        return static_cast<int>(lines) - 2; // the last line is the empty one after the break
    }

    int LineCount() const override
    {
        const auto lines = static_cast<int>(SendMessageA(Handle(), EM_GETLINECOUNT, 0, 0));
        if (GetWindowTextLengthA(Handle()) == 0)
            return 0;
        // "a\r\n" counts as 1 line, "a\r\nb" as 2.
        return LastLineLength() == 0 ? lines - 1 : lines;
    }

    std::string Line(int index) const override
    {
        const auto start = SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(index), 0);
        if (start < 0)
            return {};
        // EM_LINELENGTH takes a character index, not a line number.
        const auto length = static_cast<std::size_t>(SendMessageA(Handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        // EM_GETLINE reads the buffer's size from its first WORD, so even an empty line needs room
        // for one. It writes no terminator; the count it returns sets the final length.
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

    void SetText(std::string_view text) override { SetWindowTextA(Handle(), ToNative(text).c_str()); }

private:
    int LastLineLength() const
    {
        const auto lines = SendMessageA(Handle(), EM_GETLINECOUNT, 0, 0);
        const auto start = SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
        return static_cast<int>(SendMessageA(Handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
    }
};

} // namespace
} // namespace win32_backend

std::unique_ptr<backend::MemoPeer> backend::CreateMemoPeer(FormPeer& parent)
{
    return std::make_unique<win32_backend::Win32MemoPeer>(parent);
}
