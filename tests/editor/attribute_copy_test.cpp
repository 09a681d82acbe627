// Copy and paste of waypoint and camera-key attributes: the waypoint rules at
// the route ends, text lines, corners and icons; camera pastes by mask onto the
// current or the selected keys; the undo step each paste records, and Undo
// after it (record, keys and scene objects, counted through the fakes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/attribute_copy.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "files/settings.h"
#include "project/globe_objects.h"
#include "undo/undo_fakes.h"

namespace {

// Scene objects the paste builds: fakeObject(1..7), handed out in turn.
struct PasteScene {
    // One text per call in the form name(arguments), in the order of the calls, as in "remove(9)"
    // or "icon(3,2,8)".
    std::vector<std::string> calls;
    int next = 1;
    // Makes both object builders return null, as if a model or picture could not be loaded.
    bool loadFails = false;
    // Counts by prefix: "add(" finds the adding of whatever object, while "remove(9)" finds that
    // one object.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};
// The fakes below are lambdas without captures, so they reach the shared state through this
// function.
PasteScene& scene() {
    static PasteScene s;
    return s;
}
// Numbers run from 1 to 7 and then start again. The tests place objects 9 and 12 by hand, so those
// can't be mistaken for an object the paste has built.
KST::Object* nextSceneObject() {
    if (scene().loadFails) return nullptr;
    if (scene().next > 7) scene().next = 1;
    return fakeObject(scene().next++);
}
std::string named(const char* what, KST::Object* o) { return std::string(what) + "(" + std::to_string(fakeIndex(o)) + ")"; }

UndoLog* undoLog = nullptr;
ServiceLog* projectLog = nullptr;

// Call order matters here: the undo fakes go in first, then their services are read back, wrapped
// and installed again. A test must set its own switches, such as loadFails, after this call,
// because the scene state starts afresh in it.
void installPasteFakes() {
    projectLog = &installFakeServices();   // the same log the undo fakes install again
    undoLog = &installUndoFakes();
    scene() = PasteScene{};
    SceneEditServices s{};
    s.removeAndDeleteObject = [](KST::Object* o) { scene().calls.push_back(named("remove", o)); };
    setSceneEditServices(s);
    // The paste's scene objects are logged here and, as the undo steps' are, in the undo log.
    static GlobeObjectServices undoObjects;
    // Read after the undo fakes are installed and before the wrappers replace them. Read any
    // later, addObject would forward to itself without end. It is static because the wrappers
    // outlive this function.
    undoObjects = globeObjectServices();
    GlobeObjectServices objects = undoObjects;
    objects.addObject = [](KST::Object* o) {
        scene().calls.push_back(named("add", o));
        undoObjects.addObject(o);
    };
    objects.clearLoadErrorSuppression = [] {
        scene().calls.push_back("clearLoadErrorSuppression");
        undoObjects.clearLoadErrorSuppression();
    };
    // Not forwarded to the undo fakes: the paste gets an object from this file's own numbering.
    objects.loadPoolObjectInPlace = [](PoolObjectRecord*) {
        scene().calls.push_back("loadPoolObject");
        return nextSceneObject();
    };
    // The undo log hears of the picture as well, but the object it returns is dropped in favour of
    // the next one from here.
    objects.createImage = [](const char16_t* path, int onGlobe) {
        scene().calls.push_back("createImage");
        undoObjects.createImage(path, onGlobe);
        return nextSceneObject();
    };
    setGlobeObjectServices(objects);
    ProjectServices p = projectServices();
    p.setControlPointIcon = [](KST::Itinerary* route, int index, int icon) {
        // The service receives a route object and the log wants its number, so the object is
        // looked up in routeObjects. A null route leaves no entry.
        for (int r = 0; r < kRouteCount; ++r)
            if (routeObjects[r] == route && route)
                scene().calls.push_back("icon(" + std::to_string(r) + "," + std::to_string(index) + "," +
                                        std::to_string(icon) + ")");
    };
    setProjectServices(p);
    ProjectFileServices f{};
    // The real reset of the copy record, not a fake: the test of a paste before any copy expects
    // its default values.
    f.resetAttributeCopyWaypoint = &resetAttributeCopyRecord;
    setProjectFileServices(f);
}

// Returns the live record, so tests write through it to set up the project. A test that needs the
// old state must copy it into a value.
WaypointRecord& point(int route, int i) { return *trackRecord(route, i); }
Key& key(int slot, int channel, int i) { return trackSlots[slot].channels[channel].keys[i]; }
// The current waypoint is a pair: the slot, and the point remembered for that slot. Both have to
// be set.
void makeCurrent(int route, int i) {
    projectHeader.currentSlot = route;
    projectHeader.currentPoint[route] = i;
}

// Route 0 of five points (fixture), route 3 of three and route 4 of one point.
void buildRoutes(bool freshCopyStore = true) {
    installPasteFakes();
    // With false the copy buffer keeps what an earlier reset has put there; otherwise nothing
    // survives from the test before.
    if (freshCopyStore) attributeCopyBuffer = AttributeCopyBuffer{};
    buildUndoFixture(5);
    makeRoute(3, {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    makeRoute(4, {{7.0, 8.0}});
    // The two target routes get -1.0 in the channels from the view longitude on, so a value that
    // was not pasted stands out.
    for (int r : {3, 4})
        for (int i = 0; i < trackCount(r); ++i)
            for (int c = kChViewLongitude; c < kKeyChannelCount; ++c) key(r, c, i).value = -1.0;
    projectHeader.sidePanelTab = 0;
    // Point 0 of route 0 is the source of the waypoint tests. Arrival and departure get different
    // numbers (4 and 33, 2 and 44), so a mix-up of the two sides can't go unnoticed.
    WaypointRecord& s = point(0, 0);
    s.headObjectKind = 1;
    s.stopoverObjectKind = 2;
    s.arrivalSwitch = 4, s.arrivalPause = 33;        // fade-out effect and time
    s.departureSwitch = 2, s.departurePause = 44;    // fade-in effect and time
    s.curvePoint = 0;
    s.hasText = 1;
    s.pointKind = 1;
    std::u16string hello = u"Hello";
    // Every text line is filled, terminator included (6 units, 12 bytes for "Hello"), so the empty
    // lines after a paste prove that the texts stay behind.
    for (auto& line : s.textLines) std::memcpy(line, hello.c_str(), (hello.size() + 1) * 2);
    // Kinds 0, 1, 2, 3, 0 and so on: neighbouring channels differ, so a key copied into the wrong
    // channel is noticed.
    for (int c = 0; c < kKeyChannelCount; ++c) key(0, c, 0).kind = c % 4;
}

// ---- Waypoints --------------------------------------------------------------------------------

struct WaypointCase {
    const char* name;
    int route, target;
    // Runs after the routes are built and before the copy; null leaves the source as built.
    void (*adjustSource)();
    void (*check)(const WaypointRecord& before, const WaypointRecord& after);
};

// A first point loses the arrival side and a last point the departure side: switch 0, pause back
// to 25. The place on the route also decides the icon: 5 for the first point and 8 for the last,
// though the source is a stopover point. In the middle a stopover point gets 7 and the angular
// point 6.
const WaypointCase kWaypointCases[] = {
    {"first point of route 0 onto the last of route 3", 3, 2, nullptr,
     [](const WaypointRecord& before, const WaypointRecord& w) {
         // The serial belongs to the target point and does not travel with the copied attributes.
         EXPECT_EQ(w.serial, before.serial);
         EXPECT_EQ(w.departureSwitch, 0) << "fade-in effect off at the end";
         EXPECT_EQ(w.departurePause, 25);
         EXPECT_EQ(w.arrivalSwitch, 4) << "fade-out from the source";
         EXPECT_EQ(w.arrivalPause, 33);
         EXPECT_EQ(key(3, kChLongitude, 2).value, 5.0) << "position kept";
         EXPECT_EQ(key(3, kChLatitude, 2).value, 6.0);
         EXPECT_EQ(scene().count("icon(3,2,8)"), 1);
     }},
    {"a route of one point takes the first-point rule only", 4, 0, nullptr,
     [](const WaypointRecord&, const WaypointRecord& w) {
         // The only point of a route is its first and its last at once. The first-point rule
         // clears the arrival, while the departure keeps the source's 2 and 44.
         EXPECT_EQ(w.arrivalSwitch, 0);
         EXPECT_EQ(w.arrivalPause, 25);
         EXPECT_EQ(w.departureSwitch, 2);
         EXPECT_EQ(w.departurePause, 44);
         EXPECT_EQ(scene().count("icon(4,0,5)"), 1);
     }},
    {"a middle stopover point keeps both fades and gets the stopover icon", 3, 1, nullptr,
     [](const WaypointRecord&, const WaypointRecord& w) {
         EXPECT_EQ(w.arrivalPause, 33);
         EXPECT_EQ(w.departurePause, 44);
         EXPECT_EQ(scene().count("icon(3,1,7)"), 1);
         EXPECT_EQ(key(3, kChLongitude, 1).kind, 0) << "round corner";
     }},
    {"an angular corner gives the position keys kind 1", 3, 1,
     [] {
         // The corner type reaches the target as the kind of both position keys. With pointKind 0
         // the point is no stopover, so the icon is 6 and not 7.
         point(0, 0).curvePoint = 1;
         point(0, 0).pointKind = 0;
     },
     [](const WaypointRecord&, const WaypointRecord&) {
         EXPECT_EQ(key(3, kChLongitude, 1).kind, 1);
         EXPECT_EQ(key(3, kChLatitude, 1).kind, 1);
         EXPECT_EQ(scene().count("icon(3,1,6)"), 1);
     }},
};

TEST(AttributeCopy, AWaypointPasteFollowsTheRouteEndRules) {
    for (const WaypointCase& c : kWaypointCases) {
        SCOPED_TRACE(c.name);
        buildRoutes();
        if (c.adjustSource) c.adjustSource();
        makeCurrent(0, 0);
        copyCurrentWaypoint();
        EXPECT_EQ(attributeCopyKind(), 1);
        makeCurrent(c.route, c.target);
        // A copy, not a reference: the paste writes into the record itself.
        const WaypointRecord before = point(c.route, c.target);
        const double targetTime = key(c.route, kChHeadSize, c.target).time;
        // Object arrays hold all routes one after the other, kMaxTrackPoints places for each.
        // Object 9 stands for the target's old text, which the paste must remove without building
        // a new one.
        textNodes[c.route * kMaxTrackPoints + c.target] = fakeObject(9);
        pasteCopiedAttributes();
        const WaypointRecord& w = point(c.route, c.target);
        c.check(before, w);
        // Common to every paste: text settings without lines and without object, keys 2-14, objects rebuilt.
        EXPECT_EQ(w.hasText, 1);
        for (const auto& line : w.textLines) EXPECT_EQ(line[0], 0);
        EXPECT_EQ(textNodes[c.route * kMaxTrackPoints + c.target], nullptr);
        EXPECT_EQ(scene().count("remove(9)"), 1);
        // The loop starts behind the two position channels, which stay with the target because a
        // paste must not move the point.
        for (int ch = kChViewLongitude; ch < kKeyChannelCount; ++ch) {
            EXPECT_EQ(key(c.route, ch, c.target).value, key(0, ch, 0).value) << ch;
            EXPECT_EQ(key(c.route, ch, c.target).kind, key(0, ch, 0).kind) << ch;
        }
        EXPECT_EQ(key(c.route, kChHeadSize, c.target).time, targetTime) << "times kept";
        // Kind 1 is a 3D model and kind 2 a picture. The source has one of each, so each builder
        // is called once.
        EXPECT_EQ(scene().count("loadPoolObject"), 1) << "3D head object";
        EXPECT_EQ(scene().count("createImage"), 1) << "stopover picture";
        EXPECT_EQ(scene().count("clearLoadErrorSuppression"), 2) << "the load error is shown";
        EXPECT_NE(headObjectNodes[c.route * kMaxTrackPoints + c.target], nullptr);
        EXPECT_NE(stopoverObjectNodes[c.route * kMaxTrackPoints + c.target], nullptr);
        EXPECT_EQ(scene().count("add("), 2);
    }
}

TEST(AttributeCopy, AWaypointThatCannotBuildItsObjectsIsPastedAnyway) {
    buildRoutes();
    makeCurrent(0, 0);
    copyCurrentWaypoint();
    makeCurrent(0, 3);
    // Set after buildRoutes, which installs the fakes afresh and would clear it.
    scene().loadFails = true;
    pasteCopiedAttributes();
    EXPECT_EQ(point(0, 3).headObjectKind, 1);
    // Route 0 comes first in the object arrays, so index 3 is its point 3. The old objects are
    // gone and the places stay null, while the record still names the pasted kind.
    EXPECT_EQ(headObjectNodes[3], nullptr);
    EXPECT_EQ(stopoverObjectNodes[3], nullptr);
    EXPECT_EQ(scene().count("remove("), 2) << "the old stopover and head objects";
    EXPECT_EQ(scene().count("add("), 0);
}

TEST(AttributeCopy, APasteBeforeAnyCopyGivesTheResetRecordAndZeroKeys) {
    installPasteFakes();
    // The buffer is emptied before the reset, so the defaults checked below can't be left over
    // from another test.
    attributeCopyBuffer = AttributeCopyBuffer{};
    resetProjectForTest();
    // The date has to be set before the reset, because the default record takes its time and year
    // from the project header.
    projectHeader.routeDayMinute = 700, projectHeader.routeDayOfYear = 33, projectHeader.routeDateYear = 2019;
    resetTracks();
    // False keeps the record that the reset has just filled.
    buildRoutes(false);
    attributeCopyBuffer.copyRecord.serial = 0;
    const WaypointRecord defaults = attributeCopyBuffer.copyRecord;
    EXPECT_EQ(defaults.lineSize, 1000);
    EXPECT_EQ(defaults.headOption912, 1);
    EXPECT_EQ(defaults.dayMinute, 700);
    EXPECT_EQ(defaults.year, 2019);
    makeCurrent(0, 2);
    const int32_t serial = point(0, 2).serial;
    pasteCopiedAttributes();
    // The defaults with the target's own serial are the whole expectation, compared byte by byte.
    WaypointRecord expected = defaults;
    expected.serial = serial;
    EXPECT_EQ(std::memcmp(&point(0, 2), &expected, sizeof expected), 0);
    // A reset fills the record but no keys, so the paste writes value 0 and kind 0 here.
    for (int ch = kChViewLongitude; ch < kKeyChannelCount; ++ch) {
        EXPECT_EQ(key(0, ch, 2).value, 0.0) << ch;
        EXPECT_EQ(key(0, ch, 2).kind, 0) << ch;
    }
    EXPECT_EQ(headObjectNodes[2], nullptr) << "no head object in the defaults";
}

TEST(AttributeCopy, UndoAfterAWaypointPasteBringsBackRecordKeysAndObjects) {
    buildRoutes();
    makeCurrent(0, 0);
    copyCurrentWaypoint();
    makeCurrent(0, 2);
    WaypointRecord& target = point(0, 2);
    // The kinds are the reverse of the source's (model as head, picture as stopover), so Undo has
    // to rebuild other objects than those the paste has made.
    target.headObjectKind = 2;        // a picture and a 3D model come back
    target.stopoverObjectKind = 1;
    target.hasText = 1;
    textNodes[2] = fakeObject(12);
    // Recalculating changes derived fields. Repeating it until nothing moves any more lets the
    // record after Undo match the one saved here byte by byte.
    for (int pass = 0; pass < 3; ++pass) {   // derived times and legs at their fixed point
        recalculateAllTracks();
        applyRouteStages();
    }
    const WaypointRecord before = target;
    Key keysBefore[kKeyChannelCount];
    for (int c = 0; c < kKeyChannelCount; ++c) keysBefore[c] = key(0, c, 2);
    const int depth = undoDepth;
    pasteCopiedAttributes();
    // One paste records one undo step, with code 332 for a waypoint.
    EXPECT_EQ(undoDepth, depth + 1);
    EXPECT_EQ(undoRecords[undoDepth - 1].code, 332);
    // Kept because Undo puts other objects into these places; the pasted ones must turn up as
    // destroyed below.
    KST::Object* pastedHead = headObjectNodes[2];
    KST::Object* pastedStopover = stopoverObjectNodes[2];
    // Emptied so that the counts below cover the undo step and not the paste.
    undoLog->calls.clear();
    undoStep();
    WaypointRecord expected = before;
    expected.stopoverValue352 = 7.5;   // the radius of the model built again (the fake's)
    EXPECT_EQ(std::memcmp(&point(0, 2), &expected, sizeof expected), 0);
    for (int c = 0; c < kKeyChannelCount; ++c) {
        EXPECT_EQ(key(0, c, 2).value, keysBefore[c].value) << c;
        // The kinds are compared from channel 2 on; for the two position channels just the value
        // is checked.
        if (c >= kChViewLongitude) {
            EXPECT_EQ(key(0, c, 2).kind, keysBefore[c].kind) << c;
        }
    }
    ServiceLog& project = *projectLog;
    EXPECT_EQ(project.count(named("destroySceneObject", pastedHead)), 1);
    EXPECT_EQ(project.count(named("destroySceneObject", pastedStopover)), 1);
    EXPECT_EQ(undoLog->count("createImage"), 1) << "the head picture";
    EXPECT_EQ(undoLog->count("loadPoolObject"), 1) << "the stopover model";
    EXPECT_EQ(undoLog->count("createText"), 1) << "the text object";
    EXPECT_NE(headObjectNodes[2], nullptr);
    EXPECT_NE(stopoverObjectNodes[2], nullptr);
    EXPECT_NE(textNodes[2], nullptr);
}

TEST(AttributeCopy, NothingIsCopiedOrPastedWithoutItsElementOrInTheWrongTab) {
    buildRoutes();
    makeCurrent(0, 0);
    copyCurrentWaypoint();
    // Taken with tab 0 and point 0 of route 0 current. The test has to return to both before it
    // compares, or its own switching would count as a change.
    const std::vector<uint8_t> before = snapshotProject();
    projectHeader.sidePanelTab = 3;
    pasteCopiedAttributes();                       // a waypoint is not pasted in the Camera tab
    projectHeader.sidePanelTab = 0;
    copyCurrentCameraKey();                        // a camera key is copied only there
    EXPECT_EQ(attributeCopyKind(), 1);
    // Route 0 has five points, so index 9 names none. The copy and the paste that follow must both
    // do nothing.
    makeCurrent(0, 9);                             // no waypoint there
    copyCurrentWaypoint();
    pasteCopiedAttributes();
    makeCurrent(0, 0);
    EXPECT_EQ(snapshotProject(), before);
    // A refused paste leaves no undo step either.
    EXPECT_EQ(undoDepth, 0);
}

// ---- Camera keys ------------------------------------------------------------------------------

void copyKeyZero() {
    // The Camera tab has to be open, as a camera key is copied only from there.
    projectHeader.sidePanelTab = 3;
    projectHeader.currentPoint[kCameraSlot] = 0;
    // The pose is copied from the edit values and not from the keys of key 0, so these six numbers
    // are the ones a paste must deliver. Timing and sun come from the record of key 0.
    cameraEditValues = CameraEditValues{};
    cameraEditValues.longitude = 1.5, cameraEditValues.latitude = 2.5, cameraEditValues.range = 3.5;
    cameraEditValues.pitch = 4.5, cameraEditValues.azimuth = 5.5, cameraEditValues.horizon = 6.5;
    WaypointRecord& k0 = point(kCameraSlot, 0);
    k0.stay = 77, k0.easeIn = 11, k0.easeOut = 22, k0.keyCurve = 1;
    k0.dayMinute = 900, k0.dayOfYear = 200, k0.year = 2030;
    copyCurrentCameraKey();
}

// The pictures are mere placeholders: a paste must drop those of its targets, and the pointer
// becoming null is how the test sees it.
void giveKeysPictures() {
    for (int k = 0; k < 3; ++k) keyThumbnails[k] = static_cast<KeyThumbnail*>(std::calloc(1, sizeof(KeyThumbnail)));
}

// One paste with its mask and targets, then what it must change. timing covers stay and both
// eases, sun the time, day and year, and sunFlag the key's keyCurve.
struct CameraCase {
    const char* name;
    int32_t mask;
    int16_t globalSun;
    std::vector<int> selected;      // selected keys; empty: the current key 2 only
    uint8_t cameraMode;
    int undoCode;                   // the step recorded (333: the history emptied)
    bool pose[6];                   // channels 2..7 pasted
    bool timing, sun, sunFlag;
};

// 0x18 selects longitude and latitude, 0x1C7 the last three pose channels and the timing, 0x800
// the sun year alone, and -1 sets every bit. With one sun for the film the sun bits have no
// effect. Pasting onto one key records code 10, or 9 in camera mode 5; pasting onto two keys
// empties the undo history.
const CameraCase kCameraCases[] = {
    {"two selected keys, position only", 0x18, 0, {1, 2}, 0, 333, {1, 1, 0, 0, 0, 0}, false, false, false},
    {"every value onto the current key", -1, 0, {}, 0, 10, {1, 1, 1, 1, 1, 1}, true, true, true},
    {"the extended camera records code 9", -1, 0, {}, 5, 9, {1, 1, 1, 1, 1, 1}, true, true, true},
    {"one sun for the film: no sun field", -1, 1, {}, 0, 10, {1, 1, 1, 1, 1, 1}, true, false, false},
    {"view and timing without sun bits", 0x1C7, 0, {}, 0, 10, {0, 0, 0, 1, 1, 1}, true, false, false},
    {"only the sun year sets the key's own sun", 0x800, 0, {}, 0, 10, {0, 0, 0, 0, 0, 0}, false, false, true},
};

TEST(AttributeCopy, ACameraPasteWritesTheMaskedValuesOntoItsTargets) {
    for (const CameraCase& c : kCameraCases) {
        SCOPED_TRACE(c.name);
        buildRoutes();
        giveKeysPictures();
        copyKeyZero();
        EXPECT_EQ(attributeCopyKind(), 2);
        EXPECT_TRUE(attributeCopyHoldsCameraKey());
        recordUndo(1);                              // an older step, kept unless the history is emptied
        const int depth = undoDepth;
        programSettings.pasteAttributeMask = c.mask;
        projectHeader.sunFollowsCameraKeys = c.globalSun;
        projectHeader.cameraMode = c.cameraMode;
        // Selected keys take precedence over the current key, so a leftover selection would change
        // the targets.
        setAllCameraKeysSelected(0);
        for (int k : c.selected) cameraKeySelected[k] = 1;
        projectHeader.currentPoint[kCameraSlot] = 2;
        const std::vector<int> targets = c.selected.empty() ? std::vector<int>{2} : c.selected;
        // All three keys are saved, because keys outside the targets must come through unchanged
        // too.
        WaypointRecord old[3];
        Key oldKeys[3][kKeyChannelCount];
        for (int k = 0; k < 3; ++k) {
            old[k] = point(kCameraSlot, k);
            for (int ch = 0; ch < kKeyChannelCount; ++ch) oldKeys[k][ch] = key(kCameraSlot, ch, k);
        }
        pasteCopiedAttributes();
        // 333 is never found as a recorded step here: the history is empty, and the step recorded
        // above is gone with it.
        if (c.undoCode == 333) {
            EXPECT_EQ(undoDepth, 0);
        } else {
            ASSERT_EQ(undoDepth, depth + 1);
            EXPECT_EQ(undoRecords[undoDepth - 1].code, c.undoCode);
        }
        // The edit values from copyKeyZero in the order of channels 2 to 7.
        const double copied[6] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
        for (int k = 0; k < 3; ++k) {
            const bool target = std::find(targets.begin(), targets.end(), k) != targets.end();
            const WaypointRecord& w = point(kCameraSlot, k);
            for (int i = 0; i < 6; ++i) {
                const Key& now = key(kCameraSlot, kChViewLongitude + i, k);
                const bool pasted = target && c.pose[i];
                EXPECT_EQ(now.value, pasted ? copied[i] : oldKeys[k][kChViewLongitude + i].value) << k << " ch " << i + 2;
                // A pasted range key (i == 2, channel 4) gets kind 3, the other five get kind 0.
                // Times are never pasted.
                EXPECT_EQ(now.kind, pasted ? (i == 2 ? 3 : 0) : oldKeys[k][kChViewLongitude + i].kind) << k;
                EXPECT_EQ(now.time, oldKeys[k][kChViewLongitude + i].time);
            }
            const bool timing = target && c.timing, sun = target && c.sun;
            EXPECT_EQ(w.stay, timing ? 77 : old[k].stay) << k;
            EXPECT_EQ(w.easeIn, timing ? 11 : old[k].easeIn) << k;
            EXPECT_EQ(w.easeOut, timing ? 22 : old[k].easeOut) << k;
            EXPECT_EQ(w.dayMinute, sun ? 900 : old[k].dayMinute) << k;
            EXPECT_EQ(w.dayOfYear, sun ? 200 : old[k].dayOfYear) << k;
            // With mask 0x800 the year is pasted without time and day. That case has sun false, so
            // the year needs a condition of its own.
            EXPECT_EQ(w.year, (sun || (target && c.sunFlag && c.mask == 0x800)) ? 2030 : old[k].year) << k;
            EXPECT_EQ(w.keyCurve, target && c.sunFlag ? 1 : old[k].keyCurve) << k;
            // Works in both directions: targets lose their picture and the other keys keep theirs.
            EXPECT_EQ(keyThumbnails[k] == nullptr, target) << "picture rendered again: " << k;
        }
        // Frees the pictures left on keys that were no targets, before the next case overwrites
        // the pointers.
        freeAllKeyThumbnails();
    }
}

TEST(AttributeCopy, UndoAfterACameraPasteRestoresTheKey) {
    buildRoutes();
    copyKeyZero();
    programSettings.pasteAttributeMask = -1;
    projectHeader.sunFollowsCameraKeys = 0;
    projectHeader.cameraMode = 0;
    setAllCameraKeysSelected(0);
    // Key 0 is the source, so the paste goes to another key.
    projectHeader.currentPoint[kCameraSlot] = 1;
    const WaypointRecord before = point(kCameraSlot, 1);
    double values[6];
    for (int i = 0; i < 6; ++i) values[i] = key(kCameraSlot, kChViewLongitude + i, 1).value;
    pasteCopiedAttributes();
    // Proves that the paste took effect; without it the comparison after Undo would also pass if
    // nothing had been pasted.
    EXPECT_EQ(point(kCameraSlot, 1).stay, 77);
    undoStep();
    EXPECT_EQ(std::memcmp(&point(kCameraSlot, 1), &before, sizeof before), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(key(kCameraSlot, kChViewLongitude + i, 1).value, values[i]) << i;
}

TEST(AttributeCopy, ACameraCopyLeavesTheWaypointPartsAndBlocksAWaypointPaste) {
    buildRoutes();
    makeCurrent(0, 0);
    copyCurrentWaypoint();
    // Kept as a value, because the camera copy goes into the same buffer.
    const WaypointRecord waypointCopy = attributeCopyBuffer.copyRecord;
    copyKeyZero();
    EXPECT_EQ(attributeCopyBuffer.copyRecord.headObjectKind, waypointCopy.headObjectKind);
    // The head size channel is no part of a camera pose, so it must still hold the key of waypoint
    // 0.
    EXPECT_EQ(attributeCopyBuffer.copyKeys[kChHeadSize].value, key(0, kChHeadSize, 0).value);
    // The tab and the current point would now allow a waypoint paste. What stops it is the kind of
    // the last copy, although the waypoint parts are still in the buffer.
    projectHeader.sidePanelTab = 0;
    makeCurrent(0, 3);
    const WaypointRecord target = point(0, 3);
    pasteCopiedAttributes();
    EXPECT_EQ(std::memcmp(&point(0, 3), &target, sizeof target), 0) << "no waypoint paste after a camera copy";
}

}  // namespace
