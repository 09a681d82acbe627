// commands_push_fakes.h: the shell harness with the push families installed,
// recording fakes of the push services and of the editor's stage entry points,
// scripted places and the text of every message shown.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/route_edit.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "platform/platform.h"
#include "project/globe_objects.h"
#include "shell_harness.h"

class PushHarness : public ShellHarness {
public:
    std::deque<PlacePick> places;          // the places browser's answers, front first; empty: cancelled
    std::vector<std::u16string> messages;  // every message shown, in order
    RealtimePanelState panel;

    PushHarness() {
        self() = this;
        installShellCommands();
        MessageBoxServices boxes = messageBoxServices();
        boxes.messageRequester = [](const char16_t* text, int) {
            self()->log("messageRequester");
            self()->messages.emplace_back(text);
            return self()->answer();
        };
        setMessageBoxServices(boxes);
        PushServices p{};
        p.placesBrowser = [](int, int, int, PlacePick* place) {
            self()->log("placesBrowser");
            if (self()->places.empty()) return 1;
            *place = self()->places.front();
            self()->places.pop_front();
            return 0;
        };
        // As the editor does: the points join the route and the last stage ends at its last point.
        p.addWaypointList = [](const GpsPoint* points, int n, double lon, double lat, int, int) {
            self()->log("addWaypointList");
            if (!points) insertWaypoint(0, lon, lat, 0);
            for (int i = 0; points && i < n; ++i) {
                if (trackCount(currentRoute()) == 0)
                    insertWaypoint(0, points[i].longitude, points[i].latitude, 0);
                else
                    appendWaypoint(points[i].longitude, points[i].latitude, 0, 0, 0);
            }
            const int16_t end = int16_t(trackCount(currentRoute()) - 1);
            projectHeader.stageStart[currentRoute()][projectHeader.stageCount[currentRoute()]] = end;
            projectHeader.easyStageStart[projectHeader.easyStageCount] = end;
        };
        p.realtimePanel = [] { return &self()->panel; };
        p.redrawMainWindow = [] { self()->log("redrawMainWindow"); };
        pushServices = p;
        UndoServices u{};
        u.insertStageBoundary = [] { self()->log("insertStageBoundary"); };
        u.removeStageBoundary = [] { self()->log("removeStageBoundary"); };
        u.appendEasyStage = [] { self()->log("appendEasyStage"); };
        u.removeLastEasyStage = [] { self()->log("removeLastEasyStage"); };
        u.freeKeyThumbnail = [](int) { self()->log("freeKeyThumbnail"); };
        setUndoServices(u);
        GlobeObjectServices objects = globeObjectServices();   // a fixture's loader fakes kept
        objects.createText = [](int) { return reinterpret_cast<KST::Object*>(&self()->textObject); };
        setGlobeObjectServices(objects);
        // The undo of a waypoint goes the editor's edit path, as the program wires it.
        UndoRouteEdits edits{};
        edits.deleteRouteWaypoint = deleteRouteWaypoint;
        edits.insertStoredControlPoint = insertStoredControlPoint;
        edits.moveStoredControlPoint = moveStoredControlPoint;
        setUndoRouteEdits(edits);
        ProjectServices ps = projectServices();
        ps.deleteCurrentRouteObject = [] {
            self()->log("deleteCurrentRouteObject");
            freeTrackRecords(currentRoute());
            for (KeyChannel& c : trackSlots[currentRoute()].channels) c.count = 0;
        };
        setProjectServices(ps);
        programSettings.suppressedQuestions = 0;
    }
    ~PushHarness() {
        pushServices = PushServices();
        setUndoServices(UndoServices());
        setGlobeObjectServices(GlobeObjectServices());
        setUndoRouteEdits(UndoRouteEdits());
        clearRegisteredCommands();
        self() = nullptr;
    }

    static PushHarness*& self() {
        static PushHarness* h = nullptr;
        return h;
    }
    // The push button `id` as a click would run it.
    void push(uint32_t id) {
        holdRouteKeys();
        dispatchCommand(id);
    }
    // Whether message `textId` (its text in the current language) was shown.
    bool shown(int textId) const {
        for (const std::u16string& m : messages)
            if (m == uiText(textId)) return true;
        return false;
    }
    static PlacePick place(float latitude, float longitude, const char16_t* name = u"", int makeText = 0) {
        PlacePick p;
        p.latitude = latitude, p.longitude = longitude, p.makeText = makeText;
        copyText16(p.lines[0], 41, name);
        return p;
    }
    int textObject = 0;   // the address stands for a created text
};

// Points of the current route at the given longitudes (latitude 0), with a route object.
inline void makeRoute(std::initializer_list<double> longitudes) {
    int i = 0;
    for (double lon : longitudes) {
        if (i == 0)
            insertWaypoint(0, lon, 0.0, 0);
        else
            appendWaypoint(lon, 0.0, 0, 0, 0);
        ++i;
    }
    projectHeader.routeInUse[currentRoute()] = 1;
}

// Camera keys with these leg durations (frames to reach the key) and stays.
inline void makeCameraKeys(std::initializer_list<int> legs, std::initializer_list<int> stays = {}) {
    int i = 0;
    for (int leg : legs) {
        if (i == 0)
            insertCameraKey(0, 1, 0.0);
        else
            appendCameraKey(1, double(i));
        WaypointRecord* w = trackRecord(kCameraSlot, i);
        w->legDuration = leg;
        w->stay = 0;
        ++i;
    }
    i = 0;
    for (int stay : stays) trackRecord(kCameraSlot, i++)->stay = uint16_t(stay);
    projectHeader.cameraMode = 1;   // the camera track sets the animation's length
}
