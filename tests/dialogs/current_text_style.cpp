/*
 * Gives the current waypoint accessors something to find: a zeroed waypoint record is placed in
 * the global table at the current slot and point, and its text refers to one font style. Install
 * saves that style before writing the colours, and remove must follow it to restore the style and
 * free the record.
 */
#include "current_text_style.h"

#include "project/project.h"

#include <cstdlib>
#include <cstring>

namespace {
WaypointRecord* waypoint = nullptr;
FontStyle savedStyle{};
constexpr int32_t kSlot = 1, kPoint = 4, kStyle = 3;
}  // namespace

void installCurrentTextStyle(const TextStyleColours& colours) {
    waypoint = static_cast<WaypointRecord*>(std::calloc(1, sizeof(WaypointRecord)));
    waypoint->textFontStyle = kStyle;
    projectHeader.currentSlot = kSlot;
    projectHeader.currentPoint[kSlot] = kPoint;
    waypointRecords[kSlot * kMaxTrackPoints + kPoint] = waypoint;
    savedStyle = projectHeader.fontStyles[kStyle];
    writeCurrentTextStyleColours(colours);
}

void removeCurrentTextStyle() {
    waypointRecords[kSlot * kMaxTrackPoints + kPoint] = nullptr;
    std::free(waypoint);
    waypoint = nullptr;
    projectHeader.fontStyles[kStyle] = savedStyle;
}

std::vector<uint8_t> currentStyleBytes() {
    static_assert(sizeof(FontStyle) == 188, "FontStyle is 188 bytes");
    const auto* p = reinterpret_cast<const uint8_t*>(&projectHeader.fontStyles[kStyle]);
    return std::vector<uint8_t>(p, p + sizeof(FontStyle));
}
