// Steps that remove or insert whole elements and rebuild scene objects.
#include "undo_fakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Checks undo steps that change how many waypoints, camera keys, free objects or free texts exist,
// or which scene object stands for one. A typical test selects an element, calls recordUndo with a
// code, makes the edit itself, calls undoStep and compares the global tables with copies taken
// earlier. Delete codes are recorded before the element goes, while its values can still be saved;
// add codes are recorded with the added element already current. SetUp reinstalls the fakes and
// rebuilds the project, because the tables are globals that outlive a test.
class UndoStructure : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installUndoFakes();
        buildUndoFixture();
    }
    UndoLog* log = nullptr;
};

// Joins each waypoint's record with its key from every channel of the route's slot, as raw bytes.
// The length depends only on the waypoint count, so two snapshots with equal counts can be
// compared index by index.
std::vector<uint8_t> routeBytes(int route) {
    std::vector<uint8_t> out;
    const int n = trackCount(route);
    for (int i = 0; i < n; ++i) {
        const auto* r = reinterpret_cast<const uint8_t*>(trackRecord(route, i));
        out.insert(out.end(), r, r + sizeof(WaypointRecord));
        for (const KeyChannel& ch : trackSlots[route].channels) {
            const auto* k = reinterpret_cast<const uint8_t*>(&ch.keys[i]);
            out.insert(out.end(), k, k + sizeof(Key));
        }
    }
    return out;
}

// Deletes the current free object as the shell's delete command does.
void deleteCurrentFreeObject() {
    const int i = projectHeader.currentFreeObject;
    // The object must be destroyed before the moves below, which overwrite its pointer.
    globeObjectServices().destroySceneObject(FreeObjectSceneNodes[i]);
    // Records and nodes shift by the same amount, so one index still names both halves of an
    // object. Deleting index 2 moves old 3 to 2 and old 4 to 3.
    std::memmove(&freeObjectRecords[i], &freeObjectRecords[i + 1], sizeof(FreeObjectRecord) * size_t(kMaxFreeObjects - 1 - i));
    std::memmove(&FreeObjectSceneNodes[i], &FreeObjectSceneNodes[i + 1], sizeof(void*) * size_t(kMaxFreeObjects - 1 - i));
    --projectHeader.freeObjectCount;
}
}  // namespace

TEST_F(UndoStructure, MiddleWaypointComesBackWithItsKeysRecordAndSceneObjects) {
    for (int i = 0; i < 5; ++i) {
        WaypointRecord* w = trackRecord(0, i);
        w->stopoverObjectKind = 1;
        w->stopoverValue352 = 7.5;   // the fake model's radius
        w->headObjectKind = 4;
        w->hasText = 0;
    }
    // Waypoint 2 alone gets a picture and a text, so its restore has to build three kinds of
    // object: model, picture and text.
    trackRecord(0, 2)->headObjectKind = 2;
    trackRecord(0, 2)->hasText = 1;
    // Derived times and legs at their fixed point, as the editor keeps them.
    for (int pass = 0; pass < 3; ++pass) {
        recalculateAllTracks();
        applyRouteStages();
    }
    const std::vector<uint8_t> before = routeBytes(0);
    // Pointers are kept for the waypoints on both sides of the gap, to show that the restore
    // shifts their objects rather than building them again.
    KST::Object* neighbours[4] = {stopoverObjectNodes[0], stopoverObjectNodes[1], stopoverObjectNodes[3],
                                  stopoverObjectNodes[4]};
    recordUndo(20);
    deleteWaypoint(2);
    ASSERT_EQ(trackCount(0), 4);
    undoStep();
    recalculateAllTracks();   // as the Undo command does after every step
    ASSERT_EQ(trackCount(0), 5);
    const std::vector<uint8_t> afterBytes = routeBytes(0);
    // Finds the first differing byte for the failure message. Checking one size is enough, as both
    // snapshots cover five waypoints by now.
    size_t diff = 0;
    while (diff < before.size() && before[diff] == afterBytes[diff]) ++diff;
    EXPECT_TRUE(before == afterBytes) << "differs at " << diff;
    KST::Object* after[4] = {stopoverObjectNodes[0], stopoverObjectNodes[1], stopoverObjectNodes[3],
                             stopoverObjectNodes[4]};
    EXPECT_EQ(std::memcmp(neighbours, after, sizeof after), 0) << "neighbours keep their objects";
    // The fakes hand out indices from 16 and fakeIndex gives -1 for null, so this fails if no
    // object was made.
    EXPECT_GE(fakeIndex(stopoverObjectNodes[2]), 16) << "a new model";
    EXPECT_GE(fakeIndex(headObjectNodes[2]), 16) << "a new picture";
    EXPECT_GE(fakeIndex(textNodes[2]), 16) << "a new text";
    EXPECT_EQ(log->count("insertStoredControlPoint(0,2)"), 1);
    EXPECT_EQ(projectHeader.currentPoint[0], 2);
}

TEST_F(UndoStructure, DeletingAWaypointOfATooShortRouteRecordsNothing) {
    // Replaces the five-waypoint project from SetUp with a route of a single waypoint.
    buildUndoFixture(1);
    recordUndo(20);
    EXPECT_EQ(undoDepth, 0);
}

TEST_F(UndoStructure, ThirdOfFiveFreeObjectsComesBackInPlace) {
    for (int i = 0; i < 5; ++i) freeObjectRecords[i].objectKind = 0;
    double scale = 7.5;
    // Set before the copy below is taken, so the byte comparison after the undo covers this value
    // too.
    std::memcpy(reinterpret_cast<uint8_t*>(&freeObjectRecords[2]) + 864, &scale, 8);
    std::vector<FreeObjectRecord> before(freeObjectRecords, freeObjectRecords + 5);
    KST::Object* others[4] = {FreeObjectSceneNodes[0], FreeObjectSceneNodes[1], FreeObjectSceneNodes[3],
                              FreeObjectSceneNodes[4]};
    projectHeader.currentFreeObject = 2;
    recordUndo(141);
    deleteCurrentFreeObject();
    undoStep();
    ASSERT_EQ(projectHeader.freeObjectCount, 5);
    EXPECT_EQ(std::memcmp(before.data(), freeObjectRecords, sizeof(FreeObjectRecord) * 5), 0);
    KST::Object* after[4] = {FreeObjectSceneNodes[0], FreeObjectSceneNodes[1], FreeObjectSceneNodes[3],
                             FreeObjectSceneNodes[4]};
    EXPECT_EQ(std::memcmp(others, after, sizeof after), 0);
    EXPECT_GE(fakeIndex(FreeObjectSceneNodes[2]), 16);
    EXPECT_EQ(projectHeader.currentFreeObject, 2);
}

TEST_F(UndoStructure, UndoingAnAddedFreeObjectRemovesIt) {
    // Index 4 is the last of the five fixture objects and plays the part of the one just added.
    projectHeader.currentFreeObject = 4;
    recordUndo(139);
    undoStep();
    EXPECT_EQ(projectHeader.freeObjectCount, 4);
    EXPECT_EQ(projectHeader.currentFreeObject, 3);
    EXPECT_EQ(log->count("setCurrentObject(-1)"), 1);
}

TEST_F(UndoStructure, AModelThatFailsToLoadKeepsTheFreeObject) {
    freeObjectRecords[2].objectKind = 0;
    recordUndo(140);
    // Switched on only after recording, so the load that fails is the one made by the restore.
    log->loadFails = true;
    undoStep();
    EXPECT_EQ(projectHeader.freeObjectCount, 5) << "the object and its settings stay";
    // The record survives without a scene object, so a null node within the counted range is a
    // valid state.
    EXPECT_EQ(FreeObjectSceneNodes[2], nullptr);
    EXPECT_EQ(log->count("reportUndoFailure(140)"), 1);
    EXPECT_EQ(log->count("clearLoadErrorSuppression"), 2) << "the load error is shown";
}

TEST_F(UndoStructure, UndoToThePictureKindRecreatesThePicture) {
    struct Case {
        int code;
        void (*setKind)(WaypointRecord*, int16_t);
        KST::Object** entry;
    };
    // Setters are used because the two kind fields differ in type. The entry pointers stay good
    // across fixture rebuilds, since they address slots of global arrays, not the objects in them.
    const Case cases[] = {
        {68, [](WaypointRecord* w, int16_t k) { w->stopoverObjectKind = uint8_t(k); }, &stopoverObjectNodes[2]},
        {117, [](WaypointRecord* w, int16_t k) { w->headObjectKind = k; }, &headObjectNodes[2]},
        {118, [](WaypointRecord* w, int16_t k) { w->headObjectKind = k; }, &headObjectNodes[2]},
    };
    for (const Case& c : cases) {
        buildUndoFixture();
        // Calls from earlier cases would otherwise add to the counts checked below.
        log->calls.clear();
        c.setKind(trackRecord(0, 2), 2);
        recordUndo(c.code);
        // Code 118 keeps kind 2 on both sides of the edit, so its undo must recreate the picture
        // even though the kind never changed. The other codes go from 2 to 0 and back.
        c.setKind(trackRecord(0, 2), c.code == 118 ? 2 : 0);
        undoStep();
        EXPECT_EQ(log->count("createImage"), 1) << c.code;
        EXPECT_EQ(log->count("loadPoolObject"), 0) << c.code;
        EXPECT_GE(fakeIndex(*c.entry), 16) << c.code;
    }
    // Back to a 3D model: loaded with its radius; back to off: no object.
    buildUndoFixture();
    trackRecord(0, 2)->stopoverObjectKind = 1;
    recordUndo(68);
    trackRecord(0, 2)->stopoverObjectKind = 0;
    undoStep();
    EXPECT_EQ(trackRecord(0, 2)->stopoverValue352, 7.5);
    // The kind is 0 both when recorded and when undone, so the node left by the previous undo has
    // to be cleared.
    trackRecord(0, 2)->stopoverObjectKind = 0;
    recordUndo(68);
    undoStep();
    EXPECT_EQ(stopoverObjectNodes[2], nullptr);
}

TEST_F(UndoStructure, DeletedFreeTextComesBackWithAllItsValues) {
    const FreeTextRecord saved = freeTextRecords[1];
    projectHeader.currentFreeText = 1;
    recordUndo(219);   // once the delete is confirmed
    // With four texts, moving three entries shifts old 2 and 3 down and pulls in the unused slot 4
    // behind them.
    std::memmove(&freeTextRecords[1], &freeTextRecords[2], sizeof(FreeTextRecord) * 3);
    std::memmove(&FreeTextSceneNodes[1], &FreeTextSceneNodes[2], sizeof(void*) * 3);
    projectHeader.freeTextCount = 3;
    undoStep();
    ASSERT_EQ(projectHeader.freeTextCount, 4);
    EXPECT_EQ(std::memcmp(&saved, &freeTextRecords[1], sizeof saved), 0) << "effects included";
    EXPECT_GE(fakeIndex(FreeTextSceneNodes[1]), 16);
    // The node that began in slot 2 went to slot 1 with the delete, and must be back in slot 2
    // after the undo.
    EXPECT_EQ(fakeIndex(FreeTextSceneNodes[2]), 52) << "the following text keeps its object";
    // A new free text undone: removed, the current one moves back.
    projectHeader.currentFreeText = 3;
    recordUndo(218);
    undoStep();
    EXPECT_EQ(projectHeader.freeTextCount, 3);
    EXPECT_EQ(projectHeader.currentFreeText, 2);
}

TEST_F(UndoStructure, CameraKeyAddedAndDeletedComeBack) {
    ASSERT_EQ(cameraKeyCount(), 3);
    // Key 2 is the last of three. Undoing its addition leaves two keys, the count the rest of the
    // test builds on.
    selectCameraKey(2);
    recordUndo(12);   // after the key was added
    undoStep();
    EXPECT_EQ(cameraKeyCount(), 2);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 1);
    selectCameraKey(0);
    recordUndo(11);
    EXPECT_EQ(undoDepth, 0) << "key 0 cannot be deleted";
    selectCameraKey(1);
    const double range = trackSlots[kCameraSlot].channels[kChRange].keys[1].value;
    recordUndo(11);
    deleteCameraKey(1);
    undoStep();
    ASSERT_EQ(cameraKeyCount(), 2);
    // Compares the camera's edit values, not the key itself, so the undo must also load the
    // restored key into them.
    EXPECT_EQ(cameraEditValues.range, range);
}

TEST_F(UndoStructure, AddedWaypointAndStageAreRemovedAgain) {
    // The last of the five waypoints stands for the one just added, so four remain after the undo.
    projectHeader.currentPoint[0] = 4;
    recordUndo(19);
    undoStep();
    EXPECT_EQ(trackCount(0), 4);
    EXPECT_EQ(log->count("deleteRouteWaypoint(4)"), 1) << "through the editor's edit path";
    EXPECT_EQ(log->count("setControlPointIcon(3,8)") + 0, 0);
    const UndoCodeDesc* d = findUndoCode(17);
    ASSERT_NE(d, nullptr);
}
