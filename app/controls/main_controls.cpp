// main_controls.cpp: creation of the main window's controls from the tables.
//
// Sections
//   1. Services, origins, places and project values
//   2. The creation plan (every row in creation order)
//   3. Static text buffers
//   4. One adder per shape
//   5. createMainControls, the package choice 3700, freeing
//   6. Dump
#include "app/controls/main_controls.h"

#include "app/controls/main_controls_rows.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/layout.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/font.h"
#include "gui/gui.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "gui/skins/skins_on_first_use.h"
#include "project/project.h"
#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace main_controls {

// ---- 1. Services, origins, places and project values ------------------------------

namespace {
// The object catalogue's own tables where the services name none.
MainControlServices withCatalogueDefaults(MainControlServices s) {
    // Fills only the services left null, so buildPackageChoice can call these three without a
    // check. The other services may stay null and are tested where they are used. The lambdas
    // capture nothing and read the catalogue globals at each call, so a catalogue loaded later is
    // still seen.
    if (!s.packageCount) s.packageCount = [] { return std::clamp<int32_t>(packageCount, 0, kPackageSlots); };
    if (!s.packageDisplayName)
        s.packageDisplayName = [](int32_t i) { return packageText(i, uint32_t(packageTable[i].displayNameId)); };
    if (!s.cataloguePackageIndex) s.cataloguePackageIndex = [] { return currentPackage; };
    return s;
}

// Holds the defaults from static initialisation on, so the getters work before
// setMainControlServices is called. A later set replaces the whole struct, and services left null
// there get the defaults again or stay null; nothing is merged with the earlier set.
MainControlServices gServices = withCatalogueDefaults(MainControlServices{});
}  // namespace

// Turns an anchor and offset into a window x. Tabs centres a block 990 wide and Easy one 440 wide:
// at width 1920 they start at 465 and 740. Export is then 1345, or 1070 with easyAssist set. Below
// 990 the Tabs origin goes negative, for example -45 at width 900.
int32_t placeX(XPlace p, const MainControlOrigins& o) {
    const int32_t tabs = (o.width - 990) / 2, easy = (o.width - 440) / 2;
    const bool easyAssist = projectHeader.easyAssist != 0;
    switch (p.anchor) {
    case XAnchor::Left: return p.offset;
    case XAnchor::Side: return o.sideX + p.offset;
    case XAnchor::Right: return o.width + p.offset;
    case XAnchor::Tabs: return tabs + p.offset;
    case XAnchor::Easy: return easy + p.offset;
    case XAnchor::Project: return (easyAssist ? easy : tabs) + p.offset;
    case XAnchor::Export: return (easyAssist ? easy + 330 : tabs + 880) + p.offset;
    }
    // Reached only by an anchor value outside the enum; its offset then counts from the left edge.
    return p.offset;
}

// Rows are 28 apart and start 85 below sideY, easy rows 39 below it. With sideY 19, row 3 without
// offset lands at 19 + 85 + 84 = 188, and easy row 3 at 142.
int32_t placeY(YPlace p, const MainControlOrigins& o) {
    switch (p.anchor) {
    case YAnchor::Top: return p.offset;
    case YAnchor::Row: return o.sideY + 85 + 28 * p.row + p.offset;
    case YAnchor::EasyRow: return o.sideY + 39 + 28 * p.row + p.offset;
    case YAnchor::View: return o.viewY + p.offset;
    case YAnchor::Bottom: return o.height + p.offset;
    case YAnchor::Side: return o.sideY + p.offset;
    }
    return p.offset;
}

namespace {

// A style number outside the table reads style 0, so a stray project value can't index past
// fontStyles.
int32_t fontStyleSize(int32_t style) {
    if (style < 0 || style >= kFontStyleCount) style = 0;
    return projectHeader.fontStyles[style].fontSize;
}
// For optional services: an unset one counts as 0.
int32_t serviceValue(int32_t (*read)()) { return read ? read() : 0; }

// One reader per Source, found by position. The readers look at the project header when called, so
// a row shows the project as it is at creation time. Readers that cast through uint16_t yield
// 0..65535, those through int8_t -128..127.
struct SourceInfo {
    const char* name;
    int32_t (*read)();
};
// Field offsets are those of the stored project header.
const SourceInfo kSources[] = {
    {"none", [] { return 0; }},
    {"SidePanelTab", [] { return int32_t(projectHeader.sidePanelTab); }},
    {"RoutePage", [] { return int32_t(projectHeader.sidePanelPages[0]); }},           // +156
    {"ObjectsPage", [] { return int32_t(projectHeader.sidePanelPages[1]); }},         // +158
    {"TextsPage", [] { return int32_t(projectHeader.panelOptions3704[3]); }},         // +3710
    {"CameraPage", [] { return int32_t(projectHeader.panelOptions3704[0]); }},        // +3704
    {"OpticalFxPage", [] { return int32_t(projectHeader.sidePanelPages[2]); }},       // +160
    {"ToolsPage", [] { return projectHeader.option3748; }},                            // +3748
    {"StopoverObjectPage", [] { return int32_t(uint16_t(projectHeader.sidePanelPages[4])); }},   // +164
    {"HeadObjectPage", [] { return int32_t(uint16_t(projectHeader.sidePanelPages[5])); }},       // +166
    {"StopoverTextPage", [] { return int32_t(uint16_t(projectHeader.sidePanelPages[3])); }},     // +162
    {"FreeObjectPage", [] { return int32_t(uint16_t(projectHeader.sidePanelPages[6])); }},       // +168
    {"FreeTextPage", [] { return int32_t(uint16_t(projectHeader.sidePanelPages[7])); }},         // +170
    {"CameraEditPage", [] { return int32_t(projectHeader.option3694); }},              // +3694
    {"FlyInOutShown", [] { return int32_t(int8_t(projectHeader.flyMoves2988[4])); }},  // +2992
    {"SunArrivalShown", [] { return int32_t(int8_t(projectHeader.option110)); }},      // +110
    {"ShowRouteCourse", [] { return int32_t(projectHeader.viewSwitches2412[0]); }},    // +2412
    {"ShowObjects", [] { return int32_t(projectHeader.viewSwitches2412[1]); }},
    {"ShowHeadObjects", [] { return int32_t(projectHeader.viewSwitches2412[2]); }},
    {"ShowTexts", [] { return int32_t(projectHeader.viewSwitches2412[3]); }},
    {"ViewObjectsByTimeline", [] { return int32_t(projectHeader.option3672); }},       // +3672
    {"CameraView", [] { return int32_t(projectHeader.viewMode); }},                    // +15174
    // +3850: the route display size of the Camera tab.
    {"CameraRouteViewSize", [] { return int32_t(projectHeader.routeViewSizeEditor); }},
    {"CurrentRoute", [] { return projectHeader.currentSlot; }},
    {"CurrentFontStyle", [] { return int32_t(projectHeader.currentFontStyle); }},
    {"CurrentStyleFontSize", [] { return fontStyleSize(projectHeader.currentFontStyle); }},
    {"EasyFontSize", [] { return fontStyleSize(0); }},
    {"EasyCompassRose", [] { return int32_t(projectHeader.compassRosePreset); }},     // +3049
    {"EasyViewpoint", [] { return int32_t(projectHeader.navigationBallPreset); }},    // +3051
    {"EditorSunPositioning", [] { return serviceValue(gServices.editorSunPositioning); }},
};
// Checks the count only. Two entries in the wrong order still compile and swap their values, so a
// new Source needs its reader at the same position as in the enum.
static_assert(sizeof kSources / sizeof kSources[0] == size_t(Source::Count), "one reader per value source");

}  // namespace

// Indexes without a range check: s must be below Source::Count.
int32_t sourceValue(Source s) { return kSources[int(s)].read(); }
const char* sourceName(Source s) { return kSources[int(s)].name; }

// ---- 2. The creation plan ---------------------------------------------------------------

// Held for the whole run (never destroyed, so lists freed by static destructors still find it).
const char* keepName(const char* a, const char* b, const char* c) {
    // A deque, because push_back leaves the existing strings where they are, so pointers returned
    // earlier stay valid; a growing vector would move them. Each call stores a new string, even
    // for a repeated name, and no part may be null.
    static std::deque<std::string>* names = new std::deque<std::string>;
    names->push_back(std::string(a) + b + c);
    return names->back().c_str();
}

namespace {

// Appends copies of the rows in table order; a count of 0 adds nothing.
void appendTable(std::vector<Row>& plan, const RowTable& t) { plan.insert(plan.end(), t.rows, t.rows + t.count); }

// The order here decides the order in which controls are added and text buffers are handed out.
// callbackNames also takes the first row with a given id. Inserting a part in the middle therefore
// shifts the list positions and buffers of all that follow.
std::vector<Row> buildPlan() {
    std::vector<Row> plan;
    // Only spares reallocation; a plan of another length still comes out right.
    plan.reserve(kMainControlCount);
    for (const RowTable* t : {&kTopBarRows, &kViewAreaRows, &kToolbarRows, &kTimelineRows, &kSideHeadRows,
                              &kRouteStageRows, &kRouteLineRows})
        appendTable(plan, *t);
    appendElementPart(plan, ElementPart::StopoverObject);
    appendElementPart(plan, ElementPart::HeadObject);
    appendElementPart(plan, ElementPart::StopoverText);
    appendTable(plan, kCameraGlobalRows);
    appendCameraKeyRows(plan);
    appendTable(plan, kRouteGlobalRows);
    appendElementPart(plan, ElementPart::TextSettings);
    appendElementPart(plan, ElementPart::FreeObject);
    appendElementPart(plan, ElementPart::Catalogue);
    appendElementPart(plan, ElementPart::FreeObjectFadeEffects);
    appendElementPart(plan, ElementPart::FreeTexts);
    for (const RowTable* t : {&kFxSizeRows, &kFxLightRows, &kFxGuideRows, &kFxProfileRows, &kFxSceneRows,
                              &kTimeZoneRows, &kToolsInvertRows, &kToolsCopyRows, &kEasyStageRows,
                              &kEasyViewRows})
        appendTable(plan, *t);
    return plan;
}

}  // namespace

// Built at the first call and kept for the whole run, so references to its rows stay valid, also
// for freeMainControlImages called during static destruction. Rows name their value source instead
// of holding the value, so one plan serves every project.
const std::vector<Row>& creationPlan() {
    static const std::vector<Row>* plan = new std::vector<Row>(buildPlan());
    return *plan;
}

namespace {

// ---- 3. Static text buffers ---------------------------------------------------------------

constexpr int32_t kValueFieldUnits = 20, kValueFieldCapacity = 16;
// The whole value field pool takes 320 * 20 units of 2 bytes, 12800 bytes.
constexpr int32_t kMaxValueFields = 320;
constexpr int32_t kOwnTextUnits = 32;
constexpr int32_t kMaxOwnTexts = 4;
// Static, so the pointers given to the text fields outlive createMainControls and its cursor.
// Fields are told a capacity of 16, which leaves 4 units of each buffer unused.
char16_t gValueFields[kMaxValueFields][kValueFieldUnits];
char16_t gOwnTexts[kMaxOwnTexts][kOwnTextUnits];
// Addressed by fixed line number through mainTextLineBuffer. Unlike the two pools above, these
// aren't emptied by a creation, so their text carries over when the controls are made again.
char16_t gTextLines[5][kTextLineUnits];

// Hands out the buffers in creation order; a creation starts from the first again.
struct BufferCursor {
    // Both counters start at 0 in each createMainControls call. With an unchanged plan a field
    // gets the same buffer as before; a second list made this way shares its buffers with the
    // first.
    int32_t valueFields = 0;
    int32_t ownTexts = 0;
    char16_t* nextValueField() {
        // With the pool used up the field is still added, but with a null buffer. Raise
        // kMaxValueFields when rows with a value field are added beyond 320.
        if (valueFields >= kMaxValueFields) return nullptr;
        char16_t* b = gValueFields[valueFields++];
        // Makes the buffer an empty string; old units behind the terminator remain.
        b[0] = 0;
        return b;
    }
    char16_t* nextOwnText() {
        // Only text field rows without a line buffer draw from this pool, so four of them exhaust
        // it.
        if (ownTexts >= kMaxOwnTexts) return nullptr;
        char16_t* b = gOwnTexts[ownTexts++];
        b[0] = 0;
        return b;
    }
};

// ---- 4. One adder per shape ----------------------------------------------------------------

struct Placed {
    // A row's rectangle in window coordinates, after anchors and standard sizes have been applied.
    int32_t x, y, w, h;
};
// Lives only as long as one createMainControls call. Skin callbacks run later, so they must
// capture what they need by value and never this context.
struct AddContext {
    ControlList* list;
    const MainControlOrigins& origins;
    BufferCursor& buffers;
};

// Names are resolved while the controls are created, so the services must be set before
// createMainControls. Without a name or a lookup service the control gets a null callback.
ControlCallback callbackNamed(const char* name) {
    return (name && gServices.callbackNamed) ? gServices.callbackNamed(name) : nullptr;
}
// The cast checks nothing: the function registered under the name must really have type F, since a
// call through another function type is undefined.
template <typename F>
F namedAs(const char* name) { return reinterpret_cast<F>(callbackNamed(name)); }

// Checked state: group members by their index, others by the value.
int32_t checkedOf(const Row& row) {
    // Without a source the row's fixed value is taken as it stands, not reduced to 0 or 1.
    if (row.source == Source::None) return row.value;
    const int32_t v = sourceValue(row.source);
    switch (row.shape) {
    case Shape::TabButton:
        // A page number outside 0..4 selects the last tab, so the group never starts with none
        // chosen. With 5 entries and value 7, only index 4 gets 1.
        if (v < 0 || v > 4) return row.index == row.entries - 1 ? 1 : 0;
        return v == row.index ? 1 : 0;
    case Shape::Radio: case Shape::IconRadio: case Shape::SharedIconRadio: case Shape::PageButton:
        // Exactly the member whose index equals the value is checked; a value that matches no
        // index leaves the group without a choice.
        return v == row.index ? 1 : 0;
    default: return v != 0 ? 1 : 0;
    }
}
int32_t valueOf(const Row& row) { return row.source == Source::None ? row.value : sourceValue(row.source); }

// The three icons of a reference (null when the set has none).
void iconTriple(IconRef icon, const uint8_t* out[3]) {
    // Cleared first, so the early returns for IconSet::None and for a triple out of range both
    // leave three nulls.
    out[0] = out[1] = out[2] = nullptr;
    uint8_t* const* set = nullptr;
    int32_t count = 0;
    switch (icon.set) {
    case IconSet::Icons28: set = iconButtonIcons28; count = 126; break;
    case IconSet::Icons36: set = iconButtonIcons36; count = 63; break;
    case IconSet::Toolbar: set = toolbarIcons; count = 33; break;
    case IconSet::Caption28: set = captionIcons28; count = 18; break;
    case IconSet::CheckMarks: set = checkMarkIcons; count = 6; break;
    case IconSet::Command28: set = commandIcons28; count = 51; break;
    case IconSet::None: return;
    }
    // Each triple is three consecutive images in the order normal, hover, pressed. In the toolbar
    // set of 33, triple 10 uses 30..32; triple 11 would start at 33 and yields nulls. The count of
    // a set must grow along with its array.
    const int32_t at = icon.triple * 3;
    if (at < 0 || at + 2 >= count) return;
    for (int i = 0; i < 3; ++i) out[i] = set[at + i];
}

// Packs three bytes with the first one highest: 0x20, 0x40, 0x60 become 0x204060. A null pointer
// gives 0, which is black.
uint32_t rgbOf(const uint8_t* p) { return p ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) : 0; }

// Takes the next buffer of the pool at each call, so the order of calls decides which field owns
// which buffer.
void addValueField(const AddContext& cx, int32_t x, int32_t y, int32_t w, uint32_t filter, uint16_t id) {
    addTextField(cx.list, x, y, w, 16, 0x1000 | filter, id, cx.buffers.nextValueField(), kValueFieldCapacity,
                 uiFonts[0], 0x202020, rgbOf(insetFillColor), insetFramePieces, 8);
}

void addLabelRow(const AddContext& cx, const Row& row, const Placed& p) {
    addLabel(cx.list, p.x, p.y, p.w, p.h, row.flags, row.id);
}

// Knob, left and right step buttons touching it, and the value field 106 right of the knob, 6 lower.
// The knob starts inside its range: a project value below it (a font size before
// the first project has its font styles) starts at the minimum.
void addSettingRow(const AddContext& cx, const Row& row, const Placed& p) {
    // Needs minimum <= maximum, since std::clamp is undefined otherwise. A value of 0 in a range
    // of 8..72 starts at 8; the project value itself isn't changed.
    const int32_t value = std::clamp(valueOf(row), row.minimum, row.maximum);
    // Uses only p.x and p.y; the sizes are fixed. A knob at x 100 covers 100..180, its step
    // buttons start at 82 and 180, and the field starts at 206, 8 past the right button. All
    // images are shared ones, hence ownsImages is false for this shape.
    addKnob(cx.list, p.x, p.y, 80, 24, 0, row.id, row.minimum, row.maximum, value, 8, 0, knobImages[0],
            knobImages[0], knobImages[1], knobImages[2], namedAs<ControlValueCallback>(row.callback));
    addButton(cx.list, p.x - 18, p.y, 18, 24, 1, row.left, stepButtonImages[0], stepButtonImages[1],
              stepButtonImages[2], nullptr);
    addButton(cx.list, p.x + 80, p.y, 18, 24, 1, row.right, stepButtonImages[3], stepButtonImages[4],
              stepButtonImages[5], nullptr);
    // For this shape w and flags describe the value field: w is its width, 91 when not positive,
    // and flags its input filter. A field id of 0 means no field, and then no buffer is used up.
    if (row.field) addValueField(cx, p.x + 106, p.y + 6, row.w > 0 ? row.w : 91, row.flags, row.field);
}

void addChoiceRow(const AddContext& cx, const Row& row, const Placed& p) {
    addChoiceButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, valueOf(row), row.entries, 1, nullptr, nullptr,
                    nullptr, nullptr, popupFramePieces, 9, nullptr);
}

void addPictureChoiceRow(const AddContext& cx, const Row& row, const Placed& p) {
    // The entry count comes from the preset table, not from row.entries, and the choice starts at
    // entry 0 whatever the row's value or source says.
    addChoiceButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, 0, kTransportPresetCount, 1, nullptr, nullptr, nullptr,
                    nullptr, popupFramePieces, 9, nullptr);
    renderPictureChoiceSkinOnFirstDraw(cx.list, row.id, transportPresetStrip, kTransportPresetCount);
}

void addToggleRow(const AddContext& cx, const Row& row, const Placed& p) {
    addToggle(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr);
    // A negative captionOff means no skin is requested here. Only captionOff is tested, so a row
    // that has it must have a valid captionOn too.
    if (row.captionOff < 0) return;
    // The captions are copied into the closure because it runs at the control's first use, long
    // after this function has returned. They stay as they were at creation, so a change of texts
    // needs new controls. The check-mark images, in contrast, are read when the closure runs.
    renderSkinOnFirstUse(cx.list, row.id, [off = std::u16string(uiText(row.captionOff)),
                                           on = std::u16string(uiText(row.captionOn))](ControlList* l, uint32_t id) {
        return renderToggleButtonSkin(l, id, off.c_str(), on.c_str(), checkMarkIcons[0], checkMarkIcons[1],
                                      checkMarkIcons[2], checkMarkIcons[3], checkMarkIcons[4], checkMarkIcons[5]);
    });
}

void addCheckBoxRow(const AddContext& cx, const Row& row, const Placed& p) {
    // These images are shared by all check boxes, so the shape must not be marked as owning them.
    addToggle(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), smallToggleImages[0], smallToggleImages[1],
              smallToggleImages[2], smallToggleImages[3], smallToggleImages[4], smallToggleImages[5], nullptr);
}

void addPushButtonRow(const AddContext& cx, const Row& row, const Placed& p) {
    // Only the over-background bit of the row's flags gets through; others are dropped, and 1 is
    // always set.
    addButton(cx.list, p.x, p.y, p.w, p.h, 1 | (row.flags & kControlOverBackground), row.id, nullptr, nullptr,
              nullptr, nullptr);
}

void addColourButtonRow(const AddContext& cx, const Row& row, const Placed& p) {
    addPushButtonRow(cx, row, p);
    // The button itself exists at this point; a negative caption only means it gets no skin from
    // here.
    if (row.captionOff < 0) return;
    renderSkinOnFirstUse(cx.list, row.id, [caption = std::u16string(uiText(row.captionOff))](ControlList* l,
                                                                                             uint32_t id) {
        return renderColorButtonSkin(l, id, caption.c_str());
    });
}

void addCaptionIconRow(const AddContext& cx, const Row& row, const Placed& p) {
    addPushButtonRow(cx, row, p);
    const uint8_t* icons[3];
    iconTriple(row.icon, icons);
    if (row.captionOff < 0) return;
    // The icon pointers are taken now, not when the skin is rendered, so the icon sets must be
    // loaded before createMainControls. The caption is copied for the same delayed run.
    renderSkinOnFirstUse(cx.list, row.id, [caption = std::u16string(uiText(row.captionOff)), n = icons[0],
                                           h = icons[1], pr = icons[2]](ControlList* l, uint32_t id) {
        return renderIconCaptionButtonSkin(l, id, caption.c_str(), n, h, pr);
    });
}

void addIconButtonRow(const AddContext& cx, const Row& row, const Placed& p) {
    addButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, nullptr, nullptr, nullptr, nullptr);
    const uint8_t* icons[3];
    iconTriple(row.icon, icons);
    // Requested even when the triple is empty; the renderer then receives three null icons.
    renderSkinOnFirstUse(cx.list, row.id, [n = icons[0], h = icons[1], pr = icons[2], at = row.position](
                                              ControlList* l, uint32_t id) {
        return renderIconButtonSkin(l, id, n, h, pr, at);
    });
}

void addToolbarRow(const AddContext& cx, const Row& row, const Placed& p) {
    addButton(cx.list, p.x, p.y, p.w, p.h, 1 | (row.flags & kControlOverBackground), row.id, nullptr, nullptr,
              nullptr, nullptr);
    const uint8_t* icons[3];
    iconTriple(row.icon, icons);
    renderSkinOnFirstUse(cx.list, row.id, [n = icons[0], h = icons[1], pr = icons[2], at = row.position](
                                              ControlList* l, uint32_t id) {
        return renderToolbarButtonSkin(l, id, n, h, pr, at);
    });
}

// The six state images of an icon toggle made from the six check-mark images.
int32_t renderCheckMarkToggle(ControlList* list, uint32_t id) {
    // Searched by id at render time, because the control's position in the list isn't known to the
    // callback.
    int32_t i = findControl(list, id);
    if (i < 0) return -1;
    Control& c = list->items[i];
    // Three bytes per pixel; a 28 x 24 toggle takes 2016 bytes per state. The cast comes first so
    // that the product is computed in size_t.
    const size_t bytes = size_t(c.width) * c.height * 3;
    // The order is the state number that skinStateWanted expects: off states 0..2, then on states
    // 3..5.
    const uint8_t** fields[6] = {&c.normalImage, &c.hoverImage, &c.pressedImage,
                                 &c.onNormalImage, &c.onHoverImage, &c.onPressedImage};
    // Allocates only states that are wanted now and have no image yet. Skipping existing ones
    // keeps images of an earlier run from being overwritten and leaked.
    for (int k = 0; k < 6; ++k)
        if (!*fields[k] && skinStateWanted(k)) *fields[k] = static_cast<uint8_t*>(memAlloc(bytes));
    return renderIconToggleSkin(list, id, checkMarkIcons[0], checkMarkIcons[1], checkMarkIcons[2],
                                checkMarkIcons[3], checkMarkIcons[4], checkMarkIcons[5], kSingle);
}

void addIconToggleRow(const AddContext& cx, const Row& row, const Placed& p) {
    addToggle(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr);
    // This set supplies separate images for off and on, six in all, while a triple carries three.
    // It therefore bypasses iconTriple, and the row's triple and position have no effect.
    if (row.icon.set == IconSet::CheckMarks) {
        renderSkinOnFirstUse(cx.list, row.id, renderCheckMarkToggle);
        return;
    }
    const uint8_t* icons[3];
    iconTriple(row.icon, icons);
    renderSkinOnFirstUse(cx.list, row.id, [n = icons[0], h = icons[1], pr = icons[2], at = row.position](
                                              ControlList* l, uint32_t id) {
        return renderIconToggleSkinSimple(l, id, n, h, pr, at);
    });
}

// Radios with icons: their hover image is also the on-pressed image.
void addIconRadioRow(const AddContext& cx, const Row& row, const Placed& p) {
    // Serves both icon radios and page buttons, which differ only in standard size. index and
    // entries tell the control its place in the group, so the members of a group need consecutive
    // rows with matching counts.
    addRadioButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), row.index, row.entries, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint8_t* icons[3];
    iconTriple(row.icon, icons);
    renderSkinOnFirstUse(cx.list, row.id, [n = icons[0], h = icons[1], pr = icons[2], at = row.position](
                                              ControlList* l, uint32_t id) {
        return renderIconRadioSkin(l, id, n, h, pr, at);
    });
}

// Adds the radio without images. Shared icon radios come through here too and get theirs from
// shareAlignmentImages afterwards.
void addRadioRow(const AddContext& cx, const Row& row, const Placed& p) {
    addRadioButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), row.index, row.entries, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void addTabRow(const AddContext& cx, const Row& row, const Placed& p) {
    addTabButton(cx.list, p.x, p.y, p.w, p.h, 1, row.id, checkedOf(row), row.index, row.entries, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

void addTextFieldRow(const AddContext& cx, const Row& row, const Placed& p) {
    char16_t* buffer = row.buffer > 0 ? mainTextLineBuffer(row.buffer - 1) : cx.buffers.nextOwnText();
    addTextField(cx.list, p.x, p.y, p.w, p.h, row.flags, row.id, buffer, row.entries, uiFonts[0], 0x202020,
                 rgbOf(insetFillColor), insetFramePieces, 8);
}

void addImageAreaRow(const AddContext& cx, const Row& row, const Placed& p) {
    addImageArea(cx.list, p.x, p.y, p.w, p.h, 0, row.id, nullptr);
}

// Scroll bars: total and visible, negative ones counted from the window width.
void addScrollBarRow(const AddContext& cx, const Row& row, const Placed& p) {
    // For this shape minimum holds the total and maximum the visible amount. At width 1920 a value
    // of -350 becomes 1570, so the bar follows the window size given at creation.
    const int32_t total = row.minimum < 0 ? cx.origins.width + row.minimum : row.minimum;
    const int32_t visible = row.maximum < 0 ? cx.origins.width + row.maximum : row.maximum;
    addScrollBar(cx.list, p.x, p.y, p.w, p.h, 0, row.id, 0, total, visible, 12, 3, panelScrollBarPieces[0],
                 panelScrollBarPieces[1], panelScrollBarPieces[2], panelScrollBarPieces[3], panelScrollBarPieces[4],
                 panelScrollBarPieces[5], namedAs<ControlChangeCallback>(row.callback));
}

void addDragAreaRow(const AddContext& cx, const Row& row, const Placed& p) {
    addDragArea(cx.list, p.x, p.y, p.w, p.h, 0, row.id, namedAs<ControlAreaCallback>(row.callback),
                namedAs<ControlAreaCallback>(row.callback2), namedAs<ControlAreaCallback>(row.callback3));
}

void addDragSourceRow(const AddContext& cx, const Row& row, const Placed& p) {
    // row.value is passed directly, not through valueOf, so a source on such a row has no effect.
    addDragSource(cx.list, p.x, p.y, p.w, p.h, 0, row.id, row.value, namedAs<ControlDropCallback>(row.callback),
                  namedAs<ControlDragPressCallback>(row.callback2));
}

// Describes how rows of one shape are built and released; the adder and ownsImages must agree. An
// adder that has a skin rendered needs true, or the images are never released. One that passes
// shared images needs false, or they would be freed while other controls still use them.
struct ShapeInfo {
    const char* name;
    // A size of 0 means the row must give its own w and h; otherwise the control comes out empty.
    int16_t width, height;   // standard size
    void (*add)(const AddContext&, const Row&, const Placed&);
    bool ownsImages;         // images made here, released by freeMainControlImages
};
// Indexed by Shape, so the order must be that of the enum.
const ShapeInfo kShapes[] = {
    {"label", 115, 23, addLabelRow, false},
    {"setting", 80, 24, addSettingRow, false},
    {"choice", 215, 24, addChoiceRow, false},
    {"pictures", 215, 24, addPictureChoiceRow, true},
    {"toggle", 215, 24, addToggleRow, true},
    {"checkbox", 23, 20, addCheckBoxRow, false},
    {"button", 215, 24, addPushButtonRow, false},
    {"colour", 215, 24, addColourButtonRow, true},
    {"captionicon", 215, 24, addCaptionIconRow, true},
    {"iconbutton", 28, 24, addIconButtonRow, true},
    {"icontoggle", 28, 24, addIconToggleRow, true},
    {"iconradio", 28, 24, addIconRadioRow, true},
    {"sharedradio", 28, 24, addRadioRow, false},
    {"page", 36, 33, addIconRadioRow, true},
    {"radio", 79, 24, addRadioRow, false},
    {"tab", 110, 24, addTabRow, false},
    {"toolbar", 36, 33, addToolbarRow, true},
    {"textfield", 91, 16, addTextFieldRow, false},
    {"imagearea", 0, 0, addImageAreaRow, false},
    {"scrollbar", 0, 0, addScrollBarRow, false},
    {"dragarea", 0, 0, addDragAreaRow, false},
    {"dragsource", 0, 0, addDragSourceRow, false},
};
// Guards the count, not the order, of the entries.
static_assert(sizeof kShapes / sizeof kShapes[0] == size_t(Shape::Count), "one adder per shape");

// Rectangle of a row; widths of 0 or less than 0 are the standard one or W + w.
Placed placeRow(const Row& row, const MainControlOrigins& o) {
    const ShapeInfo& s = kShapes[int(row.shape)];
    Placed p{placeX(row.x, o), placeY(row.y, o), s.width, s.height};
    // Without this return w would be taken for the knob's own width; addSettingRow reads row.w
    // itself.
    if (row.shape == Shape::SettingRow) return p;   // w is the value field's width
    if (row.w > 0) p.w = row.w;
    // At width 1920 a w of -350 gives 1570. A w of 0 keeps the standard width, and a height of 0
    // or less keeps the standard height.
    if (row.w < 0) p.w = o.width + row.w;
    if (row.h > 0) p.h = row.h;
    return p;
}

// The images of `owner` shown by c, those c's draws need made first.
void showOwnersImages(ControlList* list, uint32_t ownerId, Control& c, uint32_t states) {
    // Looked up at draw time. If the owner has gone, c keeps what it has.
    const int32_t owner = findControl(list, ownerId);
    if (owner < 0) return;
    Control& o = list->items[owner];
    // Must come before the copies: a state still pending in the owner has no image yet, and c
    // would copy a null pointer.
    makePendingStates(o, states);
    // The pointers are borrowed. The owner remains the one to free them, which is why
    // freeMainControlImages only clears them in c.
    c.normalImage = o.normalImage;
    c.hoverImage = o.hoverImage;
    c.pressedImage = o.pressedImage;
    c.onNormalImage = o.onNormalImage;
    c.onHoverImage = o.onHoverImage;
    c.onPressedImage = o.onPressedImage;
    c.alphaMask = o.alphaMask;
}

// The alignment radios of the texts show the images rendered for 5301-5303,
// each state when the radio first draws it.
void shareAlignmentImages(ControlList* list) {
    // Must run after all rows have been added, since it needs both the radio and its owner in the
    // list.
    for (const Row& row : creationPlan()) {
        if (row.shape != Shape::SharedIconRadio) continue;
        int32_t i = findControl(list, row.id);
        // For this shape label holds the id of the control whose images are shown. If either
        // control is absent the radio stays without images.
        if (i < 0 || findControl(list, row.label) < 0) continue;
        const uint32_t ownerId = row.label;
        // The closure keeps the list pointer and the owner's id, not a Control pointer, so it
        // finds the owner even if items moves. The list object must stay at its address while
        // states are pending.
        setPendingStates(list->items[i], kAllStates, [list, ownerId](Control& c, uint32_t states) {
            showOwnersImages(list, ownerId, c, states);
        });
    }
}

// The upper bound comes first, so a negative frame total still ends at 0. Frame 500 of a 300 frame
// animation becomes 300: the total itself is an allowed frame.
void clampCurrentFrame() {
    const int32_t last = totalAnimationFrames();
    if (currentFrame > last) currentFrame = last;
    if (currentFrame < 0) currentFrame = 0;
}

}  // namespace
}  // namespace main_controls

using namespace main_controls;

// ---- 5. Creation --------------------------------------------------------------------------

void setMainControlServices(const MainControlServices& services) { gServices = withCatalogueDefaults(services); }
// Returns the live struct; a reference kept by the caller shows later changes.
const MainControlServices& mainControlServices() { return gServices; }

// Origins from plain sizes, with a side panel 350 wide starting 19 below the top: width 1920 gives
// sideX 1570.
MainControlOrigins mainControlOriginsFor(int32_t width, int32_t height, int32_t viewY) {
    MainControlOrigins o;
    o.width = width;
    o.height = height;
    o.sideX = width - 350;
    o.sideY = 19;
    o.viewY = viewY;
    return o;
}

// Same origins taken from a computed layout. The View anchor counts from the top of the timeline
// area, not from the view above it.
MainControlOrigins mainControlOriginsOf(const ScreenLayout& layout) {
    MainControlOrigins o;
    o.width = layout.windowWidth;
    o.height = layout.windowHeight;
    o.sideX = layout.sidePanel.x;
    o.sideY = layout.sidePanel.y;
    o.viewY = layout.timelineArea.y;
    return o;
}

char16_t* mainTextLineBuffer(int32_t line) {
    return (line >= 0 && line < 5) ? gTextLines[line] : nullptr;
}

// Adds every row, then does the steps that look controls up by id: shared images, package list,
// captions, tooltips. Those steps must stay behind the loop, as they need the controls to exist.
// It only adds; the list isn't emptied and older images aren't released first.
void createMainControls(ControlList* list, const MainControlOrigins& origins) {
    if (!list) return;
    clampCurrentFrame();
    BufferCursor buffers;
    AddContext cx{list, origins, buffers};
    for (const Row& row : creationPlan()) kShapes[int(row.shape)].add(cx, row, placeRow(row, origins));
    shareAlignmentImages(list);
    buildPackageChoice(list);
    // An optional hook, called once all controls are in the list and the package choice is filled.
    if (gServices.setControlCaptions) gServices.setControlCaptions(list);
    // The colour is the first three bytes of skinCaptionColors; without a loaded font the step is
    // skipped.
    if (uiFonts[0]) setFontColor(uiFonts[0], rgbOf(skinCaptionColors));
    // The toolbar buttons are also switched visible here, unlike the controls in the loops below.
    for (const ToolbarButtonDef& d : kToolbarButtons) {
        setControlVisible(list, d.id, 1);
        setControlTooltip(list, d.id, d.tooltip);
    }
    for (int32_t i = 0; i < kMainTooltipCount; ++i) setControlTooltip(list, kMainTooltips[i].id, kMainTooltips[i].text);
    for (const ViewButtonDef& d : kViewButtons) setControlTooltip(list, d.id, d.tooltip);
    for (const ViewToggleDef& d : kViewToggles) setControlTooltip(list, d.id, d.tooltip);
    // Entries of this table may have no tooltip, marked by 0, and are skipped.
    for (const PageControlDef& d : kPageControls)
        if (d.tooltip) setControlTooltip(list, d.id, d.tooltip);
    for (const PageStripRadioDef& d : kPageStripRadios) setControlTooltip(list, d.id, d.tooltip);
    for (const EasyControlDef& d : kEasyControls)
        if (d.tooltip) setControlTooltip(list, d.id, d.tooltip);
}

// Package names, then "|• Favorite|• Last used" (its leading "|" only after a
// name); a name that no longer fits the list text is left out, and the value
// table still maps every entry to its package index (count = Favourites,
// count + 1 = Last used).
void buildPackageChoice(ControlList* list) {
    // Does nothing when the list lacks the choice. It can be called again to refill the list,
    // because it releases the old bitmaps itself.
    if (!list || findControl(list, kCataloguePackageChoice) < 0) return;
    const MainControlServices& source = gServices;
    const int32_t packages = source.packageCount();
    const char16_t* tail = uiText(kTextPackageListTail);
    const size_t tailUnits = std::char_traits<char16_t>::length(tail);
    std::vector<int32_t> packageOf;   // listed entry -> package index
    size_t used = 0;
    listTextBuffer[0] = 0;
    for (int32_t i = 0; i < packages; ++i) {
        const char16_t* name = source.packageDisplayName(i);
        // A package without a name isn't listed, so list positions and package indexes can differ
        // from here on; packageOf keeps the relation.
        if (!name) continue;
        const size_t units = std::char_traits<char16_t>::length(name);
        const size_t separator = packageOf.empty() ? 0 : 1;
        // Reserves room for the tail and the terminator before taking a name. With 10 units used,
        // a name of 5 and a tail of 23, it needs 10 + 1 + 5 + 23 + 1 = 40. It continues instead of
        // stopping, so a shorter name further on may still fit.
        if (used + separator + units + tailUnits + 1 > size_t(kListTextBufferUnits)) continue;
        if (separator) listTextBuffer[used++] = u'|';
        std::memcpy(listTextBuffer + used, name, units * sizeof(char16_t));
        used += units;
        packageOf.push_back(i);
    }
    const int32_t listed = int32_t(packageOf.size());
    // With no names listed the tail's leading separator would create an empty first entry, so it
    // is skipped.
    const char16_t* from = (listed == 0 && tail[0] == u'|') ? tail + 1 : tail;
    const size_t rest = std::char_traits<char16_t>::length(from);
    // Once a name is listed this holds, as each accepted name left room for the tail; it matters
    // for a tail that alone exceeds the buffer.
    if (used + rest + 1 <= size_t(kListTextBufferUnits)) {
        std::memcpy(listTextBuffer + used, from, rest * sizeof(char16_t));
        used += rest;
    }
    listTextBuffer[used] = 0;
    // The 2 stands for the two tail entries, so the tail text must contain exactly two.
    const int32_t entries = listed + 2;
    // Sorting reorders entries, so each table slot holds an entry's unsorted number, which the
    // loop turns into a package index. With 5 packages and number 2 left out, packageOf is 0, 1,
    // 3, 4: slot value 2 becomes 3, and the tail entries 4 and 5 become 5 and 6. Counting those
    // from packages, not listed, keeps them clear of real indexes.
    int32_t* table = sortListText(entries, 0);
    if (table)
        for (int32_t k = 0; k < entries; ++k)
            table[k] = table[k] < listed ? packageOf[size_t(table[k])] : packages + (table[k] - listed);
    // The old bitmaps have the old entry count: released before the new render.
    freeToggleBitmaps(list, kCataloguePackageChoice);
    // The selection is a package index, the same numbering the table now holds, not a position in
    // the list.
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, kCataloguePackageChoice, source.cataloguePackageIndex(), entries, -1,
                      keepImage(), keepImage(), keepImage(), keepImage(), keepPointer<const uint8_t* const*>(), -1,
                      table);
    // Comes after the reset, and its entry count must equal the one given there, since the images
    // are made per entry.
    renderChoiceButtonSkinOnFirstDraw(list, kCataloguePackageChoice, listTextBuffer, entries);
}

void freeMainControlImages(ControlList* list) {
    if (!list) return;
    for (const Row& row : creationPlan()) {
        int32_t i = findControl(list, row.id);
        // Rows whose control isn't in this list are skipped, so a partly filled list can be
        // passed.
        if (i < 0) continue;
        Control& c = list->items[i];
        if (row.shape == Shape::SharedIconRadio) {
            // Drops the pending closure first, so that a later draw can't fetch the owner's images
            // again. The pointers are then cleared without freeing, because the owner's own row
            // releases them; freeing here too would release them twice.
            forgetPendingImages(c);
            c.normalImage = c.hoverImage = c.pressedImage = nullptr;
            c.onNormalImage = c.onHoverImage = c.onPressedImage = c.alphaMask = nullptr;
        } else if (kShapes[int(row.shape)].ownsImages || row.id == kCataloguePackageChoice) {
            // The package choice is named separately because buildPackageChoice has its skin
            // rendered whatever its shape says. Shapes that show shared images fall through both
            // branches and stay untouched.
            freeControlBitmaps(list, row.id);
        }
    }
}

// ---- 6. Dump ------------------------------------------------------------------------------

namespace {

// Indexed by control type, so a new type needs its name at the matching position.
const char* const kTypeNames[] = {
    "push", "slider", "toggle", "list", "click", "radio", "image", "drag", "dragsrcarea", "label",
    "scroll", "choice", "knob", "hover", "dragsrc", "text", "motion", "tab",
};
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == kControlTabButton + 1, "a name per control type");

// The callback names of a control as its row gives them.
std::string callbackNames(uint32_t id) {
    // Searches by row.id only. Step buttons and value fields of a setting carry other ids, so they
    // print "-". The names are those of the row, whether or not a function was found for them,
    // joined like "first,second".
    for (const Row& row : creationPlan()) {
        if (row.id == id) {
            std::string s;
            for (const char* n : {row.callback, row.callback2, row.callback3})
                if (n) s += (s.empty() ? "" : ",") + std::string(n);
            return s.empty() ? "-" : s;
        }
    }
    return "-";
}

}  // namespace

// Writes one line per control in list order and changes nothing, so dumps of two creations can be
// compared line by line.
void dumpMainControls(const ControlList* list, FILE* out) {
    if (!list || !out) return;
    for (int32_t i = 0; i < list->count; ++i) {
        const Control& c = list->items[i];
        // The bound keeps a type beyond the table from indexing past it; it prints "?".
        const char* type = c.type <= kControlTabButton ? kTypeNames[c.type] : "?";
        std::fprintf(out, "%4d %5u %-6s %5d %5d %4d %4d f=%05x vis=%d chk=%d", i, c.id, type, c.x, c.y, c.width,
                     c.height, c.flags, c.visible, c.checked);
        switch (c.type) {
        // A knob keeps its minimum in position and its maximum in total.
        case kControlKnob: std::fprintf(out, " val=%d range=%d..%d", c.value, c.position, c.total); break;
        case kControlChoiceButton:
            std::fprintf(out, " sel=%d entries=%d table=%d", c.selectedIndex, c.groupSize, c.valueTable ? 1 : 0);
            break;
        case kControlRadioButton: case kControlTabButton:
            std::fprintf(out, " group=%d/%d", c.groupIndex, c.groupSize);
            break;
        // The same fields mean something else here: position is the scroll position and value the
        // visible amount.
        case kControlScrollBar: std::fprintf(out, " pos=%d total=%d visible=%d", c.position, c.total, c.value); break;
        case kControlTextField: std::fprintf(out, " cap=%d", c.textCapacity); break;
        case kControlDragSource: std::fprintf(out, " opacity=%d", c.dragOpacity); break;
        default: break;
        }
        const bool images = c.normalImage || hasPendingImages(c);   // made or to be made on first draw
        std::fprintf(out, " img=%d tip=%d cb=%s\n", images ? 1 : 0, c.tooltip, callbackNames(c.id).c_str());
    }
}
