// Preset lists of the current waypoint (stopover object and text effects and
// fades) and of the overlays (compass rose, navigation ball).
#include "project/project_internal.h"

namespace {

// Checks the stored index against the slot's count, so an empty track gives null and the waypoint
// presets then change nothing.
WaypointRecord* currentWaypoint() {
    const int slot = currentSlotIndex();
    const int p = projectHeader.currentPoint[slot];
    if (p < 0 || p >= trackCount(slot)) return nullptr;
    return recordAt(slot, p);
}

// The sixteen effect words of the stopover object, resp. text.
const int kObjectEffects[16] = {kFxObjRotXOn, kFxObjRotXSpeed, kFxObjRotYOn, kFxObjRotYSpeed, kFxObjRotZOn,
                                kFxObjRotZSpeed, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
// Words 38 to 47 run from kFxTextBounceOn to kFxTextMoveDistance, so clearing this list also
// resets the move words, which no preset here sets.
const int kTextEffects[16] = {kFxTextRotXOn, kFxTextRotXSpeed, kFxTextRotYOn, kFxTextRotYSpeed, kFxTextRotZOn,
                              kFxTextRotZSpeed, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

// Object effects 1..5: rotate z on, speed, scale on, speed, range.
const int16_t kPictureMovement[5][5] = {
    {1, 150, 0, 0, 0}, {1, -150, 0, 0, 0}, {0, 0, 1, 150, 50}, {1, 150, 1, 150, 50}, {1, -150, 1, 150, 50},
};
// Text effects 1..3: scale on, speed, range, bounce on, speed, height.
const int16_t kTextMovement[3][6] = {
    {1, 150, 50, 0, 0, 0}, {0, 0, 0, 1, 150, 5000}, {1, 150, 50, 1, 150, 5000},
};
// Fades 0..12: in kind, in seconds, out kind, out seconds (of R frames).
const int8_t kFades[13][4] = {
    {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}, {2, 2, 2, 2}, {3, 1, 3, 1}, {3, 2, 3, 2},
    {1, 1, 0, 0}, {1, 2, 0, 0}, {2, 1, 0, 0}, {2, 2, 0, 0}, {3, 1, 0, 0}, {3, 2, 0, 0},
};
// Overlay corners by entry (1-based, repeating every four): x, y percent.
const int16_t kCorners[4][2] = {{15, 77}, {15, 23}, {85, 23}, {85, 77}};

// The array reference accepts exactly sixteen words; a list of another length does not compile.
void clearEffects(WaypointRecord* r, const int (&words)[16]) {
    for (int w : words) r->effects[w] = 0;
}

struct FadeValues {
    int16_t inKind, inTime, outKind, outTime;
};
// Leaves *out unwritten when it returns false, so callers must test the result before reading it.
bool fadePreset(int preset, FadeValues* out) {
    if (preset < 0 || preset > 12) return false;
    // Turns the table's seconds into whole frames: at 29.97 fps the rate is 30, so preset 2 gives
    // kind 1 and 60 frames both ways.
    const int rate = roundedFrameRate();
    const int8_t* f = kFades[preset];
    *out = {f[0], int16_t(f[1] * rate), f[2], int16_t(f[3] * rate)};
    return true;
}

}  // namespace

void applyPictureMovementPreset(int preset) {
    WaypointRecord* r = currentWaypoint();
    if (!r) return;
    // Clearing comes before the range check, so preset 0 or an unknown number removes the object's
    // movement instead of keeping the old one.
    clearEffects(r, kObjectEffects);
    if (preset < 1 || preset > 5) return;
    // Preset 2 reads row 1: rotation about Z at speed -150, scaling off.
    const int16_t* v = kPictureMovement[preset - 1];
    r->effects[kFxObjRotZOn] = v[0];
    r->effects[kFxObjRotZSpeed] = v[1];
    r->effects[kFxObjScaleOn] = v[2];
    r->effects[kFxObjScaleSpeed] = v[3];
    r->effects[kFxObjScaleRange] = v[4];
}

void applyTextMovementPreset(int preset) {
    WaypointRecord* r = currentWaypoint();
    if (!r) return;
    clearEffects(r, kTextEffects);
    if (preset < 1 || preset > 3) return;
    // Preset 2 reads row 1: scaling off, bounce on with speed 150 and height 5000.
    const int16_t* v = kTextMovement[preset - 1];
    r->effects[kFxTextScaleOn] = v[0];
    r->effects[kFxTextScaleSpeed] = v[1];
    r->effects[kFxTextScaleRange] = v[2];
    r->effects[kFxTextBounceOn] = v[3];
    r->effects[kFxTextBounceSpeed] = v[4];
    r->effects[kFxTextBounceHeight] = v[5];
}

// Unlike the movement presets, an unknown number leaves the record as it was; preset 0 is a real
// row that zeroes both fades. objectStop is not touched.
void applyPictureFadePreset(int preset) {
    WaypointRecord* r = currentWaypoint();
    FadeValues f;
    if (!r || !fadePreset(preset, &f)) return;
    r->objectFadeInKind = f.inKind;
    r->objectFadeIn = f.inTime;
    r->objectFadeOutKind = f.outKind;
    r->objectFadeOut = f.outTime;
}

// Shares the fade table with the stopover object but writes the text's own fields; textStop stays
// as it was.
void applyTextFadePreset(int preset) {
    WaypointRecord* r = currentWaypoint();
    FadeValues f;
    if (!r || !fadePreset(preset, &f)) return;
    r->textFadeInKind = f.inKind;
    r->textFadeIn = f.inTime;
    r->textFadeOutKind = f.outKind;
    r->textFadeOut = f.outTime;
}

void applyCompassRosePreset() {
    ProjectHeader& h = projectHeader;
    const int e = h.compassRosePreset;
    // Entry 0 only switches the rose off; its size, opacity and position stay stored.
    if (e == 0) {
        h.compassRoseKind = 0;
        return;
    }
    if (e > 8) return;
    h.compassRoseKind = e <= 4 ? 1 : 2;
    h.compassRoseSize = 75;
    h.compassRoseOpacity = 100;
    // Entry 6 gives kind 2 and corner (6 - 1) % 4 = 1, which is x 15, y 23.
    h.compassRoseX = kCorners[(e - 1) % 4][0];
    h.compassRoseY = kCorners[(e - 1) % 4][1];
}

void applyNavigationBallPreset() {
    ProjectHeader& h = projectHeader;
    const int e = h.navigationBallPreset;
    if (e == 0) {
        h.navigationBallKind = 0;
        return;
    }
    // Keeps e within 1 to 4, so e - 1 indexes kCorners directly, without the wrap the compass rose
    // needs for its eight entries.
    if (e > 4) return;
    h.navigationBallKind = 1;
    h.navigationBallStyle = 1;
    h.navigationBallSize = 75;
    h.navigationBallOpacity = 100;
    h.navigationBallX = kCorners[e - 1][0];
    h.navigationBallY = kCorners[e - 1][1];
}
