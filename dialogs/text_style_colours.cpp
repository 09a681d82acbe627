// The current waypoint's text style, found through the project's current
// track slot and waypoint, every index checked before use.
#include "dialogs/text_style_colours.h"

#include "project/project.h"

namespace {

// The slot is checked before it indexes currentPoint, and the point before both form the index
// slot * kMaxTrackPoints + point into the flat record table. The result points into projectHeader
// itself, so writing through it changes the project.
FontStyle* currentTextStyle() {
    const int32_t slot = projectHeader.currentSlot;
    if (slot < 0 || slot >= kTrackSlotCount) return nullptr;
    const int32_t point = projectHeader.currentPoint[slot];
    if (point < 0 || point >= kMaxTrackPoints) return nullptr;
    const WaypointRecord* r = waypointRecords[slot * kMaxTrackPoints + point];
    if (!r || r->textFontStyle >= kFontStyleCount) return nullptr;
    return &projectHeader.fontStyles[r->textFontStyle];
}

}  // namespace

bool readCurrentTextStyleColours(TextStyleColours* colours) {
    const FontStyle* s = currentTextStyle();
    if (!s || !colours) return false;
    *colours = {s->textColour, s->outlineColour, s->outlineOn};
    return true;
}

// Waypoints refer to a style by number, so others with the same textFontStyle take on these
// colours too.
bool writeCurrentTextStyleColours(const TextStyleColours& colours) {
    FontStyle* s = currentTextStyle();
    if (!s) return false;
    s->textColour = colours.fontColour;
    s->outlineColour = colours.borderColour;
    s->outlineOn = colours.borderOn;
    return true;
}
