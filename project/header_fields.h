// header_fields.h: project header fields that the stored layout names by
// their offset, under the names the dialogs and editors use.
#pragma once

#include "project/project.h"

// The camera's focal length as an index into the focal-length choices
// (0 = 12 mm .. 7 = 70 mm .. 14 = 800 mm), kept as a float holding a whole number.
inline float& cameraFocalLengthIndex(ProjectHeader& header) { return header.sceneValue158920; }
inline float cameraFocalLengthIndex(const ProjectHeader& header) { return header.sceneValue158920; }

// Scene settings the editor's preview pushes into the globe (by their offsets).
template <class H> inline auto& routeWidthFollowsRange(H& h) { return h.option140; }       // +140
template <class H> inline auto& boundariesMode(H& h) { return h.mapOption186; }            // +186 0 none, 1 land, 2 land and sea
template <class H> inline auto& dynamicShadows(H& h) { return h.option2400; }              // +2400
template <class H> inline auto& lensFlares(H& h) { return h.option2410; }                  // +2410
template <class H> inline auto& waveMode(H& h) { return h.option2411; }                    // +2411 0 off, 1 manual, 2 automatic
template <class H> inline auto& boundariesColour(H& h) { return h.colour2428; }           // +2428 B, G, R, A
// +2984..2987: haze on 3D objects and particles, image objects, texts, route waypoint objects.
template <class H> inline auto& atmosphereOn(H& h, int which) { return h.sceneSwitches2984[which]; }
template <class H> inline auto& mapReflection(H& h) { return h.waterOption2994; }          // +2994
template <class H> inline auto& terrainVerticalScale(H& h) { return h.terrainOption3000; } // +3000 percent
template <class H> inline auto& atmosphereEffect(H& h) { return h.cloudOption3044; }       // +3044 0 off, 1 on
template <class H> inline auto& depthOfField(H& h) { return h.option3050; }                // +3050
template <class H> inline auto& starrySky(H& h) { return h.option3623; }                   // +3623
template <class H> inline auto& flatMapTint(H& h) { return h.colour3676; }                // +3676 B, G, R
template <class H> inline auto& waterGloss(H& h) { return h.displayOptions3682[2]; }       // +3686 0 off, 1 middle, 2 high
template <class H> inline auto& citynamesColour(H& h) { return h.mapColour3784; }         // +3784 B, G, R, A
// +3848: the route symbols' size in the editor (the record's routeViewSizeCamera).
template <class H> inline auto& editorRouteViewSize(H& h) { return h.routeViewSizeCamera; }
template <class H> inline auto& cloudsShown(H& h) { return h.cloudOptions3860[2]; }        // +3864
template <class H> inline auto& cloudWeather(H& h) { return h.cloudOptions3860[3]; }       // +3866 0 fair, 1 normal, 2 storm
template <class H> inline auto& cameraView(H& h) { return h.viewMode; }                    // +15174 1 = through the camera track
// +151936: three 1,160-byte land-mask records chosen with the map; a name (UTF-16) at +4.
inline const uint8_t* landMaskChoice(const ProjectHeader& h, int which) { return h.mapOptionTables + 1160 * which; }

// The two map-layer fade tables, three entries each: globe layer index (-1
// none), fade kind (0 always, 1 in, 2 out), start and end (4645 minus a slider
// position) and opacity (percent).
// Entry i of a table is element i of each array.
struct LayerFadeFields {
    const int16_t* layerIndex;
    const int16_t* kind;
    const int16_t* start;
    const int16_t* end;
    const int16_t* opacity;
};
inline LayerFadeFields layerFadeTable(const ProjectHeader& h, int table) {
    return table == 0 ? LayerFadeFields{h.layerSelection3752[0], h.layerSelection3752[1], h.layerSelection3752[2],
                                        h.layerSelection3752[3], h.layerOptions158924}
                      : LayerFadeFields{h.layerSelection158896[0], h.layerSelection158896[1],
                                        h.layerSelection158896[2], h.layerSelection158896[3], h.layerOptions2444};
}

// Side-panel view state and the settings its painters read, by their offsets.
// The tab pages: Route, Objects, Optical FX (+156, +158, +160), Camera (+3704), Texts (+3710), Tools (+3748).
template <class H> inline auto& routePage(H& h) { return h.sidePanelPages[0]; }          // +156 0-2
template <class H> inline auto& objectsPage(H& h) { return h.sidePanelPages[1]; }        // +158 0-3
template <class H> inline auto& opticalFxPage(H& h) { return h.sidePanelPages[2]; }      // +160 0-6
template <class H> inline auto& cameraPage(H& h) { return h.panelOptions3704[0]; }       // +3704 0-1
template <class H> inline auto& textsPage(H& h) { return h.panelOptions3704[3]; }        // +3710 0-2
template <class H> inline auto& toolsPage(H& h) { return h.option3748; }                 // +3748 0-1
template <class H> inline auto& cameraEditPage(H& h) { return h.option3694; }            // +3694 0 position, 1 orientation
// +108 bit 0 line progression on, bit 1 course shown; +109 fade-off 0 off, 1 static, 2 continuous.
template <class H> inline auto& progressionFlags(H& h) { return h.option108; }
template <class H> inline auto& fadeOffMode(H& h) { return h.option109; }
template <class H> inline auto& routeCalculation(H& h) { return h.defaultKeyCurve; }     // +3776 0 loxodrome, 1 orthodrome
template <class H> inline auto& nextPointAngular(H& h) { return h.smoothRouteDefault; }  // +3858
template <class H> inline auto& nextPointStopover(H& h) { return h.cloudOptions3860[0]; } // +3860
template <class H> inline auto& calmMovement(H& h) { return h.cameraOption153; }         // +153 0-3
template <class H> inline auto& editorDisplaySwitches(H& h, int k) { return h.viewSwitches2412[k]; }  // +2412
// +2988 .. +2991: fly-in effect and time, fly-out effect and time.
template <class H> inline auto& flyInEffect(H& h) { return h.flyMoves2988[0]; }
template <class H> inline auto& flyInTime(H& h) { return h.flyMoves2988[1]; }
template <class H> inline auto& flyOutEffect(H& h) { return h.flyMoves2988[2]; }
template <class H> inline auto& flyOutTime(H& h) { return h.flyMoves2988[3]; }
template <class H> inline auto& rollMovement(H& h) { return h.copyHeadObjectRoll; }      // +3004
template <class H> inline auto& easyViewPage(H& h) { return h.option3048; }              // +3048 0 camera, 1 fly, 2 global
template <class H> inline auto& easyCompassRose(H& h) { return h.compassRosePreset; }    // +3049
template <class H> inline auto& viewpointGuideMode(H& h) { return h.navigationBallPreset; }  // +3051
template <class H> inline auto& viewObjectsByTimeline(H& h) { return h.option3672; }     // +3672
template <class H> inline auto& cameraProfile(H& h) { return h.option3690; }             // +3690
template <class H> inline auto& global3DObjectSize(H& h) { return h.globalSizes[0]; }    // +3796
template <class H> inline auto& editorViewRange(H& h) { return h.editorView[2]; }        // +3824 metres

// The Optical FX tab's fields kept under other names in the record.
template <class H> inline auto& particlesOn(H& h) { return h.option2408; }               // +2408
template <class H> inline auto& staticShadows(H& h) { return h.option2432; }             // +2432
template <class H> inline auto& cloudType(H& h) { return h.cloudOptions3860[3]; }        // +3866 0-2
template <class H> inline auto& navigationBallTexture(H& h) { return h.navigationBallKind; }  // +3732 0 off, 1-15
template <class H> inline auto& elevationProfileType(H& h) { return h.profileOption2450; }    // +2450 0 off, 1-3
template <class H> inline auto& showElevationScale(H& h) { return h.profileOption2480; }      // +2480
template <class H> inline auto& profileCoordinateFormat(H& h) { return h.pad2485; }           // +2485 0-2

// The Camera tab's fields kept under other names in the record.
template <class H> inline auto& sunArrivalShown(H& h) { return h.option110; }            // +110 0 start, 1 arrival
template <class H> inline auto& flyInOutShown(H& h) { return h.flyMoves2988[4]; }        // +2992 0 settings, 1 fly
template <class H> inline auto& globalSunPosition(H& h) { return h.sunFollowsCameraKeys; }   // +3692
template <class H> inline auto& sunTimeBase(H& h) { return h.panelOptions3704[1]; }      // +3706 0 local, 1 GMT
// +3708: 1 while the key strip's pictures are out of date (rendered again at its next refresh).
template <class H> inline auto& keyThumbnailsStaleFlag(H& h) { return h.panelOptions3704[2]; }

// The Texts tab: the stopover text's sub-page (+162: 0 Position, 1 View, 2 Fade, 3 Effects).
template <class H> inline auto& stopoverTextPage(H& h) { return h.sidePanelPages[3]; }
template <class H> inline auto& textEditMode(H& h) { return h.textEditMode; }            // +3620
// The free texts' sub-page (+170: 0 Position, 1 View, 2 Fade, 3 Effects).
template <class H> inline auto& freeTextPage(H& h) { return h.sidePanelPages[7]; }
// The stopover text's face-to-camera mode (+2148: 0 off, 1-3 axes).
template <class W> inline auto& textFaceCamera(W& w) { return w.textOrientation; }

// Waypoint fields the side panel reads, by their offsets in the record.
template <class W> inline auto& headObjectMotionMode(W& w) { return w.headOption13; }     // +13 0 off, 1 flight, 2 motorcycle
template <class W> inline auto& headObjectCalmMovement(W& w) { return w.headOption21[1]; } // +22 0-3
template <class W> inline auto& stopoverObjectEasyEffect(W& w) { return w.stopoverOption54; }  // +54 0-5
template <class W> inline auto& stopoverObjectEasyFade(W& w) { return w.stopoverOption55; }    // +55 0-12
template <class W> inline auto& textEasyEffect(W& w) { return w.textOption2145; }         // +2145 0-3
template <class W> inline auto& textAlignment(W& w) { return w.textOption2146; }          // +2146 0 left, 1 centred, 2 right
template <class W> inline auto& textEasyFade(W& w) { return w.textOption2147; }           // +2147 0-12

// The Objects tab: sub-pages (0 Position, 1 View, 2 Fade, 3 Effects) of the stopover object
// (+164), the head object (+166) and the free objects (+168); the effect (0-5) whose rows the
// Effects sub-page of each owner shows: head object +3712, stopover text +3714, stopover object
// +3716, free text +3718, free object +3730.
template <class H> inline auto& stopoverObjectPage(H& h) { return h.sidePanelPages[4]; }
template <class H> inline auto& headObjectPage(H& h) { return h.sidePanelPages[5]; }
template <class H> inline auto& freeObjectPage(H& h) { return h.sidePanelPages[6]; }
template <class H> inline auto& headObjectEffectShown(H& h) { return h.panelOptions3704[4]; }
template <class H> inline auto& stopoverTextEffectShown(H& h) { return h.panelOptions3704[5]; }
template <class H> inline auto& stopoverObjectEffectShown(H& h) { return h.panelOptions3704[6]; }
template <class H> inline auto& freeTextEffectShown(H& h) { return h.panelOptions3704[7]; }
template <class H> inline auto& freeObjectEffectShown(H& h) { return h.compassRoseOption; }

// Head and stopover object fields of a waypoint, by their offsets in the record.
template <class W> inline auto& headObjectSizeStatic(W& w) { return w.headOption0; }        // +0
template <class W> inline auto& headObjectFlightAltitude(W& w) { return w.flightAltitude; } // +10 percent
template <class W> inline auto& headObjectStopsAtStopover(W& w) { return w.headOption21[0]; } // +21
template <class W> inline auto& headObjectFaceCamera(W& w) { return w.headOption892; }      // +892
template <class W> inline auto& headObjectAutoDirection(W& w) { return w.headOption912; }   // +912
template <class W> inline auto& headObjectPoolRecord(W& w) { return w.headObject; }         // +916
// +2160 .. +2171: the head object's fade-in and fade-out times (frames) and effects (0-3).
template <class W> inline auto& headObjectFadeInTime(W& w) { return w.departurePause; }
template <class W> inline auto& headObjectFadeOutTime(W& w) { return w.arrivalPause; }
template <class W> inline auto& headObjectFadeInEffect(W& w) { return w.departureSwitch; }
template <class W> inline auto& headObjectFadeOutEffect(W& w) { return w.arrivalSwitch; }
template <class W> inline auto& stopoverObjectSizeStatic(W& w) { return w.stopoverOption2; } // +2
template <class W> inline auto& stopoverObjectAnimation(W& w) { return w.stopoverOption29; } // +29
template <class W> inline auto& stopoverObjectFaceCamera(W& w) { return w.stopoverOption52; } // +52
template <class W> inline auto& stopoverObjectPoolRecord(W& w) { return w.stopoverObject; }  // +60
// +304: rotation around the point (degrees), distance, altitude (hundredths of a percent);
// +328: rotation about X, Y, Z (degrees).
template <class W> inline auto* stopoverObjectPlacement(W& w) { return w.stopoverPlacement; }
template <class W> inline auto* stopoverObjectRotation(W& w) { return w.stopoverPlacement + 3; }

static_assert(offsetof(ProjectHeader, sidePanelPages) == 156 && offsetof(ProjectHeader, panelOptions3704) == 3704 &&
                  offsetof(ProjectHeader, option3748) == 3748 && offsetof(ProjectHeader, option3694) == 3694,
              "side-panel pages");
static_assert(offsetof(ProjectHeader, option108) == 108 && offsetof(ProjectHeader, option109) == 109 &&
                  offsetof(ProjectHeader, defaultKeyCurve) == 3776 && offsetof(ProjectHeader, smoothRouteDefault) == 3858 &&
                  offsetof(ProjectHeader, cloudOptions3860) == 3860,
              "route settings");
static_assert(offsetof(ProjectHeader, cameraOption153) == 153 && offsetof(ProjectHeader, viewSwitches2412) == 2412 &&
                  offsetof(ProjectHeader, flyMoves2988) == 2988 && offsetof(ProjectHeader, copyHeadObjectRoll) == 3004 &&
                  offsetof(ProjectHeader, option3048) == 3048 && offsetof(ProjectHeader, compassRosePreset) == 3049 &&
                  offsetof(ProjectHeader, navigationBallPreset) == 3051 && offsetof(ProjectHeader, option3672) == 3672 &&
                  offsetof(ProjectHeader, option3690) == 3690 && offsetof(ProjectHeader, globalSizes) == 3796 &&
                  offsetof(ProjectHeader, editorView) + 16 == 3824,
              "navigation and view settings");
static_assert(offsetof(WaypointRecord, headOption13) == 13 && offsetof(WaypointRecord, headOption21) + 1 == 22 &&
                  offsetof(WaypointRecord, stopoverOption54) == 54 && offsetof(WaypointRecord, stopoverOption55) == 55 &&
                  offsetof(WaypointRecord, textOption2145) == 2145 && offsetof(WaypointRecord, textOption2146) == 2146 &&
                  offsetof(WaypointRecord, textOption2147) == 2147,
              "easy-assist waypoint settings");
static_assert(offsetof(ProjectHeader, option2408) == 2408 && offsetof(ProjectHeader, option2432) == 2432 &&
                  offsetof(ProjectHeader, navigationBallKind) == 3732 &&
                  offsetof(ProjectHeader, profileOption2450) == 2450 &&
                  offsetof(ProjectHeader, profileOption2480) == 2480 && offsetof(ProjectHeader, pad2485) == 2485,
              "Optical FX settings");
static_assert(offsetof(ProjectHeader, option110) == 110 && offsetof(ProjectHeader, flyMoves2988) + 4 == 2992 &&
                  offsetof(ProjectHeader, sunFollowsCameraKeys) == 3692 &&
                  offsetof(ProjectHeader, panelOptions3704) + 2 == 3706,
              "Camera tab settings");
static_assert(offsetof(ProjectHeader, panelOptions3704) + 8 == 3712 && offsetof(ProjectHeader, compassRoseOption) == 3730 &&
                  offsetof(ProjectHeader, newFreeObjectKind) == 3852,
              "Objects tab settings");
static_assert(offsetof(WaypointRecord, headOption0) == 0 && offsetof(WaypointRecord, headOption21) == 21 &&
                  offsetof(WaypointRecord, headOption892) == 892 && offsetof(WaypointRecord, headOption912) == 912 &&
                  offsetof(WaypointRecord, headObject) == 916 && offsetof(WaypointRecord, departurePause) == 2160 &&
                  offsetof(WaypointRecord, arrivalSwitch) == 2170 && offsetof(WaypointRecord, stopoverOption2) == 2 &&
                  offsetof(WaypointRecord, stopoverOption29) == 29 && offsetof(WaypointRecord, stopoverOption52) == 52 &&
                  offsetof(WaypointRecord, stopoverPlacement) == 304,
              "head and stopover object fields");
static_assert(offsetof(ProjectHeader, textEditMode) == 3620, "Texts tab settings");
