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
