// The hit rectangles that the header and the card panels record while they draw.

#include "PanelLayout.hpp"
#include "RecordingEditor.hpp"

#include <gtest/gtest.h>

using namespace plonvar;

namespace
{

::testing::AssertionResult isRect(const HitRect& r, float x, float y, float width, float height)
{
    // Exact float comparison works here because the expected coordinates and sizes are whole
    // numbers, which a float holds without rounding; a fractional layout value would need a
    // tolerance.
    if (r.x == x && r.y == y && r.width == width && r.height == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "), expected (" << x << ", "
        << y << ", " << width << ", " << height << ")";
}

TEST(PanelLayout, HeaderRectangles)
{
    // Each box starts where the one before it ends: 318 + 30 = 348 and 348 + 176 = 524. Changing
    // one width therefore means moving its right-hand neighbours too.
    EXPECT_TRUE(isRect(kPrevPresetRect, 318, 16, 30, 30));
    EXPECT_TRUE(isRect(kPresetNameRect, 348, 16, 176, 30));
    EXPECT_TRUE(isRect(kNextPresetRect, 524, 16, 30, 30));
    EXPECT_TRUE(isRect(kSaveRect, 560, 16, 44, 30));
    EXPECT_TRUE(isRect(kModeActiveRect, 622, 18, 92, 26));
    EXPECT_TRUE(isRect(kModeAllRect, 714, 18, 92, 26));
    EXPECT_TRUE(isRect(kSizeRect, 846, 18, 46, 26));
    EXPECT_TRUE(isRect(kPowerRect, 900, 18, 36, 26));
}

TEST(PanelLayout, NeighbouringHeaderRectanglesShareTheirEdges)
{
    // The preset box (318 to 554) and the toggle frame (622 to 806) are split without gap or overlap.
    EXPECT_TRUE(kPrevPresetRect.contains(347.9f, 30.0f));
    // The left edge belongs to a rectangle and the right edge does not, so x = 348 hits the name
    // box and never both. At y = 30 every rectangle tested here is inside its own height, which
    // leaves x alone to decide.
    EXPECT_FALSE(kPrevPresetRect.contains(348.0f, 30.0f));
    EXPECT_TRUE(kPresetNameRect.contains(348.0f, 30.0f));
    EXPECT_FALSE(kPresetNameRect.contains(524.0f, 30.0f));
    EXPECT_TRUE(kNextPresetRect.contains(524.0f, 30.0f));
    EXPECT_TRUE(kModeActiveRect.contains(713.9f, 30.0f));
    EXPECT_FALSE(kModeActiveRect.contains(714.0f, 30.0f));
    EXPECT_TRUE(kModeAllRect.contains(714.0f, 30.0f));
    EXPECT_FALSE(kModeAllRect.contains(806.0f, 30.0f));
}

TEST(PanelLayout, CardRectangles)
{
    // Written out rather than taken from kCardOriginX, so that a shifted origin fails the test
    // instead of moving the expectations along with it.
    const float origins[3] = {24, 336, 648};
    for (int32_t card = 0; card < kCardCount; ++card)
    {
        SCOPED_TRACE(card);
        const float x = origins[card];
        EXPECT_EQ(kCardOriginX[card], x);
        EXPECT_TRUE(isRect(cardHeaderRect(card), x + 8, 502, 198, 30));
        EXPECT_TRUE(isRect(cardSoloRect(card), x + 218, 507, 24, 22));
        EXPECT_TRUE(isRect(cardBypassRect(card), x + 246, 507, 24, 22));
    }
}

TEST(PanelLayout, TheModelRecordsWhatTheDrawingRecords)
{
    test::RecordingEditor editor;
    // hitTest writes its result details into these two; card tells which of the three cards was
    // hit, since ControlId::Solo is the same for all of them.
    int32_t card = 0;
    int32_t control = 0;

    // Before the first frame every rectangle is empty: a click on a button hits nothing.
    const HitRect* const header[8]
        = {&editor.fPrevPresetRect, &editor.fPresetNameRect, &editor.fNextPresetRect, &editor.fSaveRect,
           &editor.fModeActiveRect, &editor.fModeAllRect,    &editor.fSizeRect,       &editor.fPowerRect};
    // The array holds pointers to the editor's own fields, so the loop after recordHeaderRects()
    // reads the updated rectangles through it.
    for (const HitRect* r : header)
        EXPECT_TRUE(isRect(*r, 0, 0, 0, 0));
    // Both points lie inside the final buttons: 583 is within SAVE (560 to 604), and 566 within
    // card 1's Solo (554 to 578). The same points are tried again after recording, so only the
    // recording can change the answer.
    EXPECT_EQ(editor.hitTest(583, 31, card, control), ControlId::None);
    EXPECT_EQ(editor.hitTest(336 + 230, 518, card, control), ControlId::None);

    editor.recordHeaderRects();
    // Must keep the order of the pointers in header, because the loop pairs the two arrays by
    // index.
    const HitRect expected[8] = {kPrevPresetRect, kPresetNameRect, kNextPresetRect, kSaveRect,
                                 kModeActiveRect, kModeAllRect,    kSizeRect,       kPowerRect};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(isRect(*header[i], expected[i].x, expected[i].y, expected[i].width, expected[i].height))
            << i;
    EXPECT_EQ(editor.hitTest(583, 31, card, control), ControlId::Save);

    // A card records its own three and no other card's.
    editor.recordCardRects(1);
    EXPECT_TRUE(isRect(editor.fSoloRect[1], 336 + 218, 507, 24, 22));
    EXPECT_TRUE(isRect(editor.fBypassRect[1], 336 + 246, 507, 24, 22));
    EXPECT_TRUE(isRect(editor.fCardHeaderRect[1], 336 + 8, 502, 198, 30));
    EXPECT_TRUE(isRect(editor.fSoloRect[0], 0, 0, 0, 0));
    EXPECT_TRUE(isRect(editor.fCardHeaderRect[2], 0, 0, 0, 0));
    EXPECT_EQ(editor.hitTest(336 + 230, 518, card, control), ControlId::Solo);
    EXPECT_EQ(card, 1);
}

} // namespace
