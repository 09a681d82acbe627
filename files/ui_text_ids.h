// ui_text_ids.h: the UI texts the program names in code (the captions of the
// main window's controls are in their tables). Constants only.
#pragma once

// Value formats
constexpr int kTextPercentFormat = 510;     // "%d%%"
constexpr int kTextDegreesFormat = 511;     // "%d°"
constexpr int kTextTwoPlacesFormat = 512;   // "%.2f%%"
constexpr int kTextOnePlaceFormat = 516;    // "%.1f%%"
constexpr int kTextClockFormat = 517;       // minute of the day: hours and minutes
constexpr int kTextStageFormat = 518;       // "Stage %d"
constexpr int kTextNoValue = 194;           // "---"
constexpr int kTextOffValue = 244;          // "Off"
// Messages, file-chooser filters, list tails
constexpr int kTextOutOfMemory = 9;
constexpr int kTextNoBackground = 10;
constexpr int kTextFreeSomeMemory = 11;
constexpr int kTextBlank = 49;              // the empty text
constexpr int kTextNoCameraTrack = 474;     // "... first create the route with at least two waypoints!"
constexpr int kTextPackageListTail = 553;   // the favourite and last-used entries of a package choice
constexpr int kTextVideoFilter = 571;
constexpr int kTextAllGpsFormats = 573;
// Start-up steps shown on the start screen
constexpr int kTextLoadingModels = 980;
constexpr int kTextLoadingFonts = 981;
constexpr int kTextStartingEngine = 982;
constexpr int kTextLoadingGps = 983;
