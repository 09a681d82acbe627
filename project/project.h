// project.h: the project model. Every route, waypoint, camera key, stage,
// route-line style and free element of the open project lives in the
// fixed-capacity static tables declared here; the functions below edit them
// and keep all per-point tables in step.
//
// Sections
//   1. Capacities and shared constants
//   2. Records (file layouts: sizes and offsets are asserted in project_layout.cpp)
//   3. The project tables (static, one instance for the whole run)
//   4. Services of other subsystems (filled in by them, null entries do nothing)
//   5. Project state: reset, records, free-element lists
//   6. Waypoint editing
//   7. Camera-key editing
//   8. Track recalculation and frame-rate retiming
//   9. Route reversal and copy
//  10. Route-line slots and transport presets
//  11. Stages and easy-assist stages
//  12. Timing queries
//  13. Stopover effect, fade, compass-rose and navigation-ball presets
//  14. Coordinate, time and date texts; flat-map projection; font restyling
//
// Pure logic: no X11 or OpenSceneGraph header. Scene objects appear only as
// opaque pointers; what is done with them goes through ProjectServices and
// GlobeObjectServices (project/globe_objects.h).
#pragma once

#include "project/globe_objects.h"
#include "project/route_count.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace KST {
class Object;
class Itinerary;
}  // namespace KST
namespace osg {
class Node;
}

// ---- 1. Capacities and shared constants ------------------------------------
constexpr int kTrackSlotCount = 11;       // routes plus the camera track
constexpr int kCameraSlot = 10;           // the camera track's slot
constexpr int kMaxTrackPoints = 2500;     // points per route, keys of the camera track
constexpr int kKeyChannelCount = 15;      // channels of a point (see KeyChannelIndex)
constexpr int kMaxFreeObjects = 5000;
constexpr int kMaxFreeTexts = 2500;
constexpr int kFontStyleCount = 10;
constexpr int kMapLayerCount = 8;
constexpr int kRouteLineSlotCount = 50;
constexpr int kMaxStages = 200;           // stages per route
constexpr int kMaxEasyStages = 50;
constexpr int kTransportPresetCount = 36;
// The length of every track in track units: the time of its last key (its first is 0),
// and the route line's progress steps, one per unit, from start to end.
constexpr int kTrackLength = 20000;
constexpr int kStyleTableSize = 1000;     // built-style handles per table
constexpr int kNoListedFreeObject = 65535;

// Key channels of a point; route points and camera keys share the numbers.
enum KeyChannelIndex : int {
    kChLongitude = 0, kChLatitude = 1,        // route position / camera view position
    kChViewLongitude = 2, kChViewLatitude = 3,
    kChRange = 4, kChPitch = 5, kChAzimuth = 6, kChHorizon = 7,
    kChHeadSize = 8, kChHeadRotation = 9, kChHeadDistance = 10, kChHeadAltitude = 11,
    kChHeadRotX = 12, kChHeadRotY = 13, kChHeadRotZ = 14,
};

// ---- 2. Records -------------------------------------------------------------
// One key of a channel: track time (0..20000), value, interpolation kind.
struct Key {
    double time;
    double value;
    int32_t kind;             // 0 linear, 3 curve
    uint8_t reserved[4];
};
static_assert(sizeof(Key) == 24, "Key is 24 bytes");

// Up to 2500 keys of one value of a track.
struct KeyChannel {
    int32_t count;
    uint8_t reserved[4];
    Key keys[kMaxTrackPoints];
};
static_assert(sizeof(KeyChannel) == 60008, "KeyChannel is 60,008 bytes");

// The 15 channels of one route or of the camera track; the counts are equal.
struct TrackSlot {
    KeyChannel channels[kKeyChannelCount];
};
static_assert(sizeof(TrackSlot) == 900120, "TrackSlot is 900,120 bytes");

// A chosen catalogue object (the scene subsystem gives the fields meaning).
struct PoolObjectRecord {
    int16_t shorts[4];
    int32_t value8;
    float floats[8];
    uint32_t colour;                 // 0xAARRGGBB
    char16_t packageName[32];
    char16_t objectFolder[32];
    char16_t displayName[32];
};
static_assert(sizeof(PoolObjectRecord) == 240, "PoolObjectRecord is 240 bytes");

// A font style; ten live in the header and one in a font-style file.
struct FontStyle {
    char16_t fontFile[80];           // a file in systemFontFolder, terminated
    uint32_t textColour;             // 0xAARRGGBB
    uint32_t outlineColour;          // its alpha is used
    uint32_t reserved168;
    int16_t reserved172[4];
    uint8_t outlineOn;
    uint8_t pad181;
    int16_t sizeMode;                // 1 in easy-assist mode
    int16_t fontSize;
    uint8_t pad186[2];
};
static_assert(sizeof(FontStyle) == 188, "FontStyle is 188 bytes");

// One map layer; the leading 1,160 bytes of a MapDescription, field for field.
struct MapLayerSettings {
    int32_t kind;                    // MapLayerKind: 0 base, 1 image, 2 heightfield, 3 extra, 4 land mask
    char16_t name[32];
    char16_t format[8];
    char16_t fileName[260];
    char16_t path[262];
    double width;
    double height;
    int32_t minLevel;
    int32_t maxLevel;
    int32_t tileSize;
    uint8_t option1156;
    uint8_t option1157;
    int16_t option1158;
};
static_assert(sizeof(MapLayerSettings) == 1160, "MapLayerSettings is 1,160 bytes");

// Six int16 describing one part of a route line.
struct StyleGroup {
    int16_t form;                    // body: profile 0..4; object groups: line object 0..21
    int16_t texture;                 // 0 none, 1..32 lineTextureNames
    int16_t surface;                 // 0 matt, 1 shiny, 2 glossy
    int16_t reserved;
    int16_t height;                  // per mille
    int16_t width;                   // per mille
};
static_assert(sizeof(StyleGroup) == 12, "StyleGroup is 12 bytes");

// Effect words of a waypoint (int16 at +2198 .. +2292): index = (offset - 2198) / 2.
enum WaypointEffect : int {
    kFxObjRotXOn = 0, kFxObjRotXSpeed, kFxObjRotYOn, kFxObjRotYSpeed, kFxObjRotZOn, kFxObjRotZSpeed,
    kFxTextRotXOn = 6, kFxTextRotXSpeed, kFxTextRotYOn, kFxTextRotYSpeed, kFxTextRotZOn, kFxTextRotZSpeed,
    kFxHeadFirst = 12, kFxHeadLast = 27,
    kFxObjBounceOn = 28, kFxObjBounceSpeed, kFxObjBounceHeight, kFxObjScaleOn, kFxObjScaleSpeed,
    kFxObjScaleRange, kFxObj2266, kFxObjMoveOn, kFxObjMoveSpeed, kFxObjMoveDistance,
    kFxTextBounceOn = 38, kFxTextBounceSpeed, kFxTextBounceHeight, kFxTextScaleOn, kFxTextScaleSpeed,
    kFxTextScaleRange, kFxText2286, kFxTextMoveOn, kFxTextMoveSpeed, kFxTextMoveDistance,
    kFxCount = 48,
};

// One route point or camera key (2,304 bytes, allocated zero-filled).
struct WaypointRecord {
    int16_t headOption0;             // +0
    int16_t stopoverOption2;         // +2
    int16_t pointKind;               // +4  0 waypoint, 1 stopover; camera keys: key kind
    int16_t curvePoint;              // +6
    uint16_t stay;                   // +8  frames spent at the point
    int16_t flightAltitude;          // +10 percent
    uint8_t option12;
    uint8_t headOption13;
    int16_t lineSwitch;              // +14 1 continue in this slot, 2 no line, 0 unchanged
    int32_t transportCategory;       // +16 TransportPreset
    uint8_t lineOn;                  // +20
    uint8_t headOption21[3];         // +21..+23
    int16_t lineSize;                // +24 per mille
    uint16_t routeLineSlot;          // +26
    uint8_t stopoverObjectKind;      // +28 0 none, 1 catalogue model, 2 picture
    uint8_t stopoverOption29;
    uint8_t pad30[2];
    uint32_t stopoverOption32;
    uint32_t stopoverOption36;
    uint8_t stopoverOption40[8];
    int16_t stopoverObjectSize;      // +48 percent
    int8_t generatedCurve;           // +50 camera keys: 0 project default, 1 linear, else curve
    uint8_t generatedKeyFlags;       // +51
    int16_t stopoverOption52;
    uint8_t stopoverOption54;
    uint8_t stopoverOption55;
    int32_t serial;                  // +56 unique within the project
    PoolObjectRecord stopoverObject; // +60
    uint8_t pad300[4];
    double stopoverPlacement[6];     // +304 rotation around, distance, altitude, rot X, Y, Z
    double stopoverValue352;
    int16_t objectFadeIn;            // +360 frames
    int16_t objectFadeInKind;        // +362
    int16_t objectStop;              // +364
    int16_t objectFadeOut;           // +366
    int16_t objectFadeOutKind;       // +368
    char16_t stopoverPicture[260];   // +370
    int16_t headObjectKind;          // +890 0 none, 1 catalogue model, 2 picture
    int16_t headOption892;
    uint8_t pad894[2];
    uint32_t headOption896;
    uint8_t pad900[4];
    double headOption904;
    int16_t headOption912;           // +912
    uint8_t pad914[2];
    PoolObjectRecord headObject;     // +916
    char16_t headPicture[260];       // +1156
    int16_t hasText;                 // +1676
    uint8_t pad1678[2];
    uint32_t textOption1680;
    char16_t textLines[5][41];       // +1684
    uint8_t pad2094[2];
    double textPlacement[6];         // +2096 rotation around, distance, altitude (+2112), rot X, Y, Z
    uint8_t textFontStyle;           // +2144
    uint8_t textOption2145;
    uint8_t textOption2146;
    uint8_t textOption2147;
    int16_t textOrientation;         // +2148
    int16_t textFadeInKind;          // +2150
    int16_t textFadeOutKind;         // +2152
    int16_t textFadeIn;              // +2154 frames
    int16_t textStop;                // +2156
    int16_t textFadeOut;             // +2158
    int32_t departurePause;          // +2160
    int32_t arrivalPause;            // +2164
    uint16_t departureSwitch;        // +2168
    uint16_t arrivalSwitch;          // +2170
    uint8_t pad2172[4];
    int32_t easeIn;                  // +2176 percent
    uint8_t pad2180[4];
    int32_t easeOut;                 // +2184 percent
    int32_t legDuration;             // +2188 frames of the leg ending here
    uint8_t stageEnd;                // +2192
    uint8_t keyCurve;                // +2193
    int16_t dayMinute;               // +2194
    int16_t dayOfYear;               // +2196
    int16_t effects[kFxCount];       // +2198 (WaypointEffect)
    uint8_t pad2294[2];
    int32_t zero2296;                // +2296
    int16_t year;                    // +2300
    uint8_t pad2302[2];
};
static_assert(sizeof(WaypointRecord) == 2304, "WaypointRecord is 2,304 bytes");

// A free object (904 bytes); the scene subsystem gives the other bytes meaning.
struct FreeObjectRecord {
    uint8_t objectKind;              // +0 0 = a catalogue 3D model, 1 = a picture (isImage)
    uint8_t animationOn;             // +1 animation of a 3D model
    uint8_t bytes2[542];
    int16_t size;                    // +544 percent
    int16_t objectVariant;           // +546 1 = static (placed on the view in percent), 0 = on the globe
    int16_t faceCamera;              // +548 0 off, 1-3 axes
    uint8_t pad550[2];
    int32_t linkedStopoverSerial;    // +552 serial of the linked stopover point, -1 none
    // +556 the catalogue entry; its display name (+732, 30 units) is the object's
    // name, freeObjectName.
    PoolObjectRecord poolRecord;
    uint8_t pad796[4];
    double freeObjectPosition[3];    // +800 longitude, latitude (flat map x, y; static: percent), altitude
    double freeObjectRotation[3];    // +824 about X, Y, Z, degrees
    int16_t linkCompanion;           // +848 -1 whenever the link is cleared
    int16_t sizeStatic;              // +850
    int16_t fadeIn;                  // +852 frames
    uint16_t fadeInEffect;           // +854 0-10
    int16_t stop;                    // +856
    int16_t fadeOut;                 // +858
    uint16_t fadeOutEffect;          // +860 0-10
    uint8_t bytes862[10];
    int16_t effects[16];             // +872 ObjectEffectSettings
};
static_assert(sizeof(FreeObjectRecord) == 904, "FreeObjectRecord is 904 bytes");

// A free text (528 bytes).
struct FreeTextRecord {
    uint8_t bytes0[4];
    int32_t freeTextLinkSerial;      // +4 serial of the linked stopover point, -1 none
    int16_t fontStyle;               // +8
    int16_t freeTextAlignment;       // +10 0 left, 1 centred, 2 right
    int16_t freeTextPlacement;       // +12 0 on the globe or map, 1 fixed on the view
    int16_t freeTextFaceCamera;      // +14 0 off, 1-3 axes
    double freeTextLongitude;        // +16 degrees (flat map x; static: percent)
    double freeTextLatitude;         // +24 degrees (flat map y; static: percent)
    double freeTextAltitude;         // +32
    double freeTextRotationX;        // +40 degrees
    double freeTextRotationY;        // +48
    double freeTextRotationZ;        // +56
    char16_t freeTextLines[5][41];   // +64 five lines of 40 units and their terminators
    uint8_t pad474[2];
    int32_t freeTextLinkRoute;       // +476 route of the linked stopover point, -1 none
    int16_t fadeIn;                  // +480 frames
    uint16_t freeTextFadeInEffect;   // +482 0-10
    int16_t stop;                    // +484
    int16_t fadeOut;                 // +486
    uint16_t freeTextFadeOutEffect;  // +488 0-10
    int16_t effects[16];             // +490 ObjectEffectSettings
    uint8_t bytes522[6];
};
static_assert(sizeof(FreeTextRecord) == 528, "FreeTextRecord is 528 bytes");

// The 160 x 90 RGBA picture of a camera key.
struct KeyThumbnail {
    uint8_t rgba[90][160][4];
};
static_assert(sizeof(KeyThumbnail) == 57600, "KeyThumbnail is 57,600 bytes");

// The project-wide settings: written byte for byte at the head of the project
// file, so every offset is a file offset. Unnamed fields carry their offset.
struct ProjectHeader {
    uint32_t magic;                      // +0 "KHD5"
    int32_t version;                     // +4
    int32_t zero8;
    uint32_t pixelAspect;                // +12
    double frameRate;                    // +16
    int32_t fieldOrder;                  // +24
    int32_t videoWidth;                  // +28
    int32_t videoHeight;                 // +32
    int16_t routeInUse[11];              // +36
    uint8_t pad58[2];
    int32_t currentPoint[11];            // +60
    int32_t currentSlot;                 // +104
    uint8_t option108;                   // route-line drawing option
    uint8_t option109;
    uint8_t option110;
    uint8_t pad111;
    int32_t unused112;
    int32_t unused116;
    int32_t lineFadeOffLength;           // +120 percent
    uint32_t lightColour;                // +124
    uint32_t ambientColour;              // +128
    int32_t zero132;
    uint32_t wholeRouteColour;           // +136
    int32_t option140;
    int32_t nextSerial;                  // +144
    int16_t sidePanelTab;                // +148
    int16_t zero150;
    uint8_t cameraMode;                  // +152 0 auto, 1 manual, 2 static, 3 simple, 4 drones, 5 extended
    uint8_t cameraOption153;
    int16_t cameraFollows;               // +154
    int16_t sidePanelPages[9];           // +156
    int16_t freeObjectCount;             // +174
    int16_t freeTextCount;               // +176
    int16_t currentFreeObject;           // +178
    int16_t currentFontStyle;            // +180
    int16_t currentFreeText;             // +182
    int16_t dynamicShadowIntensity;      // +184
    int16_t mapOption186;
    int16_t staticShadowIntensity;       // +188
    int16_t option190;
    int16_t option192;
    int16_t extraObjectOn;               // +194
    int32_t option196;
    uint8_t zero200[16];
    int16_t option216;
    uint8_t pad218[2];
    PoolObjectRecord extraObject;        // +220
    uint8_t pad460[4];
    double zero464[6];
    int16_t option512;
    int16_t option514;
    int16_t option516;
    uint8_t pad518[2];
    FontStyle fontStyles[kFontStyleCount];   // +520
    int32_t option2400;
    uint8_t option2404;
    uint8_t option2405;
    uint8_t option2406;
    uint8_t pad2407;
    int16_t option2408;
    uint8_t option2410;
    uint8_t option2411;
    int16_t viewSwitches2412[4];
    int32_t zero2420;
    uint8_t pad2424[4];
    uint32_t colour2428;
    int16_t option2432;
    int16_t staticShadowAngle;           // +2434
    int32_t staticShadowDistance;        // +2436
    int32_t zero2440;
    int16_t layerOptions2444[3];
    int16_t profileOption2450;
    uint32_t profileColours[7];          // +2452
    int16_t profileOption2480;
    int16_t profileOption2482;
    uint8_t profileOption2484;
    uint8_t pad2485;
    int16_t elevationProfileX;           // +2486
    int16_t elevationProfileY;           // +2488
    uint8_t elevationProfileSize;        // +2490
    uint8_t profileOption2491;
    int32_t zero2492[63];
    double generatorPose[6];             // +2744
    double shellPoses[4][6];             // +2792
    uint8_t sceneSwitches2984[4];
    uint8_t flyMoves2988[6];
    int16_t waterOption2994;
    int16_t waveHeight;                  // +2996
    int16_t waveDirection;               // +2998
    int16_t terrainOption3000;
    int16_t cloudHeight;                 // +3002
    int32_t copyHeadObjectRoll;          // +3004
    double flatMapWest;                  // +3008
    double flatMapSouth;                 // +3016
    double flatMapEast;                  // +3024
    double flatMapNorth;                 // +3032
    int16_t windDirection;               // +3040
    int16_t windSpeed;                   // +3042
    uint8_t cloudOption3044;
    uint8_t flatMapMercator;             // +3045
    int16_t option3046;
    uint8_t option3048;
    uint8_t compassRosePreset;           // +3049
    uint8_t option3050;
    uint8_t navigationBallPreset;        // +3051
    int16_t depthOfFieldStrength;        // +3052
    int16_t depthOfFieldFocalLength;     // +3054
    // Easy-assist stage list (+3056 .. +3622).
    int32_t easyTextHeight;              // +3056
    int16_t easyStageDuration[kMaxEasyStages];   // +3060
    int16_t easyStageCount;              // +3160
    int16_t currentEasyStage;            // +3162
    int8_t easyMotionMode[kMaxEasyStages];       // +3164
    int8_t easyHeadFade[kMaxEasyStages];         // +3214
    int8_t easyOption3264[kMaxEasyStages];       // +3264
    int8_t easyLineShown[kMaxEasyStages];        // +3314
    int8_t easySmooth[kMaxEasyStages];           // +3364
    int8_t easyEase[kMaxEasyStages];             // +3414
    int8_t easyTransport[kMaxEasyStages];        // +3464
    int16_t easyStageStart[kMaxEasyStages + 1];  // +3514
    int16_t easyLineSize;                // +3616
    int8_t easyTextOrientation;          // +3618
    int8_t easyStopSeconds;              // +3619
    union {
        uint8_t pad3620[2];
        int16_t textEditMode;            // +3620 0 "Text input", 1 "Font settings" (both text pages)
    };
    uint8_t easyAssist;                  // +3622
    uint8_t option3623;
    int16_t option3624;
    uint8_t pad3626[6];
    double flatMapExtent[4];             // +3632 min x, min y, max x, max y
    double flatMapScale;                 // +3664
    int16_t option3672;
    int16_t cameraZoomCorrection;        // +3674
    uint32_t colour3676;
    int16_t flatMapMode;                 // +3680
    int16_t displayOptions3682[3];
    int16_t routeDateYear;               // +3688
    int16_t option3690;
    int16_t sunFollowsCameraKeys;        // +3692
    int16_t option3694;
    double editorViewSixth;              // +3696
    int16_t panelOptions3704[8];
    int16_t compassRoseKind;             // +3720
    int16_t compassRoseX;                // +3722
    int16_t compassRoseY;                // +3724
    int16_t compassRoseSize;             // +3726
    int16_t compassRoseOpacity;          // +3728
    int16_t compassRoseOption;           // +3730
    int16_t navigationBallKind;          // +3732
    int16_t navigationBallStyle;         // +3734
    int16_t navigationBallX;             // +3736
    int16_t navigationBallY;             // +3738
    int16_t navigationBallSize;          // +3740
    int16_t navigationBallOpacity;       // +3742
    int32_t keyThumbnailCount;           // +3744
    int32_t option3748;
    int16_t layerSelection3752[4][3];    // +3752, +3758, +3764, +3770
    int32_t defaultKeyCurve;             // +3776
    int16_t mapOption3780;
    uint8_t mapOption3782;
    uint8_t terrainEnabled;              // +3783
    uint32_t mapColour3784;
    int16_t cameraDayMinute;             // +3788
    int16_t cameraDayOfYear;             // +3790
    int32_t zero3792;
    int32_t globalSizes[3];              // +3796 3D, image, text objects, percent
    double editorView[5];                // +3808 latitude, longitude, range, two angles
    int16_t routeViewSizeCamera;         // +3848
    int16_t routeViewSizeEditor;         // +3850
    int16_t newFreeObjectKind;           // +3852 kind of the next free object (choice 944): bit 0 picture, bit 1 on the screen
    int16_t routeDayMinute;              // +3854
    int16_t routeDayOfYear;              // +3856
    int16_t smoothRouteDefault;          // +3858
    int16_t cloudOptions3860[4];
    int16_t cloudOption3868;
    int16_t cloudShiftX;                 // +3870
    int16_t cloudOption3872;
    int16_t cloudShiftY;                 // +3874
    uint8_t pad3876[4];
    MapLayerSettings mapLayers[kMapLayerCount];  // +3880
    int32_t mapOption13160;
    int16_t zero13164;
    uint8_t pad13166[2];
    int32_t viewLight13168;
    int16_t cameraDateYear;              // +13172
    // Route-line slots (+13174 .. +15875), parallel arrays.
    int16_t editedObjectGroup[kRouteLineSlotCount];  // +13174
    int16_t lineKind[kRouteLineSlotCount];           // +13274
    StyleGroup bodyGroup[kRouteLineSlotCount];       // +13374
    StyleGroup objectGroup1[kRouteLineSlotCount];    // +13974
    StyleGroup objectGroup2[kRouteLineSlotCount];    // +14574
    int16_t viewMode;                                // +15174
    uint32_t colour1[kRouteLineSlotCount];           // +15176
    uint32_t colour2[kRouteLineSlotCount];           // +15376
    int16_t stripePattern[kRouteLineSlotCount];      // +15576
    uint16_t lineArtDistance[kRouteLineSlotCount];   // +15676
    int16_t lineSlotInUse[kRouteLineSlotCount];      // +15776 (the slot's `inUse`)
    // Stages of the ten routes (+15876 .. +151935).
    int16_t stageDuration[kRouteCount][kMaxStages];      // +15876
    int16_t stageCount[kRouteCount];                     // +19876
    int16_t currentStage[kRouteCount];                   // +19896
    int16_t stageStart[kRouteCount][kMaxStages + 1];     // +19916
    char16_t stageName[kRouteCount][kMaxStages][32];     // +23936
    uint8_t mapOptionTables[3480];       // +151936
    uint8_t layerOptionBlocks[3][1160];  // +155416
    int16_t layerSelection158896[4][3];  // +158896
    float sceneValue158920;              // +158920
    int16_t layerOptions158924[3];
    uint8_t pad158930[6];
    uint8_t elementSettingsMemory[1160]; // +158936 ElementSettingsMemory (editor)
};
static_assert(sizeof(ProjectHeader) == 160096, "ProjectHeader is 160,096 bytes");

constexpr uint32_t kProjectMagic = 0x4B484435;  // "KHD5"

// A route-line style description, handed to the route style builder; the
// fields and defaults of the scene's itinerary style, without scene types.
struct RouteStyleDesc {
    std::string textures[3];             // diffuse, specular, normal; empty = generated
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float shininess = 1.0f;
    float alpha = 1.0f;
    uint32_t colour1 = 0;
    uint32_t colour2 = 0;
    int16_t stripePattern = 0;
    int16_t lineKind = 0;
    int profileSides = 1;
    bool flatShading = true;
    float heightScale = 1.0f;
    float widthScale = 1.0f;
    float rotation[3] = {0, 0, 0};       // degrees
    float textureScale[2] = {1.0f, 1.0f};
    std::string modelFile = "sphere.ive";
    float sizeValue = 500.0f;
    int styleId = 0;
};

// ---- 3. The project tables ---------------------------------------------------
extern ProjectHeader projectHeader;
extern TrackSlot trackSlots[kTrackSlotCount];
// Indexed by slot x 2500 + point; null at or beyond the slot's count.
extern WaypointRecord* waypointRecords[kTrackSlotCount * kMaxTrackPoints];
extern KST::Object* stopoverObjectNodes[kTrackSlotCount * kMaxTrackPoints];
extern KST::Object* headObjectNodes[kTrackSlotCount * kMaxTrackPoints];
extern KST::Object* textNodes[kTrackSlotCount * kMaxTrackPoints];   // text objects
extern double pointPositions[kTrackSlotCount][kMaxTrackPoints];     // 0..20000 by distance
extern uint8_t cameraKeySelected[kMaxTrackPoints];
extern KeyThumbnail* keyThumbnails[kMaxTrackPoints];  // owned by the table: malloc / calloc, released with free
extern FreeObjectRecord freeObjectRecords[kMaxFreeObjects];
extern FreeTextRecord freeTextRecords[kMaxFreeTexts];
extern KST::Object* FreeObjectSceneNodes[kMaxFreeObjects];
extern KST::Object* FreeTextSceneNodes[kMaxFreeTexts];             // text objects
// The route objects of the ten routes (filled by the editor), null when none.
extern KST::Itinerary* routeObjects[kRouteCount];
// Built route styles: travel and whole-route pairs by style index slot + 50 x route.
extern osg::Node* travelStyles[kStyleTableSize];
extern osg::Node* travelStyles2[kStyleTableSize];
extern osg::Node* wholeRouteStyles[kStyleTableSize];
extern osg::Node* wholeRouteStyles2[kStyleTableSize];
extern osg::Node* defaultRouteStyles[kRouteCount];

extern int32_t currentFrame;          // the editor's time position, frames
extern int32_t projectModified;       // unsaved changes
extern double altitudeScale;          // 1.0 on the globe, 60.7405775641 on a flat map
extern int32_t fullRenderActive;      // 1 while the scene renders as the finished animation
extern uint8_t gpsImportRunning;      // 1 while the shell turns a GPS track into a route
extern PoolObjectRecord defaultHeadObject;
extern PoolObjectRecord defaultStopoverObject;
extern char16_t systemFontFolder[260];  // font folder with a trailing separator

// The program settings the project model reads (kept current by their owner).
struct ProjectModelSettings {
    int16_t coordinateFormat = 0;     // 0 d m s, 1 d + decimal minutes, 2 decimal degrees
    uint8_t internetAccessOff = 0;    // 1: no map descriptions are scanned on reset
    uint8_t gpsImportLine = 0;
    uint8_t gpsImportStagePoints = 0;
    uint8_t gpsStopTimesOn = 0;
    int32_t gpsStopFramesStopover = 0;
    int32_t gpsStopFramesEnd = 0;
};
extern ProjectModelSettings projectModelSettings;

// Camera-panel working values that a new camera key receives.
struct CameraEditValues {
    double longitude = 0, latitude = 0, range = 0, pitch = 0, azimuth = 0, horizon = 0;
    int32_t stay = 0;
    int32_t easeIn = 0;
    int32_t easeOut = 0;
    uint8_t keyCurve = 0;
    int16_t dayMinute = 720;
    int16_t dayOfYear = 181;
    int16_t year = 2022;
};
extern CameraEditValues cameraEditValues;

// ---- 4. Services of other subsystems ------------------------------------------
// Filled in by the subsystems that own them (setProjectServices); a null entry
// does nothing (and answers null / false / 0). Tests install recording fakes.
struct ProjectServices {
    // map layers, terrain and elevation
    void (*clearElevationCacheState)();
    void (*clearGroundHeightRequests)();
    void (*invalidateRouteGeometry)();                 // the current route
    void (*invalidateAllRouteGeometry)();              // every route's line built again
    void (*applyCloudTexture)();                       // the clouds from the project's settings
    // map lists: the scanned description with this name into *out; false when none
    bool (*findMapDescription)(const char16_t* name, MapLayerSettings* out);
    // scene objects and routes
    void (*setControlPoint)(KST::Itinerary* route, int index, double latitude, double longitude,
                            int icon, float alpha);
    void (*setControlPointIcon)(KST::Itinerary* route, int index, int icon);
    bool (*removeControlPoint)(KST::Itinerary* route, int index);
    void (*selectControlPoint)(KST::Itinerary* route, int index);
    void (*clearCurve)(KST::Itinerary* route);
    osg::Node* (*buildItineraryStyle)(const RouteStyleDesc& style, int texturePrefix);
    int (*releaseItineraryStyle)(osg::Node* styleNode);
    const char* (*gfxFolder)();                        // the program's "gfx/" folder, narrow
    // animation engine
    void (*regenerateCameraTrack)();
    // editor
    void (*rebuildRouteObject)(int route);
    void (*buildRouteSceneObjects)(int route);         // scene objects from the records
    void (*deleteCurrentRouteObject)();
    void (*resetSettingsMemory)(uint32_t mask);
    void (*setSelectedPointIndex)(int index);
    void (*invalidatePreview)();
    void (*refreshPreviewFrame)();
    void (*drawTimeLabel)();
    // side panel and GUI toolkit (the side panel's painter is drawSidePanelHook, project/frame_view.h)
    void (*redrawTimelineBar)();                       // the timeline bar and the time label at currentFrame
    void (*setChoiceValue)(int controlId, int value);
    // shell
    void (*clearShellTextBuffer)();
    // message requester: UI text id and flags; result of the requester
    int (*showMessage)(int uiTextId, int flags);
    // undo history
    void (*recordUndo)(int undoCode);
    // UI text of the current language; null falls back to the English text
    const char16_t* (*uiText)(int id);
};

// Installs the services (copied); a default-constructed struct removes them all.
void setProjectServices(const ProjectServices& services);
const ProjectServices& projectServices();

// ---- 5. Project state --------------------------------------------------------
// Turns the header into a new, empty project (keeps easyAssist and frameRate).
void resetProjectDefaults();
// A zero-filled record, or null when memory is exhausted.
WaypointRecord* newWaypointRecord();
// Releases a record; null is ignored.
void freeWaypointRecord(WaypointRecord* record);
// Releases every record of one slot and nulls the pointers (counts unchanged).
void freeTrackRecords(int slot);
void freeAllTrackRecords();
// Nulls all record pointers without releasing anything.
void clearTrackRecordPointers();
// Count of the camera track (slot 10).
int32_t cameraKeyCount();
// First free object listed in the Objects tab, or 65535.
int32_t firstListedFreeObject();
// The n-th listed free object (the last listed one when fewer), or 65535.
int32_t listedFreeObjectAt(int n);
// Record of point `point` of `slot`, null when none or out of range.
WaypointRecord* trackRecord(int slot, int point);
// Count of a slot (channel 0), within 0..2500.
int32_t trackCount(int slot);
// Rounded frame rate: whole part, plus 1 when the fraction exceeds 0.5.
int roundedFrameRate();
// The UI text `id` of the current language, or its English text.
const char16_t* projectUiText(int id);

// ---- 6. Waypoint editing (current route) -------------------------------------
// Inserts a point at `index`; 1, or 0 when full, index -1 or out of memory.
int insertWaypoint(int index, double longitude, double latitude, int pointKind);
// Appends a point after the last one; 1, or 0 (full, empty route, no memory).
int appendWaypoint(double longitude, double latitude, int pointKind, int16_t importStop,
                   int16_t isEndPoint);
// Deletes point `index` and recalculates all tracks.
void deleteWaypoint(int index);
// The longitude stored for a point at `longitude` following a point at
// `previous`: within 180 degrees of it, in the same number of whole turns.
double continueLongitude(double previous, double longitude);
// Index / route of the point with this serial (routes with a route object), or -1.
int findWaypointIndexBySerial(int serial);
int findRouteIndexBySerial(int serial);

// ---- 7. Camera-key editing (slot 10) --------------------------------------------
int insertCameraKey(int index, int keyKind, double time);
int appendCameraKey(int keyKind, double time);
void deleteCameraKey(int index);
void selectCameraKey(int index);
// Sets the selection flag of every existing camera key.
void setAllCameraKeysSelected(uint8_t value);
// Frees all key pictures.
void freeAllKeyThumbnails();

// ---- 8. Track recalculation and retiming -----------------------------------------
void recalculateAllTracks();
// Key times and pointPositions of the slot currentSlot.
void recalculateTrackTimes();
// Rescales every frame count by newFrameRate / oldFrameRate.
void retimeForFrameRate(double oldFrameRate, double newFrameRate);

// ---- 9. Route reversal and copy ---------------------------------------------------
// Mode 0 true to route, 1 mirrored.
void reverseRoute(int mode);
// Mode 0 copy, 1 shift; the flags keep head objects, stopover objects, texts.
void copyRoute(int source, int destination, int mode, int keepHeadObjects,
               int keepStopoverObjects, int keepStopoverTexts);

// ---- 10. Route-line slots and transport presets ------------------------------------
int allocRouteLineSlot();
int copyRouteLineSlot(int source);
void freeRouteLineSlot(int slot);
void releaseAllRouteLineSlots();
// Overwrites the slot's style fields from preset 0..35 (others change nothing).
void applyTransportPreset(int slot, int preset, int16_t size);
// The lineArtDistance a transport gives for a size in per mille.
int transportWidthRule(int category, int size);
// Texture scale of an untextured continuous line with this distance.
float lineTextureScale(int lineArtDistance);
void applyWaypointTransport();
void applyEasyStageTransport(int easyStage);
void applyEasyStageTransports();
void rebuildRouteLineVisuals(int slot);
void rebuildAllRouteLineVisuals();
void rebuildRouteLineStyle(int styleIndex);
void rebuildWholeRouteStyle(int styleIndex);
void rebuildWholeRouteStylesOfSlot(int slot);
void rebuildAllRouteLineObjects();
void rebuildDefaultRouteStyles();
// The names of line textures (33) and line objects (22).
extern const char* const lineTextureNames[33];
extern const char* const lineObjectNames[22];

// ---- 11. Stages and easy-assist stages ---------------------------------------------
void applyRouteStages();
void applyEasyStagesToRoute();
int currentStageStart();
int currentEasyStageStart();
int isInCurrentStage(int p);
int isInCurrentEasyStage(int p);
int currentStageWaypointCount();
int lastStageWaypointCount();
int lastEasyStageWaypointCount();
bool isStageBoundary(int p);
int stageEndingAt(int p);
int easyStageEndingAt(int p);
int stageContaining(int p);
int easyStageContaining(int p);
int selectStageOfCurrentWaypoint(int containing);
int selectEasyStageOfWaypoint(int containing);
void clearStageBoundaries();
void clearEasyStageBoundaries();
void shiftStageBoundariesUp();
void shiftStageBoundariesDown();
// Whether the stages let waypoint p of the current route be deleted: it starts
// no stage of the expert list (with `easy`, the easy list), or it is the
// route's last waypoint and the current stage is the last.
bool stagesAllowDeletion(int p, bool easy);

// ---- 12. Timing queries --------------------------------------------------------------
int routeTravelFrames();
int cameraTravelFrames();
int stopLegDuration(int p);
int routeStayFrames();
int routePauseFrames();
int cameraStayFrames();
int totalAnimationFrames();
int currentWaypointFrame();
int currentCameraKeyFrame();
int cameraKeyAtFrame(int frame);
int cameraKeyAtOrAfterFrame(int frame);
int cameraKeyCurveAt(double time);
int cameraKeyFlagsAt(double time);
int countKeyThumbnails();

// ---- 13. Presets of the current waypoint and the overlays ---------------------------
void applyPictureMovementPreset(int preset);
void applyPictureFadePreset(int preset);
void applyTextMovementPreset(int preset);
void applyTextFadePreset(int preset);
void applyCompassRosePreset();
void applyNavigationBallPreset();

// ---- 14. Texts, flat map, font restyling ----------------------------------------------
// `out` holds at least 64 units.
void formatLongitudeText(char16_t* out, double lon);
void formatLatitudeText(char16_t* out, double lat);
void formatLongitudeTextAs(char16_t* out, double lon, int16_t format);
void formatLatitudeTextAs(char16_t* out, double lat, int16_t format);
double parseLongitudeText(const char16_t* text);
double parseLatitudeText(const char16_t* text);
// "d.mm." into the shared label buffer, valid until its next use.
const char16_t* formatDayMonth(int dayOfYear);
// "mmm:ss.ff" (three frame digits above 100 fps); `out` holds at least 16 units.
void formatFrameTime(int frame, char16_t* out);
int parseIntClamped(const char16_t* text, int lo, int hi);
int parseScaledIntClamped(const char16_t* text, double scale, int lo, int hi);
int parseFrameTimeText(const char16_t* text, int lo, int hi);
int parseClockTimeText(const char16_t* text, int lo, int hi);
int parseDayMonthText(const char16_t* text, int lo, int hi);
void flatMapToGeo(double* x, double* y);
void geoToFlatMap(double* lon, double* lat);
// A place's coordinates (the float fields of a place record): 0 when outside the
// flat map, else replaced by the map position (y into latitude, x into longitude).
int fitPlaceToFlatMap(float* latitude, float* longitude);
// Web-Mercator: flat-map y of a latitude (downwards from the top) and back.
double latitudeToFlatMapY(double latitude);
double flatMapYToLatitude(double y);
double latitudeToMercatorY(double latitude);
double mercatorYToLatitude(double y);
void applyFontStyleToTexts(int style);
