// The map manager: the entry the program calls, and the cycle of builds both
// selection dialogs run in. Every list-changing action (an import, a
// removal, a new choice) rebuilds the dialog, which rescans the map
// descriptions; the edit state lives on in the model.
//
// Sections
//   1. Hooks and the import form's globals
//   2. Building controls from a table
//   3. The cycle of builds
//   4. Removing a map
//   5. runMapManager
#include "dialogs/ownmaps/map_manager.h"
#include "dialogs/ownmaps/map_manager_internal.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
#include "files/project_file.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"

#include <algorithm>
#include <string>

// ---- 1. Hooks and the import form's globals ------------------------------------------

MapManagerHost mapManagerHost{};
int32_t importAsFlatMap = 0;
// Handed to noteImport after the import form whatever the form returned, so after a failed import
// it may still hold an earlier name; the form result decides whether it counts.
char16_t importedMapName[kMapNameUnits] = {};

namespace map_manager_detail {

namespace {

// The size each build gives the frame's control list. addRow adds to that list row by row, so
// check this figure when a table grows.
constexpr int32_t kControlCapacity = 50;
constexpr UiTextId kTextOff = 613, kTextOn = 614, kTextNoEntry = 194, kTextPercent = 510;
constexpr UiTextId kTextRemoveQuestion = 478, kTextNotRemovable = 481, kTextNotDeleted = 500;
// Icons of the visibility and remove buttons: the eye and the bin (normal, hover, pressed).
constexpr int32_t kEyeIcon = 102, kBinIcon = 114;

// Packs the three fill bytes with the first one highest: 0x12, 0x34, 0x56 give 0x00123456.
uint32_t insetFillColour() {
    const uint8_t* f = dialogSkin.insetFill;
    return uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
}

// ---- 2. Building controls from a table ------------------------------------------------

void addRow(DialogFrame& frame, const ControlRowSpec& r, char16_t* fieldText, int32_t fieldUnits,
            ControlValueCallback knobCallback) {
    ControlList* list = frame.controls();
    // The free add functions take positions with the frame's origin added, while the frame's own
    // methods take the raw table values. With the frame at (100, 50), a row at (20, 30) goes to
    // the former as (120, 80) and to the latter as (20, 30).
    const int32_t x = frame.x() + r.x, y = frame.y() + r.y;
    const uint8_t* const* step = dialogSkin.stepImages;
    switch (r.kind) {
    case ControlKind::choice:
        // Added without faces or entries; fillChoice later sets the entry count, the selection and
        // the rendered texts.
        addChoiceButton(list, x, y, r.w, r.h, kControlSmoothFade, r.id, 0, 1, 1, nullptr, nullptr, nullptr, nullptr,
                        popupFramePieces, 9, nullptr);
        break;
    case ControlKind::colour:
    case ControlKind::push:
    case ControlKind::icon:
        frame.addButton(r.x, r.y, r.w, r.h, r.id);
        break;
    case ControlKind::minus:
    case ControlKind::plus: {
        // The step images lie in threes: minus takes 0 to 2, plus takes 3 to 5.
        const int32_t k = r.kind == ControlKind::minus ? 0 : 3;
        frame.addButton(r.x, r.y, r.w, r.h, r.id, step[k], step[k + 1], step[k + 2]);
        // The test looks at the first image for plus as well, so the six images count as present
        // or absent together. The rendered faces are adopted by the frame, which is why
        // freeRowBitmaps passes over these two kinds.
        if (!step[0] && renderPlainButtonFace(list, r.id, r.kind == ControlKind::minus ? u"-" : u"+"))
            frame.adoptBitmaps(r.id);
        break;
    }
    case ControlKind::toggle:
        addToggle(list, x, y, r.w, r.h, kControlSmoothFade, r.id, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
        break;
    case ControlKind::knob:
        // The limits 1 and 400 match the clamp in setMountainHeight, and 100 matches the model's
        // initial height; change them together.
        addKnob(list, x, y, r.w, r.h, 0, r.id, 1, 400, 100, 8, 8, dialogSkin.knobStrip, dialogSkin.knobStrip,
                dialogSkin.knobPressedStrip, dialogSkin.knobMaskStrip, knobCallback);
        break;
    case ControlKind::field:
        // The field works with the caller's buffer and its size in units. buildControls passes
        // heightField.text, which has static storage and so outlives every build.
        addTextField(list, x, y, r.w, r.h, kControlFilterInteger | kControlAlignRight, r.id, fieldText, fieldUnits,
                     dialogSkin.fonts[0], 0x202020, insetFillColour(), dialogSkin.insetFramePieces, 8);
        break;
    case ControlKind::radio:
        // The group position and size given here are placeholders until skinRow sets them.
        addRadioButton(list, x, y, r.w, r.h, kControlSmoothFade, r.id, 0, 0, 1, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
        break;
    case ControlKind::labelLeft: frame.addLabel(r.x, r.y, r.w, r.h, kControlAlignLeft, r.id); break;
    case ControlKind::labelRight: frame.addLabel(r.x, r.y, r.w, r.h, kControlAlignRight, r.id); break;
    }
}

// Captions and faces; choice entries are filled by the variant.
void skinRow(DialogFrame& frame, const ControlRowSpec& r, int32_t radioIndex, int32_t radioCount) {
    ControlList* list = frame.controls();
    // A negative caption id means the row has no text.
    const char16_t* caption = r.caption >= 0 ? uiText(r.caption) : u"";
    switch (r.kind) {
    case ControlKind::push: frame.renderButton(r.id, caption); break;
    case ControlKind::colour: frame.renderColourButton(r.id, caption); break;
    case ControlKind::toggle: {
        const uint8_t* const* icons = dialogSkin.checkMarkIcons;
        frame.renderToggle(r.id, uiText(kTextOff), uiText(kTextOn), icons, icons + 3);
        break;
    }
    case ControlKind::radio: {
        renderRadioButtonSkin(list, r.id, caption);
        const int32_t k = findControl(list, r.id);
        // The group size is the variant's page count, not a count of the radio rows, so the table
        // needs one radio per page: with three pages the buttons get indexes 0, 1 and 2 and size
        // 3.
        if (k >= 0) list->items[k].groupIndex = radioIndex, list->items[k].groupSize = radioCount;
        break;
    }
    case ControlKind::icon: {
        // Any icon row other than the remove button gets the eye.
        const int32_t icon = r.id == kRemoveId ? kBinIcon : kEyeIcon;
        renderIconButtonSkin(list, r.id, iconButtonIcons28[icon], iconButtonIcons28[icon + 1],
                             iconButtonIcons28[icon + 2], kIconGroupSingle);
        break;
    }
    default: break;
    }
}

// The bitmaps the frame does not own: choice, radio and icon faces.
void freeRowBitmaps(DialogFrame& frame, const SelectionVariant& v) {
    // Controls are looked up by id, so this has to run while the list still exists, before
    // releaseControls. A new kind whose faces the frame does not own must be added here, or each
    // rebuild would leak them.
    for (int32_t k = 0; k < v.rowCount; ++k) {
        const ControlRowSpec& r = v.rows[k];
        if (r.kind == ControlKind::choice || r.kind == ControlKind::radio) freeControlBitmaps(frame.controls(), r.id);
        else if (r.kind == ControlKind::icon) freeButtonBitmaps(frame.controls(), r.id);
    }
}

// The mountain height's field, published for the knob's value callback.
struct HeightField {
    // Null outside a build, which turns setMapMountainHeight into a no-op.
    MapSelectionModel* model = nullptr;
    DialogFrame* frame = nullptr;
    char16_t text[16] = {};
};
// A single global instance, because the knob callback receives just the items, an id and a value,
// and so has no way to be handed the model or the frame.
HeightField heightField;

}  // namespace

// The pointer goes into the current control list and must not be kept across a rebuild. Null when
// there is no list or no such id.
Control* controlOf(DialogFrame& frame, uint32_t id) {
    const int32_t k = frame.controls() ? findControl(frame.controls(), id) : -1;
    return k < 0 ? nullptr : &frame.controls()->items[k];
}

void redrawControl(DialogFrame& frame, uint32_t id) {
    const int32_t k = frame.controls() ? findControl(frame.controls(), id) : -1;
    if (k >= 0) drawControl(frame.window(), frame.controls()->items, k);
}

void fillChoice(DialogFrame& frame, uint32_t id, const std::u16string& entries, int32_t count, int32_t value) {
    Control* c = controlOf(frame, id);
    if (!c) return;
    // At least one entry is kept so that the clamp below has a valid range: count 0 with value 5
    // gives size 1 and index 0, count 3 with value 7 gives index 2.
    c->groupSize = std::max(count, 1);
    c->selectedIndex = std::clamp(value, 0, c->groupSize - 1);
    renderChoiceButtonSkin(frame.controls(), id, entries.c_str(), c->groupSize);
}

// Changes the flag without redrawing; an unknown id is ignored.
void markDisabled(DialogFrame& frame, uint32_t id, bool disabled) {
    if (Control* c = controlOf(frame, id))
        c->flags = disabled ? c->flags | kControlDisabled : c->flags & ~uint32_t(kControlDisabled);
}

void formatMountainHeight(char16_t* text, int32_t units, int32_t height, bool shown) {
    std::u16string out;
    if (!shown) {
        out = uiText(kTextNoEntry);
    } else {
        // "%d%%" in every language: the number where "%d" stands, "%%" as "%".
        const std::u16string pattern = uiText(kTextPercent);
        // The pattern is expanded by hand: "%d%%" with height 150 gives "150%". A percent sign
        // followed by anything else, or standing last, is copied as it is.
        for (size_t k = 0; k < pattern.size(); ++k) {
            if (pattern[k] == u'%' && k + 1 < pattern.size() && pattern[k + 1] == u'd') {
                for (char c : std::to_string(height)) out += char16_t(c);
                // Steps over the second character of the pair; the loop's own increment steps over
                // the first.
                ++k;
            } else if (pattern[k] == u'%' && k + 1 < pattern.size() && pattern[k + 1] == u'%') {
                out += u'%';
                ++k;
            } else {
                out += pattern[k];
            }
        }
    }
    copyText16(text, size_t(units), out);
}

char16_t* mountainHeightText() { return heightField.text; }

// Returns the first row with the id, as a pointer into the variant's table, or null.
const ControlRowSpec* findRow(const SelectionVariant& v, uint32_t id) {
    for (int32_t k = 0; k < v.rowCount; ++k)
        if (v.rows[k].id == id) return &v.rows[k];
    return nullptr;
}

void drawRowLabel(DialogFrame& frame, const ControlRowSpec& row, const char16_t* text) {
    // Without a loaded font the label is left undrawn.
    GuiFont* font = dialogSkin.fonts[row.font];
    if (font) drawLabelText(frame.window(), frame.controls(), row.id, text, font);
}

void showPage(DialogFrame& frame, const SelectionVariant& v, int32_t page) {
    for (int32_t k = 0; k < v.rowCount; ++k) {
        const ControlRowSpec& r = v.rows[k];
        // Labels keep their visibility whatever the page, so a variant must itself draw just the
        // label texts that belong to the page.
        if (r.kind == ControlKind::labelLeft || r.kind == ControlKind::labelRight) continue;
        setControlVisible(frame.controls(), r.id, r.page == kAllPages || r.page == page ? 1 : 0);
    }
}

void mainClientSize(int32_t& width, int32_t& height) {
    const GuiWindow* w = mainWindowRecord.mainWindow;
    // Both sizes are 0 while there is no main window.
    width = w ? w->width : 0;
    height = w ? w->height : 0;
}

// ---- 3. The cycle of builds -------------------------------------------------------------

namespace {

// One build of the dialog: controls from the table, filled by the variant.
void buildControls(DialogFrame& frame, MapSelectionModel& model, const SelectionVariant& v);

}  // namespace

// Each pass of the outer loop builds the dialog, and the inner loop feeds events to the variant
// until its answer is not kGoOn. kRebuild tears the controls down and starts another pass on the
// same model; kEnd closes the frame.
int32_t runSelectionCycle(DialogFrame& frame, MapSelectionModel& model, const SelectionVariant& v,
                          int32_t areaWidth, int32_t areaHeight) {
    bool firstBuild = true;
    for (;;) {
        frame.place(433, v.height, areaWidth, areaHeight);
        // On a later pass the bits may already record an import or a removal, so a failed build
        // reports them instead of a plain cancel.
        if (!frame.build(kControlCapacity)) {
            frame.finish(model.resultBits);
            return frame.close(0);
        }
        // The lists must be rebuilt before buildControls, whose fill step shows them. This fails
        // when no base map is known, and the dialog then ends as cancelled.
        if (!model.build()) {
            frame.finish(kMapSelectionCancelled);
            return frame.close(0);
        }
        buildControls(frame, model, v);
        v.paint(frame, model, firstBuild);
        firstBuild = false;
        frame.show({});

        int32_t outcome = kGoOn;
        GuiWindow* window = frame.window();
        while (outcome == kGoOn) {
            const GuiEvent e = waitEvent(window, frame.controls(), 0);
            // A missing event or a program quit ends the dialog with -1, and the edit state is not
            // written to the project.
            if (e.code == kGuiEventNone || quitRequested == 1) {
                frame.finish(-1);
                outcome = kEnd;
                break;
            }
            // Timer events keep the program's picture and this window up to date while the dialog
            // waits; they never reach the variant.
            if (e.code == kGuiEventTimer) {
                if (dialogHost.renderDueFrame) dialogHost.renderDueFrame();
                redrawWindowNow(window);
                continue;
            }
            // Events outside a control carry a negative index and must be dropped before it is
            // used on the items below.
            if (e.control < 0 || (e.code != kGuiEventLeftDown && e.code != kGuiEventLeftUp)) continue;
            outcome = v.answer(frame, model, e, frame.controls()->items[e.control].id, areaWidth, areaHeight);
        }
        // Cleared before the controls go, so a knob callback arriving from here on returns at once
        // instead of drawing into a released list.
        heightField.model = nullptr;
        heightField.frame = nullptr;
        freeRowBitmaps(frame, v);
        frame.releaseControls();
        if (outcome == kEnd) return frame.close(0);
    }
}

namespace {

void buildControls(DialogFrame& frame, MapSelectionModel& model, const SelectionVariant& v) {
    // Published before the rows are added, so the callback finds its model even if it is called
    // during the build.
    heightField.model = &model;
    heightField.frame = &frame;
    int32_t radioIndex = 0;
    // All rows are added first and dressed in a second pass, since skinRow finds its controls by
    // id.
    for (int32_t k = 0; k < v.rowCount; ++k)
        addRow(frame, v.rows[k], heightField.text, 16, setMapMountainHeight);
    for (int32_t k = 0; k < v.rowCount; ++k) {
        const ControlRowSpec& r = v.rows[k];
        // The index advances on radio rows alone, so it numbers them in table order whatever lies
        // between them.
        skinRow(frame, r, r.kind == ControlKind::radio ? radioIndex++ : 0, v.pageCount);
    }
    // The page is read through a pointer at each build, so the page chosen earlier is still shown
    // after a rebuild.
    showPage(frame, v, *v.page);
    v.fill(frame, model);
}

}  // namespace

// ---- 4. Removing a map -----------------------------------------------------------------------

bool askAndRemove(MapSelectionModel& model) {
    // False tells the caller that nothing was asked and no rebuild is needed; every later exit
    // returns true, even after a "No".
    if (overlayMapCount == 0 || model.removables().empty()) return false;
    int32_t w = 0, h = 0;
    mainClientSize(w, h);
    if (MessageRequester(uiText(kTextRemoveQuestion), kMessageWarning | kMessageTwoButtons | kMessageYesNo | kMessageOk,
                         w, h) != 1)
        return true;
    // Noted before the deletion, so the change is reported even when the removal is refused or
    // leaves something behind.
    model.noteRemoval();
    const int32_t target = model.removalTarget();
    if (target < 0) return true;
    // The two lists run in parallel, so one index serves both. The model's own lists are out of
    // date after this until the rebuild rescans the descriptions.
    const OwnMapRemovalReport report = removeOwnMap(overlayMapList[target], overlayMapOrigin[target]);
    if (report.status == OwnMapRemoval::removed) return true;
    std::u16string text = uiText(report.status == OwnMapRemoval::refused ? kTextNotRemovable : kTextNotDeleted);
    if (!report.detail.empty()) text += u"\n\n" + report.detail;
    MessageRequester(text.c_str(), kMessageWarning | kMessageOk, w, h);
    return true;
}

int32_t answerSharedRelease(DialogFrame& frame, MapSelectionModel& model, uint32_t id, int32_t areaWidth,
                            int32_t areaHeight) {
    switch (id) {
    case kImportMapId:
    case kImportLandmaskId: {
        const uint8_t kind = id == kImportMapId ? 0 : 1;
        // Has to be set before the form runs, as the form takes no argument for the variant.
        importAsFlatMap = model.simple() == 1 ? 1 : 0;
        // Without a hook the result is 1, which counts as nothing imported; the dialog is rebuilt
        // all the same.
        const int32_t r =
            mapManagerHost.ownMapImportForm ? mapManagerHost.ownMapImportForm(kind, areaWidth, areaHeight) : 1;
        model.noteImport(r, kind, importedMapName);
        return kRebuild;
    }
    case kRemoveId: return askAndRemove(model) ? kRebuild : kGoOn;
    case kOkId:
        // The edit copies reach the project here and not in the other branches, so leaving through
        // Cancel drops them.
        model.writeProject(projectHeader);
        frame.finish(model.resultBits);
        return kEnd;
    case kCancelId: frame.finish(kMapSelectionCancelled); return kEnd;
    default: return kGoOn;
    }
}

}  // namespace map_manager_detail

using namespace map_manager_detail;

// The knob's value callback: the height copy, its text and the field redrawn.
void setMapMountainHeight(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    if (!heightField.model) return;
    // The text is made from the stored value, not the one passed in: 500 is kept and shown as 400.
    const int32_t stored = heightField.model->setMountainHeight(value);
    formatMountainHeight(heightField.text, 16, stored, heightField.model->terrainRelief != 0);
    DialogFrame* frame = heightField.frame;
    if (!frame || !frame->controls()) return;
    const int32_t k = findControl(frame->controls(), 150);
    if (k >= 0) drawControl(frame->window(), frame->controls()->items, k);
}

// ---- 5. runMapManager -------------------------------------------------------------------------

int32_t runMapManager(int32_t areaWidth, int32_t areaHeight) {
    const bool flat = projectHeader.flatMapMode != 0;
    // The frame pushes the overlay (the still 3D view under the dimming) before
    // the layers go; the 3D view is hidden and shown again here.
    DialogFrameOptions options;
    options.keepPreviewShown = true;
    DialogFrame frame(flat ? "flat map selection" : "globe map selection", options);
    frame.open();
    // Must follow frame.open(), which captures the still view while the layers are there.
    if (projectFileServices().removeMapLayers) projectFileServices().removeMapLayers();
    hidePreviewWindow();
    const int32_t result = flat ? runFlatMapSelection(frame, areaWidth, areaHeight)
                                : runGlobeMapSelection(frame, areaWidth, areaHeight);
    // Pairs with hidePreviewWindow above; an early return added between the two would leave the 3D
    // view hidden.
    showPreviewWindow();
    return result;
}

// Runs the dialog alone: unlike runMapManager it neither removes the map layers nor hides the 3D
// view, and it does not look at the project's mode.
int32_t GlobeMapSelectionDialog(int32_t areaWidth, int32_t areaHeight) {
    DialogFrame frame("globe map selection");
    frame.open();
    return runGlobeMapSelection(frame, areaWidth, areaHeight);
}

int32_t FlatMapSelectionDialog(int32_t areaWidth, int32_t areaHeight) {
    DialogFrame frame("flat map selection");
    frame.open();
    return runFlatMapSelection(frame, areaWidth, areaHeight);
}
