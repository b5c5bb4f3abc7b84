// The preset browser without its window: the row layout and panel, the hit test, presses that apply,
// arm, delete, open the folder and close, the hover and cursor, the wheel and Escape.

#include "BrowserLayout.hpp"
#include "OverlayFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace plonvar;
using plonvar::test::OverlayEditor;
using plonvar::test::OverlayTest;

namespace
{

// Checks the preset browser first as bare geometry, then through the editor's handlers. The layout
// tests build a BrowserLayout from an entry count and a factory count and compare rows, panel,
// scroll range and thumb with worked numbers. The fixture tests list user presets, put the editor
// in the open state with open(), call its handlers at design coordinates, and read back its fields
// and the recorded calls, states, cursors and repaints. Cases in a loop share one editor, so state
// left by one reaches the next unless it is reset. Row kinds are cast to int32_t because the hit
// test reports an integer, with -1 for no row.
constexpr int32_t kHeader = static_cast<int32_t>(BrowserRowKind::Header);
constexpr int32_t kPreset = static_cast<int32_t>(BrowserRowKind::Preset);
constexpr int32_t kHint = static_cast<int32_t>(BrowserRowKind::Hint);
constexpr int32_t kOpenFolder = static_cast<int32_t>(BrowserRowKind::OpenFolder);

// The design y of the middle of the row that shows entry `index`, with the list unscrolled and ten
// factory entries.
float entryY(int32_t index)
{
    // User entries start at 314: the first header (24), ten factory rows of 26 (260) and the
    // second header (30). Entry 11 lies at list y 340, so with the list drawn from 56 its middle
    // is at 340 + 13 + 56 = 409.
    const float listY = index < 10 ? 24.0f + 26.0f * static_cast<float>(index)
                                   : 314.0f + 26.0f * static_cast<float>(index - 10);
    return listY + 13.0f + kBrowserListTop;
}

// ------------------------------------------------------------------------------------------------------
// Layout

TEST(BrowserLayout, RowsAndPanelFollowTheNumberOfUserPresets)
{
    struct Case
    {
        int32_t userCount;
        // Content is 24 + 260 + 30 for the fixed part, 26 for each user row or for the hint, and
        // 32 for the folder row. Ten user presets give 314 + 260 + 32 = 606.
        float content;
        // The panel starts at 50 and is 12 higher than its content, up to 640. Ten user presets
        // give 50 + 618 = 668; eleven would need 644, so the bottom stays at 690 and the missing 4
        // becomes the scroll range.
        float panelBottom;
        float maxScroll;
    };
    const Case cases[] = {
        {0, 372.0f, 434.0f, 0.0f},     {1, 372.0f, 434.0f, 0.0f}, // the entry takes the hint's place
        {10, 606.0f, 668.0f, 0.0f},    {11, 632.0f, 690.0f, 4.0f}, // the panel stops growing at 640
        {40, 1386.0f, 690.0f, 758.0f},
    };
    for (const Case& c : cases)
    {
        // The first argument counts all entries, factory ones included; the second says how many
        // of them are factory entries.
        const BrowserLayout layout(10 + c.userCount, 10);
        // Exact comparison works here because every height is a small whole number, which float
        // holds and adds without rounding.
        EXPECT_EQ(layout.content(), c.content) << c.userCount << " user presets";
        EXPECT_EQ(layout.panelBottom(), c.panelBottom) << c.userCount << " user presets";
        EXPECT_EQ(layout.panelHeight(), c.panelBottom - 50.0f) << c.userCount << " user presets";
        EXPECT_EQ(layout.maxScroll(), c.maxScroll) << c.userCount << " user presets";
        EXPECT_EQ(layout.clipBottom(), c.panelBottom - 4.0f) << c.userCount << " user presets";
        EXPECT_EQ(layout.scrolls(), c.maxScroll > 0.0f) << c.userCount << " user presets";

        // Every row starts where the one before it ends.
        float y = 0.0f;
        for (int32_t i = 0; i < layout.rowCount(); ++i)
        {
            EXPECT_EQ(layout.row(i).y, y) << c.userCount << " user presets, row " << i;
            y += layout.row(i).height;
        }
        // After the loop y is the end of the last row, so this ties the sum of the row heights to
        // the content height.
        EXPECT_EQ(y, c.content);
    }
}

TEST(BrowserLayout, WithoutUserPresetsTheHintStandsUnderUserPresets)
{
    const BrowserLayout layout(10, 10);
    // Two headers, ten factory entries, the hint and the folder row make 14.
    ASSERT_EQ(layout.rowCount(), 14);

    struct Expected
    {
        BrowserRowKind kind;
        // What the index means depends on the kind: the section for a header, the position in the
        // whole preset list for an entry, and -1 for the hint and the folder row.
        int32_t index;
        float y;
        float height;
    };
    const Expected rows[] = {
        {BrowserRowKind::Header, 0, 0.0f, 24.0f},   {BrowserRowKind::Preset, 0, 24.0f, 26.0f},
        {BrowserRowKind::Preset, 9, 258.0f, 26.0f}, {BrowserRowKind::Header, 1, 284.0f, 30.0f},
        {BrowserRowKind::Hint, -1, 314.0f, 26.0f},  {BrowserRowKind::OpenFolder, -1, 340.0f, 32.0f},
    };
    const int32_t at[] = {0, 1, 10, 11, 12, 13};
    for (size_t i = 0; i < 6; ++i)
    {
        const BrowserRow row = layout.row(at[i]);
        EXPECT_EQ(row.kind, rows[i].kind) << "row " << at[i];
        EXPECT_EQ(row.index, rows[i].index) << "row " << at[i];
        EXPECT_EQ(row.y, rows[i].y) << "row " << at[i];
        EXPECT_EQ(row.height, rows[i].height) << "row " << at[i];
    }

    // With user presets the hint is gone and the entries follow the header.
    const BrowserLayout two(12, 10);
    EXPECT_EQ(two.row(12).kind, BrowserRowKind::Preset);
    // Entry indices run on across the sections, so the first user row carries 10, not 0. Row and
    // entry numbers differ by the headers above: one for a factory row, two for a user row.
    EXPECT_EQ(two.row(12).index, 10);
    EXPECT_EQ(two.row(13).index, 11);
    EXPECT_EQ(two.row(14).kind, BrowserRowKind::OpenFolder);
    EXPECT_EQ(two.row(14).y, 366.0f);
}

TEST(BrowserLayout, ScrollThumbRunsFromTheTopToTheBottomOfThePanel)
{
    struct Case
    {
        int32_t userCount;
        // The visible share of the panel, 640 * 640 / (content + 12), less 8 for a margin of 4 at
        // each end. For 40 user presets that is 409600 / 1398 - 8, about 285.
        float length; // as drawn
    };
    const Case cases[] = {
        {11, 640.0f * 640.0f / 644.0f - 8.0f},
        {40, 640.0f * 640.0f / 1398.0f - 8.0f},
        {3000, 8.0f}, // 640 squared over 78358 would be 5.2: drawn negative without a floor
    };
    for (const Case& c : cases)
    {
        const BrowserLayout layout(10 + c.userCount, 10);
        const BrowserThumb top = layout.thumb(0.0f);
        const BrowserThumb bottom = layout.thumb(layout.maxScroll());
        EXPECT_EQ(top.y, 54.0f) << c.userCount << " user presets";
        // The length comes from a division, so this allows for rounding where the thumb's top, a
        // whole number, is compared exactly.
        EXPECT_FLOAT_EQ(top.length, c.length) << c.userCount << " user presets";
        // At full scroll the thumb must end at 686, 4 above the panel's bottom edge. This also
        // holds for the floored length of 8, so the thumb's travel has to be worked out from the
        // length after the floor is applied.
        EXPECT_FLOAT_EQ(bottom.y + bottom.length, 686.0f) << c.userCount << " user presets";
        EXPECT_GT(layout.thumb(layout.maxScroll() / 2.0f).y, top.y) << c.userCount << " user presets";
    }
}

// ------------------------------------------------------------------------------------------------------
// Hit test

class PresetBrowser : public OverlayTest
{
protected:
    // Sets the open state directly instead of going through a press. The record is cleared last,
    // so repaints and calls counted afterwards belong to the handler under test.
    void open()
    {
        fEditor.fBrowserOpen = true;
        fEditor.fBrowserScroll = 0.0f;
        fEditor.fBrowserHoverIndex = fEditor.fCurrentPreset;
        fEditor.fPendingDelete = -1;
        fEditor.clearRecord();
    }

    struct Hit
    {
        int32_t kind;
        int32_t index;
        bool onDelete;
    };

    Hit hit(float x, float y) const
    {
        // Starts with values a miss must not return: index 0 is a real entry and onDelete is true.
        // A hit test that left either output unwritten would fail the cases that expect -1 or
        // false.
        Hit h {0, 0, true};
        h.kind = fEditor.browserHitTest(x, y, h.index, h.onDelete);
        return h;
    }
};

TEST_F(PresetBrowser, HitTestFindsRowsAndTheDeleteZone)
{
    addUserPresets({"Alpha", "Beta"});
    open();
    // Arming moves the left edge of that row's delete zone from x 564 to 522, so x 530 gives
    // different answers on the rows of Alpha and Beta.
    fEditor.fPendingDelete = 11; // Beta is armed

    struct Case
    {
        float x, y;
        int32_t kind, index;
        bool onDelete;
        const char* what;
    };
    const Case cases[] = {
        {570, entryY(3), kPreset, 3, false, "a factory row has no delete zone"},
        {570, entryY(10), kPreset, 10, true, "an unarmed user row from x 564"},
        {530, entryY(10), kPreset, 10, false, "an unarmed user row before x 564"},
        {530, entryY(11), kPreset, 11, true, "an armed user row from x 522"},
        {500, entryY(11), kPreset, 11, false, "an armed user row before x 522"},
        {603.9f, entryY(11), kPreset, 11, true, "the zone reaches the panel's edge"},
        {400, 60, kHeader, 0, false, "FACTORY"},
        {400, 56 + 300, kHeader, 1, false, "USER PRESETS"},
        {400, 56 + 366 + 16, kOpenFolder, -1, false, "the folder row"},
        {400, 52, -1, -1, false, "the margin above the first row"},
        {400, 56 + 398 + 2, -1, -1, false, "under the last row, inside the panel"},
        {400, 62 + 398, -1, -1, false, "the panel's bottom edge"},
        {317.9f, entryY(3), -1, -1, false, "left of the panel"},
        {604, entryY(3), -1, -1, false, "the panel's right edge"},
        {400, 49.9f, -1, -1, false, "above the panel"},
    };
    // The panel covers x from 318 up to but not including 604, and the bottom edge is outside as
    // well. With two user presets the content is 398, so that edge is at 50 + 398 + 12 = 460.
    for (const Case& c : cases)
    {
        const Hit h = hit(c.x, c.y);
        EXPECT_EQ(h.kind, c.kind) << c.what;
        EXPECT_EQ(h.index, c.index) << c.what;
        EXPECT_EQ(h.onDelete, c.onDelete) << c.what;
    }
}

TEST_F(PresetBrowser, HitTestWithoutUserPresetsFindsTheHint)
{
    fEditor.rebuildPresetList();
    open();
    // List y 320 falls in the hint's row, 314 to 340; list y 350 below falls in the folder row,
    // 340 to 372.
    EXPECT_EQ(hit(400, 56 + 320).kind, kHint);
    EXPECT_EQ(hit(400, 56 + 350).kind, kOpenFolder);
    EXPECT_EQ(hit(400, 433).kind, -1); // the panel ends at 434, the folder row at 428
}

TEST_F(PresetBrowser, HitTestFollowsTheScrollAndOnlyWhatShows)
{
    addUserPresets({"u01", "u02", "u03", "u04", "u05", "u06", "u07", "u08", "u09", "u10", "u11"});
    open();

    // Unscrolled: the folder row is drawn from 656 to 688, but the list is clipped at 686.
    EXPECT_EQ(hit(400, 685.9f).kind, kOpenFolder);
    // The clip ends 4 above the panel's bottom at 690. The folder row would reach 688, so its last
    // 2 units must not answer.
    EXPECT_EQ(hit(400, 686).kind, -1);
    EXPECT_EQ(hit(400, 689).kind, -1);

    // 4 units further down the list.
    fEditor.fBrowserScroll = 4.0f;
    // List y is the pointer's y - 56 + scroll, here 52 - 56 + 4 = 0. That is inside the header's
    // row, so the clip's top at 54 has to be tested apart from the row search.
    EXPECT_EQ(hit(400, 52).kind, -1) << "the FACTORY header's top lies under the margin, hidden";
    EXPECT_EQ(hit(400, 54).kind, kHeader);
    const Hit first = hit(400, 76.5f); // list y 24.5
    EXPECT_EQ(first.kind, kPreset);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(hit(400, 683).kind, kOpenFolder); // the last row, drawn from 652 to 684
    EXPECT_EQ(hit(400, 686).kind, -1);
    EXPECT_EQ(hit(400, 690).kind, -1);
}

TEST_F(PresetBrowser, PressesOnRowsHiddenByTheClipApplyAndDeleteNothing)
{
    // 710 of content, 82 to scroll.
    addUserPresets(
        {"u01", "u02", "u03", "u04", "u05", "u06", "u07", "u08", "u09", "u10", "u11", "u12", "u13", "u14"});
    struct Case
    {
        float scroll, x, y;
        const char* what; // what lies hidden there
    };
    const Case cases[] = {
        {30, 400, 52, "Init, list y 26, above the clip"},
        {0, 570, 687, "u13's delete zone, list y 631, below the clip"},
        {0, 400, 689, "u13, below the clip"},
    };
    for (const Case& c : cases)
    {
        open();
        // Set after open(), which puts the scroll back to 0.
        fEditor.fBrowserScroll = c.scroll;
        // An entry none of the hidden rows stands for, so applying Init or u13 by mistake would
        // change it.
        fEditor.fCurrentPreset = 3;
        EXPECT_TRUE(fEditor.browserPress(c.x, c.y)) << c.what;
        // The same points would apply or arm an entry if rows were looked up by list y alone: 687
        // - 56 = 631 lies in u13's row, 626 to 652.
        EXPECT_FALSE(fEditor.fBrowserOpen) << c.what << ": a miss closes the browser";
        EXPECT_EQ(fEditor.fPendingDelete, -1) << c.what;
        EXPECT_EQ(fEditor.fCurrentPreset, 3) << c.what;
        EXPECT_TRUE(fEditor.fCalls.empty()) << c.what;
        EXPECT_TRUE(fEditor.fStates.empty()) << c.what;
    }
}

// ------------------------------------------------------------------------------------------------------
// Presses

TEST_F(PresetBrowser, PressOnAnEntryAppliesItAndCloses)
{
    addUserPresets({"Alpha"});
    open();
    fEditor.fPendingDelete = 10;

    // x 570 would be in the delete zone of a user row. A factory row has none, so the press
    // applies the entry, and it also drops the arming left on row 10.
    EXPECT_TRUE(fEditor.browserPress(570, entryY(3)));
    EXPECT_FALSE(fEditor.fBrowserOpen);
    EXPECT_EQ(fEditor.fPendingDelete, -1);
    EXPECT_EQ(fEditor.fCurrentPreset, 3);
    EXPECT_GT(fEditor.fRepaints, 0);

    // On the armed user row, left of its zone: applies the user entry.
    open();
    fEditor.fPendingDelete = 10;
    // Left of 522 even the widened zone does not reach, so an armed row can still be applied
    // without losing its file.
    EXPECT_TRUE(fEditor.browserPress(500, entryY(10)));
    EXPECT_FALSE(fEditor.fBrowserOpen);
    EXPECT_EQ(fEditor.fCurrentPreset, 10);
    EXPECT_TRUE(presetFileExists("Alpha"));
}

TEST_F(PresetBrowser, PressesElsewhereCloseOrKeepTheBrowserAndDisarm)
{
    addUserPresets({"Alpha"});

    struct Case
    {
        float x, y;
        bool staysOpen;
        const char* what;
    };
    const Case cases[] = {
        {400, 60, true, "the FACTORY header"},
        {400, 56 + 300, true, "the USER PRESETS header"},
        {400, 52, false, "the margin above the first row"},
        {400, 30, false, "the header bar above the panel (the name box, SAVE)"},
        {200, 300, false, "left of the panel"},
        {400, 500, false, "under the panel"},
    };
    for (const Case& c : cases)
    {
        open();
        fEditor.fPendingDelete = 10;
        EXPECT_TRUE(fEditor.browserPress(c.x, c.y)) << c.what;
        // With one user preset the panel ends at 434, so y 500 is a miss. Headers count as hits
        // that do nothing but disarm, which is why they keep the browser open.
        EXPECT_EQ(fEditor.fBrowserOpen, c.staysOpen) << c.what;
        EXPECT_EQ(fEditor.fPendingDelete, -1) << c.what;
        // The current entry is not reset between cases, so a press that applied something would
        // show here and in the cases after it.
        EXPECT_EQ(fEditor.fCurrentPreset, 0) << c.what << ": nothing applied";
        EXPECT_FALSE(fEditor.fDialogOpen) << c.what;
        EXPECT_EQ(fEditor.fRepaints, 1) << c.what;
    }
}

TEST_F(PresetBrowser, FolderRowOpensTheFolderAndCloses)
{
    fEditor.rebuildPresetList();
    open();
    fEditor.fPendingDelete = 10;

    // List y 356 is the middle of the folder row, which spans 340 to 372 while the hint is shown.
    EXPECT_TRUE(fEditor.browserPress(400, 56 + 356));
    EXPECT_EQ(fEditor.fFolderOpens, 1);
    EXPECT_FALSE(fEditor.fBrowserOpen);
    EXPECT_EQ(fEditor.fPendingDelete, -1);
    EXPECT_TRUE(fEditor.fCalls.empty());

    // Other rows never open it.
    open();
    fEditor.browserPress(400, entryY(2));
    EXPECT_EQ(fEditor.fFolderOpens, 1);
}

TEST_F(PresetBrowser, DeleteTakesTwoPressesOnTheSameRow)
{
    addUserPresets({"Alpha", "Beta"});
    open();

    // Arm Alpha, then Beta: arming one row disarms the other.
    EXPECT_TRUE(fEditor.browserPress(570, entryY(10)));
    EXPECT_EQ(fEditor.fPendingDelete, 10);
    EXPECT_TRUE(fEditor.browserPress(570, entryY(11)));
    EXPECT_EQ(fEditor.fPendingDelete, 11);

    // Back on Alpha's zone arms Alpha again instead of deleting anything.
    EXPECT_TRUE(fEditor.browserPress(570, entryY(10)));
    EXPECT_EQ(fEditor.fPendingDelete, 10);
    EXPECT_TRUE(fEditor.fBrowserOpen);
    EXPECT_TRUE(presetFileExists("Alpha"));
    EXPECT_TRUE(presetFileExists("Beta"));

    // The second press, inside the widened zone of the armed row, deletes.
    EXPECT_TRUE(fEditor.browserPress(530, entryY(10)));
    EXPECT_FALSE(presetFileExists("Alpha"));
    EXPECT_TRUE(presetFileExists("Beta"));
    // The deletion moves Beta up to index 10. An arming left at 10 would now point at Beta, and a
    // single press would delete it.
    EXPECT_EQ(fEditor.fPendingDelete, -1);
    EXPECT_TRUE(fEditor.fBrowserOpen);
    ASSERT_EQ(fEditor.fPresets.size(), 11u);
    EXPECT_EQ(fEditor.fPresets[10].name, "Beta");
    // Deleting a preset touches the file and the list but sends no parameter or state.
    EXPECT_TRUE(fEditor.fStates.empty());
    EXPECT_TRUE(fEditor.fCalls.empty());
}

TEST_F(PresetBrowser, DeleteFindsTheCurrentEntryAgain)
{
    addUserPresets({"Alpha", "Beta"});
    fEditor.fCurrentPreset = userEntry("Beta");
    fEditor.fCurrentPresetText = "user:Beta";
    ASSERT_EQ(fEditor.fCurrentPreset, 11);
    open();

    // Deleting another preset keeps the current one selected at its new index.
    fEditor.browserPress(570, entryY(10));
    // The first press arms the row and the second deletes it. Beta then takes index 10, so the
    // same point serves for the second pair of presses below.
    fEditor.browserPress(570, entryY(10));
    EXPECT_EQ(fEditor.fCurrentPreset, 10);
    EXPECT_EQ(fEditor.fPresets[10].name, "Beta");

    // Deleting the current preset leaves no entry current; its state text stays, and nothing is sent.
    fEditor.browserPress(570, entryY(10));
    fEditor.browserPress(570, entryY(10));
    EXPECT_EQ(fEditor.fCurrentPreset, -1);
    // The text still names the deleted preset, while the index -1 says that no listed entry
    // matches it.
    EXPECT_EQ(fEditor.fCurrentPresetText, "user:Beta");
    EXPECT_TRUE(fEditor.fStates.empty());

    // The last user preset gone, the hint is back.
    int32_t index = 0;
    bool onDelete = false;
    EXPECT_EQ(fEditor.browserHitTest(400, entryY(10), index, onDelete), kHint);
}

TEST_F(PresetBrowser, DeleteKeepsAFactoryEntryCurrent)
{
    addUserPresets({"Alpha"});
    fEditor.fCurrentPreset = 4;
    open();

    fEditor.browserPress(570, entryY(10));
    fEditor.browserPress(570, entryY(10));
    EXPECT_EQ(fEditor.fCurrentPreset, 4);

    // With no entry current, none is found afterwards.
    addUserPresets({"Alpha"});
    // No current entry must stay that way: the rebuild may not fall back to entry 0 or to the
    // index that was freed.
    fEditor.fCurrentPreset = -1;
    fEditor.browserPress(570, entryY(10));
    fEditor.browserPress(570, entryY(10));
    EXPECT_EQ(fEditor.fCurrentPreset, -1);
}

TEST_F(PresetBrowser, AFileThatCannotBeDeletedIsListedAgain)
{
    addUserPresets({"Alpha"});
    open();
    // Points the listed entry at a file that does not exist, so the deletion fails while Alpha's
    // real file stays in the folder. The rebuilt list comes from the folder and therefore shows
    // Alpha again.
    fEditor.fPresets[10].path = (fAppData.path() / "missing.qvpreset").u8string();

    fEditor.browserPress(570, entryY(10));
    fEditor.browserPress(570, entryY(10));
    EXPECT_EQ(fEditor.fPendingDelete, -1);
    ASSERT_EQ(fEditor.fPresets.size(), 11u);
    EXPECT_EQ(fEditor.fPresets[10].name, "Alpha");
    EXPECT_TRUE(fEditor.fBrowserOpen);
}

TEST_F(PresetBrowser, DeletePullsAScrolledListBack)
{
    addUserPresets({"u01", "u02", "u03", "u04", "u05", "u06", "u07", "u08", "u09", "u10", "u11"});
    open();
    fEditor.fBrowserScroll = 4.0f;

    // u11 is the last entry: list y 314 + 260 = 574, drawn at 574 - 4 + 56.
    const float y = 574.0f + 13.0f - 4.0f + kBrowserListTop;
    fEditor.browserPress(570, y);
    fEditor.browserPress(570, y);
    EXPECT_FALSE(presetFileExists("u11"));
    // Ten user presets need 606 + 12 = 618, which fits in 640. The scroll range drops to 0, and
    // the old offset of 4 has to be clamped to it.
    EXPECT_EQ(fEditor.fBrowserScroll, 0.0f);
}

// ------------------------------------------------------------------------------------------------------
// Hover, wheel and Escape

TEST_F(PresetBrowser, HoverFollowsThePointerAndSetsTheCursor)
{
    addUserPresets({"Alpha"});
    open();
    // open() sets the hover index but not the kind, so the test gives the starting hover a kind of
    // its own.
    fEditor.fBrowserHoverKind = kPreset;

    struct Step
    {
        float x, y;
        int32_t kind, index;
        bool onDelete;
        int32_t cursor;
        bool repaints;
    };
    const Step steps[] = {
        {400, entryY(2), kPreset, 2, false, 3, true},
        {420, entryY(2), kPreset, 2, false, 3, false}, // same row: no repaint, the cursor all the same
        {580, entryY(10), kPreset, 10, true, 3, true},
        {400, entryY(10), kPreset, 10, false, 3, true},
        {400, 56 + 300, kHeader, 1, false, 0, true},
        {400, 56 + 356, kOpenFolder, -1, false, 3, true},
        {100, 100, -1, -1, false, 0, true},
    };
    // Each step starts from the hover the one before it left, so their order matters. The third
    // and fourth share row 10 and differ only in the delete flag, which alone must cause a
    // repaint.
    for (const Step& s : steps)
    {
        fEditor.clearRecord();
        EXPECT_TRUE(fEditor.browserMotion(s.x, s.y));
        EXPECT_EQ(fEditor.fBrowserHoverKind, s.kind) << s.x << ", " << s.y;
        EXPECT_EQ(fEditor.fBrowserHoverIndex, s.index) << s.x << ", " << s.y;
        EXPECT_EQ(fEditor.fBrowserHoverDelete, s.onDelete) << s.x << ", " << s.y;
        // Exactly one cursor call per motion, even on an unchanged row: 3 over rows that can be
        // pressed, 0 over headers and outside the panel.
        EXPECT_EQ(fEditor.fCursors, std::vector<int32_t> {s.cursor}) << s.x << ", " << s.y;
        EXPECT_EQ(fEditor.fRepaints, s.repaints ? 1 : 0) << s.x << ", " << s.y;
    }
}

TEST_F(PresetBrowser, WheelScrollsWithinTheList)
{
    addUserPresets({"u01", "u02", "u03", "u04", "u05", "u06", "u07", "u08", "u09", "u10", "u11"});
    open();

    EXPECT_TRUE(fEditor.browserWheel(1.0f));
    EXPECT_EQ(fEditor.fBrowserScroll, 0.0f);
    EXPECT_TRUE(fEditor.browserWheel(-1.0f));
    EXPECT_EQ(fEditor.fBrowserScroll, 4.0f); // 40 down, but the list ends 4 further
    EXPECT_TRUE(fEditor.browserWheel(0.05f));
    // A full notch moves 40, so 0.05 of one moves 2 back up from 4. Fractional wheel steps are not
    // rounded to whole notches.
    EXPECT_EQ(fEditor.fBrowserScroll, 2.0f);
    // One repaint per call, including the first, which could not move the list.
    EXPECT_EQ(fEditor.fRepaints, 3);

    addUserPresets({"u12", "u13", "u14"}); // 710 of content: 82 to scroll
    fEditor.browserWheel(-1.0f);
    // The offset of 2 survives the longer list, giving 2 + 40 = 42. The next notch reaches 82,
    // exactly the end of the range.
    EXPECT_EQ(fEditor.fBrowserScroll, 42.0f);
    fEditor.browserWheel(-1.0f);
    EXPECT_EQ(fEditor.fBrowserScroll, 82.0f);
}

TEST_F(PresetBrowser, AfterTheBrowserClosesTheNextMotionSetsTheCursorAgain)
{
    addUserPresets({"Alpha"});
    fEditor.fSaveRect = HitRect {520, 14, 84, 30};
    // Static constants can be used in the lambdas below without a capture, and only lambdas
    // without captures convert to the plain function pointer in Case. At y 30 the point is over
    // SAVE and above the panel's top at 50.
    static constexpr float saveX = 560;
    static constexpr float saveY = 30;

    struct Case
    {
        const char* how;
        void (*close)(OverlayEditor&);
    };
    const Case cases[] = {
        {"Escape", [](OverlayEditor& e) { e.keyboardKey(true, 27); }},
        {"a press on no row", [](OverlayEditor& e) { e.browserPress(saveX, saveY); }},
        {"applying an entry", [](OverlayEditor& e) { e.browserPress(400, entryY(1)); }},
        {"opening the folder", [](OverlayEditor& e) { e.browserPress(400, 56 + 366 + 16); }},
    };
    for (const Case& c : cases)
    {
        // SAVE becomes the hovered control before the browser opens. If closing left that hover in
        // place, an editor that sets the cursor on a change of hover would see none at the same
        // point and keep the arrow.
        fEditor.pointerMotion(saveX, saveY, 0); // the hand over SAVE
        open();
        fEditor.browserMotion(400, 60); // the arrow over the FACTORY header
        c.close(fEditor);
        ASSERT_FALSE(fEditor.fBrowserOpen) << c.how;

        fEditor.clearRecord();
        fEditor.pointerMotion(saveX, saveY, 0);
        EXPECT_EQ(fEditor.fCursors, std::vector<int32_t> {3}) << c.how;
        EXPECT_EQ(fEditor.fHoverId, ControlId::Save) << c.how;
    }
}

TEST_F(PresetBrowser, EscapeClosesTheBrowser)
{
    fEditor.rebuildPresetList();
    open();

    EXPECT_FALSE(fEditor.keyboardKey(true, 'a'));
    // The browser closes on the press of Escape (27), so its release alone is neither handled nor
    // closes anything.
    EXPECT_FALSE(fEditor.keyboardKey(false, 27));
    EXPECT_TRUE(fEditor.fBrowserOpen);
    EXPECT_FALSE(fEditor.characterInput('a', "a"));

    EXPECT_TRUE(fEditor.keyboardKey(true, 27));
    EXPECT_FALSE(fEditor.fBrowserOpen);
    // Counted since open(), so the keys and the character that were not handled caused no repaint.
    EXPECT_EQ(fEditor.fRepaints, 1);

    EXPECT_FALSE(fEditor.keyboardKey(true, 27)); // nothing open: not handled
}

} // namespace
