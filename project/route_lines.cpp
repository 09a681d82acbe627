// Route-line slots: allocation, the 36 transport presets with the width rule,
// and the translation of a slot into route styles for each of the ten routes.
#include "project/project_internal.h"
#include "project/route_line_slots.h"

#include <cmath>
#include <cstring>

namespace {

// Guards the header's per-slot arrays. Slot numbers also come from waypoint records and project
// files, so they are tested here before they index anything.
bool validSlot(int slot) { return slot >= 0 && slot < kRouteLineSlotCount; }

// Takes the lowest free slot, so a freed slot is handed out again before higher ones. Returns -1
// when all slots are taken; callers test for that before they write.
int firstFreeSlot() {
    for (int s = 0; s < kRouteLineSlotCount; ++s)
        if (projectHeader.lineSlotInUse[s] == 0) return s;
    return -1;
}

// The look of a new slot, and the slot taken.
void fillNewSlot(int s) {
    ProjectHeader& h = projectHeader;
    h.editedObjectGroup[s] = 0;
    h.lineKind[s] = 0;
    // The body form depends on the terrain setting at the moment the slot is made: 2 with terrain
    // enabled, 0 without. A later change of that setting does not come back here.
    h.bodyGroup[s] = StyleGroup{int16_t(h.terrainEnabled == 1 ? 2 : 0), 0, 0, 0, 1000, 1000};
    h.objectGroup1[s] = StyleGroup{0, 0, 2, 0, 1000, 1000};
    h.objectGroup2[s] = StyleGroup{1, 0, 2, 0, 1000, 1000};
    h.colour1[s] = 0xFFFFFF00;
    h.colour2[s] = 0xFFFF0000;
    h.stripePattern[s] = 0;
    // Through lineTextureScale, 930 gives f = (500 - 430) / 500 = 0.14 and so a texture scale of
    // about 0.19.
    h.lineArtDistance[s] = 930;
    h.lineSlotInUse[s] = 1;
}

// Tells a slot that was never given a look from one that was freed but still holds its look. The
// memcmp makes one nonzero byte in a group count as a look. editedObjectGroup is not tested, as it
// is no part of the look.
bool holdsNoLook(int s) {
    const ProjectHeader& h = projectHeader;
    const StyleGroup none{};
    const auto same = [&](const StyleGroup& g) { return std::memcmp(&g, &none, sizeof g) == 0; };
    return h.lineKind[s] == 0 && same(h.bodyGroup[s]) && same(h.objectGroup1[s]) && same(h.objectGroup2[s]) &&
           h.colour1[s] == 0 && h.colour2[s] == 0 && h.stripePattern[s] == 0 && h.lineArtDistance[s] == 0;
}

}  // namespace

// Marks the slot as taken and gives it the new-slot look, overwriting whatever a freed slot still
// held. No styles are built here; rebuildRouteLineVisuals does that.
int allocRouteLineSlot() {
    const int s = firstFreeSlot();
    if (s < 0) return -1;
    fillNewSlot(s);
    return s;
}

bool takeRouteLineSlot(int slot) {
    if (!validSlot(slot) || projectHeader.lineSlotInUse[slot] != 0) return false;
    // A slot freed earlier keeps its kind, groups and colours, so filling it without this test
    // would replace a look read from the project with the new-slot one.
    if (holdsNoLook(slot)) fillNewSlot(slot);
    projectHeader.lineSlotInUse[slot] = 1;
    return true;
}

// Duplicates the look into the lowest free slot, so that the copy can be changed without touching
// the source. The source should be in use, because its in-use flag is copied along with the look.
// Styles are not copied: the caller runs rebuildRouteLineVisuals on the result, as copyRoute does.
// Returns -1 for a bad source or when no slot is free.
int copyRouteLineSlot(int source) {
    if (!validSlot(source)) return -1;
    const int s = firstFreeSlot();
    if (s < 0) return -1;
    ProjectHeader& h = projectHeader;
    h.editedObjectGroup[s] = h.editedObjectGroup[source];
    h.lineKind[s] = h.lineKind[source];
    h.bodyGroup[s] = h.bodyGroup[source];
    h.objectGroup1[s] = h.objectGroup1[source];
    h.objectGroup2[s] = h.objectGroup2[source];
    h.colour1[s] = h.colour1[source];
    h.colour2[s] = h.colour2[source];
    h.stripePattern[s] = h.stripePattern[source];
    h.lineArtDistance[s] = h.lineArtDistance[source];
    h.lineSlotInUse[s] = h.lineSlotInUse[source];
    return s;
}

// Clears the flag and nothing else. The look stays in the header, where takeRouteLineSlot can pick
// it up again, and the built styles stay in their tables.
void freeRouteLineSlot(int slot) {
    if (validSlot(slot)) projectHeader.lineSlotInUse[slot] = 0;
}

void releaseAllRouteLineSlots() {
    for (int s = 0; s < kRouteLineSlotCount; ++s) {
        projectHeader.editedObjectGroup[s] = 0;
        projectHeader.lineSlotInUse[s] = 0;
    }
    projectHeader.viewMode = 0;
}

// Gives the line art distance for a line size. Below category 6 two slopes meet at size 1000: size
// 500 gives 25 + 900 = 925, 1000 gives 950 by either formula, and 10000 gives 450000 / 9000 + 950
// = 1000. From category 6 on it is 8 percent of the size, so 1000 gives 80. The divisions are on
// integers and drop the remainder.
int transportWidthRule(int category, int size) {
    if (category < 6) {
        if (size <= 1000) return size * 50 / 1000 + 900;
        return (size * 50 - 50000) / 9000 + 950;
    }
    return size * 80 / 1000;
}

// Turns a line art distance into a texture scale that shrinks as the distance grows. The two
// curves meet at 500, where both give about 9.362; changing a constant in one of them would make
// the scale jump there. A distance of 250 gives about 15.91, and 1000 gives f = 0 and the smallest
// scale, 0.01.
float lineTextureScale(int d) {
    if (d <= 500) return float(31.622776601683793 - std::sqrt(double(d)) + 0.1);
    const double f = (500.0 - (d - 500.0)) / 500.0;
    return float(0.01 + 9.35209679 * f * f);
}

// Overwrites the slot's whole look, including colours and stripes set by hand. It neither takes
// the slot nor builds styles, so callers follow it with rebuildRouteLineVisuals.
void applyTransportPreset(int slot, int preset, int16_t size) {
    if (!validSlot(slot) || preset < 0 || preset >= kTransportPresetCount) return;
    const TransportPresetRow& p = kTransportPresets[preset];
    ProjectHeader& h = projectHeader;
    h.editedObjectGroup[slot] = 0;
    h.lineKind[slot] = p.lineKind;
    h.bodyGroup[slot] = StyleGroup{p.bodyForm, p.bodyTexture, 0, 0, size, size};
    h.objectGroup1[slot] = StyleGroup{p.group1Form, 0, 0, 0, size, size};
    h.objectGroup2[slot] = StyleGroup{p.group2Form, 0, 0, 0, size, size};
    h.colour1[slot] = p.colour1;
    h.colour2[slot] = p.colour2;
    h.stripePattern[slot] = p.stripePattern;
    // The preset number doubles as the category of the width rule. At size 1000 the Width rule
    // gives 950 for presets 0 to 5 and 80 from 6 on, while Objects gives 80 whatever the preset.
    switch (p.distance) {
    case DistanceRule::Fixed250: h.lineArtDistance[slot] = 250; break;
    case DistanceRule::Width: h.lineArtDistance[slot] = uint16_t(transportWidthRule(preset, size)); break;
    case DistanceRule::Objects: h.lineArtDistance[slot] = uint16_t(size * 80 / 1000); break;
    }
}

// ---- Transports of waypoints -------------------------------------------------------------
namespace {

WaypointRecord* currentWaypointRecord() {
    const int slot = currentSlotIndex();
    // The stored current point may lie outside the track, for instance when the track is empty, so
    // it is checked against the track's count before it is used as an index.
    const int p = projectHeader.currentPoint[slot];
    if (p < 0 || p >= trackCount(slot)) return nullptr;
    return recordAt(slot, p);
}

// The record where easy stage i starts in the current route, or null.
WaypointRecord* easyStageStartRecord(int i) {
    if (i < 0 || i >= kMaxEasyStages) return nullptr;
    const int slot = currentSlotIndex();
    const int p = projectHeader.easyStageStart[i];
    if (p < 0 || p >= trackCount(slot)) return nullptr;
    return recordAt(slot, p);
}

}  // namespace

void applyWaypointTransport() {
    WaypointRecord* r = currentWaypointRecord();
    if (!r) return;
    // The record supplies preset and size, but the look is written to the slot, so other waypoints
    // that name the same slot change with it. The rebuild comes second because it reads the look
    // back from the header.
    applyTransportPreset(r->routeLineSlot, r->transportCategory, r->lineSize);
    rebuildRouteLineVisuals(r->routeLineSlot);
}

void applyEasyStageTransport(int easyStage) {
    WaypointRecord* r = easyStageStartRecord(easyStage);
    if (!r) return;
    const ProjectHeader& h = projectHeader;
    // The record gets the same category and size as the slot, so a later applyWaypointTransport on
    // this point gives the same look again.
    r->lineOn = 1;
    r->transportCategory = h.easyTransport[easyStage];
    r->lineSize = h.easyLineSize;
    applyTransportPreset(r->routeLineSlot, h.easyTransport[easyStage], h.easyLineSize);
    rebuildRouteLineVisuals(r->routeLineSlot);
}

// Lighter than applyEasyStageTransport: of the slot's look it rewrites just the line art distance,
// by the width rule, and leaves forms, sizes and colours as they are.
void applyEasyStageTransports() {
    ProjectHeader& h = projectHeader;
    int count = h.easyStageCount;
    // The per-stage arrays are indexed up to this count, so a stored count above the capacity is
    // cut. A negative one runs no pass.
    if (count > kMaxEasyStages) count = kMaxEasyStages;
    for (int i = 0; i < count; ++i) {
        WaypointRecord* r = easyStageStartRecord(i);
        if (!r) continue;
        // rebuildRouteLineVisuals checks the slot itself; this direct write into the header needs
        // its own test.
        if (validSlot(r->routeLineSlot))
            h.lineArtDistance[r->routeLineSlot] =
                uint16_t(transportWidthRule(h.easyTransport[i], h.easyLineSize));
        r->lineOn = 1;
        r->transportCategory = h.easyTransport[i];
        r->lineSize = h.easyLineSize;
        rebuildRouteLineVisuals(r->routeLineSlot);
    }
}

// ---- Styles ---------------------------------------------------------------------------------
namespace {

// Takes the table entry by reference and nulls it even when no release service is set, so that no
// table keeps a handle to a released style.
void releaseStyle(osg::Node*& handle) {
    if (handle && projectServices().releaseItineraryStyle) projectServices().releaseItineraryStyle(handle);
    handle = nullptr;
}

osg::Node* buildStyle(const RouteStyleDesc& style, int prefix) {
    if (!projectServices().buildItineraryStyle) return nullptr;
    return projectServices().buildItineraryStyle(style, prefix);
}

void applyGroupLook(RouteStyleDesc& st, const StyleGroup& g) {
    const SurfaceLighting& l = kSurfaceLighting[(g.surface >= 0 && g.surface < 3) ? g.surface : 0];
    for (int c = 0; c < 3; ++c) {
        st.diffuse[c] = l.diffuse;
        st.ambient[c] = l.ambient;
        st.specular[c] = l.specular;
    }
    st.shininess = l.shininess;
    // Textures 1 to 32 name three image files. With 0 the texture paths in the description stay as
    // they were.
    if (g.texture > 0 && g.texture < 33) {
        const std::string name = std::string("textures/") + lineTextureNames[g.texture];
        st.textures[0] = name + "_d.png";
        st.textures[1] = name + "_s.png";
        st.textures[2] = name + "_n.png";
    }
    st.heightScale = g.height / 1000.0f;
    st.widthScale = g.width / 1000.0f;
    st.alpha = 1.0f;
    st.sizeValue = 0.0f;
}

// The description comes in by value, so what is filled in here stays out of the caller's copy. The
// same holds for buildObjectStyle, which is called twice from one description.
void buildBodyStyle(RouteStyleDesc st, int s, int styleId, int prefix, osg::Node*& out) {
    const StyleGroup& g = projectHeader.bodyGroup[s];
    applyGroupLook(st, g);
    const BodyProfile& prof = kBodyProfiles[(g.form >= 0 && g.form < 5) ? g.form : 0];
    st.profileSides = prof.sides;
    st.rotation[0] = prof.rotation;
    st.rotation[1] = st.rotation[2] = 0.0f;
    st.flatShading = prof.flatShading;
    if (g.texture > 0) {
        st.textureScale[0] = 0.1f;
        st.textureScale[1] = 1.0f;
    } else {
        // Without a texture the line art distance sets the scale, the same on both axes.
        st.textureScale[0] = st.textureScale[1] = lineTextureScale(projectHeader.lineArtDistance[s]);
    }
    st.styleId = styleId;
    out = buildStyle(st, prefix);
}

void buildObjectStyle(RouteStyleDesc st, const StyleGroup& g, int styleId, int prefix, osg::Node*& out) {
    applyGroupLook(st, g);
    const char* name = lineObjectNames[(g.form >= 0 && g.form < 22) ? g.form : 0];
    st.modelFile = std::string(projectServices().gfxFolder ? projectServices().gfxFolder() : "") +
                   "itinerary/objects/" + name + "/" + name + ".clw";
    st.profileSides = 0;
    st.rotation[0] = st.rotation[1] = 0.0f;
    st.rotation[2] = 180.0f;
    st.textureScale[0] = st.textureScale[1] = 1.0f;
    st.styleId = styleId;
    out = buildStyle(st, prefix);
}

// Builds the styles of one style index into the given pair of tables.
void buildSlotStyles(int index, osg::Node** first, osg::Node** second, uint32_t c1, uint32_t c2,
                     int16_t stripe, int prefix, int idBase) {
    const int s = index % kRouteLineSlotCount;
    // Both entries are released whatever the line kind. A body line fills just the first table, so
    // a slot changed from objects to a body would otherwise keep its old second style.
    releaseStyle(first[index]);
    releaseStyle(second[index]);
    RouteStyleDesc st;
    st.colour1 = c1;
    st.colour2 = c2;
    st.stripePattern = stripe;
    st.lineKind = projectHeader.lineKind[s];
    if (st.lineKind == 0) {
        // Ids stay apart by table: for index 123 the travel styles get 124 and 1124, the
        // whole-route styles 2124 and 3124. The offsets hold while there are no more than 1000
        // indexes.
        buildBodyStyle(st, s, index + idBase + 1, prefix, first[index]);
    } else {
        buildObjectStyle(st, projectHeader.objectGroup1[s], index + idBase + 1, prefix, first[index]);
        buildObjectStyle(st, projectHeader.objectGroup2[s], index + idBase + 1001, prefix, second[index]);
    }
}

bool validStyleIndex(int index) { return index >= 0 && index < kRouteLineSlotCount * kRouteCount; }

}  // namespace

// An index is slot + slots per route * route, so with 50 slots index 123 is slot 23 of route 2.
// The look comes from the slot alone and is the same for all routes.
void rebuildRouteLineStyle(int index) {
    if (!validStyleIndex(index)) return;
    // The default styles can take their size from slot 0, so they are renewed along with its first
    // style.
    if (index == 0) rebuildDefaultRouteStyles();
    const int s = index % kRouteLineSlotCount;
    buildSlotStyles(index, travelStyles, travelStyles2, projectHeader.colour1[s], projectHeader.colour2[s],
                    projectHeader.stripePattern[s], index, 0);
}

void rebuildWholeRouteStyle(int index) {
    if (!validStyleIndex(index)) return;
    const uint32_t c = projectHeader.wholeRouteColour;
    // Uses the slot's shape, but one colour for both colour fields and stripe pattern 0.
    buildSlotStyles(index, wholeRouteStyles, wholeRouteStyles2, c, c, 0, index + 1000, 2000);
}

void rebuildRouteLineVisuals(int slot) {
    if (!validSlot(slot)) return;
    if (projectHeader.lineSlotInUse[slot] == 1) {
        for (int r = 0; r < kRouteCount; ++r) {
            rebuildRouteLineStyle(slot + kRouteLineSlotCount * r);
            rebuildWholeRouteStyle(slot + kRouteLineSlotCount * r);
        }
    }
    // With slot 0 in use, rebuildRouteLineStyle(0) has already renewed the defaults. This covers
    // the case where it is free.
    if (slot == 0 && projectHeader.lineSlotInUse[0] == 0) rebuildDefaultRouteStyles();
}

void rebuildAllRouteLineVisuals() {
    for (int s = 0; s < kRouteLineSlotCount; ++s) rebuildRouteLineVisuals(s);
}

// Leaves the travel styles alone, which is enough after a change of wholeRouteColour.
void rebuildWholeRouteStylesOfSlot(int slot) {
    if (!validSlot(slot) || projectHeader.lineSlotInUse[slot] != 1) return;
    for (int r = 0; r < kRouteCount; ++r) rebuildWholeRouteStyle(slot + kRouteLineSlotCount * r);
}

void rebuildAllRouteLineObjects() {
    for (int s = 0; s < kRouteLineSlotCount; ++s) rebuildWholeRouteStylesOfSlot(s);
}

void rebuildDefaultRouteStyles() {
    const ProjectHeader& h = projectHeader;
    for (int r = 0; r < kRouteCount; ++r) {
        releaseStyle(defaultRouteStyles[r]);
        RouteStyleDesc st;
        for (int c = 0; c < 3; ++c) {
            st.diffuse[c] = st.ambient[c] = 1.0f;
            st.specular[c] = st.emission[c] = 0.0f;
        }
        st.shininess = 0.0f;
        st.colour1 = 0xFFFFFFFF;
        st.colour2 = 0xFF000000;
        st.stripePattern = 3;
        st.lineKind = 0;
        // Outside easy assist the size comes from slot 0's body group, whether or not that slot is
        // in use.
        if (h.easyAssist == 1) {
            st.heightScale = st.widthScale = h.easyLineSize / 1000.0f;
        } else {
            st.heightScale = h.bodyGroup[0].height / 1000.0f;
            st.widthScale = h.bodyGroup[0].width / 1000.0f;
        }
        st.profileSides = h.terrainEnabled == 1 ? 4 : 1;
        st.rotation[0] = h.terrainEnabled == 1 ? -45.0f : 0.0f;
        st.textureScale[0] = st.textureScale[1] = 0.1f;
        st.flatShading = true;
        st.sizeValue = 0.0f;
        st.styleId = 10000 + r;
        defaultRouteStyles[r] = buildStyle(st, 10000 + r);
    }
}
