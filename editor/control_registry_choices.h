// control_registry_choices.h: the control registry's choices of the Route tab
// (the stage choice and the route line's), the camera mode choice and the
// Optical FX choices, whose commands do their own work, and the route line's
// picture choice: each choice's id, its
// caption label and text, where it is created and placed, its entries, the
// command that runs it, the field it stores and its undo code. The creation
// rows, caption rows, placement, the pages' captions, the side-panel groups
// and the commands are made from these rows. Only the tables that make them
// include this header.
//
//   const SceneChoiceDef& c = sceneChoice(kCompassRoseChoice);
//   // 682 at x 120 of row 0 of the orientation guides page, caption 1678 "Compass rose", header +3720, undo 297
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/registry_rows.h"
#include "undo/undo_names.h"

enum SceneChoiceId : uint16_t {
    kRouteStageChoice = 7000,        // the current stage of the current route
    kCameraModeChoice = 750,         // the camera mode, above the Camera tab's pages
    kLineStatusChoice = 2500,        // the route line from the current waypoint on: "No changes", "New line", "Line off"
    kLineStyleChoice = 2504,         // "drawn through" or dashed
    kLineKindChoice = 2603,          // "As line", one object or two objects
    kLineBodyProfileChoice = 2606,   // the line body's profile
    kLineObjectChoice = 2607,        // the object the line is made of
    kLineTextureChoice = 2608,
    kLineShininessChoice = 2609,
    kCompassRoseChoice = 682,
    kGuideEarthChoice = 860,         // the orientation guide's earth
    kGuideMarkChoice = 861,          // its mark
    kElevationProfileChoice = 8000,  // off or one of the three profiles
    kProfileCoordinateFormatChoice = 8043,
    kWaveModeChoice = 696,           // off, manual or automatic waves
    kWaterGlossChoice = 697,         // the water's reflections
    kCloudTypeChoice = 699,
};

// The page a choice is created on: a side-panel page below its tab's page
// buttons, or the side panel's head above every Camera page.
enum class SceneChoicePage : uint8_t { RouteStages, RouteLine, CameraHead, FxGuides, FxProfile, FxWater, FxClouds };

// What a choice's command does with the picked entry.
enum class SceneChoiceCommand : uint8_t {
    Stage,              // the current stage; its start becomes the current waypoint
    CameraMode,         // asks first; a new mode clears the undo history and makes the camera track again
    LineStatus,         // the waypoint's line status; a continued line takes a slot of its own
    LineSlot,           // a field of the waypoint's route-line slot
    WaveMode,           // the wave knobs follow it
    WaterGloss,         // the water's look follows it
    CloudType,          // the cloud texture follows it
    CompassRose,
    OrientationGuide,   // the guide is made again with its new earth or mark
    ElevationProfile,   // the profile's overlay follows it
};

struct SceneChoiceDef {
    uint16_t id, label;      // the choice and its row's caption label (0: none)
    int16_t caption;         // UI text drawn on the label; 0: its page picks it
    SceneChoicePage page;
    int8_t row;              // side-panel row it is created on, the label on the same row (the head: y 24)
    int16_t x, width;        // from the side panel's left
    int16_t placeY;          // y where the placement pass moves it and its label
    int16_t text;            // UI text of the entries
    int16_t entries;         // entries as created
    int16_t captionEntries;  // entries its caption row builds (the stage choice is built again from the stages)
    SceneChoiceCommand command;
    int16_t offset;          // ProjectHeader byte offset of the stored entry; -1: the waypoint's or its slot's
    uint8_t bytes;           // its width: 1 unsigned, 2 signed
    int16_t undo;            // UndoCodes; 0 none
};

inline constexpr SceneChoiceDef kSceneChoices[] = {
    // Route tab, page 0: the stages (up to 200 per route)
    {kRouteStageChoice, 7100, 991, SceneChoicePage::RouteStages, 0, 120, 157, 85, 992, 200, 1,
     SceneChoiceCommand::Stage, -1, 0, 0},
    // The side panel's head over the Camera tab's pages (a new mode clears the undo history)
    {kCameraModeChoice, 0, 0, SceneChoicePage::CameraHead, 24, 104, 230, 24, 417, 6, 6,
     SceneChoiceCommand::CameraMode, 152, 1, 0},
    // Route tab, page 1: the route line from the current waypoint on
    {kLineStatusChoice, 3500, 142, SceneChoicePage::RouteLine, 0, 120, 215, 85, 143, 3, 3,
     SceneChoiceCommand::LineStatus, -1, 0, kUndoLineBreak},
    {kLineStyleChoice, 3504, 148, SceneChoicePage::RouteLine, 9, 120, 215, 337, 262, 5, 5,
     SceneChoiceCommand::LineSlot, -1, 0, 27},   // code 27 keeps no step
    {kLineKindChoice, 3601, 153, SceneChoicePage::RouteLine, 1, 120, 215, 113, 154, 3, 3,
     SceneChoiceCommand::LineSlot, -1, 0, 0},
    {kLineBodyProfileChoice, 3602, 0, SceneChoicePage::RouteLine, 3, 120, 215, 169, 156, 5, 5,
     SceneChoiceCommand::LineSlot, -1, 0, 0},
    {kLineObjectChoice, 3603, 0, SceneChoicePage::RouteLine, 3, 120, 215, 169, 160, 22, 22,
     SceneChoiceCommand::LineSlot, -1, 0, 0},
    {kLineTextureChoice, 3604, 146, SceneChoicePage::RouteLine, 4, 120, 215, 197, 147, 33, 33,
     SceneChoiceCommand::LineSlot, -1, 0, 0},
    {kLineShininessChoice, 3605, 151, SceneChoicePage::RouteLine, 5, 120, 215, 225, 152, 3, 3,
     SceneChoiceCommand::LineSlot, -1, 0, 0},
    // Optical FX, page 2: compass rose and orientation guide
    {kCompassRoseChoice, 1678, 384, SceneChoicePage::FxGuides, 0, 120, 215, 85, 385, 3, 3,
     SceneChoiceCommand::CompassRose, 3720, 2, kUndoCompassRose},
    {kGuideEarthChoice, 1860, 391, SceneChoicePage::FxGuides, 6, 120, 215, 253, 392, 16, 16,
     SceneChoiceCommand::OrientationGuide, 3732, 2, kUndoNavigationBallEarth},
    {kGuideMarkChoice, 1861, 393, SceneChoicePage::FxGuides, 7, 120, 215, 281, 394, 3, 3,
     SceneChoiceCommand::OrientationGuide, 3734, 2, kUndoNavigationBallMark},
    // Page 3: elevation profile
    {kElevationProfileChoice, 8100, 398, SceneChoicePage::FxProfile, 0, 120, 215, 85, 399, 4, 4,
     SceneChoiceCommand::ElevationProfile, 2450, 2, kUndoElevationProfile},
    {kProfileCoordinateFormatChoice, 8143, 698, SceneChoicePage::FxProfile, 15, 120, 215, 505, 699, 3, 3,
     SceneChoiceCommand::ElevationProfile, 2485, 1, kUndoGpsFormat},
    // Page 5: water
    {kWaveModeChoice, 1688, 353, SceneChoicePage::FxWater, 0, 120, 215, 85, 354, 3, 3,
     SceneChoiceCommand::WaveMode, 2411, 1, kUndoWaterWaves},
    {kWaterGlossChoice, 1689, 352, SceneChoicePage::FxWater, 4, 120, 215, 197, 152, 3, 3,
     SceneChoiceCommand::WaterGloss, 3686, 2, kUndoWaterReflections},
    // Page 6: clouds
    {kCloudTypeChoice, 1690, 369, SceneChoicePage::FxClouds, 0, 120, 215, 85, 370, 3, 3,
     SceneChoiceCommand::CloudType, 3866, 2, kUndoCloudType},
};
constexpr int kSceneChoiceCount = int(sizeof kSceneChoices / sizeof kSceneChoices[0]);

// The picture choices of the side panel's pages: a choice of the skin's 36
// transport pictures, its caption label on its row and the label's text.
enum PictureChoiceId : uint16_t {
    kLineTransportChoice = 2510,   // the transport preset of the line from the current waypoint ("Line shape")
};
struct PictureChoiceDef {
    uint16_t id, label;   // the choice and its caption label
    int16_t caption;      // UI text drawn on the label
    int8_t row;           // side-panel row it and its label are created on
    int16_t x;            // from the side panel's left
    int16_t placeY;       // y where the placement pass moves it and its label
};
inline constexpr PictureChoiceDef kPictureChoices[] = {
    // Route tab, page 1 (smart mode)
    {kLineTransportChoice, 3507, 999, 1, 120, 113},
};
constexpr int pictureChoiceIndex(uint32_t id) { return rowIndexById(kPictureChoices, id); }
// The row of a registered picture choice (a compile-time error for any other id).
constexpr const PictureChoiceDef& pictureChoice(PictureChoiceId id) { return kPictureChoices[pictureChoiceIndex(id)]; }

constexpr int sceneChoiceIndex(uint32_t id) { return rowIndexById(kSceneChoices, id); }
// The row of a registered scene choice (a compile-time error for any other id).
constexpr const SceneChoiceDef& sceneChoice(SceneChoiceId id) { return kSceneChoices[sceneChoiceIndex(id)]; }
