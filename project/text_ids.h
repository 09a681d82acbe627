// text_ids.h: the UI texts the project's own formatting names (the stage names and
// the coordinates), below the files that name the program's other texts
// (files/ui_text_ids.h). Constants only.
#pragma once

constexpr int kTextStageFormat = 518;                 // "Stage %d"
// Coordinates: degrees, minutes and seconds; degrees and decimal minutes; decimal degrees
constexpr int kTextLongitudeEastFormat = 638;         // "%d° %02d' %02d\" E"
constexpr int kTextLongitudeWestFormat = 639;
constexpr int kTextLatitudeNorthFormat = 640;
constexpr int kTextLatitudeSouthFormat = 641;
constexpr int kTextEastMinutesFormat = 645;           // "E %d° %2.4f"
constexpr int kTextWestMinutesFormat = 646;
constexpr int kTextNorthMinutesFormat = 644;
constexpr int kTextSouthMinutesFormat = 643;
constexpr int kTextDecimalDegreesFormat = 642;        // "%3.6f°"
