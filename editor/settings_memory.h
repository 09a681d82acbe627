// settings_memory.h: the memory of element settings. For every kind of element
// the user places (head object, stopover object, stopover text, free object,
// free text, each split by kind) the settings last given to one element of the
// kind are kept in the last 1,160 bytes of the ProjectHeader
// (elementSettingsMemory, +158936), so they are saved with the project, and
// handed to the next element of the kind.
//
// Sections
//   1. The three block layouts and the memory (byte layouts, asserted)
//   2. Remember: the current element's settings into its block
//   3. Recall: its block back into the current element
//   4. Reset (installed in ProjectServices::resetSettingsMemory)
//   5. The editor's callers: the SettingsMemory and RememberOp numbers
//
// Callers first record their undo step and write the value, then remember; a
// creator first sets the kind fields and makes the element current, then
// recalls. Nothing here records undo, refreshes or repaints. Pure logic.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- 1. Layouts ----------------------------------------------------------------------

// Settings of a head object (112 bytes); sizes and rotations mirror key
// channels 8-14 of the waypoint's route.
struct HeadObjectMemoryBlock {
    uint8_t memoryValid;        // +0 1 once its own kind was remembered
    uint8_t motionMode;         // +1
    uint8_t calmMovement;       // +2
    uint8_t terrainTilt;        // +3
    uint8_t stopsAtStopover;    // +4
    uint8_t unused5;
    int16_t flightAltitude;     // +6 percent
    int16_t autoDirection;      // +8
    int16_t sizeStatic;         // +10
    int16_t size;               // +12 percent, channel 8 truncated toward zero
    int16_t faceCamera;         // +14
    double rotation;            // +16 degrees (channel 9)
    double distance;            // +24 (channel 10)
    double altitude;            // +32 (channel 11)
    double rotationX;           // +40 degrees (channels 12-14)
    double rotationY;           // +48
    double rotationZ;           // +56
    uint16_t fadeInTime;        // +64 frames, low 16 bits
    uint16_t fadeInEffect;      // +66
    uint16_t stayFrames;        // +68
    uint16_t fadeOutTime;       // +70 frames, low 16 bits
    uint16_t fadeOutEffect;     // +72
    int16_t effects[16];        // +74 ObjectEffectSettings
    uint8_t unused106[6];
};
static_assert(sizeof(HeadObjectMemoryBlock) == 112, "HeadObjectMemoryBlock is 112 bytes");

// Settings of a stopover object or a free object (104 bytes).
struct ObjectMemoryBlock {
    uint8_t memoryValid;        // +0
    uint8_t animationOn;        // +1
    int16_t sizeStatic;         // +2
    int16_t size;               // +4 percent
    int16_t faceCamera;         // +6
    double rotationAround;      // +8 degrees (stopover objects only)
    double distance;            // +16 (stopover objects only)
    double altitude;            // +24
    double rotationX;           // +32 degrees
    double rotationY;           // +40
    double rotationZ;           // +48
    uint16_t fadeInTime;        // +56 frames
    uint16_t fadeInEffect;      // +58
    uint16_t stopTime;          // +60 frames
    uint16_t fadeOutTime;       // +62 frames
    uint16_t fadeOutEffect;     // +64
    int16_t effects[16];        // +66 ObjectEffectSettings
    uint8_t unused98[6];
};
static_assert(sizeof(ObjectMemoryBlock) == 104, "ObjectMemoryBlock is 104 bytes");

// Settings of a stopover text or a free text (104 bytes).
struct TextMemoryBlock {
    uint8_t memoryValid;        // +0
    uint8_t unused1;
    int16_t fontStyle;          // +2 sign-extended from a stopover text's byte
    int16_t alignment;          // +4 0 left, 1 centred, 2 right
    int16_t faceCamera;         // +6
    double rotationAround;      // +8 degrees (stopover texts only)
    double distance;            // +16 (stopover texts only)
    double altitude;            // +24
    double rotationX;           // +32 degrees
    double rotationY;           // +40
    double rotationZ;           // +48
    uint16_t fadeInTime;        // +56 frames
    uint16_t fadeInEffect;      // +58
    uint16_t stopTime;          // +60 frames
    uint16_t fadeOutTime;       // +62 frames
    uint16_t fadeOutEffect;     // +64
    int16_t effects[16];        // +66 ObjectEffectSettings
    uint8_t unused98[6];
};
static_assert(sizeof(TextMemoryBlock) == 104, "TextMemoryBlock is 104 bytes");

// The eleven blocks in memory order (ProjectHeader +158936 .. +160095).
struct ElementSettingsMemory {
    HeadObjectMemoryBlock headObject3dMemory;         // +0    reset bit 0x1
    HeadObjectMemoryBlock headObjectOtherMemory;      // +112  0x2
    ObjectMemoryBlock stopoverObject3dMemory;         // +224  0x4
    ObjectMemoryBlock stopoverObjectOtherMemory;      // +328  0x20
    TextMemoryBlock stopoverTextMemory;               // +432  0x100
    ObjectMemoryBlock freeObject3dStaticMemory;       // +536  0x8
    ObjectMemoryBlock freeImageStaticMemory;          // +640  0x40
    TextMemoryBlock freeTextStaticMemory;             // +744  0x200
    ObjectMemoryBlock freeObject3dDynamicMemory;      // +848  0x10
    ObjectMemoryBlock freeImageDynamicMemory;         // +952  0x80
    TextMemoryBlock freeTextDynamicMemory;            // +1056 0x400
};
static_assert(sizeof(ElementSettingsMemory) == 1160, "ElementSettingsMemory is 1,160 bytes");

// A copy of the memory as it stands in projectHeader, and writing one back.
ElementSettingsMemory readElementSettingsMemory();
void writeElementSettingsMemory(const ElementSettingsMemory& memory);

// ---- 2. Remember ------------------------------------------------------------------------
// The current waypoint's head object (and its stay) into its head-object block.
void rememberWaypointSettings();
void rememberStopoverObjectSettings();
void rememberFreeObjectSettings();
void rememberStopoverTextSettings();
void rememberFreeTextSettings();

// ---- 3. Recall --------------------------------------------------------------------------
// The head-object block of the waypoint's kind into the waypoint and its keys 8-14.
void recallWaypointSettings();
void recallStopoverObjectSettings();
// Longitude and latitude of the free object stay as they are.
void recallFreeObjectSettings();
void recallStopoverTextSettings();
// Longitude and latitude of the free text stay as they are.
void recallFreeTextSettings();

// ---- 4. Reset ----------------------------------------------------------------------------
// Every block whose reset bit is set gets memoryValid 0 and its defaults.
void resetSettingsMemory(uint32_t mask);
constexpr uint32_t kAllSettingsMemory = 0xFFFF;

// ---- 5. The editor's callers ------------------------------------------------------------
// Remember / recall by the SettingsMemory number of SceneEditServices
// (0 free object, 1 free text, 2 stopover text); other numbers do nothing.
void rememberSettingsOf(int which);
void recallSettingsOf(int which);
// The remember operation of a RememberOp number (1..5, value_setters.h), null for others.
using SettingsMemoryOperation = void (*)();
SettingsMemoryOperation rememberOperation(int rememberOp);
