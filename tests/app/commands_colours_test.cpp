// The colour buttons through the harness: the requester answers Ok with a new
// colour or Cancel; the undo step comes before the requester; line colours
// need a waypoint and a slot inside the table.
#include "app/commands_fields_support.h"

#include <cstring>

namespace {

// Clicks colour buttons and checks where the answered colour lands. A table row names a button,
// the place of its colour and the undo code, requester flags and redraw to expect; colourOf turns
// the row into a pointer into the live project, and one parameterised test runs the rows with Ok
// and then with Cancel. The other tests cover what a row cannot express: two colours set by one
// button, a line slot shared by two waypoints, and clicks that must not open the requester. The
// colours are global project state, so an EntryFixture must exist before one is looked up.
[[maybe_unused]] const auto& kEdition = currentEdition();

enum class Of { Header, FreeTextStyle, PointStyle, PointSlot };

struct ColourCase {
    uint32_t id;
    Of of;
    int offset;     // header or style offset; slots: 0 colour 1, 1 colour 2
    int undoCode;   // on top afterwards (0: the code keeps no step)
    int flags;
    const char* refresh;   // a call that must follow
};

// Finds the address anew on every call, because font styles and line slots are reached through an
// index kept in the free text or the current waypoint. The offset counts bytes, except for
// PointSlot, where it picks one of the two colour tables.
uint32_t* colourOf(const ColourCase& c) {
    switch (c.of) {
    case Of::Header: return reinterpret_cast<uint32_t*>(headerAt(c.offset));
    case Of::FreeTextStyle:
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[freeTextRecords[0].fontStyle]) + c.offset);
    case Of::PointStyle:
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[point().textFontStyle]) + c.offset);
    case Of::PointSlot:
        return c.offset == 0 ? &projectHeader.colour1[point().routeLineSlot] : &projectHeader.colour2[point().routeLineSlot];
    }
    return nullptr;
}

const ColourCase kColourCases[] = {
    {8001, Of::Header, 2472, 304, 0, "drawSidePanel"},
    {8002, Of::Header, 2476, 305, 0, "drawSidePanel"},
    {8020, Of::Header, 2460, 306, 1, "drawSidePanel"},
    {8021, Of::Header, 2464, 307, 1, "drawSidePanel"},
    {8022, Of::Header, 2468, 308, 1, "drawSidePanel"},
    {8044, Of::Header, 2452, 309, 0, "drawSidePanel"},
    {8045, Of::Header, 2456, 310, 0, "drawSidePanel"},
    {4161, Of::FreeTextStyle, 160, 263, 0, "drawSidePanel"},
    {4163, Of::FreeTextStyle, 164, 264, 1, "drawSidePanel"},
    {4361, Of::PointStyle, 160, 259, 0, "drawSidePanel"},
    {4363, Of::PointStyle, 164, 260, 1, "drawSidePanel"},
    {2502, Of::PointSlot, 0, 0, 1, "drawRouteLine"},
    {2503, Of::PointSlot, 1, 0, 1, "drawRouteLine"},
    {365, Of::Header, 136, 36, 1, "drawAskedFrame"},
    {661, Of::Header, 124, 265, 0, "invalidatePreview"},
    {662, Of::Header, 128, 266, 0, "invalidatePreview"},
};

class ColourButtons : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourButtons, OkStoresCancelKeeps) {
    const ColourCase& c = GetParam();
    {
        // The inner block ends this fixture before the Cancel run makes its own; two at once would
        // compete for the single instance() and for the same global services.
        EntryFixture f;
        *colourOf(c) = 0x11223344;
        f.requesterColour = 0xAABBCCDD;
        f.h.click(c.id);
        EXPECT_EQ(*colourOf(c), 0xAABBCCDDu);
        EXPECT_EQ(f.requesterFlags, c.flags);
        EXPECT_EQ(f.h.newestUndoCode(), c.undoCode);
        EXPECT_TRUE(f.h.called(c.refresh));
        // A redraw logged before the requester would still have shown the old colour.
        EXPECT_LT(f.h.indexOf("colorRequester"), f.h.indexOf(c.refresh));
        // The line colour rows 2502 and 2503 expect code 0, so there is no step to take back.
        if (c.undoCode) {
            undoStep();
            EXPECT_EQ(*colourOf(c), 0x11223344u);
        }
    }
    EntryFixture f;
    *colourOf(c) = 0x11223344;
    // The fake requester treats any answer but 1 as Cancel: it returns 1 and leaves the colour
    // bytes alone. The redraw is still expected.
    f.requesterAnswer = 2;
    f.h.click(c.id);
    EXPECT_EQ(*colourOf(c), 0x11223344u);
    EXPECT_TRUE(f.h.called(c.refresh));
}

INSTANTIATE_TEST_SUITE_P(Rows, ColourButtons, ::testing::ValuesIn(kColourCases),
                         [](const auto& i) { return "Button" + std::to_string(i.param.id); });

TEST(ColourButtonsEasy, TransportEighteenSetsBothColoursSecondNeverTheFirst) {
    EntryFixture f;
    projectHeader.currentEasyStage = 0;
    projectHeader.easyTransport[0] = 18;
    // Looked up after the current easy stage is set, since currentEasyStageStart() depends on it.
    WaypointRecord* start = trackRecord(0, currentEasyStageStart());
    start->routeLineSlot = 4;
    projectHeader.colour1[4] = 1, projectHeader.colour2[4] = 2;
    f.requesterColour = 0x55;
    f.h.click(5102);
    EXPECT_EQ(projectHeader.colour1[4], 0x55u);
    EXPECT_EQ(projectHeader.colour2[4], 0x55u);
    EXPECT_EQ(f.h.newestUndoCode(), 58);
    f.requesterColour = 0x66;
    f.h.click(5103);
    EXPECT_EQ(projectHeader.colour1[4], 0x55u);
    EXPECT_EQ(projectHeader.colour2[4], 0x66u);
    EXPECT_EQ(f.h.newestUndoCode(), 59);
    // With another transport, 5102 must leave the second colour at 0x66.
    projectHeader.easyTransport[0] = 3;
    f.requesterColour = 0x77;
    f.h.click(5102);
    EXPECT_EQ(projectHeader.colour2[4], 0x66u);
}

// The colour belongs to the slot in the header's table, not to the waypoint, so both waypoints
// read the new value through slot 9.
TEST(ColourButtonsLines, OneSlotSharedByTwoWaypointsChangesBoth) {
    EntryFixture f;
    trackRecord(0, 0)->routeLineSlot = 9;
    trackRecord(0, 1)->routeLineSlot = 9;
    f.requesterColour = 0x123456;
    f.h.click(2502);
    EXPECT_EQ(projectHeader.colour1[trackRecord(0, 0)->routeLineSlot], 0x123456u);
    EXPECT_EQ(projectHeader.colour1[trackRecord(0, 1)->routeLineSlot], 0x123456u);
}

TEST(ColourButtonsLines, NoWaypointOrASlotOutsideTheTableDoesNothing) {
    EntryFixture f;
    point().routeLineSlot = 60;
    f.h.click(2502);
    // Set only after point() was used above, because point() indexes the track with this value and
    // the route has just two waypoints.
    projectHeader.currentPoint[0] = 9;
    f.h.click(2503);
    f.h.click(4361);
    EXPECT_FALSE(f.h.called("colorRequester"));
    EXPECT_EQ(undoDepth, 0);
}

}  // namespace
