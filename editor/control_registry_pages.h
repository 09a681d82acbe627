// control_registry_pages.h: the control registry's rows of the side-panel
// pages made of their own controls: the Tools tab's two pages (invert a route;
// copy or shift one), the Texts tab's font styles, the Camera tab's key editor
// page radios and its "Align camera" button, the Route tab's stage and waypoint
// buttons and the stage's name, the free texts' kind and list choices and
// buttons, and Easy Assist's
// stage panel's stage, waypoint and font buttons, the object pages' object
// buttons and link buttons, the drop page's delete button, the stopover text's
// switch, the free object's name field, the side panel's two waypoint buttons and the Camera tab's "Set
// time". Each row holds the control's id,
// kind, group, caption label and its text, where it is created and placed, its
// entries, captions and first value, icon and tooltip. The creation rows,
// caption rows, placement, tooltips, the pages' captions, the side-panel groups
// and the push-button list are made from these rows; the commands' tables name them. Only the
// tables that make them include this header.
//
//   const PageControlDef& d = pageControl(kCopySourceChoice);
//   // 781 at x 120 of row 4 of the copy page, caption 1781 "Source", entries UI 89 (10), first entry 0
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/registry_rows.h"

enum PageControlId : uint16_t {
    // Tools, page 0: invert the current route
    kReverseModeChoice = 771,      // what the inversion turns round
    kReverseRouteButton = 770,     // starts it
    // Tools, page 1: copy or shift a route
    kCopyModeChoice = 780,         // copy or shift
    kKeepHeadToggle = 783, kKeepStopoverToggle = 784, kKeepTextToggle = 785,   // what the copy takes along
    kCopySourceChoice = 781, kCopyGoalChoice = 782,                             // from route .. to route
    kCopyRouteButton = 787,        // starts it
    // Texts tab, page 2: font styles
    kFontStyleChoice = 715,        // the current font style
    kLoadFontStyleButton = 716, kSaveFontStyleButton = 717,
    // Camera tab: the key editor's two pages and the alignment of the camera
    kCameraEditFirstPageRadio = 319, kCameraEditSecondPageRadio = 320,
    // Camera tab: its settings or its fly-in and fly-out, and the sun's time from the start or the arrival
    kCameraSettingsPageRadio = 378, kFlyInOutPageRadio = 379, kSunStartTimeRadio = 361, kSunArrivalTimeRadio = 362,
    kAlignCameraButton = 384,      // "Align camera"
    // Route tab, page 0: the stages of the current route and its waypoints
    kAddStageButton = 7002, kDeleteStageButton = 7003,
    kStageNameField = 7001,        // the current stage's name
    kAddWaypointAtPlaceButton = 7007, kMoveWaypointToPlaceButton = 7008, kDeleteWaypointButton = 7009,
    kImportTrackButton = 7010,     // a route from a GPS track
    // Texts tab, page 1: the kind of a new free text, the free texts and the current one's link to a stopover point
    kNewFreeTextKindChoice = 950,  // "Dynamic text" or "Static text"
    kFreeTextListChoice = 952,     // the current free text
    kAddFreeTextButton = 953, kAddFreeTextAtPlaceButton = 946, kRemoveFreeTextButton = 954,
    kShowFreeTextLinkButton = 955, kSetFreeTextLinkButton = 956, kDeleteFreeTextLinkButton = 957,
    // Easy Assist's stage panel (on its easy rows): the stages, the waypoints, the text's font
    kImportEasyTrackButton = 5011, kAddEasyStageButton = 5001, kDeleteEasyStageButton = 5002,
    kAddEasyWaypointAtPlaceButton = 5007, kMoveEasyWaypointToPlaceButton = 5008, kDeleteEasyWaypointButton = 5009,
    kEasyTextFontButton = 5616,
    // The object pages' buttons: pick the object of a stopover point, of the head, of Easy Assist's stage
    kStopoverObjectButton = 521, kHeadObjectButton = 616, kEasyHeadObjectButton = 5201,
    // the free objects: add, change and delete one; its link to a stopover point, set, show and delete
    kAddFreeObjectButton = 901, kChangeFreeObjectButton = 903, kDeleteFreeObjectButton = 902,
    kSetFreeObjectLinkButton = 926, kShowFreeObjectLinkButton = 925, kDeleteFreeObjectLinkButton = 927,
    // The side panel's waypoint buttons under its page strip, and the Camera tab's sun time: set from the
    // arrival, and the sun positioned by hand in the editor ("Settings for sun positioning")
    kMakeStopoverPointButton = 399, kCreateStartingPointButton = 398,
    kSetSunTimeButton = 377, kSunPositionCheck = 360,
    // The drop page's removal of the current free object (the next listed one becomes current)
    kDeleteListedObjectButton = 3713,
    // The current free object's name, edited in its record
    kFreeObjectNameField = 943,
    // The text at the stopover point: shown or not
    kStopoverTextSwitch = 550,
    // Route tab, page 1: the current waypoint's line in "Smart mode" or "Expert mode", and which of
    // its slot's two line objects ("Object 1", "Object 2") the line body's settings edit
    kSmartModeRadio = 2508, kExpertModeRadio = 2509,
    kLineObject1Radio = 2604, kLineObject2Radio = 2605,
};

// The side-panel group a control is shown and hidden with.
enum class PageGroup : uint8_t {
    InvertRoute, CopyRoute, FontFile, CameraEditPage, AlignCamera, TravelSection, FreeText,
    EasyStage,   // Easy Assist's stage panel: its rows are easy rows
    LineMode, LineBody,   // the route line's mode radios; the line body's object radios
    StopoverObject, HeadObject, FreeObject, FreeObjectDrop, StopoverText,
    Unshown,     // in no side-panel group: its page's painter shows it
    Count,
};

enum class PageControlKind : uint8_t {
    Choice,     // `w` x 24 (0: 215)
    Toggle,     // 215 x 24, captioned with `text` off and `onText` on
    Button,     // caption push button `w` x `h`
    HalfRadio,  // one of a pair of caption radios 24 high, captioned `text`: index `entries`, x 14 161 wide, x 175 160
    SmallRadio, // one of a pair of small caption radios `w` x `h`, captioned `text`: index `entries`
    IconButton,         // 28 x 24, an icon of `icons`, its place in its run of buttons `position`
    CaptionIconButton,  // caption push button 215 x 24 at x 120 with an icon of the caption set, captioned `text`
    TextField,          // `w` x `h`, left-aligned, `entries` characters
    CheckBox,           // 23 x 20 with the skin's check-box images
};


struct PageControlDef {
    uint16_t id, label;       // the control and its row's caption label (0: none)
    int16_t caption;          // UI text its page draws on the label (a check box without: beside it)
    PageControlKind kind;
    PageGroup group;
    int16_t x;                // from the side panel's left
    int8_t row, drop;         // side-panel (EasyStage: easy) row it is created on and how far below (its label on the row)
    int16_t w, h;             // 0: the kind's size
    int16_t text, onText;     // choices: the entries' UI text; toggles: the off and on captions; buttons: the caption
    int16_t entries;          // choices: entries; radios: the index in the pair; text fields: characters
    int8_t initial;           // entry, state or check at creation (radios: checked)
    PageIcons icons;
    int8_t icon;              // icon buttons: the triple of their icon set
    int8_t position;          // icon buttons: ButtonRun (editor/registry_rows.h)
    int16_t tooltip;          // UI text; 0 none
    int16_t placeY;           // y where the placement pass moves it (at its x, its label at x 0); 0: the camera-mode groups place it
    int16_t skinX, skinY;     // caption icon buttons captioned again with the language: their icon set in the skin image (0: captioned once)
    int8_t labelDrop;         // how far below the row its caption label is created
};

inline constexpr PageControlDef kPageControls[] = {
    // Tools, page 0
    {kReverseModeChoice, 1771, 951, PageControlKind::Choice, PageGroup::InvertRoute, 120, 0, 0,
     0, 0, 952, 0, 2, 0, PageIcons::None, 0, kRunNone, 0, 85, 0, 0, 0},
    {kReverseRouteButton, 0, 0, PageControlKind::Button, PageGroup::InvertRoute, 20, 2, 0,
     315, 28, 950, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 141, 0, 0, 0},
    // Tools, page 1 (the three toggles start on)
    {kCopyModeChoice, 1780, 954, PageControlKind::Choice, PageGroup::CopyRoute, 120, 0, 0,
     0, 0, 955, 0, 2, 0, PageIcons::None, 0, kRunNone, 0, 85, 0, 0, 0},
    {kKeepHeadToggle, 1783, 960, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 1, 0,
     0, 0, 84, 83, 0, 1, PageIcons::None, 0, kRunNone, 0, 113, 0, 0, 0},
    {kKeepStopoverToggle, 1784, 961, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 2, 0,
     0, 0, 84, 83, 0, 1, PageIcons::None, 0, kRunNone, 0, 141, 0, 0, 0},
    {kKeepTextToggle, 1785, 962, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 3, 0,
     0, 0, 84, 83, 0, 1, PageIcons::None, 0, kRunNone, 0, 169, 0, 0, 0},
    {kCopySourceChoice, 1781, 956, PageControlKind::Choice, PageGroup::CopyRoute, 120, 4, 0,
     0, 0, 89, 0, 10, 0, PageIcons::None, 0, kRunNone, 0, 197, 0, 0, 0},
    {kCopyGoalChoice, 1782, 957, PageControlKind::Choice, PageGroup::CopyRoute, 120, 5, 0,
     0, 0, 89, 0, 10, 1, PageIcons::None, 0, kRunNone, 0, 225, 0, 0, 0},
    {kCopyRouteButton, 0, 0, PageControlKind::Button, PageGroup::CopyRoute, 20, 7, 0,
     315, 24, 959, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 281, 0, 0, 0},
    // Texts tab, page 2
    {kFontStyleChoice, 1715, 274, PageControlKind::Choice, PageGroup::FontFile, 120, 0, 0,
     0, 0, 275, 0, 5, 0, PageIcons::None, 0, kRunNone, 0, 85, 0, 0, 0},
    {kLoadFontStyleButton, 0, 0, PageControlKind::Button, PageGroup::FontFile, 20, 1, 0,
     155, 24, 291, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 113, 0, 0, 0},
    {kSaveFontStyleButton, 0, 0, PageControlKind::Button, PageGroup::FontFile, 180, 1, 0,
     155, 24, 292, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 113, 0, 0, 0},
    // Camera tab (placed by the camera-mode groups)
    {kCameraEditFirstPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::CameraEditPage, 14, 5, 4,
     0, 0, 178, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kCameraEditSecondPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::CameraEditPage, 175, 5, 4,
     0, 0, 180, 0, 1, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kAlignCameraButton, 0, 0, PageControlKind::Button, PageGroup::AlignCamera, 14, 10, 0,
     321, 28, 455, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    // Route tab, page 0 (the stage choice: editor/control_registry_choices.h)
    {kAddStageButton, 0, 0, PageControlKind::IconButton, PageGroup::TravelSection, 279, 0, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Icons28, 24, kRunFirst, 898, 85, 0, 0, 0},
    {kDeleteStageButton, 0, 0, PageControlKind::IconButton, PageGroup::TravelSection, 307, 0, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Icons28, 25, kRunLast, 899, 85, 0, 0, 0},
    {kStageNameField, 7101, 215, PageControlKind::TextField, PageGroup::TravelSection, 128, 1, 7,
     207, 14, 0, 0, 30, 0, PageIcons::None, 0, kRunNone, 0, 120, 0, 0, 0},
    {kAddWaypointAtPlaceButton, 0, 0, PageControlKind::IconButton, PageGroup::TravelSection, 14, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 3, kRunFirst, 881, 169, 0, 0, 0},
    {kMoveWaypointToPlaceButton, 0, 0, PageControlKind::IconButton, PageGroup::TravelSection, 42, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 5, kRunMiddle, 883, 169, 0, 0, 0},
    {kDeleteWaypointButton, 0, 0, PageControlKind::IconButton, PageGroup::TravelSection, 70, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 4, kRunLast, 897, 169, 0, 0, 0},
    {kImportTrackButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::TravelSection, 120, 3, 0,
     0, 0, 78, 0, 0, 0, PageIcons::Caption28, 0, kRunNone, 882, 169, 550, 867, 0},
    // Texts tab, page 1 (its view and style: the registry's other tables and the page; the list reads "---"
    // until texts exist)
    {kNewFreeTextKindChoice, 1950, 213, PageControlKind::Choice, PageGroup::FreeText, 120, 0, 0,
     0, 0, 214, 0, 2, 0, PageIcons::None, 0, kRunNone, 0, 85, 0, 0, 0},
    {kFreeTextListChoice, 0, 0, PageControlKind::Choice, PageGroup::FreeText, 120, 1, 0,
     0, 0, 194, 0, 1, 0, PageIcons::None, 0, kRunNone, 0, 113, 0, 0, 0},
    {kAddFreeTextButton, 0, 0, PageControlKind::IconButton, PageGroup::FreeText, 20, 1, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 7, kRunFirst, 871, 113, 0, 0, 0},
    {kAddFreeTextAtPlaceButton, 0, 0, PageControlKind::IconButton, PageGroup::FreeText, 48, 1, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 9, kRunMiddle, 872, 113, 0, 0, 0},
    {kRemoveFreeTextButton, 0, 0, PageControlKind::IconButton, PageGroup::FreeText, 76, 1, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 8, kRunLast, 873, 113, 0, 0, 0},
    {kSetFreeTextLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeText, 20, 11, 0,
     103, 24, 202, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 393, 0, 0, 0},
    {kShowFreeTextLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeText, 125, 11, 0,
     103, 24, 201, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 393, 0, 0, 0},
    {kDeleteFreeTextLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeText, 230, 11, 0,
     103, 24, 204, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 393, 0, 0, 0},
    // Easy Assist's stage panel (its other controls: editor/control_registry.h)
    {kImportEasyTrackButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 14, 0, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 16, kRunSingle, 882, 39, 0, 0, 0},
    {kAddEasyStageButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 279, 0, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Icons28, 24, kRunFirst, 898, 39, 0, 0, 0},
    {kDeleteEasyStageButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 307, 0, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Icons28, 25, kRunLast, 899, 39, 0, 0, 0},
    {kAddEasyWaypointAtPlaceButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 14, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 3, kRunFirst, 895, 123, 0, 0, 0},
    {kMoveEasyWaypointToPlaceButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 42, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 5, kRunMiddle, 896, 123, 0, 0, 0},
    {kDeleteEasyWaypointButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 70, 3, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 4, kRunLast, 897, 123, 0, 0, 0},
    {kEasyTextFontButton, 0, 0, PageControlKind::IconButton, PageGroup::EasyStage, 307, 18, 0,
     0, 0, 0, 0, 0, 0, PageIcons::Command28, 12, kRunSingle, 0, 543, 0, 0, 0},
    {kEasyHeadObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::EasyStage, 120, 8, 0,
     0, 0, 1005, 0, 0, 0, PageIcons::Caption28, 1, kRunNone, 0, 263, 463, 372, 0},
    // The object pages (their choices, toggles and knob rows: editor/control_registry.h)
    {kStopoverObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::StopoverObject, 120, 2, 0,
     0, 0, 187, 0, 0, 0, PageIcons::Caption28, 1, kRunNone, 0, 141, 463, 801, 0},
    {kHeadObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::HeadObject, 120, 2, 0,
     0, 0, 187, 0, 0, 0, PageIcons::Caption28, 1, kRunNone, 0, 141, 463, 372, 0},
    {kAddFreeObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::FreeObject, 120, 4, 0,
     0, 0, 192, 0, 0, 0, PageIcons::Caption28, 2, kRunNone, 868, 0, 550, 240, 0},
    {kChangeFreeObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::FreeObject, 120, 5, 0,
     0, 0, 193, 0, 0, 0, PageIcons::Caption28, 3, kRunNone, 870, 0, 550, 273, 0},
    {kDeleteFreeObjectButton, 0, 0, PageControlKind::CaptionIconButton, PageGroup::FreeObject, 120, 6, 0,
     0, 0, 191, 0, 0, 0, PageIcons::Caption28, 4, kRunNone, 869, 0, 550, 306, 0},
    {kSetFreeObjectLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeObject, 20, 11, 0,
     103, 24, 202, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kShowFreeObjectLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeObject, 125, 11, 0,
     103, 24, 201, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kDeleteFreeObjectLinkButton, 0, 0, PageControlKind::Button, PageGroup::FreeObject, 230, 11, 0,
     103, 24, 204, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    // The free object's name (placed by its two pages' own tables), its caption label 2 px below the row
    {kFreeObjectNameField, 1929, 215, PageControlKind::TextField, PageGroup::FreeObject, 128, 2, 7,
     207, 14, 0, 0, 30, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 2},
    // The drop page (placed by its page's own table), above the side panel's first row
    {kDeleteListedObjectButton, 0, 0, PageControlKind::IconButton, PageGroup::FreeObjectDrop, 307, -3, 10,
     0, 0, 0, 0, 0, 0, PageIcons::Icons28, 29, kRunSingle, 0, 0, 0, 0, 0},
    // Route tab, page 1: the line's mode above the side panel's first row (Expert mode is created first
    // and is the pair's first), the line body's objects (Object 1 checked at creation)
    {kExpertModeRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::LineMode, 175, -1, 4,
     0, 0, 171, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 61, 0, 0, 0},
    {kSmartModeRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::LineMode, 14, -1, 4,
     0, 0, 170, 0, 1, 1, PageIcons::None, 0, kRunNone, 0, 61, 0, 0, 0},
    {kLineObject1Radio, 0, 0, PageControlKind::SmallRadio, PageGroup::LineBody, 20, 2, 2,
     73, 26, 164, 0, 0, 1, PageIcons::None, 0, kRunNone, 0, 143, 0, 0, 0},
    {kLineObject2Radio, 0, 0, PageControlKind::SmallRadio, PageGroup::LineBody, 93, 2, 2,
     73, 26, 165, 0, 1, 0, PageIcons::None, 0, kRunNone, 0, 143, 0, 0, 0},
    // The text at the stopover point, above the side panel's first row
    {kStopoverTextSwitch, 0, 0, PageControlKind::CheckBox, PageGroup::StopoverText, 14, -1, 5,
     0, 0, 0, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 62, 0, 0, 0},
    // The side panel's waypoint buttons (shown by the Route, Objects and Texts tabs' painters)
    {kMakeStopoverPointButton, 0, 0, PageControlKind::Button, PageGroup::Unshown, 14, 0, 10,
     321, 24, 111, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 95, 0, 0, 0},
    {kCreateStartingPointButton, 0, 0, PageControlKind::Button, PageGroup::Unshown, 14, 2, 0,
     321, 24, 115, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 141, 0, 0, 0},
    // The Camera tab's sun time (placed by the camera-mode groups)
    {kSetSunTimeButton, 0, 0, PageControlKind::Button, PageGroup::Unshown, 14, 9, 0,
     321, 24, 439, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kSunPositionCheck, 0, 432, PageControlKind::CheckBox, PageGroup::Unshown, 14, 9, 5,
     0, 0, 0, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    // The Camera tab's page radios ("Camera settings", "Fly In/Out") and sun time radios ("Start time",
    // "Arrival time"), placed by the camera-mode groups
    {kCameraSettingsPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::Unshown, 14, 0, 4,
     0, 0, 442, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kFlyInOutPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::Unshown, 175, 0, 4,
     0, 0, 443, 0, 1, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kSunStartTimeRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::Unshown, 14, 5, 4,
     0, 0, 437, 0, 0, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
    {kSunArrivalTimeRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::Unshown, 175, 5, 4,
     0, 0, 438, 0, 1, 0, PageIcons::None, 0, kRunNone, 0, 0, 0, 0, 0},
};
constexpr int kPageControlCount = int(sizeof kPageControls / sizeof kPageControls[0]);

constexpr int pageControlIndex(uint32_t id) { return rowIndexById(kPageControls, id); }
// The row of a registered page control (a compile-time error for any other id).
constexpr const PageControlDef& pageControl(PageControlId id) { return kPageControls[pageControlIndex(id)]; }

// The four sub-page radios of each element kind, in the order of ElementKind
// (stopover object, head object, stopover text, free object, free text): Position,
// View, Fade and Effects, 79 x 24 at x 20, 99, 178 and 257, 2 px below their row,
// captioned 178, 180, 181 and 182; where the placement pass moves them and the
// project header's word that holds the kind's sub-page.
struct SubPageRadiosDef {
    uint16_t ids[4];
    int8_t row;            // side-panel row they are created on
    int16_t placeY;        // y the placement pass moves them to (0: the kind's pages move them)
    int16_t pageOffset;    // ProjectHeader: the kind's current sub-page (int16)
};
inline constexpr SubPageRadiosDef kSubPageRadioRows[] = {
    {{545, 546, 547, 519}, 4, 337, 164},
    {{639, 640, 641, 588}, 5, 393, 166},
    {{583, 584, 585, 587}, 4, 309, 162},
    {{929, 930, 931, 898}, 7, 0, 168},
    {{980, 981, 982, 3099}, 7, 449, 170},
};
inline constexpr int16_t kSubPageRadioX[4] = {20, 99, 178, 257};
inline constexpr int16_t kSubPageRadioCaptions[4] = {178, 180, 181, 182};
constexpr int kSubPageRadioKinds = int(sizeof kSubPageRadioRows / sizeof kSubPageRadioRows[0]);

// Whether a page control is a push button.
constexpr bool isPageButton(const PageControlDef& d) {
    return d.kind == PageControlKind::Button || d.kind == PageControlKind::IconButton ||
           d.kind == PageControlKind::CaptionIconButton;
}
// How many registered page controls `keep` takes.
template <typename Keep>
constexpr int countPageControls(Keep keep) { return countRows(kPageControls, keep); }
// The registered page controls' push buttons, and the controls with a tooltip.
constexpr int kPageButtonCount = countPageControls(isPageButton);
constexpr int kPageTooltipCount = countPageControls([](const PageControlDef& d) { return d.tooltip != 0; });

// The side panel's page strips: each tab's radios of 36 x 33 page buttons at
// y 20 from the panel's top, in a translucent box 42 high from x 8; the button
// of the tab's current page is checked (none for a page out of range).
enum PageStripRadioId : uint16_t {
    // Route: the stages and waypoints, the route line's look, the whole route
    kRouteTravelPageRadio = 420, kRouteLinePageRadio = 419, kRouteGlobalPageRadio = 421,
    // Objects: the head object, the stopover object, the free objects, their drag and drop
    kHeadObjectPageRadio = 422, kStopoverObjectPageRadio = 423, kFreeObjectsPageRadio = 424,
    kDropObjectsPageRadio = 425,
    // Texts: the stopover text, the free texts, the text settings
    kStopoverTextPageRadio = 426, kFreeTextsPageRadio = 427, kTextSettingsPageRadio = 428,
    // Camera: the current point's camera, the camera's global settings
    kPointCameraPageRadio = 442, kGlobalCameraPageRadio = 443,
    // Optical FX: sizes, light and shadow, orientation guide, elevation profile, particles and flares, ocean, clouds
    kFxSizePageRadio = 432, kFxLightPageRadio = 433, kFxGuidePageRadio = 434, kFxProfilePageRadio = 435,
    kFxScenePageRadio = 436, kFxOceanPageRadio = 437, kFxCloudsPageRadio = 438,
    // Tools: invert a route, copy or shift one
    kInvertRoutePageRadio = 440, kCopyRoutePageRadio = 441,
};

// The tabs with a page strip, in the order their strips are created.
enum class PageStrip : uint8_t { Route, Objects, Texts, Camera, OpticalFx, Tools, Count };
constexpr int kPageStripCount = int(PageStrip::Count);

struct PageStripDef {
    int16_t boxWidth;      // the strip's box, from x 8
    int16_t pageOffset;    // ProjectHeader: the tab's current page
    uint8_t pageBytes;     // 2, or 4 for the Tools tab's
};
// In the order of PageStrip.
inline constexpr PageStripDef kPageStrips[kPageStripCount] = {
    {138, 156, 2}, {120, 158, 2}, {138, 3710, 2}, {84, 3704, 2}, {264, 160, 2}, {84, 3748, 4},
};
constexpr const PageStripDef& pageStrip(PageStrip s) { return kPageStrips[int(s)]; }

struct PageStripRadioDef {
    uint16_t id;
    PageStrip strip;
    int8_t page;           // the tab's page it shows: its index in the strip's group
    int16_t x;             // from the side panel's left
    uint8_t run;           // ButtonRun (editor/registry_rows.h)
    int8_t icon;           // the triple of the 36 px icon set
    int16_t tooltip;       // UI text
};
constexpr int16_t kPageStripY = 20;
// In creation order (the Route tab's first button shows its page 0).
inline constexpr PageStripRadioDef kPageStripRadios[] = {
    {kRouteTravelPageRadio, PageStrip::Route, 0, 14, kRunFirst, 11, 796},
    {kRouteLinePageRadio, PageStrip::Route, 1, 50, kRunLast, 10, 795},
    {kRouteGlobalPageRadio, PageStrip::Route, 2, 104, kRunSingle, 8, 797},
    {kHeadObjectPageRadio, PageStrip::Objects, 0, 14, kRunFirst, 12, 852},
    {kStopoverObjectPageRadio, PageStrip::Objects, 1, 50, kRunMiddle, 16, 850},
    {kFreeObjectsPageRadio, PageStrip::Objects, 2, 86, kRunLast, 2, 865},
    {kDropObjectsPageRadio, PageStrip::Objects, 3, 152, kRunSingle, 6, 866},
    {kStopoverTextPageRadio, PageStrip::Texts, 0, 14, kRunFirst, 9, 854},
    {kFreeTextsPageRadio, PageStrip::Texts, 1, 50, kRunLast, 3, 867},
    {kTextSettingsPageRadio, PageStrip::Texts, 2, 104, kRunSingle, 17, 856},
    {kPointCameraPageRadio, PageStrip::Camera, 0, 14, kRunFirst, 7, 793},
    {kGlobalCameraPageRadio, PageStrip::Camera, 1, 50, kRunLast, 15, 794},
    {kFxSizePageRadio, PageStrip::OpticalFx, 0, 14, kRunFirst, 18, 269},
    {kFxLightPageRadio, PageStrip::OpticalFx, 1, 50, kRunMiddle, 4, 859},
    {kFxGuidePageRadio, PageStrip::OpticalFx, 2, 86, kRunMiddle, 20, 860},
    {kFxProfilePageRadio, PageStrip::OpticalFx, 3, 122, kRunMiddle, 0, 861},
    {kFxScenePageRadio, PageStrip::OpticalFx, 4, 158, kRunMiddle, 13, 862},
    {kFxOceanPageRadio, PageStrip::OpticalFx, 5, 194, kRunMiddle, 1, 863},
    {kFxCloudsPageRadio, PageStrip::OpticalFx, 6, 230, kRunLast, 19, 864},
    {kInvertRoutePageRadio, PageStrip::Tools, 0, 14, kRunFirst, 5, 885},
    {kCopyRoutePageRadio, PageStrip::Tools, 1, 50, kRunLast, 14, 886},
};
constexpr int kPageStripRadioCount = int(sizeof kPageStripRadios / sizeof kPageStripRadios[0]);

// How many pages a tab's strip shows.
constexpr int pageStripSize(PageStrip s) {
    return countRows(kPageStripRadios, [s](const PageStripRadioDef& d) { return d.strip == s; });
}
// A strip's radios by page.
constexpr int kMostStripPages = 7;
struct PageStripIds {
    uint32_t ids[kMostStripPages];
    int count;
};
constexpr PageStripIds pageStripIds(PageStrip s) {
    PageStripIds out{};
    for (const PageStripRadioDef& d : kPageStripRadios)
        if (d.strip == s) out.ids[d.page] = d.id, ++out.count;
    return out;
}
static_assert(pageStripSize(PageStrip::OpticalFx) == kMostStripPages, "the Optical FX tab's seven pages");

// The catalogue of the free object's drop page: the choices and toggles on the
// side panel (the next object's look and particles) and those in the view area
// over the object strip (the package and category, the GPS place and real size
// switches). Each row holds where the control is created and where the drop
// page moves it, its caption label and text, its entries or caption, and a
// toggle's stored bit: of the selected free object's record or of the
// catalogue's selected record.
enum CatalogueControlId : uint16_t {
    kCatalogueStyleChoice = 3703,       // the object's style (in place of the colour button)
    kCatalogueParticlesToggle = 3705,   // the object's particles
    kCataloguePackageChoice = 3700, kCatalogueCategoryChoice = 3701,
    kCataloguePlaceToggle = 3710,       // drop at the object's GPS co-ordinates
    kCatalogueRealSizeToggle = 3707,    // drop at the object's original size
};
enum class CatalogueArea : uint8_t {
    SidePanel,   // x from the panel's left, created on `row`, moved to (placeX, placeY)
    ViewLeft,    // x from the window's left, y below the view's top; moved from the timeline area's left
    ViewRight,   // x back from the window's right; moved back from the timeline area's right end
};
enum class CatalogueStore : uint8_t {
    None,          // a choice: its command does the work
    FreeObject,    // a bit of the selected free object's flags, with an undo step
    Catalogue,     // a bit of the flags of the catalogue's selected record
};
struct CatalogueControlDef {
    uint16_t id;
    bool toggle;            // else a choice
    CatalogueArea area;
    int16_t x, y;           // created (SidePanel: y is the side-panel row)
    int16_t w;              // 0: 215
    int16_t entries;        // choices: entries at creation
    int16_t caption;        // toggles: the caption in both states
    uint16_t label;         // caption label (0: none; the style's is the colour button's, created with it)
    int16_t labelText;      // UI text drawn on it
    int16_t placeX, placeY; // where the drop page moves it
    CatalogueStore store;
    int16_t undo;           // CatalogueStore::FreeObject
    int16_t offset;         // FreeObjectRecord: the flags word (uint32)
    uint32_t bit;
};
// In creation order (the labels are created after the side panel's toggle and after the view's choices);
// a label is moved to x 0 of its area, 2 px below its control.
inline constexpr CatalogueControlDef kCatalogueControls[] = {
    {kCatalogueStyleChoice, false, CatalogueArea::SidePanel, 120, 5, 0, 4, 0, 3723, 539, 120, 225,
     CatalogueStore::None, 0, 0, 0},
    {kCatalogueParticlesToggle, true, CatalogueArea::SidePanel, 120, 6, 0, 0, 536, 3722, 536, 120, 253,
     CatalogueStore::FreeObject, 178, 564, 0x8000},
    {kCataloguePackageChoice, false, CatalogueArea::ViewLeft, 105, 24, 212, 2, 0, 3720, 531, 105, 24,
     CatalogueStore::None, 0, 0, 0},
    {kCatalogueCategoryChoice, false, CatalogueArea::ViewLeft, 105, 52, 212, 2, 0, 3721, 533, 105, 52,
     CatalogueStore::None, 0, 0, 0},
    {kCataloguePlaceToggle, true, CatalogueArea::ViewRight, 697, 52, 164, 0, 548, 0, 0, 347, 52,
     CatalogueStore::Catalogue, 0, 0, 0x200000},
    {kCatalogueRealSizeToggle, true, CatalogueArea::ViewRight, 524, 52, 164, 0, 554, 0, 0, 174, 52,
     CatalogueStore::Catalogue, 0, 0, 0x400000},
};
constexpr int kCatalogueControlCount = int(sizeof kCatalogueControls / sizeof kCatalogueControls[0]);
// A caption label 2 px below its control; in the view area 100 wide at x 0.
constexpr int16_t kCatalogueLabelWidth = 100, kCatalogueLabelDrop = 2;

constexpr int catalogueControlIndex(uint32_t id) { return rowIndexById(kCatalogueControls, id); }
// The row of a catalogue control (a compile-time error for any other id).
constexpr const CatalogueControlDef& catalogueControl(CatalogueControlId id) {
    return kCatalogueControls[catalogueControlIndex(id)];
}
