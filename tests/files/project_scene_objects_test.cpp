// Scene objects of a project: counting and building, compaction of free
// objects, failures, removal, forgetting, and the track reset.
#include <gtest/gtest.h>

#include <cstring>

#include "file_fakes.h"
#include "platform/platform.h"

namespace {

// Returns a pointer into record i itself, 556 bytes from its start. After compaction the same
// index may belong to another object, so fetch it anew.
PoolObjectRecord* freeObjectPool(int i) {
    return reinterpret_cast<PoolObjectRecord*>(reinterpret_cast<uint8_t*>(&freeObjectRecords[i]) + 556);
}

class SceneObjects : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = &installFakeFileServices();
        resetProjectForTest(25.0);
        copyText16(systemFontFolder, 260, u"/fonts/");
        // A global that outlives a test. A node left from an earlier one would be destroyed by
        // removeAllSceneObjects and upset the counts of destroySceneObject.
        projectExtraObject = nullptr;
    }
    FileServiceLog* log_ = nullptr;
};

TEST_F(SceneObjects, CountingModeCountsEveryCandidate) {
    makeRoute(0, {{1, 1}, {2, 2}, {3, 3}});
    trackRecord(0, 0)->headObjectKind = 1;
    trackRecord(0, 2)->headObjectKind = 2;
    trackRecord(0, 1)->headObjectKind = 3;   // not a candidate
    projectHeader.extraObjectOn = 1;
    projectHeader.freeObjectCount = 4;
    for (int i = 0; i < 3; ++i) freeObjectRecords[i].objectKind = 0;
    freeObjectRecords[3].objectKind = 5;
    projectHeader.freeTextCount = 2;
    headObjectNodes[1] = fakeObject(60);     // a non-candidate's entry is cleared in both modes
    // A second argument of 0 counts without creating anything: two head objects (kinds 1 and 2),
    // the extra object, three free objects of kind 0 and two free texts make 8. Head kind 3 and
    // free object kind 5 are left out.
    EXPECT_EQ(buildProjectSceneObjects(0, 0, 0), 8);
    EXPECT_EQ(headObjectNodes[1], nullptr);
    EXPECT_EQ(log_->count("loadPoolObject") + log_->count("createImage") + log_->count("createText"), 0);
    // A second argument of 1 builds, and the count from the first call is passed on as the third.
    // The result is 0 here, not the number built.
    EXPECT_EQ(buildProjectSceneObjects(0, 1, 8), 0);
    EXPECT_EQ(log_->count("addObject"), 8);
    EXPECT_EQ(log_->count("renderFrame"), 3);  // after the heads and the extra object only
    EXPECT_EQ(log_->count("progress(100)"), 1);
    EXPECT_EQ(log_->count("muted(0)"), 4);
}

TEST_F(SceneObjects, FreeObjectListIsCompactedOverOtherKinds) {
    projectHeader.freeObjectCount = 3;
    projectHeader.currentFreeObject = 2;
    const uint8_t kinds[] = {0, 5, 1};
    for (int i = 0; i < 3; ++i) {
        freeObjectRecords[i].objectKind = kinds[i];
        // fadeIn serves as a tag, 10, 11 and 12, that shows which record ended up where.
        freeObjectRecords[i].fadeIn = int16_t(10 + i);
    }
    copyText16(freeObjectPool(0)->objectFolder, 32, u"tree");
    buildProjectSceneObjects(-1, 1, 2);
    // The record of kind 5 is dropped and the one tagged 12 moves from index 2 to 1. Nodes and
    // records shift together, so entry 2 of the node table is empty afterwards.
    EXPECT_EQ(projectHeader.freeObjectCount, 2);
    // The selection goes back to 0 and does not follow its object, which now sits at index 1.
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    EXPECT_EQ(freeObjectRecords[0].fadeIn, 10);
    EXPECT_EQ(freeObjectRecords[1].fadeIn, 12);
    EXPECT_EQ(freeObjectRecords[1].objectKind, 1);
    EXPECT_NE(FreeObjectSceneNodes[0], nullptr);
    EXPECT_NE(FreeObjectSceneNodes[1], nullptr);
    EXPECT_EQ(FreeObjectSceneNodes[2], nullptr);
    EXPECT_EQ(log_->count("progress"), 0);     // the progress requester did not open
    // a model that fails to load drops its record too
    log_->missingModels.insert(u"tree");
    // The result is 0 even though a model failed; the loss shows in freeObjectCount. The record
    // tagged 12 moves down once more, to index 0.
    EXPECT_EQ(buildProjectSceneObjects(-1, 1, 2), 0);
    EXPECT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(freeObjectRecords[0].fadeIn, 12);
}

TEST_F(SceneObjects, FailedHeadObjectIsMarkedOnLoadButNotOnRouteBuild) {
    makeRoute(2, {{1, 1}, {2, 2}});
    WaypointRecord* r = trackRecord(2, 1);
    r->headObjectKind = 1;
    copyText16(r->headObject.objectFolder, 32, u"ship");
    r->stopoverObjectKind = 2;
    copyText16(r->stopoverPicture, 260, u"/pics/a.jpg");
    r->hasText = 1;
    log_->missingModels.insert(u"ship");
    log_->missingPictures.insert(u"/pics/a.jpg");
    // The route build has to run first, because the project build below changes the kinds this
    // part expects untouched. A missing model or picture does not stop the waypoint's text from
    // being made.
    buildRouteSceneObjects(2);
    EXPECT_EQ(r->headObjectKind, 1);
    EXPECT_EQ(r->stopoverObjectKind, 2);
    EXPECT_EQ(r->hasText, 1);
    // The node tables are flat: slot * kMaxTrackPoints + point, here route 2, point 1.
    EXPECT_NE(textNodes[2 * kMaxTrackPoints + 1], nullptr);
    buildProjectSceneObjects(0, 1, 3);
    // The project build records the failures in the waypoint: the head object's kind becomes 4,
    // the stopover's 0.
    EXPECT_EQ(r->headObjectKind, 4);
    EXPECT_EQ(r->stopoverObjectKind, 0);
    EXPECT_EQ(headObjectNodes[2 * kMaxTrackPoints + 1], nullptr);
}

TEST_F(SceneObjects, TextsTakeTheirFontAndFiveLines) {
    projectHeader.freeTextCount = 2;
    freeTextRecords[0].fontStyle = 3;                       // "verdana.ttf"
    freeTextRecords[1].fontStyle = 6;
    copyText16(projectHeader.fontStyles[6].fontFile, 80, u"../../x.ttf");
    const std::u16string line = u"Rome";
    // The lines start at byte 64 and take 82 bytes each, so this is the third of five. Only the 8
    // bytes of the four letters are copied; the zero already in the record ends the text.
    std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[0]) + 64 + 82 * 2, line.c_str(), 8);
    int16_t screen = 1;
    // A 1 at byte 12 makes this text one fixed to the screen, which the log shows as
    // createText(0).
    std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 12, &screen, 2);
    buildProjectSceneObjects(-1, 1, 2);
    ASSERT_EQ(log_->texts.size(), 2u);
    // Five lines are joined by four line breaks: two before the third line and two after it.
    EXPECT_EQ(log_->texts[0], u"\n\nRome\n\n");
    EXPECT_EQ(log_->texts[1], u"\n\n\n\n");                 // empty lines still make a text
    ASSERT_EQ(log_->fonts.size(), 1u);                       // a name with a path gets no font
    EXPECT_EQ(log_->fonts[0], "/fonts/verdana.ttf");
    EXPECT_EQ(log_->count("createText(1)"), 1);
    EXPECT_EQ(log_->count("createText(0)"), 1);              // fixed to the screen
    // Both texts get a size and depth test, also the one left without a font.
    EXPECT_EQ(log_->count("setCharacterSize(24)"), 2);
    EXPECT_EQ(log_->count("setDepthTest(1)"), 2);
}

TEST_F(SceneObjects, RemoveForgetAndResetTracks) {
    // With no nodes to destroy, the current and highlighted objects are still set to null.
    removeAllSceneObjects();
    EXPECT_EQ(projectLog().count("setCurrentObject(null)"), 1);
    EXPECT_EQ(projectLog().count("setHighlightedObject(null)"), 1);
    EXPECT_EQ(projectLog().count("destroySceneObject"), 0);
    makeRoute(1, {{1, 1}, {2, 2}});
    headObjectNodes[kMaxTrackPoints + 1] = fakeObject(5);
    textNodes[kMaxTrackPoints] = fakeObject(6);
    // No free text count is set, yet entry 7 must be destroyed: removal goes through the node
    // table, not by the counts in the header.
    FreeTextSceneNodes[7] = fakeObject(7);
    projectExtraObject = fakeObject(8);
    removeAllSceneObjects();
    EXPECT_EQ(projectLog().count("destroySceneObject"), 4);
    EXPECT_EQ(headObjectNodes[kMaxTrackPoints + 1], nullptr);
    EXPECT_EQ(projectExtraObject, nullptr);
    freeObjectRecords[4].objectKind = 9;
    stopoverObjectNodes[kMaxTrackPoints] = fakeObject(9);
    // Forgetting clears the node tables and the free object kinds without destroying anything, so
    // the destroy count below stays at 4.
    forgetSceneObjects();
    EXPECT_EQ(stopoverObjectNodes[kMaxTrackPoints], nullptr);
    EXPECT_EQ(freeObjectRecords[4].objectKind, 0);
    EXPECT_EQ(projectLog().count("destroySceneObject"), 4);
    insertCameraKey(0, 0, 0.0);
    projectHeader.currentSlot = 1;
    resetTracks();
    // The loop covers the camera slot as well, which was given a key above.
    for (int s = 0; s < kTrackSlotCount; ++s)
        for (const KeyChannel& ch : trackSlots[s].channels) EXPECT_EQ(ch.count, 0);
    EXPECT_NE(waypointRecords[kMaxTrackPoints], nullptr);   // records stay allocated
    EXPECT_EQ(projectHeader.currentSlot, 1);
    EXPECT_EQ(log_->count("resetAttributeCopyWaypoint(25)"), 1);
}

}  // namespace
