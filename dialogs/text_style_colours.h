// text_style_colours.h: the colours of the current waypoint's text style, as
// the font chooser edits them (kept apart from the font list's header).
#pragma once

#include <cstdint>

struct TextStyleColours {
    uint32_t fontColour;     // 0xAARRGGBB
    uint32_t borderColour;   // 0xAARRGGBB, its alpha is the border's transparency
    uint8_t borderOn;        // 1: the border is shown
};

// The style of the current track slot's current waypoint text; false when there is none.
bool readCurrentTextStyleColours(TextStyleColours* colours);
// Writes them back into that style; false when there is none.
bool writeCurrentTextStyleColours(const TextStyleColours& colours);
