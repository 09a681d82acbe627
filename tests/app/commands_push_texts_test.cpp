// Free texts added and removed (a full table of 2500 keeps its order), and the
// links of free objects and texts to waypoints: set, delete, show.
#include <gtest/gtest.h>

#include "commands_push_scene_fakes.h"
#include "platform/edition.h"

namespace {

const auto kEditionLink = &currentEdition;

// Each route gets its own address, so pointers of different routes never compare equal. They are
// only markers and must not be dereferenced.
KST::Itinerary* fakeRoute(int k) {
    static int objects[kRouteCount];
    return reinterpret_cast<KST::Itinerary*>(&objects[k]);
}

class FreeTexts : public ::testing::Test {
protected:
    SceneHarness h;
    // The route objects and the current slot are globals that outlive the fixture. Without this
    // reset a later test would start with fake routes in place.
    void TearDown() override {
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
        projectHeader.currentSlot = 0;
    }
    // Records a step with code 4 and empties the logs. If 4 is still the newest code after a
    // press, that press left no undo step.
    void seed() {
        recordUndo(4);
        h.calls.clear();
        h.messages.clear();
    }
    // Route `r` with points at these longitudes and its route object; the current route stays.
    void routeOn(int r, std::initializer_list<double> longitudes) {
        const int32_t kept = projectHeader.currentSlot;
        projectHeader.currentSlot = r;
        makeRoute(longitudes);
        routeObjects[r] = fakeRoute(r);
        projectHeader.currentSlot = kept;
    }
};

const char16_t* line0(int i) { return &recordField<char16_t>(freeTextRecords[i], 64); }

TEST_F(FreeTexts, AddStaticAndDynamicTexts) {
    // Choice 950 decides the kind of text that 953 adds: 1 fixes it to the screen, 0 places it on
    // the globe.
    h.choice(950, 1);
    seed();
    h.push(953);
    ASSERT_EQ(projectHeader.freeTextCount, 1);
    EXPECT_EQ(projectHeader.currentFreeText, 0);
    EXPECT_TRUE(h.called("createText(screen)"));
    EXPECT_EQ(recordField<int16_t>(freeTextRecords[0], kFreeTextScreenFixed), 1);
    EXPECT_EQ(recordField<double>(freeTextRecords[0], kFreeTextLongitude), 50.0);
    EXPECT_EQ(recordField<int32_t>(freeTextRecords[0], kFreeTextLinkSerial), -1);
    EXPECT_TRUE(h.live.count(FreeTextSceneNodes[0]));
    EXPECT_EQ(h.newestUndoCode(), 218);
    // The recalled settings must be applied before the text enters the scene.
    EXPECT_LT(h.indexOf("recallFreeTextSettings"), h.indexOf("addObject"));
    EXPECT_TRUE(h.called("setCurrent"));
    EXPECT_TRUE(h.called("redrawMainWindow"));
    undoStep();
    EXPECT_EQ(projectHeader.freeTextCount, 0);

    setChoiceValue(nullptr, mainControls, 950, 0);
    // view[0] is the latitude and view[1] the longitude. A globe text is placed at the view, so 34
    // lands in the longitude field and 12 in the double that follows it.
    h.view[0] = 12.0, h.view[1] = 34.0;
    h.push(953);
    EXPECT_TRUE(h.called("createText(globe)"));
    EXPECT_EQ(recordField<int16_t>(freeTextRecords[0], kFreeTextScreenFixed), 0);
    EXPECT_EQ(recordField<double>(freeTextRecords[0], kFreeTextLongitude), 34.0);
    EXPECT_EQ(recordField<double>(freeTextRecords[0], kFreeTextLongitude + 8), 12.0);
}

TEST_F(FreeTexts, NothingWhenFullOrNotBuilt) {
    // Makes creating the text object fail. The press must then leave neither a record nor an undo
    // step behind.
    h.failTexts = true;
    seed();
    h.push(953);
    EXPECT_EQ(projectHeader.freeTextCount, 0);
    EXPECT_EQ(h.newestUndoCode(), 4);
    h.failTexts = false;
    projectHeader.freeTextCount = kMaxFreeTexts;
    seed();
    h.push(953);
    EXPECT_EQ(projectHeader.freeTextCount, kMaxFreeTexts);
    EXPECT_FALSE(h.called("createText(globe)"));
    // Only the count was raised, with no texts behind it, so it is put back before anything else
    // relies on it.
    projectHeader.freeTextCount = 0;
}

// Records and scene nodes are separate arrays that must close the gap together, otherwise a text
// would be drawn with another one's data.
TEST_F(FreeTexts, RemovingFromAFullTableKeepsTheOthersInOrder) {
    h.addFreeTexts(kMaxFreeTexts);
    projectHeader.currentFreeText = 1234;
    KST::Object* removed = FreeTextSceneNodes[1234];
    // Declined: nothing changes and no step is left to double the text.
    h.answers = {kAnswerNo};
    seed();
    h.push(954);
    EXPECT_EQ(projectHeader.freeTextCount, kMaxFreeTexts);
    EXPECT_EQ(h.newestUndoCode(), 4);
    EXPECT_TRUE(h.called("drawSidePanel"));

    h.answers = {kAnswerYes | kAnswerDontShowAgain};
    seed();
    h.push(954);
    ASSERT_EQ(projectHeader.freeTextCount, kMaxFreeTexts - 1);
    EXPECT_EQ(h.newestUndoCode(), 219);
    EXPECT_EQ(h.live.count(removed), 0u);
    EXPECT_EQ(h.onGlobe(), kMaxFreeTexts - 1);
    for (int i = 0; i < kMaxFreeTexts - 1; ++i) {
        // Entries before the gap keep their place and later ones move down by one: index 1233
        // still holds "text 1233", index 1234 now holds "text 1235".
        const int was = i < 1234 ? i : i + 1;
        const std::u16string name = u"text " + utf8ToUtf16(std::to_string(was));
        ASSERT_EQ(SceneHarness::nameOf(FreeTextSceneNodes[i]), name) << i;
        ASSERT_EQ(std::u16string(line0(i)), name) << i;
    }
    EXPECT_EQ(FreeTextSceneNodes[kMaxFreeTexts - 1], nullptr);
    // The index stays the same but now selects the text that followed the removed one.
    EXPECT_EQ(projectHeader.currentFreeText, 1234);
    EXPECT_TRUE(programSettings.suppressedQuestions & 0x80);

    // Asked no more; the last text removed moves the current text back.
    projectHeader.currentFreeText = int16_t(kMaxFreeTexts - 2);
    seed();
    h.push(954);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(projectHeader.currentFreeText, kMaxFreeTexts - 3);

    undoStep();
    ASSERT_EQ(projectHeader.freeTextCount, kMaxFreeTexts - 1);
    // The undo brings back only the second removal. "text 1234" is still gone, so "text 2499" sits
    // at index 2498.
    EXPECT_EQ(std::u16string(line0(kMaxFreeTexts - 2)), u"text 2499");
}

// ---- Links ----------------------------------------------------------------------------------------

struct LinkCase {
    bool text;
    uint32_t set, remove, show;
    int undo;
};
const LinkCase kLinkCases[] = {{false, 926, 927, 925, 142}, {true, 956, 957, 955, 220}};

int32_t linkSerial(bool text) {
    return text ? recordField<int32_t>(freeTextRecords[0], kFreeTextLinkSerial)
                : recordField<int32_t>(freeObjectRecords[0], kFreeObjectLinkSerial);
}
// The route field is 32 bits wide in a text but 16 in an object, so each must be read at its own
// width. Both are signed, so -1 for no link survives the widening.
int32_t linkRoute(bool text) {
    return text ? recordField<int32_t>(freeTextRecords[0], kFreeTextLinkRoute)
                : recordField<int16_t>(freeObjectRecords[0], kFreeObjectLinkRoute);
}

TEST_F(FreeTexts, SetNeedsTwoWaypointsAndAsksTheNoteOnce) {
    h.addFreeObjects(1);
    h.addFreeTexts(1);
    // One waypoint is too few for a link, so both set commands must show message 474 and change
    // nothing.
    routeOn(0, {1});
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.set);
        seed();
        h.push(c.set);
        EXPECT_TRUE(h.shown(474));
        EXPECT_EQ(h.newestUndoCode(), 4);
        EXPECT_EQ(linkSerial(c.text), -1);
    }
    appendWaypoint(2, 0, 0, 0, 0);
    currentWaypoint() = 1;
    // The link stores the waypoint's serial, not its index in the route.
    const int32_t serial = trackRecord(0, 1)->serial;
    // A single answer serves both cases: the object, first in the table, is asked and ticks the
    // box, and the text then finds the note silenced.
    h.answers = {kAnswerYes | kAnswerDontShowAgain};
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.set);
        seed();
        h.push(c.set);
        EXPECT_EQ(h.shown(203), !c.text);   // objects and texts share the note's bit
        EXPECT_EQ(linkSerial(c.text), serial);
        EXPECT_EQ(linkRoute(c.text), 0);
        EXPECT_EQ(h.newestUndoCode(), c.undo);
        undoStep();
        EXPECT_EQ(linkSerial(c.text), -1);
        // Sets the link again after the undo. Seeding after it ensures that the code checked below
        // comes from the removal.
        h.push(c.set);
        seed();
        h.push(c.remove);
        EXPECT_EQ(linkSerial(c.text), -1);
        EXPECT_EQ(linkRoute(c.text), -1);
        EXPECT_EQ(h.newestUndoCode(), c.undo);
    }
}

TEST_F(FreeTexts, ShowClearsALinkWhoseWaypointIsGone) {
    h.addFreeObjects(1);
    h.addFreeTexts(1);
    routeOn(0, {1, 2, 3});
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.show);
        currentWaypoint() = 2;
        // Silences the note, so that setting the link needs no queued answer.
        programSettings.suppressedQuestions |= 0x1000;
        h.push(c.set);
        deleteWaypoint(2);
        // Starts from no flight, so that the check below shows that a dead link does not start
        // one.
        cameraFlight.active = 0;
        seed();
        h.push(c.show);
        EXPECT_EQ(linkSerial(c.text), -1);
        EXPECT_EQ(linkRoute(c.text), -1);
        EXPECT_EQ(cameraFlight.active, 0);
        EXPECT_TRUE(h.called("drawAskedFrame"));
        // Restores the third waypoint, which the next case links to and deletes again.
        appendWaypoint(3, 0, 0, 0, 0);
    }
}

TEST_F(FreeTexts, ShowOnAnotherRouteSwitchesTheRoute) {
    h.addFreeObjects(1);
    h.addFreeTexts(1);
    programSettings.suppressedQuestions |= 0x1000;
    routeOn(0, {1, 2});
    routeOn(1, {5, 6, 7});
    for (bool cameraTab : {false, true}) {
        for (const LinkCase& c : kLinkCases) {
            SCOPED_TRACE(c.show + (cameraTab ? 1000 : 0));
            // The link is made to waypoint 1 of route 1. Then route 0 and point 0 are selected, so
            // the checks pass only if showing the link changes both.
            projectHeader.currentSlot = 1;
            currentWaypoint() = 1;
            h.push(c.set);
            projectHeader.currentSlot = 0;
            projectHeader.currentPoint[1] = 0;
            projectHeader.sidePanelTab = cameraTab ? 3 : 0;
            cameraFlight.active = 0;
            seed();
            h.push(c.show);
            EXPECT_EQ(projectHeader.currentSlot, 1);
            EXPECT_EQ(projectHeader.currentPoint[1], 1);
            EXPECT_TRUE(h.called("drawRouteLine"));          // the old route's whole line
            EXPECT_TRUE(h.called("highlightRouteObject"));
            EXPECT_TRUE(h.called("selectControlPoint"));
            // Off the camera tab, showing the link starts a camera flight. On tab 3 it shows the
            // current camera key and no flight starts.
            EXPECT_EQ(cameraFlight.active, cameraTab ? 0 : 1);
            EXPECT_EQ(h.called("showCurrentCameraKey"), cameraTab);
        }
    }
    // TearDown does not reset the side panel tab, so the test does it itself.
    projectHeader.sidePanelTab = 0;
}

}  // namespace
