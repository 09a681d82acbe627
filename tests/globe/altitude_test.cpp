// The scene and editor ranges, the slider and percentage scales and the zoom
// controls' numbers, on the globe and on a flat map.
#include "project/altitude.h"

#include <gtest/gtest.h>

#include <cmath>

#include "project/project.h"
#include "scene/object.h"

namespace {

using namespace KST;

// Sets altitudeScale for the life of the scope.
struct ScaleScope {
    explicit ScaleScope(double g) { altitudeScale = g; }
    ~ScaleScope() { altitudeScale = 1.0; }
};

TEST(Altitude, ReferenceTableOfBothScales) {
    struct Row {
        double g, scene, editor, tolerance;
    } const rows[] = {
        {1.0, 500.0, 500.0, 1e-9},
        {1.0, 1000.0, 2924439.14, 0.01},
        {1.0, 100000.0, 10020218.52, 0.01},
        {1.0, 1000000.0, 14440398.01, 0.01},
        {1.0, 21576525.0, 21576525.0, 1e-6},
        {kFlatMapAltitudeScale, 500.0, 21506.32, 0.01},
        {kFlatMapAltitudeScale, 21576525.0, 549485.54, 0.01},
    };
    for (const Row& r : rows) {
        ScaleScope g(r.g);
        EXPECT_NEAR(sceneToEditorRange(r.scene), r.editor, r.tolerance) << r.g << " " << r.scene;
        // The closed form agrees.
        const double f = kSliderLogFactor * std::log10((r.scene - 499.0) * r.g);
        EXPECT_NEAR(sceneToEditorRange(r.scene), clampCameraRange(500.0 + f * f / r.g), 1e-6);
    }
}

TEST(Altitude, EdgeCasesOfTheScales) {
    EXPECT_EQ(AltitudeToSliderLog(499.0), 0.0);
    EXPECT_EQ(AltitudeToSliderLog(500.0), 0.0);
    EXPECT_EQ(AltitudeToSliderLog(30000000.0), AltitudeToSliderLog(21576525.0));
    EXPECT_NEAR(AltitudeToSliderLog(21576525.0), 4645.0, 1e-9);
    EXPECT_NEAR(SliderToAltitudeSqrt(4645.0), 21576525.0, 1e-9);
    EXPECT_EQ(SliderToAltitudeLog(0.0), 500.0);
    EXPECT_EQ(ValueToLogScale(0.0), 0.0);
    EXPECT_NEAR(ValueToLogScale(100.0), 100.0, 1e-7);
    EXPECT_NEAR(LogScaleToValue(ValueToLogScale(37.5)), 37.5, 1e-9);
    EXPECT_EQ(DegToRad(180.0), 3.141592653589793);
    EXPECT_EQ(RadToDeg(3.141592653589793), 180.0);
    // The documented order of operations, to the last bit.
    const double x = 1234.5678;
    ScaleScope g(kFlatMapAltitudeScale);
    EXPECT_EQ(SliderToAltitudeLog(x), std::pow(10.0, x / 633.3539784506338) / 60.7405775641 - 1.0 + 500.0);
    EXPECT_EQ(SliderToAltitudeSqrt(x), 500.0 + x * x / 60.7405775641);
    EXPECT_EQ(AltitudeToSliderLog(7e5), std::log10((7e5 - 500.0 + 1.0) * 60.7405775641) * 633.3539784506338);
}

TEST(Altitude, FlatMapEditorRangesBelowTheFirstStepAllGiveTheNearestRange) {
    ScaleScope g(kFlatMapAltitudeScale);
    EXPECT_NEAR(SliderToAltitudeLog(AltitudeToSliderSqrt(500.0)), 499.0164, 1e-4);
    for (double s : {500.0, 1000.0, 10000.0, 21506.0}) EXPECT_EQ(editorToSceneRange(s), 500.0) << s;
    EXPECT_GT(editorToSceneRange(21600.0), 500.0);
    // The slider reaches 355,716 while sceneToEditorRange gives up to 549,485.54;
    // the knob goes negative from 355,792.48 and is passed on as it is.
    EXPECT_NEAR(SliderToAltitudeSqrt(4645.0), 355716.0, 1.0);
    EXPECT_EQ(zoomKnobPosition(355700.0), 0);
    EXPECT_LT(zoomKnobPosition(549485.54), 0);
}

TEST(Altitude, RoundTripOverASweepOfSceneRanges) {
    for (double g : {1.0, kFlatMapAltitudeScale}) {
        ScaleScope scope(g);
        for (double r = 500.0; r <= kMaxCameraRangeM; r *= 1.37) {
            const double back = editorToSceneRange(sceneToEditorRange(r));
            // Near 500 on the flat map the editor range runs flat; elsewhere it is exact.
            EXPECT_NEAR(back, r, std::max(1e-6 * r, 1e-6)) << g << " " << r;
        }
        EXPECT_NEAR(editorToSceneRange(sceneToEditorRange(kMaxCameraRangeM)), kMaxCameraRangeM, 1e-3);
    }
}

TEST(Altitude, ZoomKnobAndPercentage) {
    struct Case {
        double g, range;
        int knob;
        double percent;
    } const cases[] = {
        {1.0, 500.0, 4645, 100.0},
        {1.0, 499.0, 4645, 100.0},  // below the limit: no NaN
        {1.0, 21576525.0, 0, 0.0},
        {1.0, 500.0 + 100.0 * 100.0, 4545, std::log10(100.0 - 100.0 / 46.45 + 1.0) * 49.89219858},
        {1.0, -1e9, 4645, 100.0},
    };
    for (const Case& c : cases) {
        ScaleScope g(c.g);
        EXPECT_EQ(zoomKnobPosition(c.range), c.knob) << c.range;
        EXPECT_NEAR(zoomPercent(c.range), c.percent, 1e-6) << c.range;
        EXPECT_FALSE(std::isnan(zoomPercent(c.range)));
    }
    EXPECT_EQ(altitudeScaleFor(0), 1.0);
    EXPECT_EQ(altitudeScaleFor(1), kFlatMapAltitudeScale);
    EXPECT_EQ(altitudeScaleFor(-3), kFlatMapAltitudeScale);
}

}  // namespace
