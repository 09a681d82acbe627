// Route-line slots: allocation, transport presets with the width rule, and the
// styles built from a slot for the ten routes.
#include <gtest/gtest.h>

#include "fakes.h"

namespace {

// Slots live in the project header, so the reset in SetUp leaves all of them free, and the first
// allocation in a test yields slot 0.
class RouteLines : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    ServiceLog* log;
};

// Allocation takes the lowest free slot and fills it with defaults. When all are taken, both
// allocation and copying report -1, so callers must check the result before using it as an index.
TEST_F(RouteLines, FirstFitAllocationAndCopy) {
    for (int i = 0; i < kRouteLineSlotCount; ++i) ASSERT_EQ(allocRouteLineSlot(), i);
    EXPECT_EQ(allocRouteLineSlot(), -1);
    EXPECT_EQ(copyRouteLineSlot(3), -1);
    projectHeader.colour1[7] = 0x12345678;
    // Freeing only gives up the slot and leaves its values readable; the defaults are written at
    // the next allocation.
    freeRouteLineSlot(7);
    EXPECT_EQ(projectHeader.colour1[7], 0x12345678u);   // freeing keeps the values
    EXPECT_EQ(allocRouteLineSlot(), 7);
    EXPECT_EQ(projectHeader.colour1[7], 0xFFFFFF00u);   // allocation overwrites them
    EXPECT_EQ(projectHeader.lineArtDistance[7], 930);
    // Slot 7 has been taken again, so 9 is the only free slot and must be the target of the copy.
    freeRouteLineSlot(9);
    projectHeader.lineKind[2] = 2;
    projectHeader.objectGroup2[2].form = 17;
    EXPECT_EQ(copyRouteLineSlot(2), 9);
    EXPECT_EQ(projectHeader.lineKind[9], 2);
    EXPECT_EQ(projectHeader.objectGroup2[9].form, 17);
    EXPECT_EQ(projectHeader.lineSlotInUse[9], 1);
    // Releasing all slots also puts the view mode back to 0, which is why it is set to something
    // else first.
    projectHeader.viewMode = 1;
    releaseAllRouteLineSlots();
    EXPECT_EQ(projectHeader.viewMode, 0);
    EXPECT_EQ(allocRouteLineSlot(), 0);
}

TEST_F(RouteLines, TerrainGivesTheSquareProfile) {
    struct Case { uint8_t terrain; int16_t form; };
    for (const Case c : {Case{0, 0}, Case{1, 2}}) {
        // Each case must allocate afresh, because the terrain switch is read when a slot is
        // allocated.
        releaseAllRouteLineSlots();
        projectHeader.terrainEnabled = c.terrain;
        const int s = allocRouteLineSlot();
        EXPECT_EQ(projectHeader.bodyGroup[s].form, c.form);
        EXPECT_EQ(projectHeader.objectGroup1[s].surface, 2);
        EXPECT_EQ(projectHeader.objectGroup2[s].form, 1);
    }
}

// For continuous lines the distance grows with the width: 900 plus a twentieth of the size up to
// 1000, then more slowly to 1000 at size 10000. So 500 gives 925, 1000 gives 950 and 5500, halfway
// between 1000 and 10000, gives 975. Object lines such as 6 and 20 use 8 percent of the size, so
// 2000 gives 160. Presets 0 and 35 stay at 250 whatever the size.
TEST_F(RouteLines, PresetDistances) {
    struct Case { int preset, size, distance; };
    const Case cases[] = {
        {1, 1000, 950}, {1, 500, 925}, {1, 10000, 1000}, {3, 0, 900}, {5, 5500, 975},
        {6, 1000, 80}, {35, 500, 250}, {0, 1000, 250}, {0, 7000, 250}, {20, 2000, 160},
    };
    const int s = allocRouteLineSlot();
    for (const Case& c : cases) {
        applyTransportPreset(s, c.preset, int16_t(c.size));
        EXPECT_EQ(projectHeader.lineArtDistance[s], c.distance) << c.preset << " " << c.size;
        EXPECT_EQ(projectHeader.bodyGroup[s].width, c.size);
        EXPECT_EQ(projectHeader.objectGroup2[s].height, c.size);
    }
    // Valid presets run from 0 to 35. Both calls pass size 1000, so the 2000 left by the last case
    // shows that neither was applied.
    applyTransportPreset(s, 36, 1000);   // outside the table: unchanged
    applyTransportPreset(s, -1, 1000);
    EXPECT_EQ(projectHeader.bodyGroup[s].width, 2000);
}

// One row for each sort of preset: plain body, two alternating objects, one repeated object, and
// textured bodies. An object line has a kind other than 0 and sets both object groups; for a
// repeated object the two hold the same form.
TEST_F(RouteLines, PresetRows) {
    struct Case { int preset; int16_t kind, body, texture, g1, g2; uint32_t c1, c2; int16_t stripe; };
    const Case cases[] = {
        {4, 0, 4, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 0},
        {18, 2, 0, 0, 12, 6, 0xFFFFFF00, 0xFFFFFF00, 3},
        {24, 1, 0, 0, 12, 12, 0xFFFF8000, 0xFFFF8000, 0},
        {29, 0, 0, 26, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0},
        {35, 0, 0, 32, 0, 1, 0xFF000000, 0xFF000000, 0},
    };
    const int s = allocRouteLineSlot();
    const ProjectHeader& h = projectHeader;
    for (const Case& c : cases) {
        // The edited group and the texture are set to other values first, because a preset must
        // also reset what its row does not name.
        projectHeader.editedObjectGroup[s] = 1;
        projectHeader.objectGroup1[s].texture = 5;
        applyTransportPreset(s, c.preset, 700);
        EXPECT_EQ(h.editedObjectGroup[s], 0);
        EXPECT_EQ(h.lineKind[s], c.kind) << c.preset;
        EXPECT_EQ(h.bodyGroup[s].form, c.body) << c.preset;
        EXPECT_EQ(h.bodyGroup[s].texture, c.texture) << c.preset;
        EXPECT_EQ(h.bodyGroup[s].surface, 0);
        EXPECT_EQ(h.objectGroup1[s].form, c.g1) << c.preset;
        EXPECT_EQ(h.objectGroup1[s].texture, 0);
        EXPECT_EQ(h.objectGroup2[s].form, c.g2) << c.preset;
        EXPECT_EQ(h.colour1[s], c.c1) << c.preset;
        EXPECT_EQ(h.colour2[s], c.c2) << c.preset;
        EXPECT_EQ(h.stripePattern[s], c.stripe) << c.preset;
    }
}

// Two formulas cover the range. Small distances use the root of 1000 minus the root of the
// distance, plus 0.1. Large ones use a square: for 930 the factor is (1000 - 930) / 500 = 0.14,
// and 0.01 + 9.35209679 x 0.0196 gives 0.1933. Both come to about 9.362 at 500, so the scale does
// not jump there.
TEST_F(RouteLines, TextureScaleOfUntexturedLines) {
    struct Case { int distance; float scale; };
    const Case cases[] = {
        {250, float(31.622776601683793 - 15.811388300841896 + 0.1)},
        {930, float(0.01 + 9.35209679 * 0.14 * 0.14)},
        {1000, 0.01f},
        {0, float(31.622776601683793 + 0.1)},
    };
    // Compared exactly, so the order of the calculation and the single cast to float at the end
    // matter.
    for (const Case& c : cases) EXPECT_EQ(lineTextureScale(c.distance), c.scale) << c.distance;
    EXPECT_NEAR(lineTextureScale(930), 0.1933010970, 1e-7);
}

// An easy-mode transport changes the distance in the slot and marks the stage's first point, but
// it does not apply the preset row, so the line kind of 1 set by hand survives. Transport 0 at
// size 1000 follows the width rule of continuous lines.
TEST_F(RouteLines, EasyTransportsSetOnlyTheDistance) {
    resetProjectForTest(25, 1);
    makeRoute(0, {{0, 0}, {1, 0}, {2, 0}});
    const int s = allocRouteLineSlot();
    projectHeader.lineKind[s] = 1;
    // The stage leads to its start point and that point's record leads to the slot, so both links
    // have to be in place before the transports are applied.
    trackRecord(0, 0)->routeLineSlot = uint16_t(s);
    projectHeader.easyStageStart[0] = 0;
    projectHeader.easyTransport[0] = 0;
    projectHeader.easyLineSize = 1000;
    applyEasyStageTransports();
    EXPECT_EQ(projectHeader.lineArtDistance[s], 950);   // where preset 0 would set 250
    EXPECT_EQ(projectHeader.lineKind[s], 1);
    EXPECT_EQ(trackRecord(0, 0)->lineSize, 1000);
    EXPECT_EQ(trackRecord(0, 0)->lineOn, 1);
    projectHeader.easyTransport[0] = 6;
    projectHeader.easyLineSize = 500;
    applyEasyStageTransport(0);
    // 8 percent of size 500.
    EXPECT_EQ(projectHeader.lineArtDistance[s], 40);
    EXPECT_EQ(projectHeader.lineKind[s], 1);
    EXPECT_EQ(trackRecord(0, 0)->transportCategory, 6);
}

// Style index 0 stands for slot 0 on route 0, and the ten default styles take their width from
// that slot. They are therefore built first, one for each route, and the slot's own travel style
// comes last, as entry 11.
TEST_F(RouteLines, StyleIndexZeroRebuildsTheDefaultStylesFirst) {
    const int s = allocRouteLineSlot();
    // Size 2000 becomes a scale of 2.0 in the styles below, so one unit of scale is 1000 of size.
    applyTransportPreset(s, 29, 2000);   // textured continuous line
    log->calls.clear();
    rebuildRouteLineStyle(0);
    ASSERT_EQ(log->styles.size(), 11u);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(log->styles[r].styleId, 10000 + r);
        EXPECT_EQ(log->stylePrefixes[r], 10000 + r);
        EXPECT_EQ(log->styles[r].profileSides, 1);
        EXPECT_FLOAT_EQ(log->styles[r].widthScale, 2.0f);   // slot 0's body width
    }
    const RouteStyleDesc& st = log->styles[10];
    // Style ids are the style index plus 1, so index 0 has id 1 here and index 2 has id 3 in the
    // next test.
    EXPECT_EQ(st.styleId, 1);
    EXPECT_EQ(st.textures[0], "textures/rail_d.png");
    EXPECT_EQ(st.textures[2], "textures/rail_n.png");
    EXPECT_FLOAT_EQ(st.textureScale[0], 0.1f);
    EXPECT_FLOAT_EQ(st.textureScale[1], 1.0f);
    EXPECT_FLOAT_EQ(st.heightScale, 2.0f);
    EXPECT_FLOAT_EQ(st.sizeValue, 0.0f);
    EXPECT_FLOAT_EQ(st.diffuse[1], 0.8f);
    EXPECT_FLOAT_EQ(st.ambient[1], 0.4f);
    EXPECT_NE(travelStyles[0], nullptr);
}

// Each route gets four styles, in this order: first and second travel style, then first and second
// whole-route style. Over ten routes that makes 40, and entries 0 to 3 belong to route 0.
TEST_F(RouteLines, ObjectLineStylesForAllRoutes) {
    // Slots are handed out from 0 upwards, so three calls are needed before slot 2 is in use.
    for (int i = 0; i < 3; ++i) allocRouteLineSlot();
    applyTransportPreset(2, 19, 1000);   // quader and ball alternating
    projectHeader.objectGroup2[2].surface = 2;
    projectHeader.wholeRouteColour = 0xFF112233;
    rebuildRouteLineVisuals(2);
    ASSERT_EQ(log->styles.size(), 40u);   // ten routes x travel and whole-route pairs
    const RouteStyleDesc& first = log->styles[0];   // route 0, style index 2
    EXPECT_EQ(first.styleId, 3);
    EXPECT_EQ(first.modelFile, "/data/gfx/itinerary/objects/quader/quader.clw");
    EXPECT_EQ(first.profileSides, 0);
    EXPECT_FLOAT_EQ(first.rotation[2], 180.0f);
    EXPECT_EQ(first.colour2, 0xFFFF0000u);
    EXPECT_EQ(first.stripePattern, 3);
    const RouteStyleDesc& second = log->styles[1];
    // The second object of a pair has the id of the first plus 1000, and the whole-route pair
    // starts 2000 above the travel pair.
    EXPECT_EQ(second.styleId, 1003);
    EXPECT_EQ(second.modelFile, "/data/gfx/itinerary/objects/ball/ball.clw");
    EXPECT_FLOAT_EQ(second.specular[0], 2.0f);
    const RouteStyleDesc& whole = log->styles[2];
    EXPECT_EQ(whole.styleId, 2003);
    EXPECT_EQ(log->stylePrefixes[2], 1002);
    // The whole route is drawn in one colour, so both colours are replaced and the stripe pattern
    // is switched off, although the slot itself has two colours and pattern 3.
    EXPECT_EQ(whole.colour1, 0xFF112233u);
    EXPECT_EQ(whole.colour2, 0xFF112233u);
    EXPECT_EQ(whole.stripePattern, 0);
    EXPECT_EQ(log->styles[3].styleId, 3003);
    // Each route takes up 50 style indices. Slot 2 on route 9 has index 452, and the second
    // whole-route style adds 3001, which gives 3453.
    EXPECT_EQ(log->styles[39].styleId, 2 + 50 * 9 + 3001);   // route 9's whole-route pair
    // The values of slot 2 are still there after freeing, so the empty log shows that the in-use
    // mark is what counts.
    freeRouteLineSlot(2);
    log->styles.clear();
    rebuildRouteLineVisuals(2);   // free slot: nothing
    EXPECT_TRUE(log->styles.empty());
}

}  // namespace
