// Route symbol update: poses the head object in force on the current route
// (position on the line, heading, flight arc, bank and pitch, altitude, size,
// fades, particles, model animation, shadows) and publishes its pose.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace pose;


// Puts the route's time back however the update ends.
struct TrackTimeRestore {
    int route;
    double saved;
    // Runs on the early returns too, because the update overwrites trackTime with a nudged time
    // that must not carry over into the next call.
    ~TrackTimeRestore() { trackTime[route] = saved; }
};

// Track time of one second of travel of the current route.
double trackTimePerSecond() {
    // The two factors of 2 cancel: 300 travel frames at 30 frames per second give a tenth of
    // kTrackLength per second. Without travel frames the whole track stands in, which avoids
    // dividing by zero.
    const int travel = routeTravelFrames();
    const double perField = travel > 0 ? kTrackLength / (2.0 * travel) : double(kTrackLength);
    return perField * 2.0 * projectHeader.frameRate;
}

// Head-object values of channels 8..14 at the active waypoint: evaluated, or the key's own.
struct HeadValues {
    double size, bearing, distance, altitude, rotation[3];
};
// With ownKey the stored values of key U are read as they are, otherwise the channels are
// evaluated. The altitude still lacks the factor 100 that the caller applies on the globe.
HeadValues headValues(int r, int U, bool ownKey, bool altitudeCurveOn) {
    HeadValues v{};
    if (ownKey) {
        const KeyChannel* ch = trackSlots[r].channels;
        v.size = ch[kChHeadSize].keys[U].value;
        v.bearing = ch[kChHeadRotation].keys[U].value;
        v.distance = ch[kChHeadDistance].keys[U].value;
        v.altitude = ch[kChHeadAltitude].keys[U].value;
        for (int a = 0; a < 3; ++a) v.rotation[a] = ch[kChHeadRotX + a].keys[U].value;
    } else {
        v.size = evalHeadObjectChannel(kChHeadSize, U);
        v.bearing = evalHeadObjectChannel(kChHeadRotation, U);
        v.distance = evalHeadObjectChannel(kChHeadDistance, U);
        v.altitude = evalHeadObjectAltitude(kChHeadAltitude);
        for (int a = 0; a < 3; ++a) v.rotation[a] = evalHeadObjectChannel(kChHeadRotX + a, U);
    }
    v.altitude = altitudeCurve(v.altitude, altitudeCurveOn);
    return v;
}

// Offset from the route and move-around of the position; publishes and sets it.
void placeHead(KST::Object* obj, const HeadValues& v, const EffectFields& fx, double te, PositionHeading* P) {
    // The stored distance counts hundreds of metres, so 2.5 moves the head 250 m. P changes in
    // place, so the caller samples the terrain at the moved position.
    if (v.distance != 0) greatCircleDestination(P->lon, P->lat, v.bearing, v.distance * 100.0, &P->lon, &P->lat);
    moveAround(fx, te, &P->lon, &P->lat);
    headObjectPose.longitude = P->lon;
    headObjectPose.latitude = P->lat;
    setPosition(obj, P->lon, P->lat);
}

// The head stands at a stopover: it holds the values it had just before.
bool stopNudge(int r, double T, int U) {
    const FramePose& fp = framePose();
    const int n = trackCount(r);
    int x = 0;
    // Finds the last key strictly before T: keys at 0, 100 and 200 with T = 200 give x = 1.
    for (int i = 0; i < n; ++i)
        if (trackSlots[r].channels[kChLongitude].keys[i].time < T) x = i;
    const bool moving = T < kTrackLength && ((U > x && fp.routeHeadPhase == 1) || fp.routeHeadPhase == 2 ||
                                                (fp.routeHeadPhase == 0 && fp.staySecondHalf == 1));
    // The lower limit of 1 keeps the caller's step of 0.1 back from going below zero.
    return T >= 1 && (fp.fadeOutState != 0 || fp.stayActive == 1 || T == kTrackLength) && !moving;
}

// The model's animation: with "Stop at stopover" it plays only while travelling.
void stepModelAnimation(KST::Object* model, const WaypointRecord* rec) {
    // Play and stop are called only when the state has to change, so an animation reported as
    // playing is not started again on each update.
    const bool playing = sceneObjectServices().isAnimationPlaying && sceneObjectServices().isAnimationPlaying(model);
    const bool wanted = fieldAt<uint8_t>(rec, kWpStopAnimation) != 1 || framePose().routeHeadPhase == 1;
    if (wanted && !playing && sceneObjectServices().playAnimation)
        sceneObjectServices().playAnimation(model);
    else if (!wanted && playing && sceneObjectServices().stopAnimation)
        sceneObjectServices().stopAnimation(model);
}

}  // namespace

// Picks the active waypoint and leaves if nothing can be shown, takes position and heading from
// the route, then places the head in one of two branches. The sequence branch adds the dive, the
// stop handling and the flight motion; the other leaves these out. Rotation effects, particles,
// scale and alpha follow for both.
void updateRouteSymbol() {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return;  // the camera track has no head object
    const ProjectHeader& hdr = projectHeader;
    const FramePose& fp = framePose();
    const PosingSwitches sw = readPosingSwitches();
    const double M = anim::cameraRangeM();
    const double Hc = anim::cameraViewpoint().heading;
    // Cleared ahead of the early returns, so the follow values stay 0 when route 0 poses no head.
    if (r == 0) headObjectPose.followHeading = headObjectPose.followRoll = 0;
    const TrackTimeRestore restore{r, trackTime[r]};
    easeRouteTime();
    double T = trackTime[r];
    const int U = activeModelWaypointAt(T);
    headObjectPose.activeWaypoint = U;
    hideInactiveHeadObjects(U);
    if (U < 0 || U >= trackCount(r)) return;
    const WaypointRecord* rec = waypointRecords[r * kMaxTrackPoints + U];
    KST::Object* obj = headObjectNodes[r * kMaxTrackPoints + U];
    if (!rec || !obj || (rec->headObjectKind != 1 && rec->headObjectKind != 2)) return;
    KST::Object* model = rec->headObjectKind == 1 ? obj : nullptr;
    if (model && sceneObjectServices().setAlignToTerrain)
        sceneObjectServices().setAlignToTerrain(model, fieldAt<uint8_t>(rec, kWpTerrainTilt) != 0);
    materialStep(obj, hdr.displayOptions3682[1]);
    if (!(hdr.viewSwitches2412[2] == 1 || (sw.sequence && sw.cameraRender) || sw.cameraTab)) {
        setShown(obj, false);
        if (model) freezeParticles(model);
        return;
    }
    setShown(obj, withinHorizon(obj, horizonLimit()));
    const uint8_t calm = fieldAt<uint8_t>(rec, kWpCalmMovement);
    const RoutePathSamples samples = currentPathSamples(r);
    const PositionHeading travel = calm != 0 && samples.count > 0
                                       ? calmMovement(samples, T, trackTimePerSecond(), calm)
                                       : headingOfTravel(T, U);
    // P takes on the offsets that follow, while travel keeps the route's own heading for the
    // automatic direction.
    PositionHeading P = travel;
    double D = 0, C = 1, A = 1;
    if (sw.sequence && (sw.cameraRender || sw.windowsAct)) {
        // One fade acts at a time: state 2 scales the size, state 3 dives, and state 1 sets alpha,
        // where a progress of 51 gives 0.2. The hidden flag counts only when none of these is in
        // force.
        if (fp.fadeOutState == 2 || fp.fadeInState == 2) C = fp.fadeProgress;
        else if (fp.fadeOutState == 3 || fp.fadeInState == 3) D = 1 - fp.fadeProgress;
        else if (fp.fadeOutState == 1 || fp.fadeInState == 1) A = fp.fadeProgress / 255;
        else if (fp.headObjectHidden == 1) A = 0;
    }
    const EffectFields fx = readEffectFields(EffectFamily::HeadObject, rec);
    const double G3 = hdr.globalSizes[0];
    const bool sizeStatic = rec->headOption0 != 0;
    const bool autoDirection = rec->headOption912 == 1 && rec->headOption892 == 0;
    const double unit = sw.flatMap ? 1.0 : 100.0;
    double te, size;
    double rotation[3];
    if (sw.sequence) {
        te = effectClock(r);
        if (stopNudge(r, T, U)) T -= 0.1;
        // headValues takes no time argument, so the nudged T has to be in trackTime before the
        // call. Position and heading were taken earlier, at the time before the nudge.
        trackTime[r] = T;
        const HeadValues v = headValues(r, U, false, sw.altitudeCurve);
        size = v.size;
        placeHead(obj, v, fx, te, &P);
        double B = v.altitude * unit;
        const double depth = size * size * G3 * G3 / 500.0;
        // At D = 1 the altitude cancels and minus depth remains: size 10 and G3 = 10 give depth
        // 20, so B = 150 becomes -20 before the steps below. A static size scales depth with the
        // camera range.
        B -= sizeStatic ? D * (B + depth * (M - B) / kSizeStaticRange) : D * (B + depth);
        B += fx.bounceHeight * unit * bounceFactor(fx, te);
        const int mode = fieldAt<uint8_t>(rec, kWpMotionMode);
        MotionValues mv;
        if (mode != 0)
            mv = motionMode(samples, T, U, mode, size, fieldAt<uint16_t>(rec, kWpFlightAltitude));
        if (mode == 1) B += sw.flatMap ? altitudeCurve(mv.arc * 100.0 / 3.0, sw.altitudeCurve) : mv.arc * 100.0;
        // Comes after dive, bounce and arc, so their sum cannot put the head below the terrain.
        // The other branch clamps first and adds the bounce on top.
        B = std::max(B, terrainHeight(P.lon, P.lat));
        headObjectPose.altitude = B;
        setAltitude(obj, B);
        std::copy(v.rotation, v.rotation + 3, rotation);
        if (autoDirection) {
            rotation[0] += mv.pitch;
            rotation[1] += mv.bank;
            rotation[2] += travel.heading;
        }
        if (r == 0) {
            // Taken after the travel heading is added but before rotateEffects, so the published
            // heading leaves out a continuous spin.
            headObjectPose.followHeading = rotation[2];
            if (hdr.copyHeadObjectRoll == 1) headObjectPose.followRoll = rotation[1];
        }
    } else {
        te = effectClock(r);
        const int total = totalAnimationFrames();
        const int64_t frame = currentWaypointFrame();
        const int64_t tw = total > 0 && frame > 0 ? frame * kTrackLength / total : 0;
        // tw is the current frame as whole track units, rounded down: frame 50 of 200 gives a
        // quarter of kTrackLength. If the time saved before easing equals it exactly, the stored
        // key values are used and the follow values stay 0.
        const bool ownKey = restore.saved == double(tw);
        const HeadValues v = headValues(r, U, ownKey, sw.altitudeCurve);
        size = v.size;
        placeHead(obj, v, fx, te, &P);
        double B = std::max(terrainHeight(P.lon, P.lat), v.altitude * unit);
        B += fx.bounceHeight * unit * bounceFactor(fx, te);
        headObjectPose.altitude = B;
        setAltitude(obj, B);
        std::copy(v.rotation, v.rotation + 3, rotation);
        if (autoDirection) rotation[2] += travel.heading;
        if (!ownKey && r == 0) {
            headObjectPose.followHeading = rotation[2];
            if (hdr.copyHeadObjectRoll == 1) headObjectPose.followRoll = rotation[1];
        }
    }
    rotateEffects(fx, te, rotation);
    faceToCameraStep(obj, rec->headOption892, rotation, Hc, false);
    if (model) {
        const bool particles = isVisible(model) && (fieldAt<int32_t>(rec, kWpHeadFlags) & kParticleFlag) &&
                               hdr.option2408 == 1;
        if (particles) showParticles(model, true);
        else freezeParticles(model);
        setupParticles(model);
        if (sw.sequence && fp.headObjectHidden == 1) resetParticles(model);
        setAnimationSpeed(model, 0.75f);
    }
    const double G = model ? hdr.globalSizes[0] : hdr.globalSizes[1];
    // Size and global size enter squared: size 10, G = 10 and radius 2 give 10000 / 2000 = 5
    // before effects and fades. With a static size, a camera range of 12500000 doubles that.
    double scale = scaleEffectFactor(fx, te) * C * size * size * G * G / (safeRadius(rec->headOption904) * 1000.0);
    if (sizeStatic) scale *= M / kSizeStaticRange;
    setScale(obj, scale);
    setAlpha(obj, A);
    // This can only hide: a higher alpha leaves the earlier horizon result standing.
    if (A < 0.05) setShown(obj, false);
    if (model) stepModelAnimation(model, rec);
    setShadows(obj, hdr.option2400 != 0);
}
