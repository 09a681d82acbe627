// control_registry_pages.h: the control registry's rows of the side-panel
// pages made of their own controls: the Tools tab's two pages (invert a route;
// copy or shift one), the Texts tab's font styles, the Camera tab's key editor
// page radios and its "Align camera" button. Each row holds the control's id,
// kind, group, caption label and its text, where it is created and placed, its
// entries, captions and first value. The creation rows, caption rows,
// placement, the pages' captions, the side-panel groups and the push-button
// list are made from these rows; the commands' tables name them. Only the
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
    kAlignCameraButton = 384,      // "Align camera"
};

// The side-panel group a control is shown and hidden with.
enum class PageGroup : uint8_t { InvertRoute, CopyRoute, FontFile, CameraEditPage, AlignCamera, Count };

enum class PageControlKind : uint8_t {
    Choice,     // `w` x 24 (0: 215)
    Toggle,     // 215 x 24, captioned with `text` off and `onText` on
    Button,     // caption push button `w` x `h`
    HalfRadio,  // one of a pair of caption radios 4 px below the row: index `entries` (0: x 14, 161 wide; 1: x 175, 160)
};

struct PageControlDef {
    uint16_t id, label;       // the control and its row's caption label (0: none)
    int16_t caption;          // UI text its page draws on the label
    PageControlKind kind;
    PageGroup group;
    int16_t x;                // from the side panel's left
    int8_t row;               // side-panel row it is created on (its label on the same row)
    int16_t w, h;             // 0: the kind's size
    int16_t text, onText;     // choices: the entries' UI text; toggles: the off and on captions; buttons: the caption
    int16_t entries;          // choices: entries; radios: the index in the pair
    int8_t initial;           // entry, state or check at creation
    int16_t placeY;           // y where the placement pass moves it (at its x, its label at x 0); 0: the camera-mode groups place it
};

inline constexpr PageControlDef kPageControls[] = {
    // Tools, page 0
    {kReverseModeChoice, 1771, 951, PageControlKind::Choice, PageGroup::InvertRoute, 120, 0, 0, 0, 952, 0, 2, 0, 85},
    {kReverseRouteButton, 0, 0, PageControlKind::Button, PageGroup::InvertRoute, 20, 2, 315, 28, 950, 0, 0, 0, 141},
    // Tools, page 1 (the three toggles start on)
    {kCopyModeChoice, 1780, 954, PageControlKind::Choice, PageGroup::CopyRoute, 120, 0, 0, 0, 955, 0, 2, 0, 85},
    {kKeepHeadToggle, 1783, 960, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 1, 0, 0, 84, 83, 0, 1, 113},
    {kKeepStopoverToggle, 1784, 961, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 2, 0, 0, 84, 83, 0, 1, 141},
    {kKeepTextToggle, 1785, 962, PageControlKind::Toggle, PageGroup::CopyRoute, 120, 3, 0, 0, 84, 83, 0, 1, 169},
    {kCopySourceChoice, 1781, 956, PageControlKind::Choice, PageGroup::CopyRoute, 120, 4, 0, 0, 89, 0, 10, 0, 197},
    {kCopyGoalChoice, 1782, 957, PageControlKind::Choice, PageGroup::CopyRoute, 120, 5, 0, 0, 89, 0, 10, 1, 225},
    {kCopyRouteButton, 0, 0, PageControlKind::Button, PageGroup::CopyRoute, 20, 7, 315, 24, 959, 0, 0, 0, 281},
    // Texts tab, page 2
    {kFontStyleChoice, 1715, 274, PageControlKind::Choice, PageGroup::FontFile, 120, 0, 0, 0, 275, 0, 5, 0, 85},
    {kLoadFontStyleButton, 0, 0, PageControlKind::Button, PageGroup::FontFile, 20, 1, 155, 24, 291, 0, 0, 0, 113},
    {kSaveFontStyleButton, 0, 0, PageControlKind::Button, PageGroup::FontFile, 180, 1, 155, 24, 292, 0, 0, 0, 113},
    // Camera tab (placed by the camera-mode groups)
    {kCameraEditFirstPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::CameraEditPage, 14, 5, 0, 0, 0, 0, 0, 0, 0},
    {kCameraEditSecondPageRadio, 0, 0, PageControlKind::HalfRadio, PageGroup::CameraEditPage, 175, 5, 0, 0, 0, 0, 1, 0, 0},
    {kAlignCameraButton, 0, 0, PageControlKind::Button, PageGroup::AlignCamera, 14, 10, 321, 28, 455, 0, 0, 0, 0},
};
constexpr int kPageControlCount = int(sizeof kPageControls / sizeof kPageControls[0]);

constexpr int pageControlIndex(uint32_t id) { return rowIndexById(kPageControls, id); }
// The row of a registered page control (a compile-time error for any other id).
constexpr const PageControlDef& pageControl(PageControlId id) { return kPageControls[pageControlIndex(id)]; }

// The registered page controls' push buttons.
constexpr int pageButtonCount() {
    int n = 0;
    for (const PageControlDef& d : kPageControls) n += d.kind == PageControlKind::Button;
    return n;
}
constexpr int kPageButtonCount = pageButtonCount();
