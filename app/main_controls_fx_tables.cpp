// main_controls_fx_tables.cpp: the controls of the seven Optical FX pages and
// the two Tools pages, in creation order. Places are side-panel rows from SX;
// pages share rows and are told apart by which controls the painter shows.
#include "app/main_controls_rows.h"

namespace main_controls {
namespace {

// Page 0: global sizes of objects.
const Row kFxSize[] = {
    setting(250, 251, 252, 259, kInt, 1250, r(0), "setGlobal3DObjectSize", 1, 1000, 100),
    setting(253, 254, 255, 260, kInt, 1252, r(1), "setGlobalImageObjectSize", 1, 1000, 100),
    setting(256, 257, 258, 261, kInt, 1254, r(2), "setGlobalTextObjectSize", 1, 1000, 100),
    label(1250, r(0)), label(1252, r(1)), label(1254, r(2)),
};

// Page 1: light and shadow.
const Row kFxLight[] = {
    captioned(colour(661, r(0)), 267, 267),
    captioned(colour(662, r(1)), 267, 267),
    checkBox(663, r(2, 5)),
    switchRow(kAtmosphereObjectsToggle), switchRow(kAtmosphereImagesToggle), switchRow(kAtmosphereTextsToggle), switchRow(kAtmosphereRouteLinesToggle),
    switchRow(kDynamicShadowToggle),
    setting(669, 670, 671, 262, kInt, 1668, r(9), "setDynamicShadowIntensity", 0, 100, 50),
    switchRow(kStaticShadowToggle),
    setting(673, 674, 675, 263, kInt, 1671, r(12), "setStaticShadowDistance", 0, 100, 20),
    setting(676, 677, 678, 264, kInt, 1673, r(13), "setStaticShadowAngle", 0, 359, 135),
    setting(679, 680, 681, 265, kInt, 1675, r(14), "setStaticShadowIntensity", 0, 100, 50),
    label(1661, r(0)), label(1662, r(1)), switchLabel(kAtmosphereObjectsToggle), switchLabel(kAtmosphereImagesToggle), switchLabel(kAtmosphereTextsToggle),
    switchLabel(kAtmosphereRouteLinesToggle), switchLabel(kDynamicShadowToggle), label(1668, r(9)), switchLabel(kStaticShadowToggle), label(1671, r(12)),
    label(1673, r(13)), label(1675, r(14)),
};

// Page 2: compass rose and navigation ball (left step buttons have the higher ids).
const Row kFxGuide[] = {
    choice(682, r(0), 3),
    setting(683, 685, 684, 266, kInt, 1679, r(1), "setCompassRosePositionX", 0, 100, 15),
    setting(686, 688, 687, 267, kInt, 1681, r(2), "setCompassRosePositionY", 0, 100, 75),
    setting(689, 691, 690, 268, kInt, 1683, r(3), "setCompassRoseSize", 0, 100, 75),
    setting(692, 694, 693, 269, kInt, 1685, r(4), "setCompassRoseOpacity", 0, 100, 100),
    choice(860, r(6), 16),
    choice(861, r(7), 3),
    setting(862, 864, 863, 871, kInt, 1863, r(8), "setNavigationBallPositionX", 0, 100, 15),
    setting(865, 867, 866, 872, kInt, 1866, r(9), "setNavigationBallPositionY", 0, 100, 75),
    setting(868, 870, 869, 873, kInt, 1869, r(10), "setNavigationBallSize", 0, 100, 75),
    label(1678, r(0)), label(1679, r(1)), label(1681, r(2)), label(1683, r(3)), label(1685, r(4)),
    label(1860, r(6)), label(1861, r(7)), label(1863, r(8)), label(1866, r(9)), label(1869, r(10)),
};

// Page 3: elevation profile.
const Row kFxProfile[] = {
    choice(8000, r(0), 4),
    captioned(colour(8001, r(1)), 267, 267),
    captioned(colour(8002, r(2)), 267, 267),
    switchRow(kProfileShadowToggle),
    setting(8004, 8005, 8006, 8013, kInt, 8104, r(4), "setElevationProfilePositionX", 0, 100, 15),
    setting(8007, 8008, 8009, 8014, kInt, 8105, r(5), "setElevationProfilePositionY", 0, 100, 75),
    setting(8010, 8011, 8012, 8015, kInt, 8106, r(6), "setElevationProfileSize", 0, 150, 100),
    captioned(colour(8020, r(8)), 267, 267),
    captioned(colour(8021, r(9)), 267, 267),
    captioned(colour(8022, r(10)), 267, 267),
    switchRow(kElevationScaleToggle), switchRow(kCurrentElevationToggle), switchRow(kProfileCoordinatesToggle),
    choice(8043, r(15), 3),
    captioned(colour(8044, r(16)), 267, 267),
    captioned(colour(8045, r(17)), 267, 267),
    label(8100, r(0)), label(8101, r(1)), label(8102, r(2)), switchLabel(kProfileShadowToggle), label(8104, r(4)),
    label(8105, r(5)), label(8106, r(6)),
    label(8120, r(8)), label(8121, r(9)), label(8122, r(10)),
    switchLabel(kElevationScaleToggle), switchLabel(kCurrentElevationToggle), switchLabel(kProfileCoordinatesToggle), label(8143, r(15)), label(8144, r(16)),
    label(8145, r(17)),
};

// Pages 4-6: particles and lens flare with the depth of field, ocean, clouds.
const Row kFxScene[] = {
    switchRow(kParticlesToggle), switchRow(kLensFlareToggle), switchRow(kMoonAndStarsToggle),
    choice(696, r(0), 3),
    setting(4516, 4518, 4517, 4522, kDec, 7510, r(1), "setWaveHeight", 1, 2000, 1000),
    setting(4519, 4521, 4520, 4523, kInt, 7512, r(2), "setWaveDirection", 0, 359, 90),
    switchRow(kWaterMirroringToggle),
    choice(697, r(4), 3),
    checkBox(2700, r(3, 5)),
    setting(2701, 2703, 2702, 2707, kInt, 3715, r(4), "setDepthOfFieldStrength", 0, 100, 50),
    setting(2704, 2706, 2705, 2708, kInt, 3717, r(5), "setDepthOfFieldFocalLength", 0, 100, 50),
    checkBox(698, r(-1, 5)),
    choice(699, r(0), 3),
    setting(4513, 4515, 4514, 4528, kInt, 7508, r(1), "setCloudHeight", 1, 1000, 100),
    setting(4500, 4502, 4501, 4526, kInt, 7500, r(2), "setCloudShiftX", 0, 359, 0),
    setting(4503, 4505, 4504, 4527, kInt, 7502, r(3), "setCloudShiftY", 0, 179, 0),
    setting(4506, 4508, 4507, 4529, kInt, 7504, r(4), "setWindDirection", 0, 359, 75),
    setting(4509, 4512, 4510, 4530, kDec, 7506, r(5), "setWindSpeed", 0, 1000, 50),
    switchLabel(kParticlesToggle), switchLabel(kLensFlareToggle), switchLabel(kMoonAndStarsToggle), label(1688, r(0)), label(7510, r(1)),
    label(7512, r(2)), switchLabel(kWaterMirroringToggle), label(1689, r(4)), label(3715, r(4)), label(3717, r(5)),
    label(1690, r(0)), label(7508, r(1)), label(7500, r(2)), label(7502, r(3)), label(7504, r(4)),
    label(7506, r(5)),
};

// Tools page 0: invert the route course.
const Row kToolsInvert[] = {
    choice(771, r(0), 2),
    button(770, xs(20), r(2), 315, 28),
    label(1771, r(0)),
};

// Tools page 1: copy or shift a route; the three toggles start on.
const Row kToolsCopy[] = {
    choice(780, r(0), 2),
    captioned(toggle(783, r(1), 1), 84, 83),
    captioned(toggle(784, r(2), 1), 84, 83),
    captioned(toggle(785, r(3), 1), 84, 83),
    choice(781, r(4), 10, 0),
    choice(782, r(5), 10, 1),
    button(787, xs(20), r(7), 315, 24),
    label(1780, r(0)), label(1783, r(1)), label(1784, r(2)), label(1785, r(3)), label(1781, r(4)),
    label(1782, r(5)),
};

}  // namespace

// Each label repeats the id its setting passes as sixth argument and the same row: 250 carries
// 1250 at r(0), and label(1250, r(0)) follows. Change both together, or caption and setting no
// longer match. The labels close the array, so they are created after the controls.
const RowTable kFxSizeRows = tableOf(kFxSize);
// A switch and its label are built from one shared constant, so they cannot drift apart, while the
// other pairs repeat id and row by hand, as in 669 with label 1668 at r(9). Checkbox 663 has no
// label row here. The shadow angle runs 0 to 359, unlike the 0 to 100 of its neighbours.
const RowTable kFxLightRows = tableOf(kFxLight);
// The step ids are passed crosswise, as in 683, 685, 684, because the left button has the higher
// id; sorting them would swap the two directions. Row 5 stays free between the rose, rows 0 to 4,
// and the ball, rows 6 to 10.
const RowTable kFxGuideRows = tableOf(kFxGuide);
// Here the step ids are passed in rising order, 8004, 8005, 8006, unlike the guide page. Label ids
// are mostly the control's id plus 100, as 8043 and 8143, but the settings break this: 8007 has
// label 8105 and 8010 has 8106, so look the id up rather than compute it.
const RowTable kFxProfileRows = tableOf(kFxProfile);
// Three pages share this table, so places repeat: choices 696 and 699 both sit at r(0), and 697,
// 2701 and 4506 all at r(4). A row added here must also be known to the painter's page selection,
// or it would appear over another page's control. Wind speed's step ids are 4512 and 4510, not
// neighbours, so they cannot be derived from 4509.
const RowTable kFxSceneRows = tableOf(kFxScene);
// Position in the array, not the id, sets the creation order: choice 771 comes before button 770.
// Only the choice has a label, whose id is its own plus 1000.
const RowTable kToolsInvertRows = tableOf(kToolsInvert);
// Labels are numbered control id plus 1000, so 783 has 1783, and each sits on its control's row.
// Choices 781 and 782 match except for id, row and the last argument, 0 against 1, so keep that
// difference when editing one from the other. The button has no label and stands at r(7), one free
// row below the last choice.
const RowTable kToolsCopyRows = tableOf(kToolsCopy);

}  // namespace main_controls
