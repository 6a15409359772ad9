// Implements: JoinInputMethodToNewestWindow through the toolkit's public
// input method switch, and an input context of the program's own whose
// pre-edit text the server hands over ("on the spot"), and the reset that
// ends a composition and hands its text back. Does not: anything
// when no input method opened (the toolkit then reads keys through the
// locale's compose table alone), nor draw the text (the memo does).

#include "InputMethod.h"

#include "fltk/DisplaySystem.h"
#include "fltk/ToolkitInternals.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

namespace fltk_backend {
namespace {

XIC programsContext = nullptr;
std::u32string composing;
std::string composingUtf8;

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The server's text, which Xlib gives in the locale's multibyte encoding or
// as wide characters, as characters.
std::u32string Characters(const XIMText& text)
{
    std::u32string characters;
    if (text.encoding_is_wchar) {
        if (text.string.wide_char)
            for (unsigned short i = 0; i < text.length && text.string.wide_char[i]; ++i)
                characters += static_cast<char32_t>(text.string.wide_char[i]);
        return characters;
    }
    const char* next = text.string.multi_byte;
    if (!next)
        return characters;
    std::mbstate_t state{};
    std::size_t left = std::strlen(next);
    while (left > 0) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, next, left, &state);
        if (used == 0 || used > left) // the end, or bytes the locale does not read
            break;
        characters += static_cast<char32_t>(c);
        next += used;
        left -= used;
    }
    return characters;
}

void Show()
{
    composingUtf8.clear();
    for (const char32_t c : composing)
        AppendUtf8(composingUtf8, c);
    if (Fl_Widget* focus = Fl::focus())
        focus->redraw();
}

Bool PreeditStarted(XIC, XPointer, XPointer)
{
    composing.clear();
    Show();
    return -1; // no limit on its length
}

Bool PreeditChanged(XIC, XPointer, XPointer data)
{
    const auto* change = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(data);
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(std::max(change->chg_first, 0)), composing.size());
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(change->chg_length, 0)), composing.size() - first);
    composing.replace(first, length, change->text ? Characters(*change->text) : std::u32string());
    Show();
    return True;
}

Bool PreeditEnded(XIC, XPointer, XPointer)
{
    composing.clear();
    Show();
    return True;
}

// Xlib's callbacks for the pre-edit all have this type, and their result is
// read only from the one that starts it.
Bool CaretMoved(XIC, XPointer, XPointer)
{
    return True;
}

bool OffersOnTheSpot(XIM method)
{
    XIMStyles* styles = nullptr;
    if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) || !styles)
        return false;
    bool offered = false;
    for (unsigned short i = 0; i < styles->count_styles; ++i)
        offered = offered || styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing);
    XFree(styles);
    return offered;
}

// Whether the context hands its pre-edit text to the program.
bool HandsPreeditOver(XIC context)
{
    XIMStyle style = 0;
    return !XGetICValues(context, XNInputStyle, &style, nullptr) && (style & XIMPreeditCallbacks);
}

// Puts an on-the-spot context in place of the toolkit's, joined to the
// same window and with the keyboard's focus where the toolkit's had it.
void TakePreeditOver()
{
    XIC& context = ToolkitInputContext();
    // The toolkit may have destroyed the program's context and made one of
    // its own since, which Xlib can give the same address: the context's
    // style tells them apart.
    if (!context || (context == programsContext && HandsPreeditOver(context)))
        return;
    programsContext = nullptr;
    XIM method = XIMOfIC(context);
    if (!method || !OffersOnTheSpot(method))
        return;
    Window client = 0;
    Window focus = 0;
    XGetICValues(context, XNClientWindow, &client, XNFocusWindow, &focus, nullptr);
    // Xlib may not say which window the context is joined to, only which has its focus.
    if (!client)
        client = focus;
    if (!client)
        return;
    static XICCallback started{nullptr, &PreeditStarted};
    static XICCallback changed{nullptr, &PreeditChanged};
    static XICCallback ended{nullptr, &PreeditEnded};
    static XICCallback caret{nullptr, &CaretMoved};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &started, XNPreeditDrawCallback, &changed,
                                                XNPreeditDoneCallback, &ended, XNPreeditCaretCallback, &caret, nullptr);
    XIC replacement = XCreateIC(method, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing, XNClientWindow, client,
                                XNFocusWindow, focus ? focus : client, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    if (!replacement)
        return;
    XDestroyIC(context);
    context = programsContext = replacement;
    StopToolkitPlacingPreedit();
    XSetICFocus(replacement);
}

} // namespace

void JoinInputMethodToNewestWindow()
{
    if (!DisplayOpened() || OpenedDisplaySystem() != DisplaySystem::X11)
        return;
    // Both toolkit lines join the context to the first of their windows
    // here, the one shown or raised last, and give it the input method's
    // focus; the server then watches that window's focus from now on.
    Fl::enable_im();
    TakePreeditOver();
    // The toolkit's switch takes its context for one whose pre-edit the server draws.
    if (ProgramDrawsPreedit())
        StopToolkitPlacingPreedit();
    SendDisplayRequestsNow();
}

bool ProgramDrawsPreedit()
{
    return programsContext && ToolkitInputContext() == programsContext;
}

const std::string& PreeditText()
{
    return composingUtf8;
}

std::string TakeTextBeingComposed()
{
    if (composing.empty() || !ProgramDrawsPreedit())
        return {};
    std::string taken;
    if (char* handedBack = Xutf8ResetIC(programsContext)) {
        taken = handedBack;
        XFree(handedBack);
    }
    // A server may end the pre-edit without saying so when it is reset.
    composing.clear();
    Show();
    return taken;
}

} // namespace fltk_backend
