// main_controls_fx_tables.cpp: the controls of the seven Optical FX pages and
// the two Tools pages, in creation order. Places are side-panel rows from SX;
// pages share rows and are told apart by which controls the painter shows.
#include "app/controls/main_controls_rows.h"

namespace main_controls {
namespace {

// Page 0: global sizes of objects.
const Row kFxSize[] = {
    fxKnobSetting(FxKnob::Global3DObjectSize),
    fxKnobSetting(FxKnob::GlobalImageObjectSize),
    fxKnobSetting(FxKnob::GlobalTextObjectSize),
    fxKnobLabel(FxKnob::Global3DObjectSize), fxKnobLabel(FxKnob::GlobalImageObjectSize), fxKnobLabel(FxKnob::GlobalTextObjectSize),
};

// Page 1: light and shadow.
const Row kFxLight[] = {
    colourButtonRow(kDiffuseLightColourButton),
    colourButtonRow(kAmbientLightColourButton),
    switchRow(kAtmosphereEffectCheck),
    switchRow(kAtmosphereObjectsToggle), switchRow(kAtmosphereImagesToggle), switchRow(kAtmosphereTextsToggle), switchRow(kAtmosphereRouteLinesToggle),
    switchRow(kDynamicShadowToggle),
    fxKnobSetting(FxKnob::DynamicShadowIntensity),
    switchRow(kStaticShadowToggle),
    fxKnobSetting(FxKnob::StaticShadowDistance),
    fxKnobSetting(FxKnob::StaticShadowAngle),
    fxKnobSetting(FxKnob::StaticShadowIntensity),
    colourButtonLabel(kDiffuseLightColourButton), colourButtonLabel(kAmbientLightColourButton), switchLabel(kAtmosphereObjectsToggle), switchLabel(kAtmosphereImagesToggle), switchLabel(kAtmosphereTextsToggle),
    switchLabel(kAtmosphereRouteLinesToggle), switchLabel(kDynamicShadowToggle), fxKnobLabel(FxKnob::DynamicShadowIntensity), switchLabel(kStaticShadowToggle), fxKnobLabel(FxKnob::StaticShadowDistance),
    fxKnobLabel(FxKnob::StaticShadowAngle), fxKnobLabel(FxKnob::StaticShadowIntensity),
};

// Page 2: compass rose and navigation ball (left step buttons have the higher ids).
const Row kFxGuide[] = {
    sceneChoiceRow(kCompassRoseChoice),
    fxKnobSetting(FxKnob::CompassRoseX),
    fxKnobSetting(FxKnob::CompassRoseY),
    fxKnobSetting(FxKnob::CompassRoseSize),
    fxKnobSetting(FxKnob::CompassRoseOpacity),
    sceneChoiceRow(kGuideEarthChoice),
    sceneChoiceRow(kGuideMarkChoice),
    fxKnobSetting(FxKnob::NavigationBallX),
    fxKnobSetting(FxKnob::NavigationBallY),
    fxKnobSetting(FxKnob::NavigationBallSize),
    sceneChoiceLabel(kCompassRoseChoice), fxKnobLabel(FxKnob::CompassRoseX), fxKnobLabel(FxKnob::CompassRoseY), fxKnobLabel(FxKnob::CompassRoseSize), fxKnobLabel(FxKnob::CompassRoseOpacity),
    sceneChoiceLabel(kGuideEarthChoice), sceneChoiceLabel(kGuideMarkChoice), fxKnobLabel(FxKnob::NavigationBallX), fxKnobLabel(FxKnob::NavigationBallY), fxKnobLabel(FxKnob::NavigationBallSize),
};

// Page 3: elevation profile.
const Row kFxProfile[] = {
    sceneChoiceRow(kElevationProfileChoice),
    colourButtonRow(kProfileColour1Button),
    colourButtonRow(kProfileColour2Button),
    switchRow(kProfileShadowToggle),
    fxKnobSetting(FxKnob::ProfileX),
    fxKnobSetting(FxKnob::ProfileY),
    fxKnobSetting(FxKnob::ProfileSize),
    colourButtonRow(kProfileBackgroundColourButton),
    colourButtonRow(kProfileBoxColourButton),
    colourButtonRow(kProfileLinesColourButton),
    switchRow(kElevationScaleToggle), switchRow(kCurrentElevationToggle), switchRow(kProfileCoordinatesToggle),
    sceneChoiceRow(kProfileCoordinateFormatChoice),
    colourButtonRow(kProfileFontColourButton),
    colourButtonRow(kProfileFontOutlineColourButton),
    sceneChoiceLabel(kElevationProfileChoice), colourButtonLabel(kProfileColour1Button), colourButtonLabel(kProfileColour2Button), switchLabel(kProfileShadowToggle), fxKnobLabel(FxKnob::ProfileX),
    fxKnobLabel(FxKnob::ProfileY), fxKnobLabel(FxKnob::ProfileSize),
    colourButtonLabel(kProfileBackgroundColourButton), colourButtonLabel(kProfileBoxColourButton), colourButtonLabel(kProfileLinesColourButton),
    switchLabel(kElevationScaleToggle), switchLabel(kCurrentElevationToggle), switchLabel(kProfileCoordinatesToggle), sceneChoiceLabel(kProfileCoordinateFormatChoice), colourButtonLabel(kProfileFontColourButton),
    colourButtonLabel(kProfileFontOutlineColourButton),
};

// Pages 4-6: particles and lens flare with the depth of field, ocean, clouds.
const Row kFxScene[] = {
    switchRow(kParticlesToggle), switchRow(kLensFlareToggle), switchRow(kMoonAndStarsToggle),
    sceneChoiceRow(kWaveModeChoice),
    fxKnobSetting(FxKnob::WaveHeight),
    fxKnobSetting(FxKnob::WaveDirection),
    switchRow(kWaterMirroringToggle),
    sceneChoiceRow(kWaterGlossChoice),
    switchRow(kDepthOfFieldCheck),
    fxKnobSetting(FxKnob::DepthOfFieldStrength),
    fxKnobSetting(FxKnob::DepthOfFieldFocalLength),
    switchRow(kCloudsCheck),
    sceneChoiceRow(kCloudTypeChoice),
    fxKnobSetting(FxKnob::CloudHeight),
    fxKnobSetting(FxKnob::CloudShiftX),
    fxKnobSetting(FxKnob::CloudShiftY),
    fxKnobSetting(FxKnob::WindDirection),
    fxKnobSetting(FxKnob::WindSpeed),
    switchLabel(kParticlesToggle), switchLabel(kLensFlareToggle), switchLabel(kMoonAndStarsToggle), sceneChoiceLabel(kWaveModeChoice), fxKnobLabel(FxKnob::WaveHeight),
    fxKnobLabel(FxKnob::WaveDirection), switchLabel(kWaterMirroringToggle), sceneChoiceLabel(kWaterGlossChoice), fxKnobLabel(FxKnob::DepthOfFieldStrength), fxKnobLabel(FxKnob::DepthOfFieldFocalLength),
    sceneChoiceLabel(kCloudTypeChoice), fxKnobLabel(FxKnob::CloudHeight), fxKnobLabel(FxKnob::CloudShiftX), fxKnobLabel(FxKnob::CloudShiftY), fxKnobLabel(FxKnob::WindDirection),
    fxKnobLabel(FxKnob::WindSpeed),
};

// Tools page 0: invert the route course.
const Row kToolsInvert[] = {
    pageControlRow(kReverseModeChoice),
    pageControlRow(kReverseRouteButton),
    pageControlLabel(kReverseModeChoice),
};

// Tools page 1: copy or shift a route; the three toggles start on.
const Row kToolsCopy[] = {
    pageControlRow(kCopyModeChoice),
    pageControlRow(kKeepHeadToggle),
    pageControlRow(kKeepStopoverToggle),
    pageControlRow(kKeepTextToggle),
    pageControlRow(kCopySourceChoice),
    pageControlRow(kCopyGoalChoice),
    pageControlRow(kCopyRouteButton),
    pageControlLabel(kCopyModeChoice), pageControlLabel(kKeepHeadToggle), pageControlLabel(kKeepStopoverToggle),
    pageControlLabel(kKeepTextToggle), pageControlLabel(kCopySourceChoice), pageControlLabel(kCopyGoalChoice),
};

}  // namespace

// All three settings come before the three labels, in matching order. A const object at namespace
// scope is visible to other source files only if an extern declaration precedes it, so a table
// added here also needs one in the included header.
const RowTable kFxSizeRows = tableOf(kFxSize);
// Thirteen controls are followed by twelve labels in the same order; the atmosphere effect check
// is the one control without a label row. When adding a setting, put its row among the controls
// and its label at the matching place in the second half.
const RowTable kFxLightRows = tableOf(kFxLight);
// Each of the ten controls has a label, and both halves run in the same order: the compass rose
// with its position, size and opacity, then the two guide choices and the navigation ball. The
// ball has no opacity row, so its three knobs do not mirror the four of the rose.
const RowTable kFxGuideRows = tableOf(kFxGuide);
// Sixteen controls, then sixteen labels in the same order. The colour buttons are spread between
// the knobs and switches rather than grouped, and the labels repeat that mix, so a row moved in
// one half has to move in the other to keep them parallel.
const RowTable kFxProfileRows = tableOf(kFxProfile);
// Three pages share this one table because their rows are interleaved: the depth of field, which
// belongs with the particles and lens flare, is created after the ocean's controls, and all labels
// come after the last cloud control. Splitting the table by page would therefore change the
// creation order. The depth-of-field check and the clouds check have no label row, which leaves
// sixteen labels for eighteen controls.
const RowTable kFxSceneRows = tableOf(kFxScene);
// The smallest table here: a choice, the button that goes with it, and the choice's label last.
// The button has no label row. The two Tools pages have a table each, unlike the three scene pages
// above, so their rows do not mix.
const RowTable kToolsInvertRows = tableOf(kToolsInvert);
// Seven controls and six labels, the copy button being the one without. The label order follows
// the controls: copy mode, the three keep toggles, then source and goal.
const RowTable kToolsCopyRows = tableOf(kToolsCopy);

}  // namespace main_controls
