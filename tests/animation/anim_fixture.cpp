#include "anim_fixture.h"

#include <cstring>

namespace {
FakeGlobe gGlobe;
}

FakeGlobe& installFakeGlobe() {
    gGlobe = FakeGlobe{};
    AnimationServices s{};
    s.getCameraViewpointClamped = [](double* lat, double* lon, double* range, double* heading, double* pitch,
                                     double* roll) {
        *lat = gGlobe.viewLat;
        *lon = gGlobe.viewLon;
        *range = gGlobe.viewRange;
        *heading = gGlobe.viewHeading;
        *pitch = gGlobe.viewPitch;
        *roll = gGlobe.viewRoll;
    };
    s.setCameraViewpoint = [](double lat, double lon, double range, double heading, double pitch, double roll,
                              uint8_t) { gGlobe.setViews.push_back({lat, lon, range, heading, pitch, roll}); };
    s.setEphemerisDateTime = [](int y, int mo, int d, int h, int mi, int sec) {
        gGlobe.skyDates.push_back({y, mo, d, h, mi, sec});
        return true;
    };
    s.setSunPosition = [](double lat, double lon) { gGlobe.sunPositions.push_back({lat, lon}); };
    s.requestTerrainHeights = [] { ++gGlobe.terrainRequests; };
    s.videoPixelAspect = [] { return gGlobe.pixelAspect; };
    s.refreshTimeline = [](double percent) { gGlobe.timelinePercents.push_back(percent); };
    s.milliseconds = [] { return gGlobe.nowMs; };
    setAnimationServices(s);
    return gGlobe;
}

void resetAnimationProject(double fps) {
    freeAllTrackRecords();
    std::memset(trackSlots, 0, sizeof trackSlots);
    std::memset(pointPositions, 0, sizeof pointPositions);
    projectHeader.frameRate = fps;
    projectHeader.easyAssist = 0;
    resetProjectDefaults();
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

void setChannelValues(int slot, int channel, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) trackSlots[slot].channels[channel].keys[i].value = values[i];
}

void setChannelKinds(int slot, int channel, const std::vector<int32_t>& kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) trackSlots[slot].channels[channel].keys[i].kind = kinds[i];
}
