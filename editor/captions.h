// captions.h: the captions of the main window's buttons, toggles, radio
// buttons and choice buttons, baked into their state bitmaps.
//
// Sections
//   1. The caption table
//   2. Building and freeing
//
// A change of the UI language frees the bitmaps and builds them again in the
// new language, without recreating the controls. Labels and value fields are
// not covered: their texts are written when the side panel is painted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/control_registry_choices.h"

struct ControlList;

// ---- 1. The caption table ---------------------------------------------------------------------

// The skin builder a control's bitmaps are made with; it also says how they are freed.
enum class CaptionSkin : uint8_t {
    TopBarButton,    // renderTopBarButtonSkin; three bitmaps and the mask
    TabButton,       // renderTabButtonSkin; six and the mask
    Button,          // renderButtonSkin
    ColourButton,    // renderColorButtonSkin
    IconCaption,     // renderIconCaptionButtonSkin with the icon set at `icons[0]`
    Toggle,          // renderToggleButtonSkin: off set icons[0], on set icons[1]; six and the mask
    RadioButton,     // renderRadioButtonSkin; six and the mask
    SmallRadio,      // renderSmallRadioSkin; six and the mask
    Choice,          // renderChoiceButtonSkinOnFirstDraw with `entries` entries; six, the mask and the value table
    Count
};

// A skin-image position of an icon set: three 28 x 32 pieces at x, x + 29, x + 58.
struct SkinIconSet {
    int16_t x, y;
};

struct CaptionRow {
    uint32_t id;
    CaptionSkin skin;
    int16_t text;          // UiTextId (toggles: the off caption)
    int16_t onText;        // toggles: the on caption
    int16_t entries;       // choices: entries used
    SkinIconSet icons[2];
};

// The 234 rows, in building order.
extern const CaptionRow* const kCaptionRows;
extern const size_t kCaptionRowCount;
// The standard toggle look: off and on icon sets.
constexpr SkinIconSet kToggleOffLook{550, 339}, kToggleOnLook{463, 339};

// The Route tab's stage choice (kRouteStageChoice, editor/control_registry_choices.h)
// has its entry count set around the build like Easy Assist's (kEasyStageChoice,
// editor/control_registry.h).

// ---- 2. Building and freeing -------------------------------------------------------------------

// The 28 x 32 RGBA skin piece cut at (x, y) of the skin image; null when no piece is.
const uint8_t* skinIconAt(int32_t x, int32_t y);
// Builds the bitmaps of every row's control in `list` with the UI texts of the
// current language; builder failures are passed over.
void setControlCaptionsIn(ControlList* list);
// Frees exactly those bitmaps, each by the kind of skin it was built with, and nulls them.
void freeCaptionBitmapsIn(ControlList* list);
// The same on editorControlList (preview.h).
void setControlCaptions();
void freeCaptionBitmaps();
