// The yardstick of the scale benchmark: the least editable text box that
// Xlib alone makes, in a window of its own on the benchmark's screen. It
// keeps its text and where each line starts, answers a click, Home, End, a
// letter typed, Ctrl+End and PageDown as the memo does, and redraws the
// lines in view, only the columns that show. Does not: select, scroll by
// the mouse, undo, or handle anything but one-byte characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

class LeastXlibMemo {
public:
    LeastXlibMemo(int width, int height);
    ~LeastXlibMemo();
    LeastXlibMemo(const LeastXlibMemo&) = delete;
    LeastXlibMemo& operator=(const LeastXlibMemo&) = delete;

    void SetText(std::string text);
    const std::string& Text() const { return text_; }
    std::size_t Caret() const { return caret_; }
    unsigned long Window() const { return window_; }
    // What it holds for its text: the bytes and where each line starts.
    std::size_t HeldBytes() const { return text_.capacity() + starts_.capacity() * sizeof(std::size_t); }

    // Handles every event the server has sent so far, redrawing after each
    // one that changed anything, and waits until the server has drawn it.
    void HandlePending();

private:
    void Redraw();
    std::size_t LineOf(std::size_t position) const;
    std::size_t LineEnd(std::size_t line) const;
    int WidthOf(std::size_t from, std::size_t to) const;
    std::size_t PositionAt(std::size_t line, int x) const;
    void ShowCaret();
    void Insert(char c);
    void HandleKey(void* event);

    Display* display_ = nullptr;
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    void* font_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int lineHeight_ = 1;
    int ascent_ = 0;
    int advance_[256] = {};
    std::string text_;
    std::vector<std::size_t> starts_{0};
    std::size_t caret_ = 0;
    std::size_t topLine_ = 0;
    int scrolledX_ = 0;
};
