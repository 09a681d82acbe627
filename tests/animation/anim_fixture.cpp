/*
 * Backs the animation tests with one global record of the outside world. A test writes inputs such
 * as the viewpoint and clock into it, the code under test reads them through the installed
 * services, and what that code sends back is appended there for the test to check. Tracks go
 * straight into the project tables, so a test starts with a reset, writes its tracks and then
 * adjusts single channels.
 */
#include "anim_fixture.h"

#include <cstring>

#include "project/globe_view.h"

namespace {
// The service lambdas capture nothing, so they can reach the fake only through a global.
FakeGlobe gGlobe;
}

FakeGlobe& installFakeGlobe() {
    // Assigning over the old object clears the records but keeps its address, so references handed
    // out earlier stay valid.
    gGlobe = FakeGlobe{};
    GlobeViewServices view{};
    view.getCameraViewpointClamped = [](double v[6]) {
        const FakeGlobe& g = gGlobe;
        const double at[6] = {g.viewLat, g.viewLon, g.viewRange, g.viewHeading, g.viewPitch, g.viewRoll};
        std::memcpy(v, at, sizeof at);
        return true;
    };
    view.setCameraViewpoint = [](const double v[6], int) {
        gGlobe.setViews.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    };
    setGlobeViewServices(view);
    AnimationServices s{};
    s.setEphemerisDateTime = [](int y, int mo, int d, int h, int mi, int sec) {
        gGlobe.skyDates.push_back({y, mo, d, h, mi, sec});
        return true;
    };
    s.setSunPosition = [](double lat, double lon) { gGlobe.sunPositions.push_back({lat, lon}); };
    s.requestTerrainHeights = [] { ++gGlobe.terrainRequests; };
    s.videoPixelAspect = [] { return gGlobe.pixelAspect; };
    s.milliseconds = [] { return gGlobe.nowMs; };
    setAnimationServices(s);
    // Starts from the services already in force, so that only the timeline redraw is replaced.
    ProjectServices project = projectServices();
    project.redrawTimelineBar = [] { gGlobe.timelineFrames.push_back(currentFrame); };
    setProjectServices(project);
    return gGlobe;
}

void resetAnimationProject(double fps) {
    // Records are freed before the tables are cleared.
    freeAllTrackRecords();
    std::memset(trackSlots, 0, sizeof trackSlots);
    std::memset(pointPositions, 0, sizeof pointPositions);
    projectHeader.frameRate = fps;
    projectHeader.easyAssist = 0;
    resetProjectDefaults();
    // Set again so that the caller's rate holds whatever the defaults put there.
    projectHeader.frameRate = fps;
    cameraEditValues = CameraEditValues{};
    for (double& t : trackTime) t = 0;
    cameraViewRendering = 0;
    lookAtRequest = droneHeadingRequest = 0;
    flyInFrames = flyOutFrames = firstRouteTravelFrames = 0;
    flyInTrackOffset = 0;
    routeStartsShifted = 0;
    cameraFlight = CameraFlight{};
    currentFrame = 0;
}

// Channels other than the four longitude and latitude ones get 0. Each serial is 100 * slot + i,
// so in slot 0 it equals the point's index, which the generator tests rely on.
void setTrack(int slot, const std::vector<TrackPoint>& points) {
    freeTrackRecords(slot);
    const int n = int(points.size());
    for (int c = 0; c < kKeyChannelCount; ++c) {
        KeyChannel& ch = trackSlots[slot].channels[c];
        ch.count = n;
        for (int i = 0; i < n; ++i) {
            ch.keys[i].time = points[i].time;
            ch.keys[i].kind = points[i].kind;
            ch.keys[i].value = c == kChLongitude || c == kChViewLongitude ? points[i].lon
                               : c == kChLatitude || c == kChViewLatitude ? points[i].lat
                                                                           : 0.0;
        }
    }
    for (int i = 0; i < n; ++i) {
        pointPositions[slot][i] = points[i].position;
        WaypointRecord* r = newWaypointRecord();
        r->pointKind = points[i].pointKind;
        r->serial = 100 * slot + i;
        waypointRecords[slot * kMaxTrackPoints + i] = r;
    }
}

// Leaves the key count alone, so call it after setTrack, which rewrites count and values.
void setChannelValues(int slot, int channel, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) trackSlots[slot].channels[channel].keys[i].value = values[i];
}

void setChannelKinds(int slot, int channel, const std::vector<int32_t>& kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) trackSlots[slot].channels[channel].keys[i].kind = kinds[i];
}
