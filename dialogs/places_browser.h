// places_browser.h: the places browser, which finds a place of the place
// database by country, region, population and search text and hands it back
// with its (editable) coordinates and up to five text lines.
#pragma once

#include <cstdint>

#include "dialogs/places.h"

// The taken place: the database record's fields with the coordinates of the
// dialog's fields, then the five texts. Valid until the dialog opens again.
struct PlaceChoice : PlaceRecord {
    const char16_t* texts[5];
};

// Mode flags: 0x1 the stopover-text check box and the text fields; 0x4 the
// text fields alone; 0x2 (with either) only the first text field.
enum PlacesBrowserMode : int32_t { kPlacesWithStopoverText = 0x1, kPlacesFirstTextOnly = 0x2, kPlacesWithTexts = 0x4 };

// Opens the browser centred in the area; the chosen place, or null for
// Cancel, the quit flag or no place. *createTextOut (when not null) always
// gets the stopover-text check box's state.
PlaceChoice* PlacesBrowserDialog(int32_t modeFlags, int32_t areaWidth, int32_t areaHeight, int32_t* createTextOut);

// Limits of the dialog's buffers.
constexpr int32_t kPlaceTextUnits = 256;         // each of the five texts
constexpr int32_t kPlaceCoordinateUnits = 30;    // longitude and latitude texts
constexpr int32_t kAlternateRows = 400;
constexpr int32_t kAlternateRowUnits = 200;      // a name reaching 199 units ends the rows

// The rows of the alternate-name list for a place: row 0 its main name, then
// its alternate names split at commas; returns the row count.
int32_t splitAlternateNames(const PlaceRecord& place, char16_t (*rows)[kAlternateRowUnits], int32_t capacity);
