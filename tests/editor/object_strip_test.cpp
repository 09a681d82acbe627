// The object strip's mouse: the item under a press (+115 and +116 pixels),
// one free object per drag dropped under the pointer and moved after, the
// margin of the view, a model that fails once per drag, the list capacities.
#include "editor/object_strip.h"

#include "editor/layout.h"
#include "editor/route_objects.h"
#include "editor/scene_edit.h"
#include "project/project.h"
#include "catalogue/catalogue.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"
#include "undo/undo.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scene_edit_test;

namespace {

// The item under a press depends on the distance from this edge, so the tests write every press as
// kStripX plus an offset. The first item begins 8 pixels to the right of it.
constexpr int kStripX = 30;   // timelineArea.x

class ObjectStripTest : public ::testing::Test {
protected:
    // Each favourite gets its own colour, so the colour in the selection tells which item was
    // taken. Even item 0 has 0xFF000000 and so differs from the 0 of a cleared record.
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        screenLayout.previewViewport = LayoutRect{10, 20, 400, 300};
        screenLayout.timelineArea.x = kStripX;
        packageCount = 0;
        currentPackage = 0;   // the favourites list
        favouritesCount = 3;
        for (int i = 0; i < 3; ++i) {
            favouritesList[i].record = PoolObjectRecord{};
            favouritesList[i].record.colour = 0xFF000000u + uint32_t(i);
            favouritesList[i].record.objectFolder[0] = u'a';
        }
        projectHeader.sidePanelTab = 1;
        undoDepth = 0;
        editorDragState = EditorDragState{};
    }
    // The lists and services are globals that outlive the fixture, so the count is zeroed and the
    // fakes are replaced by empty services for whatever test runs next.
    void TearDown() override {
        favouritesCount = 0;
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
};

// Items repeat every 116 pixels: offset 123 is still item 0, 124 is item 1 and 290 is item 2.
// Offset 356 would be item 3, past the three favourites, and 7 lies left of the first item.
TEST_F(ObjectStripTest, APressChoosesTheItemUnderIt) {
    struct Case {
        int offset;
        uint32_t colour;   // of the chosen favourite; 0: nothing chosen
    } const cases[] = {{8, 0xFF000000u}, {8 + 115, 0xFF000000u}, {8 + 116, 0xFF000001u},
                       {8 + 2 * 116 + 50, 0xFF000002u}, {8 + 3 * 116, 0}, {7, 0}};
    for (const Case& c : cases) {
        // Cleared before each press, otherwise a press that takes nothing would still show the
        // colour of the case before.
        globe().selection = PoolObjectRecord{};
        onObjectListMouse(nullptr, 0, 64, 0, 0);
        onObjectListMouse(nullptr, 0, 8, kStripX + c.offset, 500);
        EXPECT_EQ(globe().selection.colour, c.colour) << c.offset;
        onObjectListMouse(nullptr, 0, 32, kStripX + c.offset, 500);
    }
    // Beyond the capacity of the last-used list nothing is copied.
    currentPackage = 1;
    // The count claims 30 items and the press lands on index 25, so the count alone would let it
    // through.
    lastUsedCount = 30;
    globe().selection = PoolObjectRecord{};
    onObjectListMouse(nullptr, 0, 64, 0, 0);
    onObjectListMouse(nullptr, 0, 8, kStripX + 8 + 25 * 116, 500);
    EXPECT_EQ(globe().selection.colour, 0u);
    // Four of the six presses above took an item and copied a preview each; this press must not
    // add a fifth.
    EXPECT_EQ(globe().previewsCopied, 4) << "no drag image either";
    lastUsedCount = 0;
}

TEST_F(ObjectStripTest, ADragDropsOneObjectUnderThePointerAndMovesIt) {
    onObjectListMouse(nullptr, 0, 64, 0, 0);
    onObjectListMouse(nullptr, 0, 8, kStripX + 8 + 116, 500);
    // In the view's 20-pixel margin: only the drag image.
    onObjectListMouse(nullptr, 0, 16, 10 + 5, 20 + 100);
    // The pointer is at x 15, only 5 pixels from the view's left edge at 10.
    EXPECT_EQ(projectHeader.freeObjectCount, 0);
    // Inside: one object under the pointer (view pixel 100, 299 - 130).
    onObjectListMouse(nullptr, 0, 16, 10 + 100, 20 + 130);
    ASSERT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    KST::Object* object = FreeObjectSceneNodes[0];
    ASSERT_NE(object, nullptr);
    double lon, lat;
    // The record is read at fixed byte offsets, so moving a field in it breaks these checks. The
    // fake globe gives a tenth of the view pixel: 100 becomes longitude 10.0 and 169 becomes
    // latitude 16.9.
    std::memcpy(&lon, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 800, 8);
    std::memcpy(&lat, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 808, 8);
    EXPECT_DOUBLE_EQ(lon, 10.0);
    EXPECT_DOUBLE_EQ(lat, 16.9);
    PoolObjectRecord stored;
    std::memcpy(&stored, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 556, sizeof stored);
    EXPECT_EQ(stored.colour, 0xFF000001u);
    double scale;
    std::memcpy(&scale, reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 864, 8);
    EXPECT_EQ(scale, 1234.5) << "the model's radius without original size";
    EXPECT_EQ(freeObjectRecords[0].linkedStopoverSerial, -1);
    EXPECT_EQ(freeObjectRecords[0].linkCompanion, -1);
    EXPECT_EQ(freeObjectRecords[0].sizeStatic, 0) << "the link's route is an int16 beside \"Size static\"";
    ASSERT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 139);
    // Further moves move it, also out of the view, and create nothing more.
    onObjectListMouse(nullptr, 0, 16, 10 + 150, 20 + 130);
    // View row 290 of 300 is inside the bottom margin, where no drag could create an object, yet
    // an existing one still follows: x 200 gives longitude 20.0.
    onObjectListMouse(nullptr, 0, 16, 10 + 200, 20 + 290);
    EXPECT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(globe().count("loadPoolObject"), 1);
    EXPECT_DOUBLE_EQ(fakeObj(object)->values[int(ObjectValue::Longitude)], 20.0);
    onObjectListMouse(nullptr, 0, 32, 10 + 200, 20 + 290);
    EXPECT_DOUBLE_EQ(fakeObj(object)->values[int(ObjectValue::Longitude)], 20.0) << "it stays";
    EXPECT_EQ(globe().previewsFreed, globe().previewsCopied);
}

// Ten failures outlast both drags, so no load succeeds. The first of the four moves tries the
// model and reports it, the other three stay quiet, and the next drag may try once more.
TEST_F(ObjectStripTest, AModelThatFailsIsTriedOncePerDrag) {
    globe().loadFailures = 10;
    for (int drag = 0; drag < 2; ++drag) {
        onObjectListMouse(nullptr, 0, 64, 0, 0);
        onObjectListMouse(nullptr, 0, 8, kStripX + 8, 500);
        for (int step = 0; step < 4; ++step) onObjectListMouse(nullptr, 0, 16, 10 + 100 + step, 20 + 130);
        onObjectListMouse(nullptr, 0, 32, 10 + 104, 20 + 130);
        EXPECT_EQ(globe().count("loadPoolObject"), drag + 1);
        EXPECT_EQ(globe().messages.size(), size_t(drag + 1));
    }
    EXPECT_EQ(projectHeader.freeObjectCount, 0);
    EXPECT_EQ(undoDepth, 0);
}

// Only the count is raised to the limit. No load is expected, so the limit has to be checked
// before the model is fetched.
TEST_F(ObjectStripTest, WithAllFreeObjectsTakenNothingIsDropped) {
    projectHeader.freeObjectCount = kMaxFreeObjects;
    onObjectListMouse(nullptr, 0, 64, 0, 0);
    onObjectListMouse(nullptr, 0, 8, kStripX + 8, 500);
    onObjectListMouse(nullptr, 0, 16, 10 + 100, 20 + 130);
    EXPECT_EQ(globe().count("loadPoolObject"), 0);
    EXPECT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects);
}

}  // namespace
