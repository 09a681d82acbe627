// Constant tables of the project model: the new-project header defaults, the
// transport presets, the route-line texture and object names and the English
// UI texts used when no UI text table is installed.
#include "project/project_internal.h"
#include "project/text_ids.h"

// Non-zero values of a new project's general settings, by header offset.
// Everything not listed (and not set by the stage, map-layer, font-style or
// route-line steps of the reset) is zero.
const HeaderDefault kHeaderDefaults[] = {
    {0, FieldType::U32, 1, 0x4B484435},          // magic "KHD5"
    {4, FieldType::I32, 1, 1792},                // version after a reset
    {28, FieldType::I32, 1, 1920},               // videoWidth
    {32, FieldType::I32, 1, 1080},               // videoHeight
    {108, FieldType::U8, 1, 1},                  // route-line drawing option
    {116, FieldType::I32, 1, 5000},
    {120, FieldType::I32, 1, 20},                // lineFadeOffLength
    {124, FieldType::U32, 1, 0xFFFFFFFF},        // lightColour
    {128, FieldType::U32, 1, 0xFF646464},        // ambientColour
    {136, FieldType::U32, 1, 0xFF808080},        // wholeRouteColour
    {140, FieldType::I32, 1, 1},
    {154, FieldType::I16, 1, 1},                 // cameraFollows
    {178, FieldType::I16, 1, -1},                // currentFreeObject
    {182, FieldType::I16, 1, -1},                // currentFreeText
    {184, FieldType::I16, 1, 50},                // dynamicShadowIntensity
    {188, FieldType::I16, 1, 50},                // staticShadowIntensity
    {216, FieldType::I16, 1, 50},
    {512, FieldType::I16, 1, 25},
    {514, FieldType::I16, 1, 50},
    {516, FieldType::I16, 1, 25},
    {2400, FieldType::I32, 1, 1},
    {2404, FieldType::U8, 2, 1},
    {2406, FieldType::U8, 1, 4},
    {2408, FieldType::I16, 1, 1},
    {2410, FieldType::U8, 1, 1},
    {2411, FieldType::U8, 1, 2},
    {2412, FieldType::I16, 4, 1},                // editor-view markers and switches
    {2428, FieldType::U32, 1, 0xFFFF0000},
    {2432, FieldType::I16, 1, 1},
    {2434, FieldType::I16, 1, 135},              // staticShadowAngle
    {2436, FieldType::I32, 1, 20},               // staticShadowDistance
    {2444, FieldType::I16, 3, 100},
    {2452, FieldType::U32, 1, 0xFFFFFF00},       // elevation-profile colours
    {2456, FieldType::U32, 1, 0xFF000000},
    {2460, FieldType::U32, 1, 0x80393939},
    {2464, FieldType::U32, 1, 0xFF393939},
    {2468, FieldType::U32, 1, 0xFFFFFF00},
    {2472, FieldType::U32, 1, 0xFF0186FC},
    {2476, FieldType::U32, 1, 0xFFFFFF00},
    {2480, FieldType::I16, 2, 1},
    {2484, FieldType::U8, 1, 1},
    {2486, FieldType::I16, 1, 50},               // elevationProfileX
    {2488, FieldType::I16, 1, 75},               // elevationProfileY
    {2490, FieldType::U8, 1, 100},               // elevationProfileSize
    {2984, FieldType::U8, 4, 1},                 // scene switches
    {2989, FieldType::U8, 1, 1},                 // fly-in / fly-out choices 0, 1, 0, 1, 0, 0
    {2991, FieldType::U8, 1, 1},
    {2994, FieldType::I16, 1, 1},
    {2996, FieldType::I16, 1, 1000},             // waveHeight
    {2998, FieldType::I16, 1, 90},               // waveDirection
    {3000, FieldType::I16, 1, 100},
    {3002, FieldType::I16, 1, 100},              // cloudHeight
    {3040, FieldType::I16, 1, 75},               // windDirection
    {3042, FieldType::I16, 1, 50},               // windSpeed
    {3044, FieldType::U8, 1, 1},
    {3046, FieldType::I16, 1, 100},
    {3052, FieldType::I16, 1, 50},               // depthOfFieldStrength
    {3054, FieldType::I16, 1, 50},               // depthOfFieldFocalLength
    {3623, FieldType::U8, 1, 1},
    {3624, FieldType::I16, 1, 1},
    {3648, FieldType::F64, 2, 1.0},              // flatMapExtent max x, max y
    {3664, FieldType::F64, 1, 80.0},             // flat-map scale value
    {3674, FieldType::I16, 1, 1000},             // cameraZoomCorrection
    {3676, FieldType::U32, 1, 0xFF000000},
    {3682, FieldType::I16, 3, 2},
    {3688, FieldType::I16, 1, 2022},             // routeDateYear
    {3690, FieldType::I16, 1, 1},
    {3722, FieldType::I16, 1, 15},               // compass rose x, y, size, opacity
    {3724, FieldType::I16, 1, 77},
    {3726, FieldType::I16, 1, 75},
    {3728, FieldType::I16, 1, 100},
    {3736, FieldType::I16, 1, 85},               // navigation ball x, y, size, fourth value
    {3738, FieldType::I16, 1, 77},
    {3740, FieldType::I16, 1, 75},
    {3742, FieldType::I16, 1, 100},
    {3752, FieldType::I16, 3, -1},               // layer selection words
    {3764, FieldType::I16, 3, 3484},
    {3770, FieldType::I16, 3, 1161},
    {3776, FieldType::I32, 1, 1},                // defaultKeyCurve
    {3782, FieldType::U8, 1, 1},
    {3784, FieldType::U32, 1, 0xFF000000},
    {3788, FieldType::I16, 1, 720},              // cameraDayMinute
    {3790, FieldType::I16, 1, 181},              // cameraDayOfYear
    {3796, FieldType::I32, 3, 100},              // global sizes
    {3808, FieldType::F64, 1, 50.0},             // editor view latitude
    {3816, FieldType::F64, 1, 10.0},             // longitude
    {3824, FieldType::F64, 1, 21576525.0},       // range, metres
    {3848, FieldType::I16, 2, 64},               // routeViewSizeCamera, routeViewSizeEditor
    {3854, FieldType::I16, 1, 720},              // routeDayMinute
    {3856, FieldType::I16, 1, 181},              // routeDayOfYear
    {3868, FieldType::I16, 1, 5000},
    {3872, FieldType::I16, 1, 7000},
    {13160, FieldType::I32, 1, 500},
    {13168, FieldType::I32, 1, 60},
    {13172, FieldType::I16, 1, 2022},            // cameraDateYear
    {158896, FieldType::I16, 3, -1},             // layer selection words
    {158908, FieldType::I16, 3, 3484},
    {158914, FieldType::I16, 3, 1161},
    {158920, FieldType::F32, 1, 7.0},
    {158924, FieldType::I16, 3, 100},
};
const size_t kHeaderDefaultCount = sizeof(kHeaderDefaults) / sizeof(kHeaderDefaults[0]);

// The 36 transport presets: what each writes into a route-line slot besides
// the fields common to all (see applyTransportPreset).
const TransportPresetRow kTransportPresets[kTransportPresetCount] = {
    {0, 0, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 0, DistanceRule::Fixed250},
    {0, 0, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Width},
    {0, 2, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 0, DistanceRule::Fixed250},
    {0, 2, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Width},
    {0, 4, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 0, DistanceRule::Fixed250},
    {0, 4, 0, 0, 1, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Width},
    {1, 0, 0, 0, 0, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_arrow01
    {2, 0, 0, 0, 0, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 1, 1, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_arrow02
    {2, 0, 0, 1, 1, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 2, 2, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_arrow03
    {2, 0, 0, 2, 2, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 3, 3, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_waypoint01
    {2, 0, 0, 3, 3, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 4, 4, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_waypoint02
    {2, 0, 0, 4, 4, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 5, 5, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},    // 2d_waypoint03
    {2, 0, 0, 5, 5, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {2, 0, 0, 12, 6, 0xFFFFFF00, 0xFFFFFF00, 3, DistanceRule::Objects},   // quader / ball
    {2, 0, 0, 12, 6, 0xFFFFFF00, 0xFFFF0000, 3, DistanceRule::Objects},
    {1, 0, 0, 6, 6, 0xFF00FF00, 0xFF00FF00, 0, DistanceRule::Objects},    // ball
    {1, 0, 0, 7, 7, 0xFFFF0000, 0xFFFF0000, 0, DistanceRule::Objects},    // cube
    {1, 0, 0, 8, 8, 0xFFFF00FF, 0xFFFF00FF, 0, DistanceRule::Objects},    // cubehole
    {1, 0, 0, 9, 9, 0xFF00FFFF, 0xFF00FFFF, 0, DistanceRule::Objects},    // ticktack
    {1, 0, 0, 12, 12, 0xFFFF8000, 0xFFFF8000, 0, DistanceRule::Objects},  // quader
    {1, 0, 0, 15, 15, 0xFFFFFF00, 0xFFFFFF00, 0, DistanceRule::Objects},  // pin
    {1, 0, 0, 16, 16, 0xFFFF0000, 0xFFFF0000, 0, DistanceRule::Objects},  // pin2
    {1, 0, 0, 17, 17, 0xFFFFFFFF, 0xFFFFFFFF, 0, DistanceRule::Objects},  // pylon
    {1, 0, 0, 18, 18, 0xFFFFFFFF, 0xFFFFFFFF, 0, DistanceRule::Objects},  // sonnenschirm
    {0, 0, 26, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, DistanceRule::Fixed250},  // rail
    {0, 0, 27, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, DistanceRule::Fixed250},  // road
    {0, 0, 28, 0, 1, 0xFF000000, 0xFF000000, 0, DistanceRule::Fixed250},  // track_car
    {0, 0, 29, 0, 1, 0xFF000000, 0xFF000000, 0, DistanceRule::Fixed250},  // track_motorcycle
    {0, 0, 30, 0, 1, 0xFF000000, 0xFF000000, 0, DistanceRule::Fixed250},  // footprints
    {0, 0, 31, 0, 1, 0xFF000000, 0xFF000000, 0, DistanceRule::Fixed250},  // shoetracks_man
    {0, 0, 32, 0, 1, 0xFF000000, 0xFF000000, 0, DistanceRule::Fixed250},  // shoetracks_woman
};

// Cross-sections of the continuous line by body form.
const BodyProfile kBodyProfiles[5] = {
    {1, 0.0f, true}, {3, 90.0f, true}, {4, -45.0f, true}, {6, 0.0f, true}, {14, 0.0f, false},
};

// Lighting by group surface: matt, shiny, glossy.
const SurfaceLighting kSurfaceLighting[3] = {
    {0.8f, 0.4f, 0.0f, 0.0f}, {0.8f, 0.4f, 1.0f, 64.0f}, {1.0f, 0.3f, 2.0f, 64.0f},
};

const char* const lineTextureNames[33] = {
    "monochrome", "bamboo", "beads", "brownfabric", "brownwood", "checkeredfabric",
    "coloredleaves", "crackeddesert", "crazy", "darkwood", "flowers", "foil",
    "greentablecloth", "leopard", "marble", "metal", "naturalfabric", "redbrick",
    "sharpstones", "spotty", "stones", "swirlyleaves", "tile", "weird", "weird2",
    "yellowflowers", "rail", "road", "track_car", "track_motorcycle", "footprints",
    "shoetracks_man", "shoetracks_woman",
};

const char* const lineObjectNames[22] = {
    "2d_arrow01", "2d_arrow02", "2d_arrow03", "2d_waypoint01", "2d_waypoint02",
    "2d_waypoint03", "ball", "cube", "cubehole", "ticktack", "donut", "pyramide",
    "quader", "handleft", "handright", "pin", "pin2", "pylon", "sonnenschirm",
    "target2", "yarrow", "zarrow",
};

// English texts of the UI text ids the project model formats itself.
const EnglishUiText kEnglishUiTexts[] = {
    {kTextStageFormat, u"Stage %d"},
    {kTextLongitudeEastFormat, u"%d\u00B0 %02d' %02d\" E"},
    {kTextLongitudeWestFormat, u"%d\u00B0 %02d' %02d\" W"},
    {kTextLatitudeNorthFormat, u"%d\u00B0 %02d' %02d\" N"},
    {kTextLatitudeSouthFormat, u"%d\u00B0 %02d' %02d\" S"},
    {kTextDecimalDegreesFormat, u"%3.6f\u00B0"},
    {kTextSouthMinutesFormat, u"S %d\u00B0 %2.4f"},
    {kTextNorthMinutesFormat, u"N %d\u00B0 %2.4f"},
    {kTextEastMinutesFormat, u"E %d\u00B0 %2.4f"},
    {kTextWestMinutesFormat, u"W %d\u00B0 %2.4f"},
};
const size_t kEnglishUiTextCount = sizeof(kEnglishUiTexts) / sizeof(kEnglishUiTexts[0]);
