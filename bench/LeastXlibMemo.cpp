// Implements: the least Xlib text box of LeastXlibMemo.h: a core font's
// advances kept per byte, the line under a click found from the line
// starts, the column by adding advances from the line's start. Does not: use
// any toolkit, nor draw more than the visible lines and columns.
#include "LeastXlibMemo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>

LeastXlibMemo::LeastXlibMemo(int width, int height) : width_(width), height_(height)
{
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        throw std::runtime_error("no display for the yardstick");
    XFontStruct* font = XLoadQueryFont(display_, "fixed");
    if (!font)
        throw std::runtime_error("no core font \"fixed\"");
    font_ = font;
    // Each byte value is measured once, so finding a column later takes additions and no Xlib
    // call. Adding works because core fonts have no kerning.
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        advance_[c] = XTextWidth(font, &byte, 1);
    }
    ascent_ = font->ascent;
    lineHeight_ = font->ascent + font->descent;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display_, screen),
                                  WhitePixel(display_, screen));
    XStoreName(display_, window_, "Least Xlib memo");
    XSelectInput(display_, window_, ExposureMask | ButtonPressMask | KeyPressMask);
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetFont(display_, gc, font->fid);
    XSetForeground(display_, gc, BlackPixel(display_, screen));
    gc_ = gc;
    XMapWindow(display_, window_);
    XSync(display_, False);
}

LeastXlibMemo::~LeastXlibMemo()
{
    // The connection closes last, since the calls before it still need it.
    XFreeGC(display_, static_cast<GC>(gc_));
    XFreeFont(display_, static_cast<XFontStruct*>(font_));
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void LeastXlibMemo::SetText(std::string text)
{
    text_ = std::move(text);
    starts_ = std::vector<std::size_t>{0}; // no room kept from a longer text before
    // Each start is the byte after a break: "ab\ncd" gives {0, 3}. A final break adds an empty
    // last line, and empty text keeps the single start 0.
    for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1))
        starts_.push_back(i + 1);
    caret_ = 0;
    topLine_ = 0;
    scrolledX_ = 0;
    Redraw();
    XSync(display_, False);
}

std::size_t LeastXlibMemo::LineOf(std::size_t position) const
{
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
}

std::size_t LeastXlibMemo::LineEnd(std::size_t line) const
{
    // The end is the break's own position, so the break is not part of the line.
    return line + 1 < starts_.size() ? starts_[line + 1] - 1 : text_.size();
}

int LeastXlibMemo::WidthOf(std::size_t from, std::size_t to) const
{
    int sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += advance_[static_cast<unsigned char>(text_[i])];
    return sum;
}

std::size_t LeastXlibMemo::PositionAt(std::size_t line, int x) const
{
    const std::size_t end = LineEnd(line);
    int at = -scrolledX_;
    for (std::size_t i = starts_[line]; i < end; ++i) {
        const int w = advance_[static_cast<unsigned char>(text_[i])];
        // A click up to half a character's width in goes before it, beyond that after it: with a
        // 6-pixel character at 0, x = 3 returns i and x = 4 moves on.
        if (at + w / 2 >= x)
            return i;
        at += w;
    }
    return end;
}

void LeastXlibMemo::ShowCaret()
{
    const std::size_t line = LineOf(caret_);
    const std::size_t visible = static_cast<std::size_t>(std::max(1, height_ / lineHeight_));
    if (line < topLine_)
        topLine_ = line;
    else if (line >= topLine_ + visible)
        topLine_ = line - visible + 1;
    const int x = WidthOf(starts_[line], caret_);
    // Leaves room around the caret, so that the next few moves need no scrolling. At width 400, a
    // caret at x = 500 scrolls to 120 and shows at 380.
    if (x < scrolledX_)
        scrolledX_ = std::max(0, x - width_ / 3);
    else if (x >= scrolledX_ + width_)
        scrolledX_ = x - width_ + 20;
}

void LeastXlibMemo::Insert(char c)
{
    text_.insert(caret_, 1, c);
    // Runs before the caret moves: at the end of a line, the caret plus one equals the next line's
    // old start, and LineOf would then leave that start unshifted. No start is added, so c must
    // not be a line break.
    for (std::size_t line = LineOf(caret_) + 1; line < starts_.size(); ++line)
        ++starts_[line];
    ++caret_;
}

void LeastXlibMemo::HandleKey(void* raw)
{
    XKeyEvent& event = *static_cast<XKeyEvent*>(raw);
    char typed = 0;
    KeySym key = NoSymbol;
    XLookupString(&event, &typed, 1, &key, nullptr);
    const bool control = (event.state & ControlMask) != 0;
    const std::size_t line = LineOf(caret_);
    const std::size_t visible = static_cast<std::size_t>(std::max(1, height_ / lineHeight_));
    if (key == XK_Home)
        caret_ = control ? 0 : starts_[line];
    else if (key == XK_End)
        caret_ = control ? text_.size() : LineEnd(line);
    else if (key == XK_Next) {
        // Keeps the byte column, cut to the target line's length; with too few lines below, the
        // caret goes to the end of the text.
        if (line + visible >= starts_.size())
            caret_ = text_.size();
        else
            caret_ = std::min(starts_[line + visible] + (caret_ - starts_[line]), LineEnd(line + visible));
    } else if (key == XK_BackSpace && caret_ > starts_[line]) {
        // The caret is past the line's start here, so the byte erased is never a break and the
        // number of lines stays the same.
        text_.erase(--caret_, 1);
        for (std::size_t after = line + 1; after < starts_.size(); ++after)
            --starts_[after];
    } else if (typed >= ' ' && typed < 127 && !control)
        Insert(typed);
    else
        return;
    ShowCaret();
}

void LeastXlibMemo::HandlePending()
{
    bool changed = false;
    // Takes all waiting events before the single redraw below, so a burst of input is drawn once.
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ButtonPress) {
            // A click below the last line counts as one on it.
            const std::size_t line =
                std::min(starts_.size() - 1, topLine_ + static_cast<std::size_t>(event.xbutton.y / lineHeight_));
            caret_ = PositionAt(line, event.xbutton.x);
            ShowCaret();
        } else if (event.type == KeyPress)
            HandleKey(&event.xkey);
        // Set for other events too, so an Expose repaints the window.
        changed = true;
    }
    if (!changed)
        return;
    Redraw();
    XSync(display_, False);
}

void LeastXlibMemo::Redraw()
{
    GC gc = static_cast<GC>(gc_);
    XClearWindow(display_, window_);
    // One more than the whole lines that fit, for a line cut off at the bottom.
    const std::size_t visible = static_cast<std::size_t>(height_ / lineHeight_ + 1);
    for (std::size_t row = 0; row < visible && topLine_ + row < starts_.size(); ++row) {
        const std::size_t line = topLine_ + row;
        const std::size_t end = LineEnd(line);
        // The first column that shows, found by adding advances.
        std::size_t from = starts_[line];
        int x = -scrolledX_;
        // Stops at the first character that reaches past the left edge: scrolled by 20 with
        // 6-pixel characters, three are skipped and x is -2.
        while (from < end && x + advance_[static_cast<unsigned char>(text_[from])] <= 0)
            x += advance_[static_cast<unsigned char>(text_[from++])];
        std::size_t to = from;
        for (int right = x; to < end && right < width_; ++to)
            right += advance_[static_cast<unsigned char>(text_[to])];
        const int y = static_cast<int>(row) * lineHeight_ + ascent_;
        XDrawString(display_, window_, gc, x, y, text_.data() + from, static_cast<int>(to - from));
        // The end counts as on the line, so a caret after its last character is drawn.
        if (caret_ >= starts_[line] && caret_ <= end) {
            const int caretX = WidthOf(starts_[line], caret_) - scrolledX_;
            XDrawLine(display_, window_, gc, caretX, y - ascent_, caretX, y - ascent_ + lineHeight_);
        }
    }
}
