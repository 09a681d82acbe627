// edition.h: the build constants that tell the three editions apart.
//
// Every executable links exactly one edition library (kst_edition_corvane,
// kst_edition_ambrel or kst_edition_dunmere), which defines currentEdition()
// from its generated header. Tests link the Corvane edition, the reference build.
#pragma once

#include <cstdint>

struct EditionInfo {
    const char16_t* name;              // "Ambrel", "Corvane", "Dunmere": shown in titles and messages
    const char16_t* elevationDataSet;  // "LandHeight" or "LandHeight10"
    int32_t elevationMaxLevel;         // zoom of the elevation tiles: 7 or 10
    int32_t elevationGridWidth;        // tiles around the globe: 256 or 2048
    int32_t elevationGridHeight;       // tiles pole to pole: 128 or 1024
    double elevationTileDeg;           // 1.40625 or 0.17578125
    int32_t lineLodMaxLevel;           // largest route-line level-of-detail exponent
    const char16_t* placeFileName;     // "popdata_sort_jvx.txt" or "popdata_sort_ywk.txt"
    int32_t placePoolCapacity;         // 365,269 or 4,526,205 places
    const char* mapListFolder;         // the edition's folder on the map server, under "/qmf/kst19/"
    const char* iconName;              // the edition's icon in the data folder
};

const EditionInfo& currentEdition();
