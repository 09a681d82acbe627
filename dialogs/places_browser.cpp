// The places browser: search row, filter row, the result list (the chosen
// place always in its middle row), the alternate names, five text fields with
// copy buttons and the coordinate fields.
//
// Sections
//   1. State kept for the run and per opening
//   2. Choice entry texts
//   3. The two list views
//   4. Building and painting
//   5. Events, opening and closing
#include "dialogs/places_browser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/dialog_frame.h"
#include "files/files.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"

// ---- 1. State ------------------------------------------------------------------------------

namespace {

// Some ids must stay consecutive because code counts through them: 300 to 303 for the toggles, 304
// to 308 for the copy buttons, and 209 to 215 for the two coordinate fields followed by the five
// text fields, which drawPlaceList redraws in one loop.
enum PlacesControl : uint32_t {
    kOk = 100, kCancel = 101, kPlaceBar = 200, kPlaceUp = 201, kPlaceDown = 202, kPlaceArea = 203,
    kSearchField = 204, kCountryChoice = 205, kRegionChoice = 206, kPopulationChoice = 207, kStopoverToggle = 208,
    kLongitudeField = 209, kLatitudeField = 210, kFirstText = 211, kCaseToggle = 300, kWholeToggle = 301,
    kAlternateToggle = 302, kKindToggle = 303, kFirstCopy = 304, kAltBar = 310, kAltUp = 311, kAltDown = 312,
    kAltArea = 309, kSearchButton = 313, kTitle = 1000, kPlaceNameLabel = 1014,
};
constexpr int32_t kW = 730, kH = 11 * 19 + 440;
// Both lists show 11 rows of 19 pixels, 209 in total, so view row 5 is the middle one. The literal
// 5 and 10 in the scrolling code follow from kRows and must change with it.
constexpr int32_t kRowH = 19, kRows = 11, kListTop = 135, kAltTop = 381;
constexpr uint32_t kListInk = 0x202020;   // the lists' dark ink on their light fill
// Indexed by populationIndex, so the order must match the six entries of the population choice.
constexpr uint32_t kThresholds[6] = {0, 50000, 100000, 250000, 500000, 1000000};

// Kept from one opening to the next.
PlaceSearchState searchState;
// Position in kThresholds, not a population figure; runSearch turns it into the threshold.
int32_t populationIndex = 0;
int32_t createStopoverText = 1;

// Per opening.
struct Browser {
    DialogFrame frame{"places", DialogFrameOptions{true, false, false, true}};
    int32_t mode = 0;
    // A result's index here is also its scroll position in the place list, so the bar's position
    // alone tells which place is chosen.
    std::vector<PlaceSearchResult> results;
    char16_t searchText[kPlaceSearchTextMax] = {};
    char16_t longitude[kPlaceCoordinateUnits] = {}, latitude[kPlaceCoordinateUnits] = {};
    char16_t texts[5][kPlaceTextUnits] = {};
    // Row 0 holds the main name and the alternate names follow from row 1, as splitAlternateNames
    // fills them.
    char16_t alternates[kAlternateRows][kAlternateRowUnits] = {};
    int32_t alternateCount = 0;
    int32_t countryCount = 0, regionCount = 0;

    ControlList* list() const { return frame.controls(); }
    GuiWindow* window() const { return frame.window(); }
    int32_t X(int32_t x) const { return frame.x() + x; }
    int32_t Y(int32_t y) const { return frame.y() + y; }
};
// Set while a dialog is open. The two list painters are scroll bar callbacks without parameters
// and reach their data through it; it also makes a second opening return at once.
Browser* browser = nullptr;
// The result handed to the caller by pointer. It and choiceTexts outlive the Browser, which is
// deleted before the caller sees the choice, and the next accepted choice overwrites both.
PlaceChoice placeChoice;
char16_t choiceTexts[5][kPlaceTextUnits];

uint32_t rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

}  // namespace

// Writes the main name to rows[0] and the comma-separated alternates after it, and returns the
// number of rows filled. Name "Wien" with alternates "Vienna,Vienne" gives three rows. A missing
// main name still takes row 0 as an empty string, so the result is at least 1 for a positive
// capacity.
int32_t splitAlternateNames(const PlaceRecord& place, char16_t (*rows)[kAlternateRowUnits], int32_t capacity) {
    if (capacity <= 0) return 0;
    copyText16(rows[0], kAlternateRowUnits, place.name ? place.name : u"");
    int32_t n = 1;
    const char16_t* p = place.alternateNames;
    while (p && *p && n < capacity) {
        const char16_t* end = p;
        while (*end && *end != u',') ++end;
        const size_t len = size_t(end - p);
        if (len >= size_t(kAlternateRowUnits - 1)) break;   // a name reaching the row ends the splitting
        std::memcpy(rows[n], p, len * sizeof(char16_t));
        rows[n][len] = 0;
        ++n;
        // Steps over the comma but stays on the terminator, so the loop condition can end the
        // scan. A trailing comma therefore adds no empty row, while two commas in a row do.
        p = *end ? end + 1 : end;
    }
    return n;
}

// ---- 2. Choice entry texts --------------------------------------------------------------------

namespace {

// Appends an entry (with its separator) to the shared list text, cut to fit.
void appendEntry(size_t& used, const char16_t* text, bool separator) {
    // Past this check at least two units are free, so after a separator there is still one left
    // for the terminator.
    if (used + 1 >= size_t(kListTextBufferUnits)) return;
    if (separator) listTextBuffer[used++] = u'|';
    used += copyText16(listTextBuffer + used, size_t(kListTextBufferUnits) - used, text);
}

// Language setting 1 is German outright; setting 0 follows the user's primary language.
bool germanSetting() { return uiLanguage == 1 || (uiLanguage == 0 && userPrimaryLanguage == kPrimaryLanguageGerman); }

// Entry 0 stands for all places and entry n for the n-th node of placeCountryList.
// searchState.countryIndex uses this numbering, and buildRegionListText walks the list by it, so
// the order here must stay that of the list.
void buildCountryListText(Browser& b) {
    size_t used = 0;
    listTextBuffer[0] = 0;
    appendEntry(used, uiText(kTextAllPlaces), false);
    // A separator at the end of the caption would join with the one the next entry brings and make
    // an empty entry, so it is dropped first.
    if (used > 0 && listTextBuffer[used - 1] == u'|') listTextBuffer[--used] = 0;
    b.countryCount = 1;
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next, ++b.countryCount) {
        const char16_t* name = countryName(c->countryCode);
        // Two codes mark group nodes rather than single countries; their captions are set here in
        // place of countryName's result.
        if (c->countryCode == kPlaceContinentCode) name = germanSetting() ? u" Kontinente" : u" Continents";
        if (c->countryCode == kPlaceCountryCode)
            name = uiLanguage == 1 ? u" L\u00e4nder" : germanSetting() ? u" L\u00e4nder / Staaten" : u" Countries";
        appendEntry(used, name, true);
    }
}

// Entry 0 means no region filter and the regions follow in list order. With no country chosen, or
// an index past the end of the list, the text is a lone "---" and regionCount stays 1.
void buildRegionListText(Browser& b) {
    size_t used = 0;
    listTextBuffer[0] = 0;
    b.regionCount = 1;
    PlaceCountryNode* c = placeCountryList;
    // Index 1 is the head of the list, so index 3 takes two steps. The walk stops at null if the
    // list is shorter.
    for (int32_t i = 1; c && i < searchState.countryIndex; ++i) c = c->next;
    if (searchState.countryIndex <= 0 || !c) {
        appendEntry(used, u"---", false);
        return;
    }
    appendEntry(used, uiText(kTextAllRegions), false);
    if (used > 0 && listTextBuffer[used - 1] == u'|') listTextBuffer[--used] = 0;
    for (PlaceRegionNode* r = c->firstRegion; r; r = r->next, ++b.regionCount) appendEntry(used, regionName(r->regionId), true);
}

// ---- 3. The two list views --------------------------------------------------------------------

// The name a result shows: the main name or its n-th alternate name, into out[capacity].
void shownName(const PlaceSearchResult& r, char16_t* out, size_t capacity) {
    // Makes the output a valid empty string before the early return for a result without a place.
    out[0] = 0;
    if (!r.place) return;
    if (r.alternateIndex <= 0 || !r.place->alternateNames) {
        copyText16(out, capacity, r.place->name ? r.place->name : u"");
        return;
    }
    const char16_t* p = r.place->alternateNames;
    // Skips alternateIndex - 1 names. With "Wien,Vienna,Vienne" and index 2, one pass moves p past
    // the first comma and the copy below yields "Vienna". The numbering agrees with the rows of
    // splitAlternateNames, where index 1 is also the first alternate.
    for (int32_t n = 1; n < r.alternateIndex && *p; ++n) {
        while (*p && *p != u',') ++p;
        if (*p) ++p;
    }
    size_t k = 0;
    while (p[k] && p[k] != u',' && k + 1 < capacity) out[k] = p[k], ++k;
    out[k] = 0;
}

void drawText(Browser& b, const char16_t* text, int32_t x, int32_t y, int32_t width) {
    drawWrappedWindowText(b.window(), text, uiFonts[0], b.X(x), b.Y(y), width, 20, 1);
}

void drawAlternateNameList() {
    Browser& b = *browser;
    if (acceptedPlaceCount == 0) return;
    // Clears the area before the check for an empty list, so names of the previous place do not
    // stay on screen.
    fillWindowRect(b.window(), b.X(18), b.Y(kAltTop), 320, 209, insetFillColor[0], insetFillColor[1], insetFillColor[2]);
    if (b.alternateCount == 0 || !uiFonts[0]) return;
    const FontInk ink(uiFonts[0], kListInk);
    // The scroll position names the middle row, so the first view row lies five before it. At
    // position 0 top is -5: five rows stay blank and name 0 lands in view row 5.
    const int32_t top = getScrollPosition(b.list(), kAltBar) - 5;
    for (int32_t i = 0; i < kRows; ++i) {
        const int32_t r = top + i;
        if (r < 0) continue;
        if (r >= b.alternateCount) break;
        if (i == 5) fillWindowRect(b.window(), b.X(18), b.Y(kAltTop + 5 * kRowH), 320, kRowH, 154, 151, 152);
        drawText(b, b.alternates[r], 28, 386 + kRowH * i, 300);
    }
}

// Makes r the current place: its coordinates, shown name and alternate names go into the dialog's
// buffers. The fields on screen change when drawPlaceList redraws them at its end.
void takeMiddleRow(Browser& b, const PlaceSearchResult& r, const char16_t* name) {
    char16_t coordinate[64];
    formatLongitudeText(coordinate, r.place->longitude);
    copyText16(b.longitude, kPlaceCoordinateUnits, coordinate);
    formatLatitudeText(coordinate, r.place->latitude);
    copyText16(b.latitude, kPlaceCoordinateUnits, coordinate);
    copyText16(b.texts[0], kPlaceTextUnits, name);
    b.alternateCount = splitAlternateNames(*r.place, b.alternates, kAlternateRows);
    // The extra 10 lets the first and last name reach the middle row. With 4 names the total is
    // 14, and 14 minus 11 visible rows leaves positions 0 to 3.
    setScrollRange(nullptr, b.list(), kAltBar, kRows, 0, b.alternateCount + 10);
}

// Painting also applies the selection: the coordinate and text buffers are emptied and refilled
// from the middle row. Code that moves the place bar must call this afterwards, and a call
// discards what was typed or copied into those fields.
void drawPlaceList() {
    Browser& b = *browser;
    b.longitude[0] = b.latitude[0] = 0;
    for (auto& t : b.texts) t[0] = 0;
    if (acceptedPlaceCount > 0 && uiFonts[0]) {
        // The widths come to 198, 198 and 266 pixels for name, region and country; c3 takes the
        // rounding remainder so the three add up to 662.
        constexpr int32_t c1 = (670 - 8) * 30 / 100, c2 = c1, c3 = 670 - 8 - c1 - c2;
        const uint8_t* f = insetFillColor;
        fillWindowRect(b.window(), b.X(18), b.Y(kListTop), c1, kRows * kRowH - 3, f[0], f[1], f[2]);
        fillWindowRect(b.window(), b.X(18 + c1), b.Y(kListTop), c2, kRows * kRowH - 3, uint8_t(f[0] - 8),
                       uint8_t(f[1] - 8), uint8_t(f[2] - 8));
        fillWindowRect(b.window(), b.X(18 + c1 + c2), b.Y(kListTop), c3, kRows * kRowH - 3, f[0], f[1], f[2]);
        // Without results no middle row is taken, so the alternate names of the last place have to
        // be dropped and their list cleared here.
        if (b.results.empty()) {
            b.alternateCount = 0;
            drawAlternateNameList();
        }
        const FontInk ink(uiFonts[0], kListInk);
        // At position 7 top is 2, so result 7 falls on j == 5, the middle row.
        const int32_t top = getScrollPosition(b.list(), kPlaceBar) - 5;
        for (int32_t j = 0; j < kRows && !b.results.empty(); ++j) {
            const int32_t i = top + j;
            if (i < 0) continue;
            if (i >= int32_t(b.results.size())) break;
            const PlaceSearchResult& r = b.results[size_t(i)];
            char16_t name[kPlaceTextUnits];
            shownName(r, name, kPlaceTextUnits);
            const int32_t y = 140 + kRowH * j;
            if (j == 5) {
                fillWindowRect(b.window(), b.X(18), b.Y(kListTop + 5 * kRowH), c1, kRowH, 154, 151, 152);
                fillWindowRect(b.window(), b.X(18 + c1), b.Y(kListTop + 5 * kRowH), c2, kRowH, 146, 143, 144);
                fillWindowRect(b.window(), b.X(18 + c1 + c2), b.Y(kListTop + 5 * kRowH), c3, kRowH, 154, 151, 152);
                takeMiddleRow(b, r, name);
            }
            if (r.place->kind == kPlaceKindMarkedA || r.place->kind == kPlaceKindMarkedB)
                blitImage(b.window(), placeMarkers[r.place->kind == kPlaceKindMarkedA ? 0 : 1], b.X(18), b.Y(y), 8, 8,
                          kImageRgba, nullptr);
            drawText(b, name, 28, y, c1 - 20);
            // Has to come after takeMiddleRow, which splits the names that this call paints.
            if (j == 5) drawAlternateNameList();
            const PlaceRegionNode* region = r.place->region;
            drawText(b, region ? regionName(region->regionId) : u"", 28 + c1, y, c2 - 20);
            drawText(b, region && region->country ? countryName(region->country->countryCode) : u"", 28 + c1 + c2, y,
                     c3 - 20);
        }
    }
    // Runs even when there is nothing to list, so that the emptied buffers also show as empty
    // fields.
    for (uint32_t id = kLongitudeField; id <= kFirstText + 4; ++id) {
        const int32_t k = findControl(b.list(), id);
        if (k >= 0) drawControl(b.window(), b.list()->items, k);
    }
}

void runSearch(Browser& b) {
    searchState.text = b.searchText;
    // The clamp keeps the table access in range whatever index the choice reported.
    searchState.populationThreshold = kThresholds[std::clamp(populationIndex, 0, 5)];
    searchPlaces(searchState, b.results);
    // As with the alternate names, 10 extra rows let each result reach the middle: 100 results
    // give a total of 110 and positions 0 to 99. The range is set before painting because
    // drawPlaceList reads the position.
    setScrollRange(b.window(), b.list(), kPlaceBar, kRows, 0, int32_t(b.results.size()) + 10);
    drawPlaceList();
}

// Moves a list so that row r of its view becomes the middle row.
void clickList(Browser& b, uint32_t bar, int32_t mouseY, int32_t top) {
    // Turns the mouse position into a view row, counted from the list's top edge. A click on row 5
    // changes nothing; with position 20, a click on row 8 gives 23.
    const int32_t r = (mouseY - b.Y(top)) / kRowH;
    const int32_t total = getScrollTotal(b.list(), bar);
    int32_t p = getScrollPosition(b.list(), bar) + r - 5;
    if (p < 0) p = 0;
    else if (p + 10 >= total) p = total - 11;
    // The last position is total - 11. For an empty list the total is 10, which gives -1, so the
    // lower bound is applied once more.
    setScrollPosition(b.window(), b.list(), bar, std::max(p, 0));
}

void scrollList(Browser& b, uint32_t bar, int32_t step) {
    const int32_t p = getScrollPosition(b.list(), bar);
    if (step < 0 && p > 0) setScrollPosition(b.window(), b.list(), bar, p - 1);
    // Allows a step only while the new position stays at or below total - 11, the same end that
    // clickList uses. The caller repaints the list.
    if (step > 0 && p + 1 + 10 < getScrollTotal(b.list(), bar)) setScrollPosition(b.window(), b.list(), bar, p + 1);
}

// Puts the name in the middle row of the alternate list into text field k, which runs from 0 to 4.
// Row 0 is the main name, so that can be copied as well. The text lasts until drawPlaceList next
// refills the fields.
void copyAlternateName(Browser& b, int32_t k) {
    if (b.alternateCount == 0 || b.results.empty()) return;
    const int32_t r = std::clamp(getScrollPosition(b.list(), kAltBar), 0, b.alternateCount - 1);
    copyText16(b.texts[k], kPlaceTextUnits, b.alternates[r]);
    const int32_t i = findControl(b.list(), kFirstText + uint32_t(k));
    if (i >= 0) drawControl(b.window(), b.list()->items, i);
}

// ---- 4. Building and painting -------------------------------------------------------------------

void addCountryChoice(Browser& b) {
    buildCountryListText(b);
    // Sorting moves the entries away from their tree positions; order[k] holds the tree position
    // of sorted entry k. Passed to the choice button below, it lets getChoiceValue return a value
    // that fits searchState.countryIndex directly.
    int32_t* order = b.countryCount > 0 ? sortListText(b.countryCount, 1) : nullptr;
    // The choice shows sorted entries; its value is the tree position of the chosen one.
    int32_t selected = 0;
    for (int32_t k = 0; order && k < b.countryCount; ++k)
        if (order[k] == searchState.countryIndex) selected = k;
    addChoiceButton(b.list(), b.X(134), b.Y(74), 250, 24, kControlSmoothFade, kCountryChoice, selected,
                    b.countryCount, 1, nullptr, nullptr, nullptr, nullptr, popupFramePieces, 9, order);
    // Must run before the region text is built, because that overwrites the same listTextBuffer.
    renderChoiceButtonSkin(b.list(), kCountryChoice, listTextBuffer, b.countryCount);
}

void addRegionChoice(Browser& b, bool reset) {
    buildRegionListText(b);
    // The index is kept between openings and may exceed the current list, so it is limited to the
    // entries just built.
    searchState.regionIndex = std::clamp(searchState.regionIndex, 0, b.regionCount - 1);
    if (reset) {
        // The button keeps its id but gets a new skin below, so the bitmaps of the old one are
        // released first. The reset button starts at entry 0, which is why choicePressed also sets
        // regionIndex to 0.
        freeControlBitmaps(b.list(), kRegionChoice);
        resetChoiceButton(b.list(), b.X(490), b.Y(74), 222, 24, kControlSmoothFade, kRegionChoice, 0, b.regionCount, 1,
                          nullptr, nullptr, nullptr, nullptr, popupFramePieces, 9, nullptr);
    } else {
        addChoiceButton(b.list(), b.X(490), b.Y(74), 222, 24, kControlSmoothFade, kRegionChoice,
                        searchState.regionIndex, b.regionCount, 1, nullptr, nullptr, nullptr, nullptr, popupFramePieces,
                        9, nullptr);
    }
    renderChoiceButtonSkin(b.list(), kRegionChoice, listTextBuffer, b.regionCount);
}

// The field works on the caller's buffer, so that buffer must live as long as the control; the
// callers here pass members of Browser.
void addTextFieldAt(Browser& b, int32_t x, int32_t y, int32_t w, uint32_t id, char16_t* text, int32_t capacity) {
    addTextField(b.list(), b.X(x), b.Y(y), w, 16, kControlAlignLeft, id, text, capacity, uiFonts[0], 0x202020,
                 rgb(insetFillColor), insetFramePieces, 8);
}

void buildControls(Browser& b) {
    // The frame's own add methods take positions relative to the dialog, while the plain control
    // functions need b.X and b.Y. Mixing them up shifts a control by the dialog's origin.
    DialogFrame& f = b.frame;
    ControlList* list = b.list();
    f.addLabel(20, 5, 262, 26, kControlAlignLeft, kTitle);
    f.addButton(525, 608, kDialogButtonWidth, kDialogButtonHeight, kOk);
    f.addButton(619, 608, kDialogButtonWidth, kDialogButtonHeight, kCancel);
    addTextFieldAt(b, 143, 51, 212, kSearchField, b.searchText, kPlaceSearchTextMax);
    for (int32_t k = 0; k < 5; ++k) {
        f.addButton(390, 377 + 28 * k, 28, 24, kFirstCopy + uint32_t(k));
        renderIconButtonSkin(list, kFirstCopy + uint32_t(k), iconButtonIcons28[96], iconButtonIcons28[97],
                             iconButtonIcons28[98], 8);
        addTextFieldAt(b, 427, 383 + 28 * k, 285, kFirstText + uint32_t(k), b.texts[k], kPlaceTextUnits);
    }
    // In the order of the ids 300 to 303, since the loop below pairs toggle k with kCaseToggle +
    // k.
    const int32_t toggles[4] = {searchState.caseSensitiveSearch, searchState.wholeNameSearch,
                                searchState.searchAlternateNames, searchState.placeKindFilter};
    for (int32_t k = 0; k < 5; ++k) {
        const uint32_t id = k < 4 ? kCaseToggle + uint32_t(k) : kSearchButton;
        const int32_t x = k < 4 ? 18 + 28 * k : 356;
        if (k < 4)
            addToggle(list, b.X(x), b.Y(46), 28, 24, kControlSmoothFade, id, toggles[k] ? 1 : 0, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
        else
            f.addButton(x, 46, 28, 24, id);
        // Icon triples of placeToggleIcons28: case, whole name, alternate names, kind, search.
        static const int32_t kIcons[5] = {6, 3, 9, 12, 0};
        const uint8_t* const* icons = placeToggleIcons28 + kIcons[k];
        renderIconToggleSkinSimple(list, id, icons[0], icons[1], icons[2], 8);
    }
    const uint8_t* const* bar = listScrollBarPieces;
    const uint8_t* const* arrows = listScrollButtonImages;
    // Starts with the range of an empty list, a total of 10; takeMiddleRow sets the real one. The
    // last argument repaints the list when the bar moves.
    addScrollBar(list, b.X(356), b.Y(400), 10, 171, 0, kAltBar, 0, 10, kRows, 12, 1, bar[0], bar[1], bar[2], bar[3],
                 bar[4], bar[5], drawAlternateNameList);
    f.addButton(348, 377, 28, 18, kAltUp, arrows[0], arrows[1], arrows[2]);
    f.addButton(348, 576, 28, 18, kAltDown, arrows[3], arrows[4], arrows[5]);
    addImageArea(list, b.X(18), b.Y(kAltTop), 330, 209, 0, kAltArea, nullptr);
    const struct { uint32_t id; int32_t x, y; uint32_t flags; } kLabels[] = {
        {1005, 404, 47, kControlAlignRight}, {1003, 48, 75, kControlAlignRight}, {1004, 404, 75, kControlAlignRight},
        {1010, 22, 107, kControlAlignLeft},  {1011, 222, 107, kControlAlignLeft}, {1012, 422, 107, kControlAlignLeft},
        {1013, 18, 352, kControlAlignLeft},  {1015, 393, 520, kControlAlignLeft},
    };
    for (const auto& l : kLabels) f.addLabel(l.x, l.y, l.id >= 1010 && l.id <= 1012 ? 150 : 80, 26, l.flags, l.id);
    addChoiceButton(list, b.X(490), b.Y(46), 222, 24, kControlSmoothFade, kPopulationChoice,
                    std::clamp(populationIndex, 0, 5), 6, 1, nullptr, nullptr, nullptr, nullptr, popupFramePieces, 9,
                    nullptr);
    renderChoiceButtonSkin(list, kPopulationChoice, uiText(kTextPopulationChoices), 6);
    addScrollBar(list, b.X(694), b.Y(154), 10, 168, 0, kPlaceBar, 0, 10, kRows, 12, 1, bar[0], bar[1], bar[2], bar[3],
                 bar[4], bar[5], drawPlaceList);
    f.addButton(686, 131, 28, 18, kPlaceUp, arrows[0], arrows[1], arrows[2]);
    f.addButton(686, 327, 28, 18, kPlaceDown, arrows[3], arrows[4], arrows[5]);
    addImageArea(list, b.X(18), b.Y(kListTop), 670, 206, 0, kPlaceArea, nullptr);
    addTextFieldAt(b, 500, 551, 212, kLongitudeField, b.longitude, kPlaceCoordinateUnits);
    addTextFieldAt(b, 500, 579, 212, kLatitudeField, b.latitude, kPlaceCoordinateUnits);
    f.addLabel(404, 546, 80, 26, kControlAlignRight, 1007);
    f.addLabel(404, 574, 80, 26, kControlAlignRight, 1008);
    addToggle(list, b.X(390), b.Y(353), 23, 20, kControlSmoothFade, kStopoverToggle, createStopoverText ? 1 : 0,
              closeButtonNormal, closeButtonHover, closeButtonPressed, smallToggleImages[3], smallToggleImages[4],
              smallToggleImages[2], nullptr);
    // With the stopover toggle shown, the label starts at 419 to clear it, as the toggle covers
    // 390 to 413. Otherwise the label moves left to 393.
    f.addLabel((b.mode & kPlacesWithStopoverText) ? 419 : 393, 352, 80, 26, kControlAlignLeft, kPlaceNameLabel);
    addCountryChoice(b);
    addRegionChoice(b, false);
    f.renderButton(kOk, uiText(kUiTextOk));
    f.renderButton(kCancel, uiText(kUiTextCancel));

    // Labels are left out, and so is the stopover toggle, which is shown further down only if the
    // mode asks for it.
    for (int32_t k = 0; k < list->count; ++k)
        if (list->items[k].type != kControlLabel && list->items[k].id != kStopoverToggle) list->items[k].visible = 1;
    // Without either text flag all five copy buttons and text fields are disabled. With one of
    // them, kPlacesFirstTextOnly disables the last four, and without that flag none is disabled.
    const bool texts = b.mode & (kPlacesWithStopoverText | kPlacesWithTexts);
    for (int32_t k = texts ? 1 : 0; k < 5; ++k)
        if (!texts || (b.mode & kPlacesFirstTextOnly)) {
            setControlDisabled(nullptr, list, kFirstCopy + uint32_t(k), 1);
            setControlDisabled(nullptr, list, kFirstText + uint32_t(k), 1);
        }
    if (b.mode & kPlacesWithStopoverText) setControlVisible(list, kStopoverToggle, 1);
}

// Repaints boxes, captions and controls but not the list rows, so callers follow it with
// runSearch, which paints those.
void drawFrame(Browser& b) {
    DialogFrame& f = b.frame;
    f.drawDialogBox();
    f.drawPanel(10, 41, 708, 62);
    f.drawPanel(519, 604, 199, 32);
    f.drawPanel(10, 107, 708, 241, true);
    f.drawPanel(10, 352, 370, 248, true);
    f.drawPanel(385, 352, 334, 164, true);
    f.drawPanel(385, 520, 334, 80, true);
    f.drawInsetBox(14, 132, 670, 212);
    f.drawInsetBox(14, 377, 332, 217);
    const struct { uint32_t id; UiTextId text; } kTexts[] = {
        {1007, 934}, {1008, 935}, {1003, 927}, {1004, 928}, {1005, 929}, {1010, 931}, {1011, 932}, {1012, 933},
        {1013, 939}, {1015, 941},
    };
    // The name label's caption: "Create text at stopover point" where the pick makes one, else "Place name".
    constexpr UiTextId kStopoverTextNameText = 925, kPlaceNameText = 940;
    if (uiFonts[0])
        for (const auto& t : kTexts) drawLabelText(b.window(), b.list(), t.id, uiText(t.text), uiFonts[0]);
    f.drawTitle(kTitle, uiText(kTextSearchPlaceTitle));
    if (uiFonts[0])
        drawLabelText(b.window(), b.list(), kPlaceNameLabel,
                      uiText((b.mode & kPlacesWithStopoverText) ? kStopoverTextNameText : kPlaceNameText), uiFonts[0]);
    drawControlList(b.window(), b.list());
}

// ---- 5. Events, opening and closing -------------------------------------------------------------

void endFieldEdit(Browser& b, uint32_t id) {
    char16_t coordinate[64];
    if (id == kLongitudeField) formatLongitudeText(coordinate, parseLongitudeText(b.longitude));
    else formatLatitudeText(coordinate, parseLatitudeText(b.latitude));
    copyText16(id == kLongitudeField ? b.longitude : b.latitude, kPlaceCoordinateUnits, coordinate);
    const int32_t i = findControl(b.list(), id);
    if (i >= 0) drawControl(b.window(), b.list()->items, i);
}

// Called for a press on whichever control was hit; ids other than the three choices return before
// the search.
void choicePressed(Browser& b, uint32_t id) {
    if (id == kCountryChoice) {
        searchState.countryIndex = getChoiceValue(b.list(), kCountryChoice);
        // The old region index counts within the previous country's list, so it is cleared before
        // the new region list is built.
        searchState.regionIndex = 0;
        addRegionChoice(b, true);
        // The pass in buildControls that makes controls visible runs once, so the rebuilt button
        // is shown here.
        setControlVisible(b.list(), kRegionChoice, 1);
        drawFrame(b);
    } else if (id == kRegionChoice) {
        searchState.regionIndex = getChoiceValue(b.list(), kRegionChoice);
        drawFrame(b);
    } else if (id == kPopulationChoice) {
        populationIndex = getChoiceValue(b.list(), kPopulationChoice);
    } else {
        return;
    }
    runSearch(b);
    redrawWindowNow(b.window());
}

// True when the dialog ends (result in *ok).
bool clicked(Browser& b, const GuiEvent& e, bool* ok) {
    const uint32_t id = b.list()->items[e.control].id;
    const struct { uint32_t id; int32_t* store; } kToggles[] = {
        {kStopoverToggle, &createStopoverText}, {kCaseToggle, &searchState.caseSensitiveSearch},
        {kWholeToggle, &searchState.wholeNameSearch}, {kAlternateToggle, &searchState.searchAlternateNames},
        {kKindToggle, &searchState.placeKindFilter},
    };
    // A toggle just stores its new state; the search options take effect with the next runSearch.
    for (const auto& t : kToggles)
        if (t.id == id) *t.store = getToggleState(b.list(), id);
    switch (id) {
    case kOk: *ok = true; return true;
    case kCancel: *ok = false; return true;
    case kSearchButton: case kSearchField: runSearch(b); break;
    // The bar moves first and the list is painted after it, since the painter takes the selection
    // from the new position.
    case kPlaceUp: scrollList(b, kPlaceBar, -1), drawPlaceList(); break;
    case kPlaceDown: scrollList(b, kPlaceBar, 1), drawPlaceList(); break;
    case kAltUp: scrollList(b, kAltBar, -1), drawAlternateNameList(); break;
    case kAltDown: scrollList(b, kAltBar, 1), drawAlternateNameList(); break;
    case kPlaceArea: clickList(b, kPlaceBar, e.y, kListTop), drawPlaceList(); break;
    case kAltArea: clickList(b, kAltBar, e.y, kAltTop), drawAlternateNameList(); break;
    case kLongitudeField: case kLatitudeField: endFieldEdit(b, id); break;
    default:
        if (id >= kFirstCopy && id < kFirstCopy + 5) copyAlternateName(b, int32_t(id - kFirstCopy));
        break;
    }
    return false;
}

bool runLoop(Browser& b) {
    for (;;) {
        const GuiEvent e = waitEvent(b.window(), b.list(), 0);
        // An event of code none or a request to quit ends the dialog like Cancel, so no choice is
        // returned.
        if (e.code == kGuiEventNone || quitRequested == 1) return false;
        // Checked before the index is used on the items array, as an event need not belong to a
        // control.
        const bool onControl = e.control >= 0 && e.control < b.list()->count;
        bool ok = false;
        if (e.code == kGuiEventTimer && dialogHost.renderDueFrame) dialogHost.renderDueFrame();
        else if (e.code == kGuiEventLeftDown && onControl) choicePressed(b, b.list()->items[e.control].id);
        else if (e.code == kGuiEventLeftUp && onControl && clicked(b, e, &ok)) return ok;
        if (e.code != kGuiEventTimer) redrawWindowNow(b.window());
    }
}

// Builds the result from the middle row's place. It needs the scroll bar and the field buffers, so
// it must run before the frame is closed and the Browser deleted.
PlaceChoice* takeChoice(Browser& b) {
    const int32_t chosen = getScrollPosition(b.list(), kPlaceBar);
    if (acceptedPlaceCount == 0 || b.results.empty() || chosen < 0 || chosen >= int32_t(b.results.size())) return nullptr;
    static_cast<PlaceRecord&>(placeChoice) = *b.results[size_t(chosen)].place;
    // Read back from the fields rather than from the place, so coordinates edited by the user
    // override the stored ones.
    placeChoice.longitude = float(parseLongitudeText(b.longitude));
    placeChoice.latitude = float(parseLatitudeText(b.latitude));
    for (int32_t k = 0; k < 5; ++k) {
        copyText16(choiceTexts[k], kPlaceTextUnits, b.texts[k]);
        placeChoice.texts[k] = choiceTexts[k];
    }
    // The name follows the first text field, so an alternate name copied there or an edit becomes
    // the name of the choice.
    placeChoice.name = choiceTexts[0];
    return &placeChoice;
}

}  // namespace

// Runs the dialog to its end and returns the chosen place, or null on Cancel, on quitting, with no
// result to choose, when the frame cannot be built, or when a browser is already open or there is
// no main window. createTextOut, if given, is written in each of these cases.
PlaceChoice* PlacesBrowserDialog(int32_t modeFlags, int32_t areaWidth, int32_t areaHeight, int32_t* createTextOut) {
    if (browser || !mainWindowRecord.mainWindow) {
        if (createTextOut) *createTextOut = createStopoverText;
        return nullptr;
    }
    auto* b = new Browser;
    browser = b;
    b->mode = modeFlags;
    b->frame.open();
    b->frame.place(kW, kH, areaWidth, areaHeight);
    PlaceChoice* choice = nullptr;
    if (b->frame.build(60)) {
        try {
            b->results.reserve(acceptedPlaceCount);
        } catch (...) {
            b->results.clear();   // no room: the lists stay empty
        }
        buildControls(*b);
        drawFrame(*b);
        if (dialogHost.stillPreviewSuppressed) *dialogHost.stillPreviewSuppressed = 1;
        // Needs the finished controls, because it sets the place bar's range and redraws the
        // fields.
        runSearch(*b);
        hidePreviewWindow();
        redrawWindowNow(b->window());
        const bool ok = runLoop(*b);
        if (ok) choice = takeChoice(*b);
        for (uint32_t id = kFirstCopy; id < kFirstCopy + 5; ++id) freeButtonBitmaps(b->list(), id);
        // The search button belongs to this group because buildControls gave it its skin through
        // the toggle renderer.
        for (uint32_t id : {kCaseToggle, kWholeToggle, kAlternateToggle, kKindToggle, kSearchButton})
            freeToggleBitmaps(b->list(), id);
        for (uint32_t id : {kCountryChoice, kRegionChoice, kPopulationChoice}) freeControlBitmaps(b->list(), id);
        showPreviewWindow();
    }
    // Also reached when build fails, so the frame opened above is closed on both paths.
    b->frame.close(0);
    if (createTextOut) *createTextOut = createStopoverText;
    // Cleared so that the dialog can be opened again; left set, it would make the next call return
    // at the first check.
    browser = nullptr;
    delete b;
    return choice;
}
