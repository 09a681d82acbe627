// The "Select object" buttons of waypoints through the harness: picker and
// picture dialog, the cancelled picker that shows the same object again, the
// easy-assist defaults and the head object's reset on another object.
#include <gtest/gtest.h>

#include "commands_push_scene_fakes.h"
#include "platform/edition.h"
#include "undo/undo.h"

namespace {

// The tests press the object buttons of a waypoint with prepared picker or file chooser answers,
// then compare the stored record, the scene node and the harness's set of live objects. A button
// press replaces the node even when the dialog is cancelled, so the tests look at node identity as
// well as the name. Each case plants an old object, queues the answers, pushes the command and
// empties the live set for the next case. Records, node arrays and the header are global; the
// constructor builds the route again for each test.
const auto kEditionLink = &currentEdition;

class WaypointObjects : public ::testing::Test {
protected:
    SceneHarness h;
    // Selects the middle one of three points, so an edit that lands on a neighbour shows up as a
    // missing change at index 1.
    WaypointObjects() {
        makeRoute({1, 2, 3});
        currentWaypoint() = 1;
    }
    void TearDown() override { projectHeader.easyAssist = 0; }
    WaypointRecord& point(int p = 1) { return *trackRecord(0, p); }
    // Returns a reference into the global array, so a test can plant a node through it and later
    // read what the command put there.
    KST::Object*& stopoverNode(int p = 1) { return stopoverObjectNodes[p]; }
    KST::Object*& headNode(int p = 1) { return headObjectNodes[p]; }
    // Puts a step with code 4 on top, so a different newest code afterwards proves that the push
    // recorded its own step. Call this after the nodes are planted and right before the push.
    void seed() {
        recordUndo(4);
        h.calls.clear();
        h.messages.clear();
    }
    // The waypoint shows `name` as its stopover or head object.
    void showing(KST::Object*& node, const char16_t* name) {
        // The node must also enter the live set, since the tests tell a removed object from a
        // present one by membership there.
        node = h.make(name);
        h.live.insert(node);
    }
};

// One press of a "Select object" button. The id decides which side is tested, 616 for the head
// object and 521 for the stopover object. An empty answer queue stands for a cancelled picker.
struct PickCase {
    const char* name;
    uint32_t id;
    int undo;
    std::deque<SceneHarness::PickerAnswer> answers;
    const char16_t* shown;    // the object the waypoint shows afterwards
    bool recalled;            // the remembered settings were given
};

TEST_F(WaypointObjects, CatalogueObjectsFromThePicker) {
    const PickCase cases[] = {
        {"stopover chosen", 521, 70, {{PickerAccepted | PickerObjectChanged, u"Tent"}}, u"Tent", true},
        {"stopover cancelled", 521, 70, {}, u"Old", false},
        {"head chosen", 616, 118, {{PickerAccepted | PickerObjectChanged, u"Bus"}}, u"Bus", true},
        {"head same object", 616, 118, {{PickerAccepted, u""}}, u"Old", false},
        {"head cancelled", 616, 118, {}, u"Old", false},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool head = c.id == 616;
        // Kind 1 makes both buttons open the catalogue picker; with kind 2 the same ids open the
        // picture chooser.
        point().stopoverObjectKind = 1;
        point().headObjectKind = 1;
        PoolObjectRecord& ref = head ? point().headObject : point().stopoverObject;
        copyText16(ref.objectFolder, 32, u"Old");
        KST::Object*& node = head ? headNode() : stopoverNode();
        showing(node, u"Old");
        // Kept only to compare and look up the address. The push removes this object, so it must
        // not be dereferenced afterwards.
        KST::Object* old = node;
        h.pickerAnswers = c.answers;
        seed();
        h.push(c.id);
        EXPECT_EQ(h.newestUndoCode(), c.undo);
        ASSERT_NE(node, nullptr);
        // Holds for the cancelled rows too: the old node is taken away and a new one with the same
        // name is made.
        EXPECT_NE(node, old);
        EXPECT_EQ(h.live.count(old), 0u);
        EXPECT_TRUE(h.live.count(node));
        EXPECT_EQ(SceneHarness::nameOf(node), c.shown);
        // Remembered settings come back only when another object was chosen, not when the picker
        // was cancelled or confirmed the same one.
        EXPECT_EQ(h.called(head ? "recallWaypointSettings" : "recallStopoverObjectSettings"), c.recalled);
        EXPECT_EQ(h.pickerModes.back(), 0);
        // The editor view is suspended before the picker opens and resumed after it.
        EXPECT_LT(h.indexOf("suspendEditorView"), h.indexOf("objectPicker"));
        EXPECT_TRUE(h.called("resumeEditorView"));
        // The chosen rows changed the folder to "Tent" or "Bus", so the undo must restore the
        // whole earlier name. In the other rows it was "Old" all along.
        undoStep();
        EXPECT_EQ(std::u16string(ref.objectFolder), u"Old");
        // Empties the set so that objects of this row are not counted in the next.
        h.live.clear();
    }
}

TEST_F(WaypointObjects, ScaleBaseOfWaypointObjects) {
    point().headObjectKind = 1;
    copyText16(point().headObject.packageName, 32, u"europa");   // regional: still by its real size
    point().headObject.floats[6] = 50.0f;
    // With the real-size flag the base becomes the fixed 10000.0. The second push leaves the flag
    // out and the same field takes the harness's radius instead.
    h.pickerAnswers = {{PickerAccepted | PickerRealSize, u"Ship"}};
    h.push(616);
    EXPECT_EQ(point().headOption904, 10000.0);
    h.pickerAnswers = {{PickerAccepted, u"Ship"}};
    h.push(616);
    EXPECT_EQ(point().headOption904, h.radius);
}

TEST_F(WaypointObjects, PicturesAndTheCancelledChooser) {
    struct Case {
        const char* name;
        uint32_t id;
        std::deque<std::u16string> pictures;
        // A value of 1 makes the picture fail to load. The path is stored all the same, but the
        // waypoint ends up without a node.
        int failPictures;
        const char16_t* path;     // the stored path afterwards
        bool shown;               // a picture object at the waypoint
    } cases[] = {
        {"stopover chosen", 521, {u"/pics/a.png"}, 0, u"/pics/a.png", true},
        {"stopover cancelled", 521, {}, 0, u"/pics/old.png", true},
        {"stopover unreadable", 521, {u"/pics/a.png"}, 1, u"/pics/a.png", false},
        {"head chosen", 616, {u"/pics/b.png"}, 0, u"/pics/b.png", true},
        {"head cancelled", 616, {}, 0, u"/pics/old.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool head = c.id == 616;
        point().stopoverObjectKind = 2;
        point().headObjectKind = 2;
        // Points into the waypoint record itself, so reading it after the push shows the stored
        // path.
        char16_t* stored = head ? point().headPicture : point().stopoverPicture;
        copyText16(stored, 260, u"/pics/old.png");
        KST::Object*& node = head ? headNode() : stopoverNode();
        showing(node, u"/pics/old.png");
        h.pictures = c.pictures;
        h.failPictures = c.failPictures;
        h.push(c.id);
        // Set back at once so that a failure not used up cannot reach the next case.
        h.failPictures = 0;
        EXPECT_EQ(std::u16string(stored), c.path);
        EXPECT_EQ(h.pickerStartFolder, u"/pics/old.png");   // the chooser opens in the picture's folder
        // Exactly one object, not two: the old picture has left the globe before the new one, or
        // the same one again, is shown.
        EXPECT_EQ(h.onGlobe(), c.shown ? 1 : 0);
        EXPECT_EQ(node != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(SceneHarness::nameOf(node), c.path);
        }
        h.live.clear();
    }
}

TEST_F(WaypointObjects, EasyStopoverObjectOffersTheLastOne) {
    projectHeader.easyAssist = 1;
    point().stopoverObjectKind = 1;
    // The last choice is global and may hold values from another test, so it is cleared before the
    // name is written.
    undoEditorChoices.lastStopoverObjectChoice = PoolObjectRecord{};
    copyText16(undoEditorChoices.lastStopoverObjectChoice.objectFolder, 32, u"Last");
    seed();
    h.push(5401);   // cancelled: the offered object is taken all the same
    EXPECT_EQ(h.newestUndoCode(), 47);
    EXPECT_EQ(std::u16string(point().stopoverObject.objectFolder), u"Last");
    ASSERT_NE(stopoverNode(), nullptr);
    EXPECT_EQ(point().stopoverValue352, h.radius);

    // An accepted pick also becomes the new last choice, so "Hut" takes the place of "Last", and
    // its node replaces the earlier one instead of joining it.
    h.pickerAnswers = {{PickerAccepted | PickerObjectChanged, u"Hut"}};
    h.push(5401);
    EXPECT_EQ(std::u16string(undoEditorChoices.lastStopoverObjectChoice.objectFolder), u"Hut");
    EXPECT_EQ(h.onGlobe(), 1);
}

TEST_F(WaypointObjects, EasyHeadObjectAtTheStageStart) {
    projectHeader.easyAssist = 1;
    projectHeader.easyStageCount = 1;
    projectHeader.currentEasyStage = 0;
    projectHeader.easyStageStart[0] = 0;
    // Stage 0 runs from waypoint 0 to waypoint 2. With waypoint 2 selected, the button still has
    // to edit the head object at the stage start, waypoint 0.
    projectHeader.easyStageStart[1] = 2;
    currentWaypoint() = 2;
    TrackSlot& t = trackSlots[0];
    struct Case {
        const char* name;
        int result;
        bool reset;
    } cases[] = {{"same object", PickerAccepted, false}, {"another object", PickerAccepted | PickerObjectChanged, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        point(0).headObjectKind = 2;   // a picture becomes a catalogue object
        // keys[0] belongs to the stage start. The values 5 and 70 differ from the reset values 0
        // and 100, so a reset and a kept value cannot be confused.
        for (int ch = kChHeadRotation; ch <= kChHeadRotZ; ++ch) t.channels[ch].keys[0].value = 5.0;
        t.channels[kChHeadSize].keys[0].value = 70.0;
        h.pickerAnswers = {{c.result, u"Bike"}};
        seed();
        h.push(5201);
        EXPECT_EQ(h.newestUndoCode(), 51);
        // The command works on waypoint 0 without moving the selection, and waypoint 2 gets no
        // node of its own.
        EXPECT_EQ(currentWaypoint(), 2);
        EXPECT_EQ(point(0).headObjectKind, 1);
        ASSERT_NE(headNode(0), nullptr);
        EXPECT_EQ(headNode(2), nullptr);
        // Only the object-changed flag resets the keys: size goes to 100 and the channels from
        // kChHeadRotation to kChHeadRotZ go to 0. Picking the same object keeps 70 and 5.
        EXPECT_EQ(t.channels[kChHeadSize].keys[0].value, c.reset ? 100.0 : 70.0);
        for (int ch = kChHeadRotation; ch <= kChHeadRotZ; ++ch)
            EXPECT_EQ(t.channels[ch].keys[0].value, c.reset ? 0.0 : 5.0) << ch;
        h.live.clear();
    }
}

}  // namespace
