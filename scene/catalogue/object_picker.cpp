// object_picker.cpp: the modal object picker: main category, subcategory,
// the strip of objects, style or colour, the switches, the favourites, and
// the turning preview in the globe view moved into the dialog.
//
// Sections
//   1. Controls and state
//   2. Control states and drawing (updatePickerControls, drawPickerFrame)
//   3. Choices and clicks
//   4. Opening, loop, closing

#include <algorithm>
#include <cstring>

#include "dialogs/dialog_frame.h"
#include "editor/layout.h"
#include "editor/route_objects.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "project/globe_view.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/catalogue/catalogue_ui.h"
#include "scene/catalogue/catalogue_ui_internal.h"
#include "scene/object3d.h"

// Runs the modal object picker and edits the caller's record in place. ObjectPickerDialog fills
// the one file-wide picker state, brings the record into a valid form, builds and draws the
// controls, and loops over events until OK, Cancel or a quit. A choice or click changes the record
// first, then reloads the preview, redraws from the record and notes the change in the result
// bits. Cancel copies the backup over the record. Since the state is file-wide and points at a
// local dialog frame, the helpers work only while ObjectPickerDialog is running, and one picker
// can be open at a time.
int32_t pickerImportAll = 0, pickerRealSize = 0;

namespace {

// ---- 1. Controls and state -----------------------------------------------------------------
constexpr int32_t kPickerWidth = 881, kPickerHeight = 586;
constexpr int32_t kStripX = 14, kStripY = 408, kStripWidth = 851;
constexpr int32_t kMaxStyles = 99;   // style folders probed, style names listed
// The ids 201 and 202 are also handed to the strip code through StripPlace, which reads the
// subcategory and scroll position from these controls.
enum PickerId : uint32_t {
    kOk = 100, kCancel = 101, kMainChoice = 200, kSubChoice = 201, kStripScroll = 202, kStyleChoice = 205,
    kStrip = 206, kParticles = 208, kImportAll = 209, kRealSize = 210, kAddFavourite = 211, kRemoveFavourite = 212,
    kUsePlace = 213, kColour = 300, kTitle = 1000, kMainLabel = 1200, kSubLabel = 1201, kParticleLabel = 1208,
    kAppearanceLabel = 1209, kImportAllLabel = 1210, kRealSizeLabel = 1211, kPlaceLabel = 1212,
};

// Positions are relative to the dialog's corner, and text is a text id that drawLabel looks up at
// each draw.
struct Label {
    uint32_t id;
    int32_t x, y, w, h;
    uint32_t flags;
    int32_t text;
};
const Label kLabels[] = {
    {kTitle, 20, 8, 262, 26, kControlAlignLeft, kTextObjectSelectionTitle},
    {kMainLabel, 493, 68, 150, 24, kControlAlignRight, kTextMainCategory},
    {kSubLabel, 493, 96, 150, 24, kControlAlignRight, kTextSubcategory},
    {kAppearanceLabel, 493, 152, 150, 24, kControlAlignRight, kTextAppearanceCaption},
    {kParticleLabel, 493, 180, 150, 24, kControlAlignRight, kTextParticleCaption},
    {kPlaceLabel, 493, 236, 150, 24, kControlAlignRight, kTextGpsCoordinatesCaption},
    {kImportAllLabel, 576, 348, 200, 24, kControlAlignLeft, kTextImportAllOfType},
    {kRealSizeLabel, 576, 376, 200, 24, kControlAlignLeft, kTextImportInRealSize},
};
// The titled boxes at x 535, width 334: y, height, title.
const int32_t kBoxes[5][3] = {{41, 80, 543}, {125, 80, 544}, {209, 52, 545}, {265, 52, 546}, {321, 80, 547}};

// Reset as a whole at opening and closing. The record belongs to the caller; the frame is a local
// of ObjectPickerDialog.
struct Picker {
    DialogFrame* frame = nullptr;
    PoolObjectRecord* record = nullptr;
    // The record as the caller passed it, taken before it is sanitised or normalised.
    PoolObjectRecord backup{};
    int32_t flags = 0, areaWidth = 0, areaHeight = 0;
    double longitude = 0, latitude = 0;
    int32_t result = 0;
    bool ended = false;
    int32_t* mainValues = nullptr;   // the sorted main-category table (owned by choice 200)
};
Picker picker;

GuiWindow* window() { return picker.frame->window(); }
ControlList* controls() { return picker.frame->controls(); }
PoolObjectRecord& rec() { return *picker.record; }
bool inPackage() { return currentPackage >= 0 && currentPackage < packageCount; }
bool inFavourites() { return currentPackage == packageCount; }
// The package of the record's row: the current one, or the record's own in the lists.
int recordPackage() { return inPackage() ? currentPackage : packageIndex(rec()); }
// Without the hook the map counts as not georeferenced, which keeps "import all" disabled.
bool mapGeoreferenced() { return catalogueShell().mapIsGeoreferenced && catalogueShell().mapIsGeoreferenced(); }

void setShown(uint32_t id, bool on) { setControlVisible(controls(), id, on ? 1 : 0); }
void setEnabled(uint32_t id, bool on) { setControlDisabled(window(), controls(), id, on ? 0 : 1); }
void setToggle(uint32_t id, bool on) { setToggleState(window(), controls(), id, on ? 1 : 0); }
void drawLabel(uint32_t id) {
    for (const Label& l : kLabels)
        if (l.id == id) drawLabelText(window(), controls(), id, uiText(l.text), uiFonts[id == kTitle ? 2 : 0]);
}

// Takes no arguments because it also serves as the scroll bar's callback. The position is worked
// out from the dialog frame at each call, and pickerImportAll makes the strip draw its frames as
// selected.
void drawPickerStrip() {
    const StripPlace place{picker.frame->x() + kStripX, picker.frame->y() + kStripY, kStripWidth, kStripScroll,
                           kSubChoice, pickerImportAll, picker.record};
    drawObjectStrip(window(), controls(), place);
}

// ---- 2. Control states and drawing -------------------------------------------------------------
void showColourButton(bool enabled, uint32_t swatch);

// Fills the style choice from one of two sources: the package's text table when description is 1,
// otherwise the style folders on disk. Names are joined with '|' and counted in n, then sorted
// together with a table that maps each sorted place back to its style index.
void fillStyles(const PoolTypeRow& row, int p) {
    std::u16string items;
    int32_t n = 0;
    if (packageTable[p].description == 1) {
        n = std::min(row.styleCount, kMaxStyles);
        for (int32_t i = 0; i < n; ++i) {
            if (i) items += u'|';
            items += packageText(p, uint32_t(row.styleNameBaseId + i));
        }
    } else {
        // Style names from "info.txt" of each style folder; the row's style count follows them.
        for (int32_t style = 1; style <= kMaxStyles; ++style) {
            // Folders are probed from 1 upwards and the first one that cannot be read ends the
            // list. If styles 1 and 2 open and 3 does not, n is 2 even when a folder 4 exists.
            std::filesystem::path folder;
            TokenSource src;
            if (!poolStyleFolder(packageTable[p].path, row.folderName, style, (row.flags & SiblingStyles) != 0,
                                 folder) ||
                !openTokenSource(folder / "info.txt", src, 64 * 1024))
                break;
            // Tests the old count and then raises it, so the first name gets no separator in
            // front.
            if (n++) items += u'|';
            items += readLocalizedName(src);
        }
        // Stores the number found in the shared type table, so later readers of the row see what
        // is on disk.
        typeRowTable[p][poolRowIndex(rec())].styleCount = n;
    }
    // With no style to offer, the disabled colour button takes the place of the style choice.
    if (n < 1) {
        showColourButton(false, 0);
        return;
    }
    // The sort and the skin rendering both work from listTextBuffer, so the joined names must be
    // there before either call.
    copyText16(listTextBuffer, kListTextBufferUnits, items.c_str());
    int32_t* values = sortListText(n, 0);
    freeControlBitmaps(controls(), kStyleChoice);
    resetChoiceButton(controls(), -1, -1, -1, -1, ~0u, kStyleChoice, poolStyleIndex(rec()), n, -1, keepImage(),
                      keepImage(), keepImage(), keepImage(), keepPointer<const uint8_t* const*>(), -1, values);
    renderChoiceButtonSkin(controls(), kStyleChoice, listTextBuffer, n);
    // The style choice and the colour button occupy the same rectangle, so showing one always goes
    // with hiding the other; showColourButton does the reverse.
    setShown(kStyleChoice, true);
    setEnabled(kStyleChoice, true);
    setShown(kColour, false);
}

void showColourButton(bool enabled, uint32_t swatch) {
    setColorButtonSwatch(controls(), kColour, swatch, 0);
    setShown(kColour, true);
    setEnabled(kColour, enabled);
    setShown(kStyleChoice, false);
}

// Derives the control states from the current package, the record's flags and the type row. It
// also writes back: switches that are not available are cleared in the globals and in the record,
// so that the record never carries a real-size setting the dialog shows as off.
void updatePickerControls() {
    setShown(kRemoveFavourite, inFavourites());
    setShown(kAddFavourite, !inFavourites());
    if (inFavourites()) setEnabled(kRemoveFavourite, favouritesCount > 0);
    if (currentPackage == packageCount + 1) setEnabled(kAddFavourite, lastUsedCount > 0);
    const uint32_t switches[] = {kUsePlace, kImportAll, kRealSize, kParticles};
    const uint32_t labels[] = {kAppearanceLabel, kPlaceLabel, kImportAllLabel, kRealSizeLabel, kParticleLabel};
    for (uint32_t id : switches) setShown(id, true);
    // An empty subcategory or list has no object to describe. All four switches go off and are
    // disabled, and the function ends before it looks up a row.
    if (countCategoryItems(rec()) < 1) {
        showColourButton(false, 0);
        for (uint32_t id : labels) drawLabel(id);
        for (uint32_t id : switches) setToggle(id, false), setEnabled(id, false);
        pickerRealSize = 0;
        setPoolFlag(rec(), RealSizeOn, false);
        pickerImportAll = 0;
        return;
    }
    drawLabel(kAppearanceLabel);
    const int p = recordPackage();
    const PoolTypeRow* row = packageRow(p, poolRowIndex(rec()));
    const uint32_t flags = poolFlags(rec());
    // Two or more styles give the style choice. One style without UserColour gives a disabled
    // colour button. No style, or a single one with UserColour, gives an enabled button showing
    // the record's colour.
    if (row && packageTable[p].description == 1) {
        if (row->styleCount >= 2)
            fillStyles(*row, p);
        else if (row->styleCount == 1 && !(flags & UserColour))
            showColourButton(false, 0);
        else
            showColourButton(true, rec().colour);
    } else if (row) {
        fillStyles(*row, p);
    }
    const bool georeferenced = mapGeoreferenced();
    // Needs four things at once: the object's flag, bit 0 of the dialog flags, bit 1 clear, and a
    // georeferenced map. Dialog flags of 1 pass, while 0 and 3 do not.
    setEnabled(kImportAll, (flags & ImportAllOffered) && (picker.flags & 1) && !(picker.flags & 2) && georeferenced);
    // "Import all" is switched off at each refresh, so selecting another object never carries it
    // over; the user has to tick it again.
    setToggle(kImportAll, false);
    pickerImportAll = 0;
    // An object that may be imported as a whole type can also use real size on a georeferenced
    // map, even without the RealSize flag itself.
    if ((flags & RealSize) || ((flags & ImportAllOffered) && georeferenced)) {
        setEnabled(kRealSize, true);
        pickerRealSize = (flags & RealSizeOn) ? 1 : 0;
        setToggle(kRealSize, pickerRealSize != 0);
    } else {
        setEnabled(kRealSize, false);
        setToggle(kRealSize, false);
        pickerRealSize = 0;
        setPoolFlag(rec(), RealSizeOn, false);
    }
    setEnabled(kParticles, (flags & HasParticles) != 0);
    // The switch shows on only when the object has particles and the record asks for them; the
    // place switch below follows the same pattern.
    setToggle(kParticles, (flags & HasParticles) && (flags & ParticlesOn));
    setEnabled(kUsePlace, (flags & HasPlace) != 0);
    setToggle(kUsePlace, (flags & HasPlace) && (flags & UsePlace));
    for (uint32_t id : {kImportAllLabel, kRealSizeLabel, kParticleLabel, kPlaceLabel}) drawLabel(id);
}

// Paints from back to front: boxes, titles and labels, then the controls and the strip.
// updatePickerControls has to run before drawControlList so that the controls are drawn in their
// new states.
void drawPickerFrame() {
    const uint8_t* c = cataloguePanelColour();
    const int32_t x = picker.frame->x(), y = picker.frame->y();
    drawTranslucentBox(window(), x + 10, y + 41, 520, 360, 24, c[0], c[1], c[2], 255, 3, panelFramePieces);
    for (const auto& b : kBoxes) {
        GuiCanvas canvas = windowCanvas(window());
        drawTitledBox(canvas, x + 535, y + b[0], 334, b[1], 24, c[0], c[1], c[2], 255, 3, panelFramePieces);
        if (uiFonts[0]) drawWindowText(window(), uiText(b[2]), uiFonts[0], x + 541, y + b[0] + 7, 0);
    }
    drawTranslucentBox(window(), x + 670, y + 543, 199, 32, 24, c[0], c[1], c[2], 255, 3, panelFramePieces);
    for (uint32_t id : {kTitle, kMainLabel, kSubLabel}) drawLabel(id);
    updatePickerControls();
    drawControlList(window(), controls());
    drawPickerStrip();
}

// ---- 3. Choices and clicks --------------------------------------------------------------------
void setStripRange(int32_t position, int32_t total) {
    setScrollRange(window(), controls(), kStripScroll, kStripWidth, position, total);
    // Setting the range is followed by drawing just the scroll bar, and a control that is not
    // found is skipped.
    const int32_t k = findControl(controls(), kStripScroll);
    if (k >= 0) drawControl(window(), controls()->items, k);
}

int loadPreview(int keepColour) { return loadPickerPreviewModel(keepColour, picker.longitude, picker.latitude); }
// Puts the record's flags back after the load, so the switches stored with a list entry survive
// whatever the load does to them.
int loadListPreview() {
    const uint32_t flags = poolFlags(rec());
    const int r = loadPickerPreviewModelFromList(0, picker.longitude, picker.latitude);
    setPoolFlags(rec(), flags);
    return r;
}

void takeCurrentRow() { takePoolRow(rec(), currentPackage, poolRowIndex(rec())); }

void chooseMainCategory(int32_t value) {
    // Must come first: inPackage, the entry lookup and the subcategory list all depend on the
    // current package.
    currentPackage = value;
    if (inPackage()) {
        setPoolCategory(rec(), 0);
        setPoolRowIndex(rec(), nthItemRow(rec(), 0));
        setPoolStyleIndex(rec(), 0);
        takeCurrentRow();
        // The scroll total is never smaller than the strip. Three items give 3 x 116 = 348, which
        // is raised to 851; ten items give 1160 and can be scrolled.
        const int32_t total = std::max(countCategoryItems(rec()) * kStripPitch, kStripWidth);
        fillSubcategoryChoice(window(), controls(), kSubChoice, rec());
        setStripRange(std::max(0, itemPosition(rec()) * kStripPitch - kStripWidth), total);
        loadPreview(0);
    } else {
        // The record becomes a copy of the first entry. When the list is empty there is no entry
        // and the record keeps its object.
        if (const PoolListEntry* e = currentListEntry(0)) rec() = e->record;
        if (inFavourites()) favouriteIndex = 0;
        const int32_t total = std::max(countCategoryItems(rec()) * kStripPitch, kStripWidth);
        fillSubcategoryChoice(window(), controls(), kSubChoice, rec());
        setStripRange(0, total);
        loadListPreview();
    }
    drawPickerFrame();
    picker.result |= PickerObjectChanged;
}

void chooseSubcategory(int32_t value) {
    // Choosing the subcategory already shown keeps the selected object and style and does no more
    // than redraw.
    if (value == poolCategory(rec())) {
        drawPickerFrame();
        return;
    }
    // The category is set before the row is looked up, because item 0 is counted within the
    // record's category. The style goes back to 0, since the old index belonged to another object.
    setPoolCategory(rec(), value);
    setPoolRowIndex(rec(), nthItemRow(rec(), 0));
    setPoolStyleIndex(rec(), 0);
    takeCurrentRow();
    int32_t total, position;
    stripScrollRange(rec(), kStripWidth, &total, &position);
    setStripRange(position, total);
    loadPreview(0);
    drawPickerFrame();
    picker.result |= PickerObjectChanged;
}

void chooseStyle(int32_t value) {
    setPoolStyleIndex(rec(), value);
    // The flags return to those of the type row, so switches the user had changed are reset with
    // the style. A row that is not found leaves them alone.
    if (const PoolTypeRow* row = packageRow(recordPackage(), poolRowIndex(rec()))) setPoolFlags(rec(), uint32_t(row->flags));
    picker.result |= PickerStyleChanged;
    if (inPackage())
        loadPreview(0);
    else
        loadListPreview();
    drawPickerFrame();
}

void clickStrip(int32_t mouseX) {
    // The reverse of stripItemLeft. With the strip starting at 114, a scroll position of 232 and
    // the mouse at 174, (60 + 232) / 116 gives item 2.
    const int32_t item = (mouseX - (picker.frame->x() + kStripX) + getScrollPosition(controls(), kStripScroll)) / kStripPitch;
    // The area behind the last item is clickable too when few items fill the strip, so such a
    // click is ignored.
    if (item < 0 || item >= countCategoryItems(rec())) return;
    if (inPackage()) {
        const int row = nthItemRow(rec(), item);
        setPoolRowIndex(rec(), row);
        setPoolCategory(rec(), typeRowTable[currentPackage][row].category & 0xFFFF);
        setPoolStyleIndex(rec(), 0);
        // Needs the new row index in the record, so it follows the three setters.
        takeCurrentRow();
        loadPreview(0);
    } else {
        // Remembers the clicked place, because removing a favourite works on favouriteIndex and
        // not on the record.
        if (inFavourites()) favouriteIndex = item;
        if (const PoolListEntry* e = currentListEntry(item)) rec() = e->record;
        loadListPreview();
    }
    updatePickerControls();
    drawPickerStrip();
    picker.result |= PickerObjectChanged;
}

// The colour button: the requester, the record's colour and, for an installed row, "color.prf".
void chooseColour() {
    uint32_t colour = pickerColour;
    uint8_t argb[4];
    std::memcpy(argb, &colour, 4);
    const MessageBoxServices& boxes = messageBoxServices();
    // The requester changes the four bytes in argb. Without a requester the answer counts as
    // cancelled.
    const int32_t answer = boxes.colorRequester ? boxes.colorRequester(argb, 0, picker.areaWidth, picker.areaHeight) : 1;
    if (answer != 0) return;   // cancelled: nothing changes and nothing is written
    std::memcpy(&pickerColour, argb, 4);
    rec().colour = pickerColour;
    // Looks the row up by the record's own package name, so it also works from the lists. With no
    // row found, the colour is kept in the record and not written to the file.
    const PoolTypeRow* row = packageRow(packageIndexOf(rec().packageName), poolRowIndex(rec()));
    if (row && (row->flags & (UserColour | PresetColour))) {
        writeColourPref(rec(), pickerColour);
        setPoolFlags(rec(), uint32_t(row->flags));
    }
    picker.result |= PickerStyleChanged;
    // The argument 1 keeps the colour just chosen; the other choices pass 0.
    if (inPackage())
        loadPreview(1);
    else
        loadListPreview();
    drawPickerFrame();
}

void accept() {
    // OK in an empty list has nothing to accept, so it ends like Cancel: the record is restored
    // and the result is 0.
    const bool emptyList = !inPackage() && countCategoryItems(rec()) < 1;
    if (emptyList) {
        rec() = picker.backup;
        picker.result = 0;
        picker.ended = true;
        return;
    }
    // Kept in globals beyond this dialog, so a later opening can start from the same choices.
    lastPickerColour = pickerColour;
    lastPickerCategory = poolCategory(rec());
    lastPickerRow = poolRowIndex(rec());
    lastPickerStyle = poolStyleIndex(rec());
    if (pickerImportAll == 1) picker.result |= PickerImportAll;
    if (pickerRealSize == 1) picker.result |= PickerRealSize;
    // Runs while the preview model still exists, because the callback passed here captures the
    // thumbnail from it.
    addLastUsed(rec(), captureListThumbnail);
    picker.result |= PickerAccepted;
    picker.ended = true;
}

void onButtonUp(uint32_t id) {
    ControlList* list = controls();
    switch (id) {
    case kParticles: setPoolFlag(rec(), ParticlesOn, getToggleState(list, kParticles) != 0); break;
    case kUsePlace: setPoolFlag(rec(), UsePlace, getToggleState(list, kUsePlace) != 0); break;
    case kImportAll:
        pickerImportAll = getToggleState(list, kImportAll);
        // Turning "import all" on forces real size on as well. Turning it off leaves real size as
        // it is.
        if (pickerImportAll) {
            pickerRealSize = 1;
            setPoolFlag(rec(), RealSizeOn, true);
            setToggle(kRealSize, true);
        }
        // The strip is redrawn because "import all" decides whether all frames or just one are
        // drawn selected.
        drawPickerStrip();
        break;
    case kRealSize:
        pickerRealSize = getToggleState(list, kRealSize);
        setPoolFlag(rec(), RealSizeOn, pickerRealSize != 0);
        drawPickerStrip();
        break;
    // The loop sends strip clicks to clickStrip, which needs the mouse position that this function
    // does not receive.
    case kStrip: break;
    case kOk: accept(); break;
    case kCancel:
        // Restores the record as a whole, including what sanitising and normalising changed at
        // opening.
        rec() = picker.backup;
        picker.result = 0;
        picker.ended = true;
        break;
    case kAddFavourite: addFavourite(rec(), captureListThumbnail); break;
    case kRemoveFavourite:
        if (removeFavourite()) {
            // After a removal the record takes the entry now at favouriteIndex. If none is there,
            // it keeps the removed object's data.
            if (const PoolListEntry* e = currentListEntry(favouriteIndex)) rec() = e->record;
            loadListPreview();
            picker.result |= PickerObjectChanged;
        }
        updatePickerControls();
        drawPickerStrip();
        break;
    case kColour: chooseColour(); break;
    default: break;
    }
}

// A choice acts when its value differs from what the record shows.
void onChoice(uint32_t id) {
    const int32_t value = getChoiceValue(controls(), id);
    // Valid values run from 0 to packageCount + 1. With 5 packages, 0 to 4 are packages, 5 is
    // Favourites and 6 is Last used.
    if (id == kMainChoice && value != currentPackage && value >= 0 && value < packageCount + 2) chooseMainCategory(value);
    // Ignored in the lists, whose subcategory choice holds a single disabled entry.
    // chooseSubcategory itself handles an unchanged value.
    if (id == kSubChoice && inPackage()) chooseSubcategory(value);
    if (id == kStyleChoice && value != poolStyleIndex(rec())) chooseStyle(value);
}

// ---- 4. Opening, loop, closing ------------------------------------------------------------------
void prepareRecord() {
    // Opens at the package the record names. If that package is not found, the current one stays.
    const int p = packageIndexOf(rec().packageName);
    if (p >= 0) currentPackage = p;
    if (currentPackage >= packageCount + 2) currentPackage = 0;
    normaliseCatalogueRecord(rec());
    if (poolHasObject(rec())) {
        // A record that already has an object keeps its own switches, so its flags are saved
        // around the load and written back.
        const uint32_t flags = poolFlags(rec());
        if (inPackage()) loadPreview(1);
        else loadListPreview();
        setPoolFlags(rec(), flags);
        return;
    }
    if (inPackage()) {
        takeCurrentRow();
        loadPreview(0);
    } else {
        if (const PoolListEntry* e = currentListEntry(0)) rec() = e->record;
        loadListPreview();
    }
    // The record came in without an object and now holds one, so the caller is told of a change
    // even if the user touches nothing.
    picker.result |= PickerObjectChanged;
}

// Creates the controls without their final states; showDialog and updatePickerControls fill and
// show them. Calls on the frame take positions relative to the dialog, while calls that take the
// control list need the dialog's x and y added.
bool buildControls() {
    DialogFrame& f = *picker.frame;
    if (!f.build(50)) return false;
    ControlList* list = controls();
    const int32_t x = f.x(), y = f.y();
    for (const Label& l : kLabels) f.addLabel(l.x, l.y, l.w, l.h, l.flags, l.id);
    const uint32_t fade = kControlSmoothFade;
    for (const auto& c : {std::pair<uint32_t, int32_t>{kMainChoice, 66}, {kSubChoice, 94}, {kStyleChoice, 150}})
        addChoiceButton(list, x + 648, y + c.second, 215, 24, fade, c.first, 0, 1, 1, nullptr, nullptr, nullptr,
                        nullptr, popupFramePieces, 9, nullptr);
    // Same rectangle as the style choice at 648, 150; only one of the two is shown at a time.
    f.addButton(648, 150, 215, 24, kColour);
    f.renderColourButton(kColour, uiText(kTextChooseColour));
    for (const auto& t : {std::tuple<uint32_t, int32_t, int32_t, int32_t>{kParticles, 178, 537, 538},
                          {kUsePlace, 234, 549, 550}}) {
        addToggle(list, x + 648, y + std::get<1>(t), 215, 24, fade, std::get<0>(t), 0, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr);
        f.renderToggle(std::get<0>(t), uiText(std::get<2>(t)), uiText(std::get<3>(t)), dialogSkin.checkMarkIcons,
                       dialogSkin.checkMarkIcons + 3);
    }
    f.addButton(540, 290, 323, 24, kAddFavourite);
    f.renderButton(kAddFavourite, uiText(kTextAddFavourite));
    // Shares its place with the add button. updatePickerControls shows this one in Favourites and
    // the other one elsewhere.
    f.addButton(540, 290, 323, 24, kRemoveFavourite);
    f.renderButton(kRemoveFavourite, uiText(kTextRemoveFavourite));
    f.addCheckBox(540, 346, kImportAll, pickerImportAll);
    f.addCheckBox(540, 374, kRealSize, pickerRealSize);
    // Receives drawPickerStrip as its callback, which reads the scroll position afresh and so
    // draws the items at their new places.
    addScrollBar(list, x + kStripX, y + 524, kStripWidth, 10, fade, kStripScroll, 0, 100, 200, 12, 0,
                 panelScrollBarPieces[0], panelScrollBarPieces[1], panelScrollBarPieces[2], panelScrollBarPieces[3],
                 panelScrollBarPieces[4], panelScrollBarPieces[5], drawPickerStrip);
    // Has no picture of its own. It makes the strip's area report clicks, and the items are
    // painted over it by drawPickerStrip.
    addImageArea(list, x + kStripX, y + kStripY, kStripWidth, 115, 0, kStrip, nullptr);
    f.addButton(675, 547, kDialogButtonWidth, kDialogButtonHeight, kOk);
    f.renderButton(kOk, uiText(kUiTextOk));
    f.addButton(769, 547, kDialogButtonWidth, kDialogButtonHeight, kCancel);
    f.renderButton(kCancel, uiText(kUiTextCancel));
    return true;
}

void fillMainChoice() {
    std::u16string items = catalogueMainCategoryItems();
    copyText16(listTextBuffer, kListTextBufferUnits, items.c_str());
    // Two more than the packages, for Favourites and Last used.
    const int32_t n = packageCount + 2;
    picker.mainValues = sortListText(n, 0);
    resetChoiceButton(controls(), -1, -1, -1, -1, ~0u, kMainChoice, currentPackage, n, -1, keepImage(), keepImage(),
                      keepImage(), keepImage(), keepPointer<const uint8_t* const*>(), -1, picker.mainValues);
    renderChoiceButtonSkin(controls(), kMainChoice, listTextBuffer, n);
}

// Order matters here: the choices and the scroll range are filled before the first drawing, and
// the globe view is moved in after the dialog's boxes are painted.
void showDialog() {
    DialogFrame& f = *picker.frame;
    fillMainChoice();
    fillSubcategoryChoice(window(), controls(), kSubChoice, rec());
    int32_t total, position;
    stripScrollRange(rec(), kStripWidth, &total, &position);
    // Passes no window, since the dialog is not on the screen yet; drawPickerFrame draws the
    // scroll bar later.
    setScrollRange(nullptr, controls(), kStripScroll, kStripWidth, position, total);
    // Lists the controls that are visible in each state of the dialog. The style, colour,
    // favourites and switch controls are shown or hidden by updatePickerControls.
    f.showControls({kOk, kCancel, kMainChoice, kSubChoice, kStripScroll, kStrip});
    setRouteMarkersShown(0);
    f.drawDialogBox();
    const uint8_t* c = cataloguePanelColour();
    drawTranslucentBox(window(), f.x() + 10, f.y() + 404, 859, 135, 24, c[0], c[1], c[2], 255, 3, panelFramePieces);
    drawPickerFrame();
    const double view[6] = {picker.latitude, picker.longitude, pickerPreviewRange(), 0, 45, 0};
    if (auto f = globeViewServices().setViewpointClamped) f(view, 1);
    // The view is hidden while it moves. Its 512 x 352 area at 14, 45 leaves a 4 pixel margin
    // inside the 520 x 360 box drawn at 10, 41.
    hidePreviewWindow();
    setPreviewViewport(f.x() + 14, f.y() + 45, 512, 352);
    renderPickerPreview(0);
    renderPickerPreview(0);
    // A frame drawn into the hidden view window is lost, and a view window shown again keeps
    // what the screen held under it until its next frame: the view's plain box ground is put
    // on the screen (the placement keeps the window from painting there), and a frame is drawn
    // once the view window shows, so the editor's picture never shows in the view.
    GuiCanvas canvas = windowCanvas(window());
    invalidateCanvas(canvas, f.x() + 14, f.y() + 45, 512, 352);
    redrawWindowNow(window());
    showPreviewWindow();
    renderPickerPreview(0);
}

// Ends when a handler sets ended, when the program is asked to quit, or when waitEvent returns no
// event.
void runLoop() {
    while (!picker.ended && quitRequested != 1) {
        const GuiEvent e = waitEvent(window(), controls(), 0);
        if (e.code == kGuiEventNone) break;
        if (e.code == kGuiEventTimer) {
            // Timer events keep the preview turning: each one renders a frame and then updates the
            // window.
            renderPickerPreview(0);
            redrawWindowNow(window());
            continue;
        }
        // Events that belong to no control in the list are dropped before the index is used.
        if (e.control < 0 || e.control >= controls()->count) continue;
        const Control& c = controls()->items[e.control];
        // Choice buttons react to press and release, so onChoice can see the same value twice; its
        // comparisons make the second call harmless. The other controls react to release alone.
        if ((e.code == kGuiEventLeftDown || e.code == kGuiEventLeftUp) && c.type == kControlChoiceButton)
            onChoice(c.id);
        else if (e.code == kGuiEventLeftUp && c.id == kStrip)
            clickStrip(e.x);
        else if (e.code == kGuiEventLeftUp)
            onButtonUp(c.id);
    }
}

}  // namespace

int32_t ObjectPickerDialog(PoolObjectRecord* record, int32_t flags, int32_t areaWidth, int32_t areaHeight,
                           double longitude, double latitude) {
    if (!record) return 0;
    // The favourites and last-used lists are read before the dialog uses them and written back at
    // the end, after Cancel too, so favourites changed in the dialog are kept.
    loadObjectLists();
    DialogFrameOptions options;
    options.keepPreviewShown = true;
    DialogFrame frame("picker", options);
    picker = Picker{};
    // Set before anything else runs, because window() and controls() go through this pointer
    // without a null test.
    picker.frame = &frame;
    picker.record = record;
    picker.backup = *record;
    picker.flags = flags, picker.areaWidth = areaWidth, picker.areaHeight = areaHeight;
    picker.longitude = longitude, picker.latitude = latitude;
    frame.open();
    if (catalogueShell().setOverlayObjectsShown) catalogueShell().setOverlayObjectsShown(false);
    if (catalogueShell().setAtmosphereStrengths) catalogueShell().setAtmosphereStrengths(0.0f);
    setPickerPreviewPlace(longitude, latitude);
    // Has to be set before prepareRecord, whose preview loaders take no record argument.
    pickerRecord = record;
    createPickerPlate();
    frame.place(kPickerWidth, kPickerHeight, areaWidth, areaHeight);
    // The old tab is kept for the restore below; without the hook the value is 0 and goes unused.
    const int32_t savedTab = catalogueShell().setSidePanelTab ? catalogueShell().setSidePanelTab(0) : 0;
    sanitizePoolRecord(*record);
    prepareRecord();
    // If the controls cannot be built, the dialog is skipped, but the cleanup below still runs.
    if (buildControls()) {
        showDialog();
        runLoop();
    }
    // Copied before the state is reset. PickerAccepted is set by accept alone, so change bits can
    // come back without it when the loop ends by a quit.
    const int32_t result = picker.result;
    // These pictures are released while the control list still exists, so this must stay ahead of
    // frame.close.
    for (uint32_t id : {kMainChoice, kSubChoice, kStyleChoice})
        if (controls()) freeControlBitmaps(controls(), id);
    destroyPickerPlate();
    if (pickerPreviewModel) {
        // The model is kept, so it is made unpickable as well as invisible; otherwise a hidden
        // object could still be picked in the scene.
        pickerPreviewModel->setPickable(false);
        pickerPreviewModel->setVisible(false);
    }
    if (GuiWindow* w = window()) {   // the whole main window is painted again
        GuiCanvas canvas = windowCanvas(w);
        invalidateCanvas(canvas, 0, 0, w->width, w->height);
    }
    if (catalogueShell().setSidePanelTab) catalogueShell().setSidePanelTab(savedTab);
    frame.close(0);
    if (catalogueShell().setOverlayObjectsShown) catalogueShell().setOverlayObjectsShown(true);
    saveObjectLists();
    pickerRecord = nullptr;
    // Drops the pointers to the local frame and to the caller's record before both go out of
    // reach.
    picker = Picker{};
    return result;
}
