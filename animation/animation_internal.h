// animation_internal.h: helpers shared by the files of the animation maths only.
#pragma once

#include "animation/animation.h"
#include "project/frame_view.h"

// ---- Project fields by their meaning here ---------------------------------------
namespace anim {

inline ProjectHeader& hdr() { return projectHeader; }
inline int currentTrack() {
    const int s = projectHeader.currentSlot;
    return (s >= 0 && s < kTrackSlotCount) ? s : 0;
}
inline KeyChannel& channelOf(int slot, int channel) { return trackSlots[slot].channels[channel]; }
inline int keyCount(int slot) { return trackCount(slot); }
inline double keyTime(int slot, int i) { return trackSlots[slot].channels[kChLongitude].keys[i].time; }

inline uint8_t calmMovementLevel() { return projectHeader.cameraOption153; }      // +153
inline double* fixedCameraPose() { return projectHeader.generatorPose; }          // +2744 lat lon range hdg pitch roll
inline uint8_t& flyInPreset() { return projectHeader.flyMoves2988[0]; }            // +2988
inline uint8_t& flyInLength() { return projectHeader.flyMoves2988[1]; }            // +2989
inline uint8_t& flyOutPreset() { return projectHeader.flyMoves2988[2]; }           // +2990
inline uint8_t& flyOutLength() { return projectHeader.flyMoves2988[3]; }           // +2991
inline int16_t& cameraProfile() { return projectHeader.option3690; }               // +3690
inline int16_t& singleCameraDate() { return projectHeader.sunFollowsCameraKeys; }  // +3692
inline int16_t& sunTimeBase() { return projectHeader.panelOptions3704[1]; }        // +3706
inline int32_t pathKind() { return projectHeader.defaultKeyCurve; }               // +3776
inline bool flatMap() { return projectHeader.flatMapMode == 1; }                   // +3680
inline bool cameraTabOrView() { return frameShowsCameraTrack() || projectHeader.viewMode == 1; }
// The camera track moves the camera: in a frame rendered as the camera sees it
// (an export, a key thumbnail), and in the editor's refreshes as the finished
// animation shows them while the Camera tab or the camera view is shown.
inline bool cameraTrackDrives() { return cameraViewRendering == 1 || (fullRenderActive == 1 && cameraTabOrView()); }

// The project (start) date and the end date, as minuteDate parts.
struct DateParts {
    int16_t minute, day, year;
};
inline DateParts startDate() {
    return {projectHeader.routeDayMinute, projectHeader.routeDayOfYear, projectHeader.routeDateYear};
}
inline DateParts endDate() {
    return {projectHeader.cameraDayMinute, projectHeader.cameraDayOfYear, projectHeader.cameraDateYear};
}
inline double minuteDateOf(const DateParts& d) { return toMinuteDate(d.year, d.day, d.minute); }
inline DateParts recordDate(const WaypointRecord* r) { return {r->dayMinute, r->dayOfYear, r->year}; }
inline void setRecordDate(WaypointRecord* r, const DateParts& d) {
    r->dayMinute = d.minute;
    r->dayOfYear = d.day;
    r->year = d.year;
}
// Splits a minuteDate into year, day of year and minute of day (truncating).
DateParts splitMinuteDate(double d);

// Geo conversions through the globe (own WGS84 when none is registered).
void geoToWorld(double latDeg, double lonDeg, double heightM, double* x, double* y, double* z);
void worldToGeo(double x, double y, double z, double* latDeg, double* lonDeg, double* heightM);
// The camera viewpoint of the globe (zeros without one).
struct Viewpoint {
    double lat, lon, range, heading, pitch, roll;
};
Viewpoint cameraViewpoint();
// The scene's range from the camera in metres (500 .. 21,576,525); 0 without a globe.
double cameraRangeM();
void setViewpoint(double lat, double lon, double range, double heading, double pitch, double roll);

// Sets projectHeader.currentSlot for the lifetime of the guard.
class CurrentTrackGuard {
public:
    explicit CurrentTrackGuard(int slot) : saved_(projectHeader.currentSlot) { projectHeader.currentSlot = slot; }
    ~CurrentTrackGuard() { projectHeader.currentSlot = saved_; }
    CurrentTrackGuard(const CurrentTrackGuard&) = delete;
    CurrentTrackGuard& operator=(const CurrentTrackGuard&) = delete;

private:
    int32_t saved_;
};

// Unwraps `lon` against `reference` by whole turns (the camera flight's rule).
double unwrapLongitude(double reference, double lon);

}  // namespace anim
