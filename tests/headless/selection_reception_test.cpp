// Receiving another program's selection when memory runs out: a size the
// owner announces is only a hint that reserves nothing it cannot have, and
// a piece that no longer fits ends the paste (nothing reaches the memo)
// instead of the program.
#include "FailingAllocator.h"
#include "SelectionReception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fltk_backend::x11::PropertyContents;
using fltk_backend::x11::SelectionReception;

constexpr unsigned long kIncremental = 1, kLatin1 = 2, kUtf8 = 3;

// The owner's notice that the text comes in pieces, announcing `size` bytes.
struct Announcement {
    explicit Announcement(unsigned long size) : size(size) { contents = {kIncremental, 32, 1, bytes()}; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(&size); }
    unsigned long size;
    PropertyContents contents;
};

// One piece of UTF-8 text handed to the reception.
SelectionReception::Next Feed(SelectionReception& reception, const std::string& text)
{
    const PropertyContents piece{kUtf8, 8, text.size(), reinterpret_cast<const unsigned char*>(text.data())};
    return reception.Piece(&piece);
}

const PropertyContents kEnd{kUtf8, 8, 0, nullptr};

SelectionReception Receiving()
{
    return SelectionReception({kUtf8}, {kIncremental, kLatin1});
}

TEST(SelectionReceptionTest, AnAnnouncedSizeThatCannotBeHadIsOnlyAHint)
{
    auto reception = Receiving();
    const Announcement huge(~0UL);
    {
        const MemoryRunOut memoryRunOut;
        EXPECT_EQ(reception.Answered(&huge.contents), SelectionReception::Next::Wait);
    }
    const std::string first(100, 'a'), second(100, 'b');
    EXPECT_EQ(Feed(reception, first), SelectionReception::Next::Wait);
    EXPECT_EQ(Feed(reception, second), SelectionReception::Next::Wait);
    ASSERT_EQ(reception.Piece(&kEnd), SelectionReception::Next::Deliver);
    EXPECT_EQ(reception.Text(), first + second);
}

TEST(SelectionReceptionTest, APieceThatNoLongerFitsEndsThePasteWithNothingDelivered)
{
    auto reception = Receiving();
    const Announcement small(16);
    ASSERT_EQ(reception.Answered(&small.contents), SelectionReception::Next::Wait);
    ASSERT_EQ(Feed(reception, "within the reservation"), SelectionReception::Next::Wait);
    const std::string larger(1 << 16, 'x');
    {
        const MemoryRunOut memoryRunOut;
        EXPECT_EQ(Feed(reception, larger), SelectionReception::Next::GiveUp);
    }
    EXPECT_FALSE(reception.AwaitingPieces());
    EXPECT_EQ(Feed(reception, "late"), SelectionReception::Next::Wait) << "a piece after the end is ignored";
}

} // namespace
