// The services of the globe and the editor, the shared per-frame state, and
// the small helpers of the animation files (geo conversions, dates, unwrap).
#include "animation/animation_internal.h"
#include "project/globe_view.h"

#include <cmath>

// Holds the values the animation code shares from frame to frame and stands between that code and
// the globe. Conversions and camera calls go through a callback if one is registered: worldToGeo
// looks in the animation services, the others in the globe view services. Without a callback,
// conversions use the WGS84 formulas and camera reads give zeros. Dates travel as a single minute
// count, which toMinuteDate builds and splitMinuteDate takes apart.
double trackTime[kTrackSlotCount];
int32_t cameraViewRendering = 0;
uint8_t lookAtRequest = 0;
uint8_t droneHeadingRequest = 0;
int32_t flyInFrames = 0;
int32_t flyOutFrames = 0;
int32_t firstRouteTravelFrames = 0;
double flyInTrackOffset = 0.0;
uint8_t routeStartsShifted = 0;

namespace {
AnimationServices gServices{};
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
}  // namespace

void setAnimationServices(const AnimationServices& services) { gServices = services; }
const AnimationServices& animationServices() { return gServices; }

namespace anim {

// Peels off whole years, then whole days, then minutes. This undoes toMinuteDate for days 0 to
// 364; day 365 fills the 365-day year and comes back as day 0 of the next.
DateParts splitMinuteDate(double d) {
    const double year = std::trunc(d / 525600.0);
    const double day = std::trunc((d - year * 525600.0) / 1440.0);
    const double minute = std::trunc(d - year * 525600.0 - day * 1440.0);
    return {int16_t(minute), int16_t(day), int16_t(year)};
}

void geoToWorld(double latDeg, double lonDeg, double heightM, double* x, double* y, double* z) {
    if (const auto toWorld = globeViewServices().geoToWorld) {
        double w[3];
        toWorld(latDeg, lonDeg, heightM, w);
        *x = w[0], *y = w[1], *z = w[2];
        return;
    }
    // This fallback drops heightM, so the point lies on the ellipsoid itself.
    geodeticToEcef(latDeg * kDegToRad, lonDeg * kDegToRad, x, y, z);
}

void worldToGeo(double x, double y, double z, double* latDeg, double* lonDeg, double* heightM) {
    if (gServices.worldToGeo) {
        gServices.worldToGeo(x, y, z, latDeg, lonDeg, heightM);
        return;
    }
    double lat, lon;
    ecefToGeodetic(x, y, z, &lat, &lon);
    *latDeg = lat * kRadToDeg;
    *lonDeg = lon * kRadToDeg;
    *heightM = 0.0;
}

Viewpoint cameraViewpoint() {
    double view[6] = {0, 0, 0, 0, 0, 0};
    if (auto f = globeViewServices().getCameraViewpointClamped) f(view);
    return Viewpoint{view[0], view[1], view[2], view[3], view[4], view[5]};
}

double cameraRangeM() {
    const auto f = globeViewServices().getCameraRange;
    return f ? f(0) : 0.0;
}

void setViewpoint(double lat, double lon, double range, double heading, double pitch, double roll) {
    const double view[6] = {lat, lon, range, heading, pitch, roll};
    if (auto f = globeViewServices().setCameraViewpoint) f(view, 1);
}

// Sets aside the reference's whole turns, then shifts lon by at most one turn. Reference 350 and
// lon 10 give d = 340, so 370; reference 725 and lon 10 give k = 2, d = -5, so 730.
double unwrapLongitude(double reference, double lon) {
    const double k = std::fabs(reference) < 1e15 ? double(int64_t(std::trunc(reference)) / 360) : 0.0;
    const double d = reference - 360.0 * k - lon;
    if (d >= 180.0) lon += 360.0;
    else if (d <= -180.0) lon -= 360.0;
    return lon + 360.0 * k;
}

}  // namespace anim

double toMinuteDate(int year, int dayOfYear, double minuteOfDay) {
    return year * 525600.0 + dayOfYear * 1440.0 + minuteOfDay;
}
