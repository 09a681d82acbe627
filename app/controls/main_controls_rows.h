// main_controls_rows.h (private to the main controls): the row of a control
// table, its places and value sources, the helpers that write rows briefly,
// and the tables of each area and page.
//
// A place is symbolic (an anchor and offsets) so the tables evaluate for any
// window size; `placeX`/`placeY` turn it into client pixels.
#pragma once

#include "app/controls/main_controls.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"

#include <cstdint>
#include <vector>

namespace main_controls {

// ---- Places -------------------------------------------------------------------------
enum class XAnchor : uint8_t {
    Left,       // 0
    Side,       // SX
    Right,      // W
    Tabs,       // (W - 990) / 2: the normal top bar
    Easy,       // (W - 440) / 2: the easy-assist top bar
    Project,    // 407: Tabs, or Easy with easyAssist
    Export,     // 416: Tabs + 880, or Easy + 330 with easyAssist
};
enum class YAnchor : uint8_t {
    Top,        // 0
    Row,        // side-panel row r: SY + 85 + 28 r
    EasyRow,    // easy-assist row k: SY + 39 + 28 k
    View,       // VY
    Bottom,     // H
    Side,       // SY
};
struct XPlace {
    XAnchor anchor;
    int16_t offset;
};
struct YPlace {
    YAnchor anchor;
    int16_t row;
    int16_t offset;
};
constexpr XPlace xl(int v) { return {XAnchor::Left, int16_t(v)}; }
constexpr XPlace xs(int v) { return {XAnchor::Side, int16_t(v)}; }
constexpr XPlace xw(int v) { return {XAnchor::Right, int16_t(v)}; }
constexpr YPlace r(int row, int d = 0) { return {YAnchor::Row, int16_t(row), int16_t(d)}; }
constexpr YPlace k(int row, int d = 0) { return {YAnchor::EasyRow, int16_t(row), int16_t(d)}; }
constexpr YPlace vy(int d) { return {YAnchor::View, 0, int16_t(d)}; }
constexpr YPlace yt(int d) { return {YAnchor::Top, 0, int16_t(d)}; }

int32_t placeX(XPlace p, const MainControlOrigins& o);
int32_t placeY(YPlace p, const MainControlOrigins& o);

// ---- Shapes ---------------------------------------------------------------------------
enum class Shape : uint8_t {
    Label,              // label, 115 x 23, right-aligned unless stated
    SettingRow,         // knob, left and right step buttons, value field (field 0: none)
    Choice,             // choice button 215 x 24, one column
    PictureChoice,      // choice of the 36 transport pictures
    Toggle,             // caption toggle 215 x 24
    CheckBox,           // toggle 23 x 20 with the skin's check-box images
    PushButton,         // caption push button
    ColourButton,       // swatch push button 215 x 24
    CaptionIconButton,  // caption push button with an icon, 215 x 24
    IconButton,         // push button 28 x 24 with icons and a group position
    IconToggle,         // toggle 28 x 24 with icons
    IconRadio,          // radio 28 x 24 with icons
    SharedIconRadio,    // radio 28 x 24 showing the images of another radio (`label`)
    PageButton,         // radio 36 x 33 with icons
    Radio,              // caption radio
    TabButton,          // tab button 110 x 24
    ToolbarButton,      // push button 36 x 33 with the toolbar frames
    TextField,          // text field with its own buffer or a shared text line
    ImageArea,
    ScrollBar,
    DragArea,
    DragSource,
    Count,
};

// Group positions of icon controls (renderIconButtonSkin).
constexpr int8_t kFirst = 1, kMiddle = 2, kLast = 4, kSingle = 8;

// Icons of the skin: a set and the index of a normal-hover-pressed triple.
enum class IconSet : uint8_t { None, Icons28, Icons36, Toolbar, Caption28, CheckMarks, Command28 };
struct IconRef {
    IconSet set;
    int8_t triple;
};
constexpr IconRef i28(int t) { return {IconSet::Icons28, int8_t(t)}; }
constexpr IconRef i36(int t) { return {IconSet::Icons36, int8_t(t)}; }
constexpr IconRef c28(int t) { return {IconSet::Command28, int8_t(t)}; }

// Project values behind initial values (read when the controls are created).
enum class Source : uint8_t {
    None,                   // the row's constant
    SidePanelTab,           // tab group: 0-4 its tab, any other the last
    RoutePage, ObjectsPage, TextsPage, CameraPage, OpticalFxPage, ToolsPage,
    StopoverObjectPage, HeadObjectPage, StopoverTextPage, FreeObjectPage, FreeTextPage,
    CameraEditPage, FlyInOutShown, SunArrivalShown,
    ShowRouteCourse, ShowObjects, ShowHeadObjects, ShowTexts, ViewObjectsByTimeline, CameraView,
    CameraRouteViewSize, CurrentRoute, CurrentFontStyle, CurrentStyleFontSize, EasyFontSize,
    EasyCompassRose, EasyViewpoint, EditorSunPositioning,
    Count,
};
int32_t sourceValue(Source s);
const char* sourceName(Source s);

// Value-field filters.
constexpr uint32_t kInt = 0x10000, kDec = 0x20000, kTime = 0x40000, kCoord = 0x80000;

// One control (or one setting row) of a table.
struct Row {
    uint16_t id;
    Shape shape;
    XPlace x;
    YPlace y;
    int16_t w, h;                  // 0: the shape's standard size; setting rows: w = field width
    uint32_t flags;                // labels and text fields: alignment; setting rows: the filter
    int32_t minimum, maximum;
    int32_t value;                 // initial value, checked state or selected entry
    Source source;                 // where the initial value comes from instead of `value`
    int16_t entries;               // choices: entries; radios and tabs: group size; text fields: capacity
    int8_t index;                  // radios and tabs: index in the group
    int8_t position;               // icon controls: group position
    uint16_t left, right, field, label;   // setting rows; SharedIconRadio: `label` = image owner
    const char* callback;          // knob value; area move; scroll change; drag-source drop
    const char* callback2;         // area press; drag-source press
    const char* callback3;         // area release
    IconRef icon;
    int16_t captionOff, captionOn; // captions rendered at creation (else by setControlCaptions); -1 none
    int8_t buffer;                 // text fields: 0 own buffer, 1..5 text line
};

// ---- Row helpers (standard places: x 120 for wide controls, x 0 for labels) ----------
constexpr Row base(uint16_t id, Shape s, XPlace x, YPlace y) {
    return Row{id, s, x, y, 0, 0, 0, 0, 0, 0, Source::None, 0, 0, 0, 0, 0, 0, 0,
               nullptr, nullptr, nullptr, IconRef{IconSet::None, 0}, -1, -1, 0};
}
constexpr Row sized(Row row, int w, int h) { row.w = int16_t(w); row.h = int16_t(h); return row; }
constexpr Row from(Row row, Source s) { row.source = s; return row; }
constexpr Row initial(Row row, int32_t v) { row.value = v; return row; }

constexpr Row label(uint16_t id, YPlace y, XPlace x = xs(0), int w = 115, int h = 23, uint32_t flags = 0x1000) {
    Row row = base(id, Shape::Label, x, y);
    row.w = int16_t(w);
    row.h = int16_t(h);
    row.flags = flags;
    return row;
}
// Setting row K (L/R, field F filter, label B) with the knob at the standard column 138.
constexpr Row setting(uint16_t knob, uint16_t left, uint16_t right, uint16_t field, uint32_t filter, uint16_t lbl,
                      YPlace y, const char* callback, int32_t minimum, int32_t maximum, int32_t value,
                      XPlace x = xs(138)) {
    Row row = base(knob, Shape::SettingRow, x, y);
    row.left = left;
    row.right = right;
    row.field = field;
    row.label = lbl;
    row.flags = filter;
    row.callback = callback;
    row.minimum = minimum;
    row.maximum = maximum;
    row.value = value;
    return row;
}
constexpr Row choice(uint16_t id, YPlace y, int entries, int32_t value = 0, XPlace x = xs(120), int w = 215) {
    Row row = base(id, Shape::Choice, x, y);
    row.entries = int16_t(entries);
    row.value = value;
    row.w = int16_t(w);
    return row;
}
constexpr Row toggle(uint16_t id, YPlace y, int32_t on = 0, XPlace x = xs(120), int w = 215) {
    Row row = base(id, Shape::Toggle, x, y);
    row.value = on;
    row.w = int16_t(w);
    return row;
}
constexpr Row captioned(Row row, int off, int on) { row.captionOff = int16_t(off); row.captionOn = int16_t(on); return row; }
constexpr Row checkBox(uint16_t id, YPlace y, XPlace x = xs(14)) { return base(id, Shape::CheckBox, x, y); }
// A registered choice or toggle and its row's caption (editor/control_registry.h).
constexpr Row switchRow(SwitchId id) {
    const SwitchDef& s = switchDef(id);
    if (s.kind == SwitchKind::CheckBox) return checkBox(s.id, r(s.row, switchDrop(s)), xs(kSwitchCheckBoxX));
    return s.kind == SwitchKind::Choice ? choice(s.id, r(s.row), s.entries) : toggle(s.id, r(s.row));
}
constexpr Row switchLabel(SwitchId id) { return label(switchDef(id).label, r(switchDef(id).row)); }
// A registered element choice and its caption label (Easy Assist's on easy rows, labels 24 high).
constexpr Row elementChoiceRow(ElementChoiceId id) {
    const ElementChoiceDef& c = elementChoice(id);
    const YPlace y = c.page == ChoicePage::EasyStage ? k(c.row) : r(c.row);
    return choice(c.id, y, c.entries, 0, xs(120), c.width ? c.width : 215);
}
constexpr Row elementChoiceLabel(ElementChoiceId id) {
    const ElementChoiceDef& c = elementChoice(id);
    if (c.page == ChoicePage::EasyStage) return label(c.label, k(c.row, 2), xs(0), 115, 24);
    return label(c.label, r(c.row, 2));
}
// A registered timing row and its caption.
constexpr Row timingSetting(TimingRow t) {
    const TimingRowDef& d = timingRow(t);
    return setting(d.knob, d.minus, d.plus, d.field, d.filter, d.label, r(d.row), d.setter, d.minimum, d.maximum,
                   d.initial);
}
constexpr Row timingLabel(TimingRow t) { return label(timingRow(t).label, r(timingRow(t).row)); }
// A registered element toggle and its caption label.
constexpr Row elementToggleRow(ElementToggleId id) { return toggle(id, r(elementToggle(id).row)); }
constexpr Row elementToggleLabel(ElementToggleId id) {
    return label(elementToggle(id).label, r(elementToggle(id).row, 2));
}
// A registered percent row and its caption.
constexpr Row percentSetting(PercentRow p) {
    const PercentRowDef& d = percentRow(p);
    return setting(d.knob, d.minus, d.plus, d.field, kInt, d.label, r(d.row), d.setter, d.minimum, d.maximum,
                   d.initial);
}
constexpr Row percentLabel(PercentRow p) { return label(percentRow(p).label, r(percentRow(p).row, percentRow(p).labelDrop)); }
// A registered Optical FX knob row and its caption.
constexpr Row fxKnobSetting(FxKnob k) {
    const FxKnobDef& d = fxKnob(k);
    return setting(d.knob, d.minus, d.plus, d.field, fxKnobInTenths(d) ? kDec : kInt, d.label, r(d.row), d.setter,
                   d.minimum, d.maximum, d.initial);
}
constexpr Row fxKnobLabel(FxKnob k) { return label(fxKnob(k).label, r(fxKnob(k).row)); }
// A registered knob row of the view area, Easy Assist's stage panel or a text
// page's style block (that block's first row `blockRow`).
constexpr Row panelKnobSetting(PanelKnob which, int blockRow = 0) {
    const PanelKnobDef& d = panelKnob(which);
    const auto row = [&d](YPlace y, XPlace x) {
        return setting(d.knob, d.minus, d.plus, d.field, d.filter, d.label, y, d.setter, d.minimum, d.maximum,
                       d.initial, x);
    };
    switch (d.place) {
    case KnobPlace::ViewArea: return sized(row(vy(d.y), xl(64)), 55, 16);
    case KnobPlace::EasyStage: return row(k(d.y), xs(138));
    case KnobPlace::TextBlock: break;
    }
    return row(r(blockRow + d.y), xs(138));
}
constexpr Row button(uint16_t id, XPlace x, YPlace y, int w, int h) { return sized(base(id, Shape::PushButton, x, y), w, h); }
constexpr Row colour(uint16_t id, YPlace y, XPlace x = xs(120), int w = 215) {
    return sized(base(id, Shape::ColourButton, x, y), w, 24);
}
constexpr Row captionIcon(uint16_t id, YPlace y, IconRef icon) {
    Row row = sized(base(id, Shape::CaptionIconButton, xs(120), y), 215, 24);
    row.icon = icon;
    return row;
}
constexpr Row iconButton(uint16_t id, XPlace x, YPlace y, int8_t position, IconRef icon) {
    Row row = base(id, Shape::IconButton, x, y);
    row.position = position;
    row.icon = icon;
    return row;
}
constexpr Row iconToggle(uint16_t id, XPlace x, YPlace y, int8_t position, IconRef icon, Source s = Source::None) {
    Row row = base(id, Shape::IconToggle, x, y);
    row.position = position;
    row.icon = icon;
    row.source = s;
    return row;
}
// A member of a radio group (checked = its index equals the source, or the constant).
constexpr Row radio(uint16_t id, Shape s, XPlace x, YPlace y, int w, int h, int index, int size,
                    Source src = Source::None, int32_t checked = 0) {
    Row row = sized(base(id, s, x, y), w, h);
    row.index = int8_t(index);
    row.entries = int16_t(size);
    row.source = src;
    row.value = checked;
    return row;
}
constexpr Row iconRadio(Row row, int8_t position, IconRef icon) { row.position = position; row.icon = icon; return row; }
constexpr Row textField(uint16_t id, XPlace x, YPlace y, int w, int h, int capacity, int line = 0) {
    Row row = sized(base(id, Shape::TextField, x, y), w, h);
    row.flags = 0x400;
    row.entries = int16_t(capacity);
    row.buffer = int8_t(line);
    return row;
}

// A registered Easy Assist control (the stage panel's on easy rows, the view's
// under the preview) and its caption label (stage labels 24 high).
constexpr Row easyControlRow(EasyControlId id) {
    using K = EasyControlKind;
    const EasyControlDef& d = easyControl(id);
    const YPlace y = d.panel == EasyPanel::Stage ? k(d.y, d.drop) : vy(d.y);
    const XPlace x = d.panel == EasyPanel::Stage      ? xs(d.x)
                     : d.panel == EasyPanel::ViewLeft ? xl(d.x)
                                                      : xw(-(kEasyViewRightInset + d.x));
    const int w = d.w ? d.w : 215;
    switch (d.kind) {
    case K::Choice: return choice(d.id, y, d.entries, d.initial, x, w);
    case K::PictureChoice: return base(d.id, Shape::PictureChoice, x, y);
    case K::Toggle: return toggle(d.id, y, d.initial, x, w);
    case K::CheckBox: return checkBox(d.id, y, x);
    case K::IconToggle: return iconToggle(d.id, x, y, kSingle, {IconSet::CheckMarks, d.icon});
    case K::IconRadio: case K::CommandIconRadio: {
        const int8_t position = d.index == 0 ? kFirst : d.index + 1 == d.entries ? kLast : kMiddle;
        return iconRadio(radio(d.id, Shape::IconRadio, x, y, 28, 24, d.index, d.entries, Source::None, d.initial),
                         position, d.kind == K::IconRadio ? i28(d.icon) : c28(d.icon));
    }
    case K::Radio: return radio(d.id, Shape::Radio, x, y, d.w, d.h, d.index, d.entries, Source::None, d.initial);
    case K::TextField: return textField(d.id, x, y, d.w, d.h, d.entries);
    case K::CaptionIconButton: break;
    }
    return captioned(captionIcon(d.id, y, {IconSet::Caption28, d.icon}), d.text, d.text);
}
constexpr Row easyControlLabel(EasyControlId id) {
    const EasyControlDef& d = easyControl(id);
    if (d.panel != EasyPanel::Stage) return label(d.label, vy(d.y), xw(-(kEasyViewRightInset + kEasyViewLabelX)));
    if (d.kind == EasyControlKind::IconToggle) return label(d.label, k(d.y, 2), xs(easyIconToggleLabelX(d)), 115, 24, 0x400);
    return label(d.label, k(d.y, 2), xs(0), 115, 24);
}
// A registered colour button (editor/control_registry_colours.h) and its caption label.
constexpr Row colourButtonRow(ColourButtonId id) {
    const ColourButtonDef& d = colourButton(id);
    const YPlace y = d.rows == ColourRowKind::EasyRow ? k(d.row) : r(d.row);
    return captioned(colour(d.id, y, xs(d.x), d.width), d.caption, d.caption);
}
constexpr Row colourButtonLabel(ColourButtonId id) {
    const ColourButtonDef& d = colourButton(id);
    if (d.rows == ColourRowKind::EasyRow) return label(d.label, k(d.row, d.labelDrop), xs(0), 115, 24);
    return label(d.label, r(d.row, d.labelDrop));
}

// A registered scene choice (editor/control_registry_choices.h) and its caption
// label on the same row; the head's choice at its y below the side panel's top.
constexpr Row sceneChoiceRow(SceneChoiceId id) {
    const SceneChoiceDef& c = sceneChoice(id);
    const YPlace y = c.page == SceneChoicePage::CameraHead ? YPlace{YAnchor::Side, 0, c.row} : r(c.row);
    return choice(c.id, y, c.entries, 0, xs(c.x), c.width);
}
constexpr Row sceneChoiceLabel(SceneChoiceId id) { return label(sceneChoice(id).label, r(sceneChoice(id).row)); }

// A registered picture choice (editor/control_registry_choices.h) and its caption label on the same row.
constexpr Row pictureChoiceRow(PictureChoiceId id) {
    const PictureChoiceDef& c = pictureChoice(id);
    return base(c.id, Shape::PictureChoice, xs(c.x), r(c.row));
}
constexpr Row pictureChoiceLabel(PictureChoiceId id) { return label(pictureChoice(id).label, r(pictureChoice(id).row)); }

// A registered page control (editor/control_registry_pages.h) and its caption label on its row (or below it).
// A registry row's icon (its set and triple).
constexpr IconRef registryIcon(PageIcons icons, int8_t triple) {
    constexpr IconSet kSets[] = {IconSet::None, IconSet::Icons28, IconSet::Command28, IconSet::Caption28};
    return {kSets[int(icons)], triple};
}
constexpr IconRef pageIcon(const PageControlDef& d) { return registryIcon(d.icons, d.icon); }
constexpr Row pageControlRow(PageControlId id) {
    const PageControlDef& d = pageControl(id);
    const YPlace y = d.group == PageGroup::EasyStage ? k(d.row, d.drop) : r(d.row, d.drop);
    switch (d.kind) {
    case PageControlKind::Choice: return choice(d.id, y, d.entries, d.initial, xs(d.x), d.w ? d.w : 215);
    case PageControlKind::Toggle: return captioned(toggle(d.id, y, d.initial, xs(d.x)), d.text, d.onText);
    case PageControlKind::Button: break;
    case PageControlKind::HalfRadio:
        return radio(d.id, Shape::Radio, xs(d.x), y, d.x == 14 ? 161 : 160, 24, d.entries, 2, Source::None, d.initial);
    case PageControlKind::SmallRadio:
        return radio(d.id, Shape::Radio, xs(d.x), y, d.w, d.h, d.entries, 2, Source::None, d.initial);
    case PageControlKind::IconButton: return iconButton(d.id, xs(d.x), y, d.position, pageIcon(d));
    case PageControlKind::CaptionIconButton: return captioned(captionIcon(d.id, y, pageIcon(d)), d.text, d.text);
    case PageControlKind::TextField: return textField(d.id, xs(d.x), y, d.w, d.h, d.entries);
    case PageControlKind::CheckBox: return checkBox(d.id, y, xs(d.x));
    }
    return button(d.id, xs(d.x), y, d.w, d.h);
}
// A view-area icon button of the registry (editor/control_registry_toolbar.h).
constexpr Row viewButtonRow(ViewButtonId id) {
    const ViewButtonDef& d = viewButton(id);
    return iconButton(d.id, d.fromRight ? xw(-d.x) : xl(d.x), vy(d.y), int8_t(d.run), registryIcon(d.icons, d.icon));
}
constexpr Row pageControlLabel(PageControlId id) {
    const PageControlDef& d = pageControl(id);
    return label(d.label, r(d.row, d.labelDrop));
}

// ---- The tables, in creation order ----------------------------------------------------
struct RowTable {
    const Row* rows;
    int32_t count;
};
template <size_t N>
constexpr RowTable tableOf(const Row (&rows)[N]) { return {rows, int32_t(N)}; }

// Shared areas: top bar, view area, bottom toolbar, timeline and mini-map, side-panel head.
extern const RowTable kTopBarRows, kViewAreaRows, kToolbarRows, kTimelineRows, kSideHeadRows;
// Route tab and Camera tab.
extern const RowTable kRouteStageRows, kRouteLineRows, kRouteGlobalRows, kCameraGlobalRows, kTimeZoneRows;
// The Camera tab's key editor page (its setting rows from editor/control_registry.h).
void appendCameraKeyRows(std::vector<Row>& plan);
// Optical FX and Tools.
extern const RowTable kFxSizeRows, kFxLightRows, kFxGuideRows, kFxProfileRows, kFxSceneRows, kToolsInvertRows,
    kToolsCopyRows;
// Easy-assist panels.
extern const RowTable kEasyStageRows, kEasyViewRows;

// The object and text pages, appended by code: the four sub-pages of the
// five element kinds are one pattern (app/controls/main_controls_element_tables.cpp).
enum class ElementPart : uint8_t {
    StopoverObject, HeadObject, StopoverText, TextSettings, FreeObject, Catalogue, FreeObjectFadeEffects,
    FreeTexts,
};
void appendElementPart(std::vector<Row>& plan, ElementPart part);

// The tooltips but the toolbar buttons': control id and UI text.
struct TooltipRow {
    uint16_t id;
    int16_t text;
};
extern const TooltipRow kMainTooltips[];
extern const int32_t kMainTooltipCount;

// Every control in creation order (built once; places still symbolic).
const std::vector<Row>& creationPlan();
// Names of callbacks made up by the element pattern, kept for the program's run.
const char* keepName(const char* a, const char* b, const char* c);

}  // namespace main_controls
