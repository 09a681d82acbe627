// Camera presets: the 22 camera profiles, the fly-in and fly-out moves of the
// globe and of the flat map, and the ten fly-in and fly-out lengths.
#include "animation/animation_internal.h"

#include <cstddef>

namespace {

constexpr double kFar = kFarthestRange;  // the farthest camera range: "from space"

// ---- Camera profiles: range offset (always empty), pitch, heading, roll ----------
constexpr PresetChannel none() { return PresetChannel{0, {}}; }
constexpr PresetChannel hold(double v) {
    PresetChannel c{};
    c.count = 1;
    c.keys[0] = Key{0.0, v, 0, {}};
    return c;
}
// a at the route's start, b at its end (time 20000).
constexpr PresetChannel ramp(double a, double b) {
    PresetChannel c{};
    c.count = 2;
    c.keys[0] = Key{0.0, a, 0, {}};
    c.keys[1] = Key{double(kTrackLength), b, 0, {}};
    return c;
}
constexpr CameraPresetChannels profile(PresetChannel pitch, PresetChannel heading, PresetChannel roll) {
    return CameraPresetChannels{{none(), pitch, heading, roll}};
}

// ---- Fly-in and fly-out moves -----------------------------------------------------
constexpr CameraPresetKey key(double time, int32_t flags, double pitch = 0, double heading = 0, double roll = 0,
                              double range = 0, double lon = 0, double lat = 0) {
    return CameraPresetKey{flags, time, pitch, heading, roll, range, lon, lat};
}
template <size_t N>
constexpr CameraPresetKeys move(const CameraPresetKey (&keys)[N]) {
    static_assert(N <= kPresetMoveKeys, "a move holds at most 16 keys");
    CameraPresetKeys m{};
    m.count = int32_t(N);
    for (size_t i = 0; i < N; ++i) m.keys[i] = keys[i];
    return m;
}
// A run of keys that differ only in time and longitude, then a closing key.
template <size_t N>
constexpr CameraPresetKeys earthRun(const double (&times)[N], const double (&lons)[N], int32_t flags, double pitch,
                                    double heading, double roll, CameraPresetKey lead, CameraPresetKey close,
                                    bool leadFirst) {
    CameraPresetKeys m{};
    int k = 0;
    if (leadFirst) m.keys[k++] = lead;
    for (size_t i = 0; i < N; ++i) m.keys[k++] = key(times[i], flags, pitch, heading, roll, kFar, lons[i]);
    if (!leadFirst) m.keys[k++] = close;
    m.count = k;
    return m;
}

constexpr double kQuarter[4] = {0, 0.25, 0.5, 0.75};
constexpr double kEighth[8] = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
constexpr double kSide1x[4] = {0, 0.166667, 0.333334, 0.5};
constexpr double kSide2x[8] = {0, 0.0952381, 0.1904762, 0.2857143, 0.3809524, 0.4761905, 0.5714286, 0.6666667};
constexpr double kOutQuarter[4] = {0.25, 0.5, 0.75, 1};
constexpr double kOutEighth[8] = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};
constexpr double kOutSide1x[4] = {0.5, 0.666667, 0.833334, 1};
constexpr double kOutSide2x[8] = {0.333333, 0.4285711, 0.5238092, 0.6190473, 0.7142854, 0.8095235, 0.9047616, 1};
constexpr double kWestTurn[4] = {-360, -270, -180, -90};
constexpr double kEastTurn[4] = {360, 270, 180, 90};
constexpr double kWestTwoTurns[8] = {-720, -630, -540, -450, -360, -270, -180, -90};
constexpr double kEastTwoTurns[8] = {720, 630, 540, 450, 360, 270, 180, 90};
constexpr double kOutWestTurn[4] = {-90, -180, -270, -360};
constexpr double kOutEastTurn[4] = {90, 180, 270, 360};
constexpr double kOutWestTwoTurns[8] = {-90, -180, -270, -360, -450, -540, -630, -720};
constexpr double kOutEastTwoTurns[8] = {90, 180, 270, 360, 450, 540, 630, 720};

constexpr int32_t kEarthFlags = 0x283A;
constexpr CameraPresetKey kEndIn = key(1, 0x80);        // route 1's first point
constexpr CameraPresetKey kStartOut = key(0, 0x2840);   // route 1's last point

template <size_t N>
constexpr CameraPresetKeys earthIn(const double (&t)[N], const double (&lon)[N], double pitch = 0, double heading = 0,
                                   double roll = 0) {
    return earthRun(t, lon, kEarthFlags, pitch, heading, roll, kEndIn, kEndIn, false);
}
template <size_t N>
constexpr CameraPresetKeys earthOut(const double (&t)[N], const double (&lon)[N], double pitch = 0,
                                    double heading = 0, double roll = 0) {
    return earthRun(t, lon, kEarthFlags, pitch, heading, roll, kStartOut, kStartOut, true);
}

// Flat-map moves in from / out to a point of the map's edge, in percent.
constexpr CameraPresetKeys flatFlyIn(double heading, double lonPct, double latPct) {
    return move({key(0, 0x10203B, 50, heading, 0, kFar, lonPct, latPct), key(1, 0x80)});
}
constexpr CameraPresetKeys flatFlyOut(double heading, double lonPct, double latPct) {
    return move({key(0, 0x2040), key(1, 0x10203B, 50, heading, 0, kFar, lonPct, latPct)});
}

}  // namespace

// Index = cameraProfile; names are UI text 426.
const CameraPresetChannels kCameraProfiles[kCameraProfileCount] = {
    profile(none(), none(), none()),                   // From top
    profile(hold(30), none(), none()),                 // Sideglance 30
    profile(hold(45), none(), none()),                 // Sideglance 45
    profile(hold(70), none(), none()),                 // Sideglance 70
    profile(hold(30), ramp(0, 180), none()),           // <-180 Panorama 30
    profile(hold(45), ramp(0, 180), none()),           // <-180 Panorama 45
    profile(hold(70), ramp(0, 180), none()),           // <-180 Panorama 70
    profile(hold(30), ramp(0, -180), none()),          // ->180 Panorama 30
    profile(hold(45), ramp(0, -180), none()),          // ->180 Panorama 45
    profile(hold(70), ramp(0, -180), none()),          // ->180 Panorama 70
    profile(hold(30), ramp(0, 360), none()),           // <-360 Panorama 30
    profile(hold(45), ramp(0, 360), none()),           // <-360 Panorama 45
    profile(hold(70), ramp(0, 360), none()),           // <-360 Panorama 70
    profile(hold(30), ramp(0, -360), none()),          // ->360 Panorama 30
    profile(hold(45), ramp(0, -360), none()),          // ->360 Panorama 45
    profile(hold(70), ramp(0, -360), none()),          // ->360 Panorama 70
    profile(hold(30), none(), ramp(45, -45)),          // Sloping left
    profile(hold(30), none(), ramp(-45, 45)),          // Sloping right
    profile(hold(30), ramp(0, -180), ramp(45, -45)),   // ->180 Sloping left
    profile(hold(30), ramp(0, 180), ramp(-45, 45)),    // <-180 Sloping right
    profile(ramp(30, 55), ramp(0, -180), ramp(60, 0)),   // ->180 Wild
    profile(ramp(30, 55), ramp(0, 180), ramp(-60, 0)),   // <-180 Wild
};

// Globe fly-ins, numbered from 1 (UI text 449).
const CameraPresetKeys kGlobeFlyIns[kGlobeMoveCount] = {
    move({key(0, 0x78, 0, 0, 0, kFar), kEndIn}),                                            // Zoom In
    move({key(0, 0x40, 0, 0, 0, kFar), key(0.333334, 0xC0, 0, 0, 0, 5394131.25),
          key(0.666667, 0xC0, 0, 0, 0, 10788262.5), kEndIn}),                                // Zoom In Jump
    move({key(0, 0x0, 0, 360), kEndIn}),                                                    // Rotation right
    move({key(0, 0x0, 0, -360), kEndIn}),                                                   // Rotation left
    move({key(0, 0x0, 0, 360, 0, kFar), kEndIn}),                                           // Zoom In Rotation right
    move({key(0, 0x0, 0, -360, 0, kFar), kEndIn}),                                          // Zoom In Rotation left
    move({key(0, 0x6F38), key(0.25, 0x6F78), key(1, 0x4080)}),                              // Zoom from Overview
    move({key(0, 0x6F38, 0, 360), key(0.25, 0x6F78, 0, 360), key(1, 0x4080)}),              // Zoom right from Overview
    move({key(0, 0x6F38, 0, -360), key(0.25, 0x6F78, 0, -360), key(1, 0x4080)}),            // Zoom left from Overview
    move({key(0, 0x8, 70, 90, 45), kEndIn}),                                                // Rotation right with roll
    move({key(0, 0x8, 70, -90, -45), kEndIn}),                                              // Rotation left with roll
    move({key(0, 0x8, 70, 90, 45, kFar), kEndIn}),                                          // Zoom In right with roll 45
    move({key(0, 0x8, 70, -90, -45, kFar), kEndIn}),                                        // Zoom In left with roll 45
    move({key(0, 0x38, 80, 90, 90, kFar), kEndIn}),                                         // Zoom In right with roll 90
    move({key(0, 0x38, 80, -90, -90, kFar), kEndIn}),                                       // Zoom In left with roll 90
    earthIn(kQuarter, kWestTurn),                                                           // Rotation Earth 1x Left
    earthIn(kQuarter, kEastTurn),                                                           // Rotation Earth 1x Right
    earthIn(kEighth, kWestTwoTurns),                                                        // Rotation Earth 2x Left
    earthIn(kEighth, kEastTwoTurns),                                                        // Rotation Earth 2x Right
    earthIn(kSide1x, kWestTurn, 80, 90, -90),                                               // Rotation Earth left side 1x
    earthIn(kSide1x, kEastTurn, 80, -90, 90),                                               // Rotation Earth right side 1x
    earthIn(kSide2x, kWestTwoTurns, 80, 90, -90),                                           // Rotation Earth left side 2x
    earthIn(kSide2x, kEastTwoTurns, 80, -90, 90),                                           // Rotation Earth right side 2x
};

// Globe fly-outs (UI text 450); key 0 stands for route 1's last point.
const CameraPresetKeys kGlobeFlyOuts[kGlobeMoveCount] = {
    move({key(0, 0x40), key(1, 0xB8, 0, 0, 0, kFar)}),                                      // Zoom Out
    move({key(0, 0x40), key(0.333334, 0xC0, 0, 0, 0, 10788262.5), key(0.666667, 0xC0, 0, 0, 0, 5394131.25),
          key(1, 0x80, 0, 0, 0, kFar)}),                                                     // Zoom Out Jump
    move({key(0, 0x40), key(1, 0x0, 0, 360)}),                                              // Rotation right
    move({key(0, 0x40), key(1, 0x0, 0, -360)}),                                             // Rotation left
    move({key(0, 0x40), key(1, 0x0, 0, 360, 0, kFar)}),                                     // Zoom Out Rotation right
    move({key(0, 0x40), key(1, 0x0, 0, -360, 0, kFar)}),                                    // Zoom Out Rotation left
    move({key(0, 0x6840), key(0.75, 0x6FB8), key(1, 0x6F38)}),                              // Zoom to Overview
    move({key(0, 0x6840), key(0.75, 0x6FB8, 0, 360), key(1, 0x6F38, 0, 360)}),              // Zoom right to Overview
    move({key(0, 0x6840), key(0.75, 0x6FB8, 0, -360), key(1, 0x6F38, 0, -360)}),            // Zoom left to Overview
    move({key(0, 0x40), key(1, 0x8, 70, 90, 45)}),                                          // Rotation right with roll
    move({key(0, 0x40), key(1, 0x8, 70, -90, -45)}),                                        // Rotation left with roll
    move({key(0, 0x40), key(1, 0x8, 70, 90, 45, kFar)}),                                    // Zoom Out right with roll 45
    move({key(0, 0x40), key(1, 0x8, 70, -90, -45, kFar)}),                                  // Zoom Out left with roll 45
    move({key(0, 0x40), key(1, 0x38, 80, 90, 90, kFar)}),                                   // Zoom Out right with roll 90
    move({key(0, 0x40), key(1, 0x38, 80, -90, -90, kFar)}),                                 // Zoom Out left with roll 90
    earthOut(kOutQuarter, kOutWestTurn),                                                    // Rotation Earth 1x Left
    earthOut(kOutQuarter, kOutEastTurn),                                                    // Rotation Earth 1x Right
    earthOut(kOutEighth, kOutWestTwoTurns),                                                 // Rotation Earth 2x Left
    earthOut(kOutEighth, kOutEastTwoTurns),                                                 // Rotation Earth 2x Right
    earthOut(kOutSide1x, kOutWestTurn, 80, 90, -90),                                        // Rotation Earth left side 1x
    earthOut(kOutSide1x, kOutEastTurn, 80, -90, 90),                                        // Rotation Earth right side 1x
    earthOut(kOutSide2x, kOutWestTwoTurns, 80, 90, -90),                                    // Rotation Earth left side 2x
    earthOut(kOutSide2x, kOutEastTwoTurns, 80, -90, 90),                                    // Rotation Earth right side 2x
};

// Flat-map fly-ins (UI text 452).
const CameraPresetKeys kFlatMapFlyIns[kFlatMapMoveCount] = {
    move({key(0, 0x32838, 0, 0, 0, kFar), key(1, 0x2880)}),                                 // Zoom In
    move({key(0, 0x0, 0, 360), kEndIn}),                                                    // Rotation right
    move({key(0, 0x0, 0, -360), kEndIn}),                                                   // Rotation left
    move({key(0, 0x72838, 0, 360, 0, kFar), key(1, 0x2880)}),                               // Zoom In Rotation right
    move({key(0, 0x72838, 0, -360, 0, kFar), key(1, 0x2880)}),                              // Zoom In Rotation left
    move({key(0, 0x6F38), key(0.25, 0x6F78), key(1, 0x4080)}),                              // Zoom from Overview
    move({key(0, 0x6F38, 0, 360), key(0.25, 0x6F78, 0, 360), key(1, 0x4080)}),              // Zoom right from Overview
    move({key(0, 0x6F38, 0, -360), key(0.25, 0x6F78, 0, -360), key(1, 0x4080)}),            // Zoom left from Overview
    move({key(0, 0x38, 50, 75, 40), kEndIn}),                                               // Rotation right with roll
    move({key(0, 0x38, 50, -75, -40), kEndIn}),                                             // Rotation left with roll
    flatFlyIn(45, 34, 34),                                                                  // Fly In from bottom left
    flatFlyIn(90, 25, 50),                                                                  // Fly In from left
    flatFlyIn(135, 34, 66),                                                                 // Fly In from top left
    flatFlyIn(180, 50, 66),                                                                 // Fly In from top
    flatFlyIn(-135, 66, 66),                                                                // Fly In from top right
    flatFlyIn(-90, 66, 50),                                                                 // Fly In from right
    flatFlyIn(-45, 66, 34),                                                                 // Fly In from bottom right
    flatFlyIn(0, 50, 34),                                                                   // Fly In from bottom
};

// Flat-map fly-outs (UI text 453).
const CameraPresetKeys kFlatMapFlyOuts[kFlatMapMoveCount] = {
    move({key(0, 0x2840), key(1, 0x32838, 0, 0, 0, kFar)}),                                 // Zoom Out
    move({key(0, 0x40), key(1, 0x0, 0, 360)}),                                              // Rotation right
    move({key(0, 0x40), key(1, 0x0, 0, -360)}),                                             // Rotation left
    move({key(0, 0x2840), key(1, 0x72838, 0, 360, 0, kFar)}),                               // Zoom Out Rotation right
    move({key(0, 0x2840), key(1, 0x72838, 0, -360, 0, kFar)}),                              // Zoom Out Rotation left
    move({key(0, 0x6840), key(0.75, 0x6FB8), key(1, 0x6F38)}),                              // Zoom to Overview
    move({key(0, 0x6840), key(0.75, 0x6FB8, 0, 360), key(1, 0x6F38, 0, 360)}),              // Zoom right to Overview
    move({key(0, 0x6840), key(0.25, 0x6FB8, 0, -360), key(1, 0x6F38, 0, -360)}),            // Zoom left to Overview
    move({key(0, 0x40), key(1, 0x38, 50, 75, 40)}),                                         // Rotation right with roll
    move({key(0, 0x40), key(1, 0x38, 50, -75, -40)}),                                       // Rotation left with roll
    flatFlyOut(45, 34, 34),                                                                 // Fly Out to bottom left
    flatFlyOut(90, 25, 50),                                                                 // Fly Out to left
    flatFlyOut(135, 34, 66),                                                                // Fly Out to top left
    flatFlyOut(180, 50, 66),                                                                // Fly Out to top
    flatFlyOut(-135, 66, 66),                                                               // Fly Out to top right
    flatFlyOut(-90, 66, 50),                                                                // Fly Out to right
    flatFlyOut(-45, 66, 34),                                                                // Fly Out to bottom right
    flatFlyOut(0, 50, 34),                                                                  // Fly Out to bottom
};

// Seconds of the fly-in and fly-out lengths (UI text 451).
const int32_t flyInSeconds[kFlyInLengthCount] = {1, 2, 3, 4, 6, 8, 10, 15, 20, 30};

const CameraPresetKeys* flyInMove(int preset) {
    const int count = anim::flatMap() ? kFlatMapMoveCount : kGlobeMoveCount;
    if (preset < 1 || preset > count) return nullptr;
    return anim::flatMap() ? &kFlatMapFlyIns[preset - 1] : &kGlobeFlyIns[preset - 1];
}

const CameraPresetKeys* flyOutMove(int preset) {
    const int count = anim::flatMap() ? kFlatMapMoveCount : kGlobeMoveCount;
    if (preset < 1 || preset > count) return nullptr;
    return anim::flatMap() ? &kFlatMapFlyOuts[preset - 1] : &kGlobeFlyOuts[preset - 1];
}

int32_t flyLengthSeconds(int index) { return index >= 0 && index < kFlyInLengthCount ? flyInSeconds[index] : 0; }
