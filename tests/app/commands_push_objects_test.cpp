// Free objects through the harness: added from the picker, a picture file,
// the catalogue panel and whole categories (with the progress box), the scale
// rule, changed and recoloured (a failing rebuild keeps record and object),
// and removed from a full table of 5000 in order.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/commands_push_objects_internal.h"
#include "commands_push_scene_fakes.h"
#include "editor/settings_memory.h"
#include "platform/edition.h"

namespace {

// Presses buttons by id against a scene harness and checks that the free-object records, their
// scene objects and the undo history stay in step. A test scripts the answers first (picker
// replies, picture paths, colours, failing loads), usually calls seed() next, then pushes the
// button and compares. Records and scene objects live in two parallel global arrays,
// freeObjectRecords and FreeObjectSceneNodes, with the count and current index in projectHeader.
// Several tests finish with undoStep() to prove that the recorded step restores the earlier state.
const auto kEditionLink = &currentEdition;

// Offsets into a FreeObjectRecord for recordField, which trusts the type it is given: the scale
// base is a double, the size an int16_t, and the picture path starts with a char16_t.
constexpr int32_t kScaleBaseAt = 864, kSizeAt = 544, kPictureAt = 24;

// Returns a reference into the record itself, so tests also use it to prepare a record before a
// press.
PoolObjectRecord& poolOf(int i) { return recordField<PoolObjectRecord>(freeObjectRecords[i], kFreeObjectPoolRecord); }
double scaleOf(int i) { return recordField<double>(freeObjectRecords[i], kScaleBaseAt); }
// Points at the longitude and relies on the latitude being the next double. For elements fixed on
// the screen the same two numbers are a position in percent of the view.
const double* placeOf(int i) { return &recordField<double>(freeObjectRecords[i], kFreeObjectLongitude); }

// Each test gets its own harness, but the project, the catalogue and the camera flight are globals
// that outlive it, so what the tests change there is put back in TearDown.
class FreeObjects : public ::testing::Test {
protected:
    SceneHarness h;
    FreeObjects() {
        newFreeObjectKind = 0;
        // The view holds latitude first, the records longitude first; an object placed at the
        // camera therefore reads 7.0, then 45.0.
        h.view[0] = 45.0, h.view[1] = 7.0;
    }
    void TearDown() override {
        resetCatalogue();
        newFreeObjectKind = 0;
        projectHeader.flatMapMode = 0;
        // With all four edges at zero the flat map counts as having no geographic reference, which
        // the category test on a flat map depends on.
        projectHeader.flatMapWest = projectHeader.flatMapSouth = 0;
        projectHeader.flatMapEast = projectHeader.flatMapNorth = 0;
        cameraFlight.active = 0;
        lastPicturePath[0] = 0;
    }
    // Puts a step with code 4 on top of the undo history as a marker: if it is still the newest
    // after a press, the press recorded nothing. Call this after the set-up and just before the
    // push, because it also drops the calls and messages logged so far.
    void seed() {
        recordUndo(4);
        h.calls.clear();
        h.messages.clear();
    }
    // One package "animals": rows 0-19 of category 5 (rows 3 and 4 with a place), rows 20-29 of category 6.
    void animals() {
        packageCount = 1;
        copyText16(packageTable[0].path, kPackageFieldUnits, u"animals");
        packageTable[0].rowCount = 30;
        for (int r = 0; r < 30; ++r) {
            PoolTypeRow& row = typeRowTable[0][r];
            row = PoolTypeRow{};
            row.category = r < 20 ? 5 : 6;
            copyText16(row.folderName, kPackageFieldUnits, (u"row " + utf8ToUtf16(std::to_string(r))).c_str());
            if (r == 3 || r == 4) {
                row.flags = HasPlace;
                // Longitude comes first here: an object built from row 3 is expected at 20.0,
                // 30.0.
                row.placementDefaults[0] = 20.0f, row.placementDefaults[1] = 30.0f;
            }
        }
        // The panel points at the same package and at category 5, but its object folder matches no
        // row, so a test can tell the panel's object from a table row.
        copyText16(h.catalogue.packageName, 32, u"animals");
        setPoolCategory(h.catalogue, 5);
        copyText16(h.catalogue.objectFolder, 32, u"panel object");
    }
};

TEST_F(FreeObjects, PickerAddsOneObjectAtTheCamera) {
    h.pickerAnswers.push_back({PickerAccepted | PickerObjectChanged, u"Lion"});
    seed();
    h.push(901);
    ASSERT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    EXPECT_EQ(SceneHarness::nameOf(FreeObjectSceneNodes[0]), u"Lion");
    EXPECT_EQ(std::u16string(poolOf(0).objectFolder), u"Lion");
    EXPECT_EQ(placeOf(0)[0], 7.0);
    EXPECT_EQ(placeOf(0)[1], 45.0);
    // No real size was chosen, so the scale base falls back to the model's radius.
    EXPECT_EQ(scaleOf(0), h.radius);
    EXPECT_EQ(h.pickerModes.back(), 1);   // on the globe: the bulk import is offered
    EXPECT_EQ(h.newestUndoCode(), 139);
    // The editor's view has to be suspended for as long as the picker is open, and resumed after
    // it.
    EXPECT_LT(h.indexOf("suspendEditorView"), h.indexOf("objectPicker"));
    EXPECT_LT(h.indexOf("objectPicker"), h.indexOf("resumeEditorView"));
    EXPECT_TRUE(h.called("drawSidePanel"));
    // Undoing the addition must remove both the record and its scene object.
    undoStep();
    EXPECT_EQ(projectHeader.freeObjectCount, 0);
    EXPECT_EQ(h.onGlobe(), 0);
}

// Covers three ways to end without an object: no picker answer at all, an answer lacking the
// accepted flag, and an accepted model whose load fails. None may leave a record or an undo step.
TEST_F(FreeObjects, PickerCancelledOrModelMissingAddsNothing) {
    struct Case {
        const char* name;
        std::deque<SceneHarness::PickerAnswer> answers;
        int failLoads;
    } cases[] = {
        {"cancelled", {}, 0},
        {"not accepted", {{PickerObjectChanged, u"Lion"}}, 0},
        {"model missing", {{PickerAccepted, u"Lion"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.pickerAnswers = c.answers;
        h.failLoads = c.failLoads;
        // Seeding again in each round gives every case a fresh marker and an empty call log.
        seed();
        h.push(901);
        EXPECT_EQ(projectHeader.freeObjectCount, 0);
        EXPECT_EQ(h.newestUndoCode(), 4);
        // The preview is redrawn even though nothing was added.
        EXPECT_TRUE(h.called("invalidatePreview"));
    }
}

TEST_F(FreeObjects, ScreenFixedObjectsStartInTheCentre) {
    // The kind is a set of bits: 1 means a picture, 2 means fixed on the screen. With 2 alone the
    // object picker still opens, but in mode 0, without the bulk import.
    newFreeObjectKind = 2;
    h.pickerAnswers.push_back({PickerAccepted, u"Sign"});
    h.push(901);
    ASSERT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(h.pickerModes.back(), 0);
    EXPECT_EQ(recordField<int16_t>(freeObjectRecords[0], kFreeObjectScreenFixed), 1);
    EXPECT_EQ(placeOf(0)[0], 50.0);
    EXPECT_EQ(placeOf(0)[1], 50.0);
}

// The base is 500000 divided by the real size when one was chosen, so 250 gives 2000. Regional
// packages take 500000 regardless, and without a chosen size the model's radius counts. On a
// georeferenced flat map the result is further multiplied by the degrees from south to north over
// the map's height: 2000 * 20 / 0.5 = 80000.
TEST_F(FreeObjects, ScaleBaseRule) {
    struct Case {
        const char16_t* package;
        float realSize;
        bool realSizeChosen;
        bool georeferenced;
        double expected;
    } cases[] = {
        {u"animals", 250.0f, true, false, 2000.0},
        {u"europa", 250.0f, true, false, 500000.0},     // regional: whatever its real size
        {u"tqv_asien", 3.0f, true, false, 500000.0},
        {u"animals", 250.0f, false, false, 7.0},        // the model's radius
        {u"animals", 250.0f, true, true, 2000.0 * 20.0 / 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        PoolObjectRecord r{};
        copyText16(r.packageName, 32, c.package);
        // Element 6 holds the real size; the later panel test sets it the same way.
        r.floats[6] = c.realSize;
        projectHeader.flatMapMode = c.georeferenced ? 1 : 0;
        projectHeader.flatMapSouth = c.georeferenced ? 40.0 : 0.0;
        projectHeader.flatMapNorth = c.georeferenced ? 60.0 : 0.0;
        projectHeader.flatMapExtent[3] = 0.5;
        EXPECT_DOUBLE_EQ(objectScaleBase(r, nullptr, c.realSizeChosen, true), c.expected);
        // With the last argument false the map factor is left out, even on the same georeferenced
        // map.
        if (c.georeferenced) { EXPECT_DOUBLE_EQ(objectScaleBase(r, nullptr, true, false), 2000.0); }
    }
}

TEST_F(FreeObjects, AllOfATypeStopsAtAFullTableAndClosesTheBox) {
    animals();
    // Leaves exactly one free slot, so the import of 20 rows must stop after its first object.
    h.addFreeObjects(kMaxFreeObjects - 1);
    h.pickerAnswers.push_back({PickerAccepted | PickerImportAll, u""});
    // Index kMaxFreeObjects - 1 is that free slot, just past the current count. It gets its
    // package and category before the press, as the scripted picker answer names no folder.
    copyText16(poolOf(kMaxFreeObjects - 1).packageName, 32, u"animals");
    setPoolCategory(poolOf(kMaxFreeObjects - 1), 5);
    seed();
    h.push(901);
    EXPECT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects);
    // Progress is reported for all 20 rows although only one model is loaded, so the box still
    // runs to its end and is closed.
    EXPECT_EQ(h.progress.size(), 20u);
    EXPECT_EQ(h.progressOpen, 0);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(std::u16string(poolOf(kMaxFreeObjects - 1).objectFolder), u"row 0");
    EXPECT_EQ(h.newestUndoCode(), 139);
    EXPECT_EQ(h.count("loadPoolObject"), 1);
}

TEST_F(FreeObjects, CategoryFromThePanelOneStepPerObject) {
    animals();
    h.catalogue.colour = 0xFF123456;   // the panel's colour and style are not the rows'
    setPoolStyleIndex(h.catalogue, 3);
    seed();
    h.push(3706);
    ASSERT_EQ(projectHeader.freeObjectCount, 20);
    // One step from seed() and one for each of the 20 objects, so each can be undone on its own.
    EXPECT_EQ(undoDepth, 21);
    EXPECT_EQ(projectHeader.currentFreeObject, 19);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(poolOf(i).colour, 0u);
        EXPECT_EQ(poolStyleIndex(poolOf(i)), 0);
        // Category 5 fills rows 0 to 19 from the start of the table, so the row index equals the
        // object's position.
        EXPECT_EQ(poolRowIndex(poolOf(i)), i);
        EXPECT_EQ(poolCategory(poolOf(i)), 5);
    }
    // Rows with a place stand there on the globe.
    EXPECT_EQ(placeOf(3)[0], 20.0);
    EXPECT_EQ(placeOf(3)[1], 30.0);
    // Row 5 has no place of its own and goes to the camera's longitude.
    EXPECT_EQ(placeOf(5)[0], 7.0);
    EXPECT_EQ(h.progressOpen, 0);
    EXPECT_EQ(h.progress.front(), 0.0f);
}

TEST_F(FreeObjects, CategoryOnAFlatMapWithoutReferenceStaysAtTheCamera) {
    animals();
    // Only the mode is switched on and the map's edges stay at zero, so the degrees given in rows
    // 3 and 4 have no meaning on this map and the camera's place is used.
    projectHeader.flatMapMode = 1;
    h.push(3706);
    ASSERT_EQ(projectHeader.freeObjectCount, 20);
    EXPECT_EQ(placeOf(3)[0], 7.0);
    EXPECT_EQ(placeOf(3)[1], 45.0);
    EXPECT_EQ(cameraFlight.active, 0);
}

TEST_F(FreeObjects, InsertThePanelsObject) {
    animals();
    h.realSize = 1;
    h.catalogue.floats[6] = 100.0f;
    // Both flags are set here: the panel's object has a place and is asked to use it, which also
    // starts the camera flight checked below.
    setPoolFlags(h.catalogue, HasPlace | UsePlace);
    h.catalogue.floats[0] = 11.0f, h.catalogue.floats[1] = 22.0f;
    seed();
    h.push(3712);
    ASSERT_EQ(projectHeader.freeObjectCount, 1);
    // The real size of 100 gives 500000 / 100 = 5000.
    EXPECT_EQ(scaleOf(0), 5000.0);
    EXPECT_EQ(placeOf(0)[0], 11.0);
    EXPECT_EQ(cameraFlight.active, 1);
    EXPECT_EQ(keepCatalogueScroll, 0);
    EXPECT_EQ(h.newestUndoCode(), 139);
    // Remembered settings must be recalled before the object enters the scene. The second search
    // starts at the model's load, so it finds the addObject that follows it.
    EXPECT_LT(h.indexOf("recallFreeObjectSettings"), h.indexOf("addObject", h.indexOf("loadPoolObject")));
}

// The question about the photo's position is asked only for a picture on the globe. Yes puts the
// picture there and moves the view; no leaves it at the camera. On a flat map or on the screen the
// position is ignored without asking.
TEST_F(FreeObjects, PictureWithAPhotoPosition) {
    struct Case {
        const char* name;
        int kind;         // newFreeObjectKind
        bool flatMap;
        int answer;
        double lon, lat;  // where it stands
        bool asked;
    } cases[] = {
        {"taken", 1, false, kAnswerYes, 9.5, 47.25, true},
        {"declined", 1, false, kAnswerNo, 7.0, 45.0, true},
        {"flat map", 1, true, kAnswerYes, 7.0, 45.0, false},
        {"on the screen", 3, false, kAnswerYes, 50.0, 50.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newFreeObjectKind = c.kind;
        // Restored for every row, because the row that accepts the position moves the viewpoint
        // while later rows expect the camera at 7 / 45.
        h.view[0] = 45.0, h.view[1] = 7.0;
        projectHeader.flatMapMode = c.flatMap ? 1 : 0;
        h.pictures = {u"/photos/trip/summit.jpg"};
        h.photoPositions[u"/photos/trip/summit.jpg"] = {9.5, 47.25};
        h.answers = {c.answer};
        seed();
        h.push(901);
        // The rows share one table and add to it, so the new picture is the last record rather
        // than record 0.
        const int i = projectHeader.freeObjectCount - 1;
        ASSERT_GE(i, 0);
        EXPECT_EQ(freeObjectRecords[i].objectKind, 1);
        EXPECT_EQ(placeOf(i)[0], c.lon);
        EXPECT_EQ(placeOf(i)[1], c.lat);
        EXPECT_EQ(h.shown(479), c.asked);
        EXPECT_EQ(h.called("setViewpointClamped"), c.answer == kAnswerYes && c.asked);
        EXPECT_EQ(std::u16string(poolOf(i).displayName), u"summit.jpg");
        EXPECT_EQ(std::u16string(&recordField<char16_t>(freeObjectRecords[i], kPictureAt)), u"/photos/trip/summit.jpg");
        // Pictures start with a fixed scale base of 100, whatever the rule for models gives.
        EXPECT_EQ(scaleOf(i), 100.0);
        EXPECT_EQ(std::u16string(lastPicturePath), u"/photos/trip/summit.jpg");
        EXPECT_EQ(h.newestUndoCode(), 139);
        EXPECT_FALSE(h.called("setCurrent"));   // a new picture is not made current
    }
}

// A new picture takes the settings remembered for its own kind, also in a slot
// whose earlier object stood on the globe (the flag is set before the recall).
TEST_F(FreeObjects, PictureRecallsTheSettingsOfItsOwnKind) {
    const auto savedRecall = pushServices.recallFreeObjectSettings;
    // The real recall function replaces the harness's own for this test, since the remembered
    // sizes are what is being checked; the earlier one is put back at the end.
    pushServices.recallFreeObjectSettings = recallFreeObjectSettings;
    ElementSettingsMemory memory = readElementSettingsMemory();
    // Two different sizes, so that recalling the wrong kind's memory gives a wrong number: 77 for
    // pictures fixed on the screen, 33 for those on the globe.
    memory.freeImageStaticMemory.size = 77;
    memory.freeImageDynamicMemory.size = 33;
    writeElementSettingsMemory(memory);
    const struct Case {
        int kind;        // newFreeObjectKind
        int16_t size;    // remembered for that kind
    } cases[] = {{3, 77}, {1, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // This is the slot the next press will fill. It is dirtied on purpose, as a removed object
        // may leave its data behind.
        FreeObjectRecord& slot = freeObjectRecords[projectHeader.freeObjectCount];
        slot.objectKind = 0;
        recordField<int16_t>(slot, kFreeObjectScreenFixed) = c.kind == 3 ? 0 : 1;   // the other kind's flag
        newFreeObjectKind = c.kind;
        h.pictures = {u"/photos/flag.png"};
        seed();
        h.push(901);
        const int i = projectHeader.freeObjectCount - 1;
        ASSERT_GE(i, 0);
        EXPECT_EQ(recordField<int16_t>(freeObjectRecords[i], kFreeObjectScreenFixed), c.kind == 3 ? 1 : 0);
        EXPECT_EQ(recordField<int16_t>(freeObjectRecords[i], kSizeAt), c.size);
    }
    // The settings memory is global and would carry 77 and 33 into later tests.
    resetSettingsMemory(kAllSettingsMemory);
    pushServices.recallFreeObjectSettings = savedRecall;
}

TEST_F(FreeObjects, DeletingFromAFullTableKeepsTheOthersInOrder) {
    h.addFreeObjects(kMaxFreeObjects);
    projectHeader.currentFreeObject = 1234;
    // Kept only to look up its address afterwards; the object is gone once the removal is
    // confirmed.
    KST::Object* removed = FreeObjectSceneNodes[1234];
    // A declined question must leave the table and the undo marker untouched.
    h.answers = {kAnswerNo};
    seed();
    h.push(902);
    EXPECT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects);
    EXPECT_EQ(h.newestUndoCode(), 4);

    h.answers = {kAnswerYes};
    seed();
    h.push(902);
    ASSERT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects - 1);
    EXPECT_EQ(h.newestUndoCode(), 141);
    EXPECT_EQ(h.live.count(removed), 0u);
    EXPECT_EQ(h.onGlobe(), kMaxFreeObjects - 1);
    for (int i = 0; i < kMaxFreeObjects - 1; ++i) {
        // Records after the gap move down by one: index 1233 still holds object 1233, index 1234
        // now holds object 1235.
        const int was = i < 1234 ? i : i + 1;
        const std::u16string name = u"object " + utf8ToUtf16(std::to_string(was));
        // An assertion that stops at the first mismatch, since one wrong shift would otherwise
        // report thousands of lines.
        ASSERT_EQ(SceneHarness::nameOf(FreeObjectSceneNodes[i]), name) << i;
        ASSERT_EQ(std::u16string(poolOf(i).displayName), name) << i;
    }
    // The last node must be cleared after the shift, or two entries would point at the same scene
    // object.
    EXPECT_EQ(FreeObjectSceneNodes[kMaxFreeObjects - 1], nullptr);
    // The index stays where it was and so selects the object that followed the removed one.
    EXPECT_EQ(projectHeader.currentFreeObject, 1234);
    // The press state must not go on pointing at an object that no longer exists.
    EXPECT_EQ(pressState.pressedObject, nullptr);
    // The undo has to open the gap again, putting the record back at 1234 and not at the end, and
    // rebuild its scene object.
    undoStep();
    ASSERT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects);
    EXPECT_EQ(std::u16string(poolOf(1234).displayName), u"object 1234");
    EXPECT_NE(FreeObjectSceneNodes[1234], nullptr);
}

TEST_F(FreeObjects, DeletingFromTheListFliesToTheListedObject) {
    h.addFreeObjects(3);
    // The list's choice and the current object differ deliberately, so the checks can tell which
    // of them the command follows.
    h.choice(900, 1);
    projectHeader.currentFreeObject = 0;
    // Only this record is given longitude 15, so a flight target of 15 shows that the camera went
    // to the listed object.
    recordField<double>(freeObjectRecords[1], kFreeObjectLongitude) = 15.0;
    // Suppresses the question before a removal, so no answer needs scripting and no message may
    // appear.
    programSettings.suppressedQuestions |= 0x40;
    seed();
    h.push(3713);
    EXPECT_TRUE(h.messages.empty());
    ASSERT_EQ(projectHeader.freeObjectCount, 2);
    EXPECT_EQ(h.newestUndoCode(), 4);   // no step
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    EXPECT_EQ(cameraFlight.active, 1);
    EXPECT_EQ(cameraFlight.target[0], 15.0);
    EXPECT_EQ(cameraFlight.start[6], 0.0);
    EXPECT_EQ(cameraFlight.target[6], 0.0);
}

// ---- Changes: a rebuild that fails keeps record and object --------------------------------------

struct ChangeCase {
    const char* name;
    uint32_t id;
    int kind;                 // of the current object
    // Queues the answers and failures for one press; an empty script means that the user cancels,
    // or that nothing is asked.
    std::function<void(SceneHarness&)> script;
    bool changes;
};

// Runs each command that rebuilds the current object, once with success and again with failure or
// cancellation where that applies. The replacement must exist before the old object is given up,
// so a failed case keeps the same pointer and a record that is identical byte for byte.
TEST_F(FreeObjects, ChangesReplaceOnlyWhatWasBuilt) {
    animals();
    const ChangeCase cases[] = {
        {"903 model", 903, 0, [](SceneHarness& s) { s.pickerAnswers.push_back({PickerAccepted | PickerObjectChanged, u"Bear"}); }, true},
        {"903 model fails", 903, 0, [](SceneHarness& s) { s.pickerAnswers.push_back({PickerAccepted, u"Bear"}); s.failLoads = 1; }, false},
        {"903 picker cancelled", 903, 0, [](SceneHarness&) {}, false},
        {"903 picture", 903, 1, [](SceneHarness& s) { s.pictures = {u"/p/new.png"}; }, true},
        {"903 picture fails", 903, 1, [](SceneHarness& s) { s.pictures = {u"/p/new.png"}; s.failPictures = 1; }, false},
        {"903 picture cancelled", 903, 1, [](SceneHarness&) {}, false},
        {"3714", 3714, 0, [](SceneHarness&) {}, true},
        {"3714 fails", 3714, 0, [](SceneHarness& s) { s.failLoads = 1; }, false},
        {"3711", 3711, 0, [](SceneHarness& s) { s.colours = {0xFF00FF00}; }, true},
        {"3711 fails", 3711, 0, [](SceneHarness& s) { s.colours = {0xFF00FF00}; s.failLoads = 1; }, false},
        {"3711 cancelled", 3711, 0, [](SceneHarness&) {}, false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a rebuilt table of two objects. Nodes and count are cleared
        // together with the harness's set of living objects, so no entry refers to an object of
        // the previous case.
        for (KST::Object*& o : FreeObjectSceneNodes) o = nullptr;
        projectHeader.freeObjectCount = 0;
        h.live.clear();
        h.addFreeObjects(2, c.kind);
        // The second object is current, so a command that always worked on record 0 would be
        // noticed.
        projectHeader.currentFreeObject = 1;
        const FreeObjectRecord before = freeObjectRecords[1];
        KST::Object* old = FreeObjectSceneNodes[1];
        c.script(h);
        seed();
        h.push(c.id);
        // Answers and failures that a press did not use up would otherwise be consumed by the next
        // case.
        h.failLoads = h.failPictures = 0;
        h.pickerAnswers.clear();
        h.pictures.clear();
        h.colours.clear();
        EXPECT_EQ(projectHeader.freeObjectCount, 2);
        EXPECT_EQ(h.onGlobe(), 2);   // exactly one scene object for the changed record
        if (!c.changes) {
            EXPECT_EQ(std::memcmp(&before, &freeObjectRecords[1], sizeof before), 0);
            EXPECT_EQ(FreeObjectSceneNodes[1], old);
            EXPECT_EQ(h.newestUndoCode(), 4);
            continue;
        }
        EXPECT_NE(FreeObjectSceneNodes[1], old);
        // The replaced object must have been deleted, not merely taken out of the node table.
        EXPECT_EQ(h.live.count(old), 0u);
        EXPECT_EQ(h.newestUndoCode(), 140);
        EXPECT_NE(std::memcmp(&before, &freeObjectRecords[1], sizeof before), 0);
        undoStep();
        // After the undo only the pool reference is compared, not the whole record as in the
        // failing cases.
        EXPECT_EQ(std::memcmp(&poolOf(1), &recordField<PoolObjectRecord>(before, kFreeObjectPoolRecord),
                              sizeof(PoolObjectRecord)), 0);
    }
}

// A new colour means a rebuilt model, so the test checks that the folder and the scene object's
// name are still the old ones, and that undo brings back the first colour.
TEST_F(FreeObjects, RecolourKeepsTheRestOfTheReference) {
    h.addFreeObjects(1);
    poolOf(0).colour = 0xFF0000FF;
    h.colours = {0xFF00FF00};
    h.push(3711);
    EXPECT_EQ(poolOf(0).colour, 0xFF00FF00u);
    EXPECT_EQ(std::u16string(poolOf(0).objectFolder), u"object 0");
    EXPECT_EQ(SceneHarness::nameOf(FreeObjectSceneNodes[0]), u"object 0");
    undoStep();
    EXPECT_EQ(poolOf(0).colour, 0xFF0000FFu);
}

}  // namespace
