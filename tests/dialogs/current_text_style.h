// A current waypoint whose text uses style 3, for the font chooser's colour
// mode (kept out of the font list's translation unit: the project and map
// headers both name the route count).
#pragma once

#include "dialogs/text_style_colours.h"

#include <cstdint>
#include <vector>

// Makes slot 1, point 4 the current waypoint with style 3 set to `colours`.
void installCurrentTextStyle(const TextStyleColours& colours);
// Removes the waypoint and gives style 3 its previous bytes back.
void removeCurrentTextStyle();
// The 188 bytes of style 3.
std::vector<uint8_t> currentStyleBytes();
