// Implements: the receiving side of one selection transfer, as a state
// machine fed what the owner's answers held: which kind of text to ask for
// next, whether the text comes in pieces, when it is all there, and the
// memo's form of it. Does not: talk to the X server or read properties
// (SelectionReceiver.cpp does, and feeds it), nor keep time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fltk_backend::x11 {

// What a window property held, as the X library hands it over: `items`
// items of `format` bits, each 32-bit one in a long of its own.
struct PropertyContents {
    unsigned long type = 0;
    int format = 0;
    unsigned long items = 0;
    const unsigned char* data = nullptr;
};

// Text that reaches the memo: line breaks as '\n' and no NUL, which the
// toolkit's buffer would take for the end of the text; Latin-1 as UTF-8.
std::string MemoText(std::string_view raw, bool latin1);

class SelectionReception {
public:
    // The atoms it needs to know: the notice that the text comes in pieces,
    // and Latin-1 text (STRING).
    struct Kinds {
        unsigned long incremental;
        unsigned long latin1;
    };

    enum class Next {
        Ask,     // ask the owner for Target()
        Wait,    // for the next piece
        Deliver, // the text is all there: Text()
        GiveUp,  // nothing to deliver
    };

    // `targets`, best first, must not be empty.
    SelectionReception(std::vector<unsigned long> targets, Kinds kinds);

    // The kind of text to ask for now.
    unsigned long Target() const { return targets_[asked_]; }
    // Whether the answer to the last request has yet to come; once it has
    // come as a notice of pieces, the pieces are awaited.
    bool AwaitingReply() const { return state_ == State::AwaitingReply; }
    bool AwaitingPieces() const { return state_ == State::Pieces; }

    // The owner has no text of that kind (the answer names no property).
    Next Refused();
    // The owner's answer, read from the property it names; nullptr if that
    // could not be read.
    Next Answered(const PropertyContents* property);
    // A piece, read from the property; nullptr if it was no longer there
    // (an older notice of a piece already read).
    Next Piece(const PropertyContents* piece);

    // Once Deliver: the whole text in the memo's form, taken from here.
    std::string Text();

private:
    enum class State { AwaitingReply, Pieces, Ended };
    // A size announced by the owner is only a hint: no more is reserved on its word.
    static constexpr std::size_t kLargestReservation = std::size_t{256} << 20;

    Next End(Next how);

    std::vector<unsigned long> targets_;
    Kinds kinds_;
    std::size_t asked_ = 0;
    State state_ = State::AwaitingReply;
    unsigned long type_ = 0;
    std::string data_;
};

} // namespace fltk_backend::x11
