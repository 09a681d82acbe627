// route_curve.cpp: the route line of each frame. Which route-line points are
// drawn (level of detail by the distance to the camera focus), at which
// altitude (terrain height plus a lift that stacks the routes), in which style
// node (16000 points per node, then the next variant) and colour (tint, fade
// behind the head by distance or by route time), line objects at regular
// distances, the moving head, the route ahead and the editor's preview.
#include "maps/routeline/routeline.h"

#include "animation/animation.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "project/project.h"

#include <algorithm>
#include <cmath>

// Index of the last point the builders dealt with. Both builders reset it to 0, and drawRouteLine
// copies it into routeLastDrawnPoint, from where the preview continues.
int32_t lastDrawnPointIndex = 0;
// Per route, the last point of its own line in the latest drawing; -1 means it had none.
int32_t routeLastDrawnPoint[kRouteCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

RouteCurveOps curveOps{};

void clearCurveOf(KST::Itinerary* route) {
    if (projectServices().clearCurve) projectServices().clearCurve(route);
}

// An out-of-range slot falls back to route 0, so the tables are never indexed outside their
// bounds.
int currentRouteIndex() {
    const int r = projectHeader.currentSlot;
    return (r >= 0 && r < kRouteCount) ? r : 0;
}

// Byte 0 is blue, 1 green, 2 red and 3 alpha: byte 3 of 0x80FF0000 is 128, which gives about
// 0.502.
float channelOf(uint32_t argb, int byte) { return float((argb >> (8 * byte)) & 0xFF) / 255.0f; }

// Values that every drawing of one route shares: camera, lift, stride.
struct DrawSetup {
    int route = 0;
    const RouteLinePoint* points = nullptr;
    int count = 0;
    double cameraLat = 0, cameraLon = 0, range = 0;
    double liftBase = 200;  // L
    // Smallest step between drawn points, a power of two; levelOfDetail can only raise it.
    int baseStride = 1;
    // Fractional part of log2(ratio), used to blend point heights towards the smoothed height as
    // the camera moves away.
    double fraction = 0;
    double distanceFactor = 0;  // c
    int lodMaxLevel = 10;

    // Must run before the other methods. A route without points leaves count at 0, and callers
    // must stop there, because lift divides by count.
    void init(int r) {
        route = r;
        points = routeLineTables[r].points;
        count = points ? routeLineTables[r].count : 0;
        double view[6] = {0, 0, 0, 0, 0, 0};
        if (auto f = globeViewServices().getCameraViewpointClamped) f(view);
        cameraLat = view[0], cameraLon = view[1];
        // The viewpoint's range is the editor's measure; lift and stride take
        // the true distance from the eye to the focal point, in metres.
        range = globeViewServices().getCameraRange ? globeViewServices().getCameraRange(0) : kNearestRange;
        range = std::clamp(range, kNearestRange, kFarthestRange);
        liftBase = std::max(range - 500.0, 200.0);
        // Wanted point spacing in metres, growing with the range: 1,000,000 gives 1,000,000 *
        // 0.866 / 200, about 4330. It never drops below the longest segment.
        const double spacing =
            std::max(range * std::sin(M_PI / 3) / 200 / kMetresPerDegree, kLongestSegmentDegrees) * kMetresPerDegree;
        const double ratio = spacing / kLongestSegmentMetres;
        baseStride = 1;
        fraction = 0;
        // The stride is one power of two finer than the ratio suggests. Ratio 10 has log2 3.32, so
        // fraction is 0.32, w goes from 3 to 2 and the stride is 4. Ratio 3 still gives stride 1.
        if (ratio >= 1) {
            const double lv = std::log2(ratio);
            int w = int(lv);
            fraction = lv - w;
            if (w >= 1) --w;
            baseStride = 1 << std::min(w, 30);
        }
        distanceFactor = 125 / std::sqrt(range);
        // The clamp keeps the shift in levelOfDetail at 1 << 20 or less.
        lodMaxLevel = std::clamp(routeLineSettings.lineLodMaxLevel, 0, 20);
    }

    // Each route gets its own band: before scaling, route 0 lies from 5 to under 35 and route 1
    // from 40 to under 70, so stacked routes stay apart. Within a band the lift rises along the
    // route, which separates a route from itself where it crosses its own path. Both scalings
    // equal 1 at liftBase 62500, so there is no jump; at 250000 the factor is 2 rather than 4.
    double lift(int i) const {
        const double base = route * 35.0 + double(i) / count * 30 + 5;
        return liftBase < 62500 ? base * liftBase / 62500 : base * std::sqrt(liftBase / 62500);
    }

    // An unset height counts as 0, so the marker value never reaches the altitude or the
    // smoothing.
    double heightOf(int i) const {
        const double h = points[i].height;
        return (h == kUnsetRouteHeight || !routeLineSettings.terrainRelief) ? 0.0 : h;
    }

    // Height smoothing across skipped points and the stride at point i.
    void levelOfDetail(int i, int& stride, double& smoothed, double& h) const {
        // Reads the point at i + stride, so the caller must check that it exists. With smoothed
        // 100 and a next height of 200, smoothed becomes 150; a height of 110 at fraction 0.25
        // then gives 150 - 40 * 0.75 = 120.
        if (stride > 1) {
            smoothed = (smoothed + heightOf(i + stride)) / 2;
            h = smoothed + (h - smoothed) * (1 - fraction);
        }
        // The larger of the two angular offsets counts. At range 1,000,000 the factor is 0.125, so
        // a point 16 degrees away has e = 2, level 4 and stride 16. Squaring keeps detail near the
        // focus and thins distant points quickly.
        const double e = std::max(std::fabs(points[i].longitude - cameraLon), std::fabs(points[i].latitude - cameraLat)) *
                         distanceFactor;
        const int level = int(std::min(e * e, double(lodMaxLevel)));
        stride = std::max(baseStride, 1 << level);
    }

    RouteCurvePoint curvePoint(int i, double altitude, double textureDistance, float r, float g, float b,
                               float a) const {
        const RouteLinePoint& p = points[i];
        RouteCurvePoint c{};
        c.latitude = p.latitude;
        c.longitude = p.longitude;
        c.altitude = altitude;
        for (int k = 0; k < 3; ++k) {
            c.world[k] = p.ecef[k];
            c.up[k] = p.normal[k];
        }
        c.textureDistance = textureDistance;
        c.red = r;
        c.green = g;
        c.blue = b;
        c.alpha = a;
        return c;
    }
};

// One drawing of buildRouteCurve or buildRouteCurveTimed.
class CurveDrawing {
public:
    CurveDrawing(KST::Itinerary* route, bool timed, int fadeMode) : route_(route), timed_(timed), fadeMode_(fadeMode) {}

    void run(double to, bool ahead);

private:
    // Chooses the node by how many points the slot has already used: points 0 to 15999 take
    // variant 0, the next 16000 variant 1. Travelled and ahead parts count separately, while the
    // first and second styles of a slot share one counter.
    osg::Node* styleNode(bool second, int slot) const {
        const int variant = counters_[ahead_][slot] / kPointsPerStyleNode;
        if (variant >= kStyleVariants) return nullptr;  // further points stay undrawn
        const int index = slot + kRouteLineSlots * variant;
        if (ahead_) return second ? wholeRouteStyles2[index] : wholeRouteStyles[index];
        return second ? travelStyles2[index] : travelStyles[index];
    }
    void setStyle(osg::Node* node) {
        if (curveOps.setCurrentStyle) curveOps.setCurrentStyle(route_, node);
    }
    void add(const RouteCurvePoint& p) {
        if (curveOps.addCurvePoint) curveOps.addCurvePoint(route_, p);
    }
    // Fade alpha of point i (0..1 scale of baseAlpha / 255); false when it is not drawn.
    bool fadeAlpha(int i, double baseAlpha, float* alpha) const {
        // The fade runs linearly from full alpha at to_ down to nothing fadeLength_ behind it.
        // With length 1000, to_ 5000 and a point at 4500, half of baseAlpha remains. On false,
        // *alpha is left unchanged.
        const RouteLinePoint& p = s_.points[i];
        const double time = timed_ ? p.progress + p.pauseProgress : p.progress;
        // Also protects the division below; with fading on, a length of 0 draws no points.
        if (fadeLength_ <= 0) return false;
        const double a = baseAlpha * (double(fadeLength_) - (to_ - time)) / double(fadeLength_) / 255;
        if (!(a > 0)) return false;
        // In timed drawing, a point whose time including pauses lies after the clock has not been
        // reached yet.
        if (timed_ && (a > baseAlpha / 255 || time > to_)) return false;
        *alpha = float(a);
        return true;
    }
    // Untimed drawing moves the index past faded-out points too; timed drawing moves it only for
    // points really added.
    void handled(int i, bool emitted) {
        if (emitted || !timed_) lastDrawnPointIndex = i;
    }
    // A continuous-line point of slot s (also the point closing a run).
    void emitLinePoint(int i, int s, double h);
    void objectRun(int& i, int s);
    void emitHead(int i, int style);

    KST::Itinerary* route_;
    bool timed_;
    int fadeMode_;
    DrawSetup s_;
    long long fadeLength_ = 0;
    double to_ = 0;
    int ahead_ = 0;
    // Points used per slot, first index 0 for the travelled part and 1 for the part ahead.
    int counters_[2][kRouteLineSlots] = {};
    float runColour_[4] = {1, 1, 1, 1};
    // Point index where the part ahead takes over; -1 until a line point or the head was handled.
    int lastEmitted_ = -1;
};

void CurveDrawing::emitLinePoint(int i, int s, double h) {
    const RouteLineSlotView& slot = routeLineSettings.slots[s];
    // Set again for each point, because the counter may just have crossed into the next variant.
    setStyle(styleNode(false, s));
    const bool tinted = slot.useColour != 0 && !ahead_;
    float r = 1, g = 1, b = 1, a = 1;
    if (tinted) {
        r = channelOf(slot.colour1, 2);
        g = channelOf(slot.colour1, 1);
        b = channelOf(slot.colour1, 0);
        a = channelOf(slot.colour1, 3);
    }
    bool drawn = true;
    // The alpha byte goes in as 0 to 255, since fadeAlpha does the division by 255 itself.
    if (fadeMode_ != 0) drawn = fadeAlpha(i, tinted ? double((slot.colour1 >> 24) & 0xFF) : 255.0, &a);
    if (drawn) {
        add(s_.curvePoint(i, h + s_.lift(i), s_.points[i].distance, r, g, b, a));
        // Remembered for the head, which takes the colour of the last drawn line point.
        runColour_[0] = r;
        runColour_[1] = g;
        runColour_[2] = b;
        runColour_[3] = a;
    }
    handled(i, drawn);
    // Faded-out points count as well, so the change of variant depends on the points handled, not
    // on those visible.
    ++counters_[ahead_][s];
}

// Places one object in the middle of each length of route. With objectSpacing 2 and no range
// scaling, length is 1000 and objects fall on the first points at or beyond 500, 1500 and 2500.
// The index i is advanced past the run for the caller.
void CurveDrawing::objectRun(int& i, int s) {
    const RouteLineSlotView& slot = routeLineSettings.slots[s];
    double length = 500.0 * slot.objectSpacing;
    // The spacing shrinks and grows with the camera distance: unchanged at range 6250000, half at
    // 3125000.
    if (routeLineSettings.rangeScaledRoutes == 1) length = length * s_.range / 6250000;
    bool on = true, emitted = false;
    double phase = 0, last = s_.points[i].distance;
    const bool both = (routeLineSettings.routeLineDisplay & 3) == 3;
    while (i < s_.count && to_ > s_.points[i].progress && s_.points[i].lineStyle == s) {
        phase += s_.points[i].distance - last;
        last = s_.points[i].distance;
        bool here = false;
        if (phase >= length) {
            // The remainder is carried over, so rounding to existing points does not add up along
            // the route.
            phase -= length;
            on = !on;
            emitted = false;
        } else if (phase >= length / 2 && !emitted) {
            here = emitted = true;
        }
        if (here) {
            // With objectKind 2, every other object uses the second style and colour.
            const bool second = !on && slot.objectKind == 2;
            const uint32_t colour = ahead_ ? routeLineSettings.routeAheadColour : (second ? slot.colour2 : slot.colour1);
            setStyle(styleNode(second, s));
            float a = channelOf(colour, 3);
            bool drawn = true;
            if (fadeMode_ != 0) drawn = fadeAlpha(i, double((colour >> 24) & 0xFF), &a);
            if (drawn)
                add(s_.curvePoint(i, s_.heightOf(i) + s_.lift(i), 0, channelOf(colour, 2), channelOf(colour, 1),
                                  channelOf(colour, 0), a));
            handled(i, drawn);
            ++counters_[ahead_][s];
        }
        ++i;
        // The head was passed inside this run, so the loop goes on with the styles and colour of
        // the part ahead up to the end of the track.
        if (!ahead_ && both && (i >= s_.count || to_ <= s_.points[i].progress)) {
            ahead_ = 1;
            to_ = kTrackLength;
        }
    }
}

// Ends the travelled line at the evaluated position instead of at a stored point, so the line
// grows smoothly between points. Height and lift come from point i, the first one beyond to_.
void CurveDrawing::emitHead(int i, int style) {
    double lon = 0, lat = 0, h = 0;
    if (routeLineSettings.smoothRoutePath == 1) {
        interpolateRoutePosition(&lon, &lat, &h);
    } else {
        lon = evalRouteChannel(kChLongitude);
        lat = evalRouteChannel(kChLatitude);
    }
    RouteCurvePoint p = s_.curvePoint(i, s_.heightOf(i) + s_.lift(i), s_.points[i].distance, runColour_[0],
                                      runColour_[1], runColour_[2], runColour_[3]);
    p.latitude = lat;
    p.longitude = lon;
    add(p);
    ++counters_[ahead_][style];
    lastDrawnPointIndex = i;
    lastEmitted_ = i;
}

// Walks the points once and changes from the travelled part to the part ahead at most once. The
// route comes from projectHeader.currentSlot, not from route_, so the two must agree.
void CurveDrawing::run(double to, bool ahead) {
    const int r = currentRouteIndex();
    s_.init(r);
    to_ = to;
    ahead_ = ahead ? 1 : 0;
    // lineFadeLength counts in 200ths of the track: 50 fades over a quarter of it. The cast comes
    // first so that the product is computed in 64 bits.
    fadeLength_ = (long long)routeLineSettings.lineFadeLength * kTrackLength / 200;
    const bool both = (routeLineSettings.routeLineDisplay & 3) == 3;
    const RouteLinePoint* pts = s_.points;
    const int count = s_.count;
    if (count == 0) return;
    if (pts[0].lineStyle < kRouteLineSlots) setStyle(styleNode(false, pts[0].lineStyle));
    int i = 0, k = 0, stride = s_.baseStride;
    bool started = false;
    double smoothed = 0;
    int lastStyle = -1;
    auto inRange = [&](int idx) { return timed_ ? to_ > pts[idx].progress : to_ >= pts[idx].progress; };
    while (i < count && inRange(i)) {
        const int s = pts[i].lineStyle;
        bool lineStep = false;
        if (s >= kRouteLineSlots) {
            // hidden here
        } else if (routeLineSettings.slots[s].objectKind != 0) {
            objectRun(i, s);
            // The run may have ended on the second object style, so the line style is set anew.
            if (i < count && pts[i].lineStyle < kRouteLineSlots) setStyle(styleNode(false, pts[i].lineStyle));
        } else {
            double h = s_.heightOf(i);
            // Only every second step smooths and picks a new stride; the steps between reseed the
            // smoothing with the real height.
            if (started && (k & 1) && i + stride < count) {
                s_.levelOfDetail(i, stride, smoothed, h);
            } else {
                started = true;
                smoothed = h;
            }
            emitLinePoint(i, s, h);
            lastEmitted_ = i;
            lastStyle = s;
            lineStep = true;
        }
        ++k;
        // This step is also needed after objectRun: a point whose progress equals to_ passes the
        // untimed loop test but not the test in objectRun, and the loop would never end without
        // moving on. The minimum of 1 covers a run that left i at count.
        if (i + stride >= count) {
            stride = std::max(count - i, 1);
            i = count;
        } else {
            i += stride;
        }
        // The stride may have jumped over a style change. With points 16 and 24 visited and the
        // change at 20, point 20 is drawn in the old style, so that run reaches the change. A
        // change to a hidden style gets no closing point.
        if (lineStep && i < count && pts[i].lineStyle != lastStyle) {
            started = false;
            for (int j = i - stride, m = 0; m < stride && j < count; ++m, ++j) {
                const int sj = pts[j].lineStyle;
                if (sj == lastStyle) continue;
                if (sj < kRouteLineSlots) emitLinePoint(j, lastStyle, s_.heightOf(j));
                break;
            }
        }
        // The next step would pass to_, so the skipped points are searched for the first one
        // beyond it. With 16 drawn, 24 next and to_ between points 18 and 19, the head is emitted
        // for 19 and i becomes 20.
        if (!timed_ && !ahead_ && lineStep && i < count && pts[i].progress > to_) {
            for (int j = std::max(i - stride, 0), m = 0; m <= stride && j < count; ++m, ++j) {
                if (pts[j].progress > to_) {
                    emitHead(j, lastStyle);
                    i = j + 1;
                    break;
                }
            }
        }
        if (!ahead_ && both && i < count && pts[i].progress > to_) {
            started = false;
            // Goes back to the head or last line point, so that the part ahead starts where the
            // travelled part stopped.
            i = std::max(lastEmitted_, 0);
            ahead_ = 1;
            to_ = kTrackLength;
        }
    }
}

}  // namespace

// The operations are copied; each one is tested before use, and an unset one is skipped.
void setRouteCurveOps(const RouteCurveOps& ops) { curveOps = ops; }
const RouteCurveOps& routeCurveOps() { return curveOps; }

// Has to run before drawRouteLine, which reads routeLineSettings only. Fields not assigned here,
// such as lineLodMaxLevel and savedCurrentRoute, keep their values.
void loadRouteLineSettings() {
    const ProjectHeader& h = projectHeader;
    RouteLineSettings& s = routeLineSettings;
    s.routeLineDisplay = h.option108;
    s.lineProgressionMode = h.option109;
    s.lineFadeLength = h.lineFadeOffLength;
    s.routeAheadColour = h.wholeRouteColour;
    s.smoothRoutePath = h.defaultKeyCurve;
    s.cameraTrackShown = frameShowsCameraTrack() ? 1 : 0;
    s.terrainRelief = h.terrainEnabled;
    // The editor shows the way ahead of the route it edits, except while its view
    // shows the animation through the camera track.
    s.showRouteWhileEditing = 1;
    s.cameraTrackOn = h.viewMode == 1 ? 1 : 0;
    for (int i = 0; i < kRouteLineSlots; ++i) {
        s.slots[i].objectKind = h.lineKind[i];
        s.slots[i].objectSpacing = h.lineArtDistance[i];
        s.slots[i].colour1 = h.colour1[i];
        s.slots[i].colour2 = h.colour2[i];
    }
}

void drawProjectRouteLine(int route, double routeClock) {
    loadRouteLineSettings();
    drawRouteLine(route, routeClock);
}

void buildRouteCurve(KST::Itinerary* route, double from, double to, int aheadMode) {
    (void)from;
    lastDrawnPointIndex = 0;
    // Cleared before the early returns, so a route whose display is switched off loses its old
    // line.
    clearCurveOf(route);
    const uint8_t bits = routeLineSettings.routeLineDisplay & 3;
    if (bits == 0) return;
    // Nothing is travelled yet: with both parts shown, the whole route is drawn as the part ahead;
    // otherwise the curve stays empty.
    if (to == 0) {
        if (bits != 3) return;
        aheadMode = 1;
        to = kTrackLength;
    }
    // Any nonzero progression mode fades the line behind the head.
    const int mode = routeLineSettings.lineProgressionMode == 0 ? 0 : 1;
    CurveDrawing(route, false, mode).run(to, aheadMode != 0);
}

void buildRouteCurveTimed(KST::Itinerary* route, double from, double routeClock) {
    (void)from;
    lastDrawnPointIndex = 0;
    clearCurveOf(route);
    const uint8_t bits = routeLineSettings.routeLineDisplay & 3;
    if (bits == 0) return;
    bool ahead = false;
    double to = routeClock;
    // A clock at or before the start counts as nothing travelled, as in buildRouteCurve.
    if (to <= 0) {
        if (bits != 3) return;
        ahead = true;
        to = kTrackLength;
    }
    // Fade mode 2 is nonzero, so timed drawing fades whatever lineProgressionMode says.
    CurveDrawing(route, true, 2).run(to, ahead);
}

// Appends white points to the curve without clearing it, so the route's own line stays. Whoever
// wants the preview alone must clear first.
void buildRemainingRoutePreview(KST::Itinerary* route, double from, int startIndex) {
    const int r = currentRouteIndex();
    DrawSetup s;
    s.init(r);
    if (s.count == 0) return;
    int i = std::clamp(startIndex, 0, s.count - 1);
    int emitted = 0, k = 0, stride = s.baseStride;
    double smoothed = 0;
    for (;;) {
        const int variant = emitted / kPointsPerStyleNode;
        osg::Node* node = variant < kPreviewStyleNodes ? defaultRouteStyles[variant] : nullptr;
        if (curveOps.setCurrentStyle) curveOps.setCurrentStyle(route, node);
        double h = s.heightOf(i);
        if (i != 0 && (k & 1) && i + stride < s.count)
            s.levelOfDetail(i, stride, smoothed, h);
        else
            smoothed = h;
        const long long next = (long long)i + stride;
        // Tests the next point, not this one, so the preview begins just before `from` and joins
        // the line. With from 500 and points at 480, 495 and 510 at stride 1, drawing starts at
        // 495.
        if (next < s.count && s.points[next].progress >= from) {
            if (curveOps.addCurvePoint)
                curveOps.addCurvePoint(route, s.curvePoint(i, h + s.lift(i), s.points[i].distance, 1, 1, 1, 1));
            ++emitted;
        }
        ++k;
        if (next >= s.count) break;
        i = int(next);
    }
}

namespace {

// Makes a route the current one for as long as it draws: the sampling and the
// route-line points read the current route.
class CurrentRouteScope {
public:
    explicit CurrentRouteScope(int route) : kept_(projectHeader.currentSlot) { projectHeader.currentSlot = route; }
    // Restoring in the destructor covers each way out of drawRouteLine.
    ~CurrentRouteScope() { projectHeader.currentSlot = kept_; }
    CurrentRouteScope(const CurrentRouteScope&) = delete;
    CurrentRouteScope& operator=(const CurrentRouteScope&) = delete;

private:
    int32_t kept_;
};

}  // namespace

void drawRouteLine(int r, double routeClock) {
    if (r < 0 || r >= kRouteCount || !routeObjects[r]) return;
    KST::Itinerary* route = routeObjects[r];
    const CurrentRouteScope current(r);
    const double from = 0;  // the line starts at the route's start
    // easeRouteTime works on trackTime[r]; the value read back as t serves this drawing only, and
    // the saved one is restored at the end.
    const double saved = trackTime[r];
    // A zero flag asks for new samples. The path comes first, then the route-line points.
    if (routePathSampled[r] == 0) {
        sampleRoutePath();
        buildRouteLinePoints();
        if (r == 0) routeFrameState.elevationProfileStale = 1;
    }
    elevationInputs.currentRoute = r;
    fillRouteLineHeights(0);
    easeRouteTime();
    const double t = trackTime[r];
    const RouteLineSettings& st = routeLineSettings;
    const bool travelled = st.routeLineDisplay & 1, ahead = st.routeLineDisplay & 2;
    // The preview is for the route being edited, and only while the camera track is hidden.
    const bool editorExtra = st.showRouteWhileEditing == 1 && r == st.savedCurrentRoute && st.cameraTrackShown == 0;
    const bool showingAnimation = routeFrameState.realtimePreviewActive || routeFrameState.animationFrameRender;
    const int mode = st.lineProgressionMode;
    bool ownLine = true;
    bool preview = false;
    // With both parts shown, the route clock is used only in mode 2 while a sequence renders;
    // otherwise the eased time t sets the head.
    if (ahead && travelled) {
        if (mode == 2 && routeFrameState.sequenceRenderActive)
            buildRouteCurveTimed(route, from, routeClock);
        else
            buildRouteCurve(route, from, t, 0);
    } else if (ahead) {
        buildRouteCurve(route, 0, kTrackLength, 1);
    } else if (travelled) {
        if (mode == 2) {
            buildRouteCurveTimed(route, from, routeClock);
            preview = editorExtra && !showingAnimation;
        } else {
            buildRouteCurve(route, from, t, 0);
            preview = editorExtra && !showingAnimation && st.cameraTrackOn == 0;
        }
    } else {
        // No builder runs in this case, so the old curve has to be cleared here.
        clearCurveOf(route);
        ownLine = false;
        preview = editorExtra && !showingAnimation;
    }
    routeLastDrawnPoint[r] = ownLine ? lastDrawnPointIndex : -1;
    if (preview) {
        // After an own line the preview continues from its head time; without one it covers the
        // whole route.
        const double previewFrom = ownLine ? t : 0;
        int start = routeLastDrawnPoint[r];
        if (start < 0) {
            // No own line: the preview covers the route from `previewFrom`.
            start = 0;
            const RouteLineTable& table = routeLineTables[r];
            while (start < table.count && table.points[start].progress < previewFrom) ++start;
        }
        buildRemainingRoutePreview(route, previewFrom, start);
    }
    trackTime[r] = saved;
}
