// Implements: where a paste that is still arriving is to land: the
// selection or the caret as they were when the user asked for it, moved
// along with every edit made before it since, and the break between it and
// the program's lines when those were appended right at it meanwhile.
// Does not: touch the text or the toolkit; the memo's editor feeds it the
// buffer's changes and makes the insertion.
#pragma once

#include <algorithm>
#include <string>

namespace fltk_backend {

// Positions are the buffer's bytes.
class PastePlace {
public:
    // What the paste replaces: [start, end), empty at the caret.
    PastePlace(int start, int end) : start_(start), end_(std::max(start, end)) {}

    int Start() const { return start_; }
    int End() const { return end_; }

    // A change of the text: `deleted` bytes at `at`, then `inserted` there.
    // `programLines`: the program's own lines appended at the end.
    void Follow(int at, int inserted, int deleted, bool programLines)
    {
        const bool empty = start_ == end_;
        if (!programLines && at + deleted >= end_) {
            // The text after the place is no longer the program's lines alone.
            linesFollow_ = false;
            othersFollow_ = true;
        }
        if (deleted > 0) {
            start_ = Deleted(start_, at, deleted);
            end_ = Deleted(end_, at, deleted);
        }
        if (inserted <= 0)
            return;
        if (programLines && empty && at == end_ && !othersFollow_)
            linesFollow_ = true;
        // Text typed or appended right at an empty place goes after the paste,
        // which the user asked for first; at a selection's start, before it.
        if (at < start_ || (at == start_ && !empty))
            start_ += inserted;
        if (at < end_)
            end_ += inserted;
    }

    // The pasted text as it is to go in. Where the program's lines were
    // appended right at the place, the paste and those lines are one break
    // apart, as they are when the paste comes first and the lines after it:
    // the break the program began them with replaces the paste's last one,
    // and a paste that ends in none gets one before lines that begin
    // without one. `nextByte` is the text's byte at the place.
    std::string Landing(std::string text, char nextByte) const
    {
        if (!linesFollow_ || text.empty())
            return text;
        const bool endsWithBreak = text.back() == '\n';
        if (nextByte == '\n' && endsWithBreak)
            text.pop_back();
        else if (nextByte != '\n' && !endsWithBreak)
            text += '\n';
        return text;
    }

    // Whether only the program's lines follow the place: the paste then goes
    // in before them even if the user types over text (overstrike).
    bool LinesFollow() const { return linesFollow_; }

private:
    static int Deleted(int position, int at, int deleted)
    {
        if (position <= at)
            return position;
        return std::max(at, position - deleted);
    }

    int start_;
    int end_;
    bool linesFollow_ = false;
    bool othersFollow_ = false;
};

} // namespace fltk_backend
