// altitude.h: the two measures of the camera's distance and the numbers that
// tie them.
//
// The scene range is the true distance in metres from the eye to the focal
// point (what the camera manipulator holds). The editor range is what camera
// keys, the camera panel and the zoom controls hold. They are tied by a
// logarithm and a square, so that the zoom slider, linear in the square root
// of the editor range, moves the scene distance logarithmically. In flat-map
// mode the process-wide `altitudeScale` (G below) stretches the mapping.
//
//   double s = sceneToEditorRange(1e6);    // 14,440,398.01 on the globe
//   double r = editorToSceneRange(s);      // 1e6 again
//
// Every helper is a free function on doubles; the order of operations is the
// documented one (multiply before divide) so results agree to the last bit.
// Degrees and radians: KST::DegToRad and KST::RadToDeg (scene/object.h).
// Pure: no OpenSceneGraph, no X11.
#pragma once

#include <cmath>

// 1.0 on the globe, 60.7405775641 in flat-map mode (kept by the project model).
extern double altitudeScale;

namespace KST {

// ---- Constants ----------------------------------------------------------------

// Camera range limits (metres): every range and eye altitude is held within them.
constexpr double kMinCameraRangeM = 500.0;
constexpr double kMaxCameraRangeM = 21576525.0;
// Logarithmic slider factor: F * log10(21,576,525 - 500 + 1) = 4645 = sqrt(21,576,525 - 500).
constexpr double kSliderLogFactor = 633.3539784506338;
// The zoom slider's last position.
constexpr int kZoomSliderMax = 4645;
// 100 / log10(101), rounded: maps 0..100 onto 0..100 logarithmically.
constexpr double kPercentLogFactor = 49.89219858;
// altitudeScale of a flat map.
constexpr double kFlatMapAltitudeScale = 60.7405775641;

// altitudeScale for a project's flat-map flag: 0 gives 1.0, any other value the flat-map scale.
inline double altitudeScaleFor(int flatMapMode) { return flatMapMode == 0 ? 1.0 : kFlatMapAltitudeScale; }

// A range or altitude held within 500 .. 21,576,525 m.
inline double clampCameraRange(double r) {
    if (r < kMinCameraRangeM) return kMinCameraRangeM;
    if (r > kMaxCameraRangeM) return kMaxCameraRangeM;
    return r;
}

// ---- Slider and percentage scales ------------------------------------------------

// 10^(x / F) / G - 1 + 500.
inline double SliderToAltitudeLog(double x) { return std::pow(10.0, x / kSliderLogFactor) / altitudeScale - 1.0 + 500.0; }
// 500 + x * x / G.
inline double SliderToAltitudeSqrt(double x) { return 500.0 + x * x / altitudeScale; }
// log10((a - 500 + 1) * G) * F, with a first held within the range limits.
inline double AltitudeToSliderLog(double a) {
    return std::log10((clampCameraRange(a) - 500.0 + 1.0) * altitudeScale) * kSliderLogFactor;
}
// sqrt((a - 500) * G); callers pass a >= 500.
inline double AltitudeToSliderSqrt(double a) { return std::sqrt((a - 500.0) * altitudeScale); }
// log10(x + 1) * 49.89219858: 0 -> 0, 100 -> 100.
inline double ValueToLogScale(double x) { return std::log10(x + 1.0) * kPercentLogFactor; }
// The inverse: 10^(y / 49.89219858) - 1.
inline double LogScaleToValue(double y) { return std::pow(10.0, y / kPercentLogFactor) - 1.0; }

// ---- Scene and editor ranges -------------------------------------------------------

// Editor range of a scene range, held within the limits.
inline double sceneToEditorRange(double sceneRangeM) {
    return clampCameraRange(SliderToAltitudeSqrt(AltitudeToSliderLog(sceneRangeM)));
}
// Scene range of an editor range: clamped, converted, clamped again.
inline double editorToSceneRange(double editorRange) {
    return clampCameraRange(SliderToAltitudeLog(AltitudeToSliderSqrt(clampCameraRange(editorRange))));
}

// ---- The zoom controls (camera panel) ------------------------------------------------

// Knob position of an editor range: 4645 - trunc(0.5 + sqrt((S - 500) * G)); a range
// below 500 counts as 500 (its square root would be undefined). May be negative in
// flat-map mode for large ranges.
inline int zoomKnobPosition(double editorRange) {
    const double s = editorRange < kMinCameraRangeM ? kMinCameraRangeM : editorRange;
    return kZoomSliderMax - int(0.5 + AltitudeToSliderSqrt(s));
}
// Zoom percentage shown beside the knob: 100 at 500, 0 at the largest globe range.
inline double zoomPercent(double editorRange) {
    const double s = editorRange < kMinCameraRangeM ? kMinCameraRangeM : editorRange;
    return ValueToLogScale(100.0 - AltitudeToSliderSqrt(s) / 46.45);
}
// Zoom percentage of the zoom row's field, wherever it shows the editor's view: half a
// knob step farther out than zoomPercent, the far end's overshoot folded back (0.2 at
// the largest globe range).
inline double zoomFieldPercent(double editorRange) {
    const double s = editorRange < kMinCameraRangeM ? kMinCameraRangeM : editorRange;
    return ValueToLogScale(std::fabs(100.0 - (AltitudeToSliderSqrt(s) + 0.5) / 46.45));
}

}  // namespace KST
