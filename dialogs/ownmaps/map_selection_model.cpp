// The state of the map selection dialogs without a display: the lists they
// show, the indexes recomputed from the names at every build, the result bits
// and what Ok writes into the project.
//
// Sections
//   1. Country flags
//   2. Names and heads in the project
//   3. Opening and building
//   4. Choice texts
//   5. Actions
//   6. Ok
#include "dialogs/ownmaps/map_manager.h"

#include <algorithm>
#include <cstring>

#include "files/ui_text.h"
#include "project/header_fields.h"
#include "project/project.h"

// ---- 1. Country flags -------------------------------------------------------------------

const CountryFlagRow CountryFlagTable[kCountryFlagCount] = {
#include "dialogs/ownmaps/country_flag_table.inc"
};

// uiLanguage 1 forces German, 0 follows the user's primary language, and other values give English
// names.
bool countryFlagsInGerman() {
    return uiLanguage == 1 || (uiLanguage == 0 && userPrimaryLanguage == kPrimaryLanguageGerman);
}

namespace {

// kTextOff heads the overlay, landmask and flag lists, so a choice value there is 1 + the position
// in the list and 0 means none.
constexpr UiTextId kTextOff = 615, kTextNoEntry = 194;
// Maps whose name holds one of these belong to the installation and are never removed.
const char16_t* const kReservedNameParts[] = {u"VOV_", u"Grelnor_", u"Zarurare_Rezezevivure"};
// The name contains u"VOV_", so holdsReservedPart keeps this map out of the removal list.
constexpr const char16_t* kDefaultFlatMap = u"VOV_WorldMap";

// ---- 2. Names and heads in the project ----------------------------------------------------

// A name field of 32 units, read up to its terminator or its end.
std::u16string nameOf(const char16_t* field) {
    // std::find returns the end of the range when there is no terminator, so a completely filled
    // field gives 32 units and nothing behind it is read.
    return std::u16string(field, std::find(field, field + kMapNameUnits, u'\0'));
}
std::u16string nameOf(const uint8_t* head) {
    // The head is a plain byte block inside the project, so the name is copied into a real
    // char16_t array first instead of being read through a cast pointer.
    char16_t field[kMapNameUnits];
    std::memcpy(field, head + offsetof(MapDescription, Name), sizeof field);
    return nameOf(field);
}

// Slot 0 holds the base map; the overlay maps of the dialog start at slot 1, so dialog slot k is
// project slot 1 + k. Landmask and flag slots have no such offset.
uint8_t* mapSlot(ProjectHeader& h, int32_t k) { return reinterpret_cast<uint8_t*>(&h.mapLayers[k]); }
uint8_t* landmaskSlot(ProjectHeader& h, int32_t k) { return h.mapOptionTables + kMapSlotBytes * size_t(k); }
uint8_t* flagSlot(ProjectHeader& h, int32_t k) { return h.layerOptionBlocks[k]; }
static_assert(sizeof(MapLayerSettings) == kMapSlotBytes && sizeof(ProjectHeader::layerOptionBlocks[0]) == kMapSlotBytes,
              "a project map slot holds one head");

// A slot := the head of a description, or all zero for none.
void writeHead(uint8_t* slot, const MapDescription* map) {
    // Just the first kMapSlotBytes of the description reach the slot; the static_assert above ties
    // that size to the project's own arrays.
    if (map) std::memcpy(slot, map, kMapSlotBytes);
    else std::memset(slot, 0, kMapSlotBytes);
}

// 1 + the last position in `shown` whose list entry has `name`, 0 none.
int32_t lastMatch(const std::vector<int32_t>& shown, const MapDescription* list, const std::u16string& name) {
    // An unset name means "off"; without this test it would match a listed map whose own name is
    // empty.
    if (name.empty()) return 0;
    // k is unsigned, so it is tested before the decrement and the loop ends without wrapping. With
    // shown = {4, 7, 9} and the name on entries 7 and 9 the result is 3: the later duplicate wins.
    for (size_t k = shown.size(); k-- > 0;)
        if (nameOf(list[shown[k]].Name) == name) return int32_t(k) + 1;
    return 0;
}

// The part may stand anywhere in the name, and upper and lower case count as different.
bool holdsReservedPart(const char16_t* name) {
    const std::u16string n = nameOf(name);
    for (const char16_t* part : kReservedNameParts)
        if (n.find(part) != std::u16string::npos) return true;
    return false;
}

}  // namespace

// ---- 3. Opening and building ----------------------------------------------------------------

MapSelectionModel::MapSelectionModel(int16_t simple) : simple_(simple) {}

// Reads names and settings out of the project but computes no index; build() must follow before
// the indexes mean anything. The flat dialog leaves early and fills entry 0 of the map and
// landmask arrays.
void MapSelectionModel::open(ProjectHeader& h) {
    removalIndex = 0;
    resultBits = 0;
    if (simple_ == 1) {
        // The flat map starts as the world map; this reaches the project at once.
        if (h.mapLayers[1].name[0] == 0) {
            // The copied length leaves out the terminator, so the field is zeroed first; otherwise
            // old units behind an empty first one would be appended to the new name.
            std::memset(h.mapLayers[1].name, 0, sizeof h.mapLayers[1].name);
            std::memcpy(h.mapLayers[1].name, kDefaultFlatMap,
                        std::char_traits<char16_t>::length(kDefaultFlatMap) * sizeof(char16_t));
        }
        // Project slot 1 is the flat map, kept under dialog slot 0, just as the globe's first
        // overlay is.
        mapName[0] = nameOf(h.mapLayers[1].name);
        landmaskName[0] = nameOf(landmaskSlot(h, 0));
        backgroundColor = flatMapTint(h);
        return;
    }
    boundariesColor = boundariesColour(h);
    // Inside the class the member hides the function of the same name, so :: is needed to reach
    // the project's value.
    boundariesMode = ::boundariesMode(h);
    cityNamesMode = h.mapOption3780;
    cityNamesColor = citynamesColour(h);
    cityLights = h.mapOption3782;
    terrainRelief = h.terrainEnabled;
    mountainHeight = terrainVerticalScale(h);
    baseName = nameOf(h.mapLayers[0].name);
    for (int32_t k = 0; k < kMapSlotCount; ++k) {
        mapName[k] = nameOf(h.mapLayers[1 + k].name);
        landmaskName[k] = nameOf(landmaskSlot(h, k));
        flagName[k] = nameOf(flagSlot(h, k));
    }
}

// The scan may change the lists and so move every position; the names kept in the model are what
// carries the selection over to the new lists.
bool MapSelectionModel::build() {
    scanMapDescriptions();
    return computeFromLists();
}

// Tests a position in overlayMapList, not in the filtered list. A map qualifies when it is of this
// dialog's kind, has origin own and a WWW of 0, and carries no reserved name part.
bool MapSelectionModel::removable(int32_t i) const {
    if (i < 0 || i >= overlayMapCount) return false;
    const MapDescription& m = overlayMapList[i];
    return m.Simple == simple_ && overlayMapOrigin[i] == MapOrigin::own && m.WWW == 0 && !holdsReservedPart(m.Name);
}

// Works on lists that are already filled. The three filtered lists hold positions in the global
// lists, so they are stale as soon as those change, and this has to run again before an index is
// used.
bool MapSelectionModel::computeFromLists() {
    overlays_.clear();
    landmasks_.clear();
    removables_.clear();
    for (int32_t i = 0; i < imageLayerCount; ++i)
        if (imageLayerList[i].Simple == simple_) overlays_.push_back(i);
    for (int32_t i = 0; i < landmaskLayerCount; ++i)
        if (landmaskLayerList[i].Simple == simple_) landmasks_.push_back(i);
    for (int32_t i = 0; i < overlayMapCount; ++i)
        if (removable(i)) removables_.push_back(i);
    const int32_t removableCount = int32_t(removables_.size());
    // Keeps the selection in range when the list has shrunk: with index 2 and three entries,
    // removing one leaves two and the index becomes 1. For an empty list the index is not lowered;
    // removalTarget then answers -1.
    if (removableCount > 0 && removalIndex >= removableCount) removalIndex = removableCount - 1;
    if (removalIndex < 0) removalIndex = 0;
    // Without a base map the build fails. The filtered lists are already new by then, while the
    // base, map, landmask and flag indexes keep their former values.
    if (baseMapCount <= 0) return false;

    // An empty or unknown base name selects entry 0, since a globe has no "off" choice for its
    // base map. baseName keeps its text.
    baseIndex = 0;
    for (int32_t i = baseMapCount; i-- > 0;)
        if (!baseName.empty() && nameOf(baseMapList[i].Name) == baseName) {
            baseIndex = i;
            break;
        }
    for (int32_t k = 0; k < kMapSlotCount; ++k) {
        // A name that is not listed gives index 0, yet the name stays, so the map is found again
        // if a later scan brings it back.
        mapIndex[k] = lastMatch(overlays_, imageLayerList, mapName[k]);
        landmaskIndex[k] = lastMatch(landmasks_, landmaskLayerList, landmaskName[k]);
        flagIndex[k] = 0;
        if (flagName[k].empty()) continue;
        // Compares with the table's key, not with the displayed name, so the match does not depend
        // on the language. Row r becomes index r + 1, as 0 stands for no flag.
        for (int32_t r = kCountryFlagCount; r-- > 0;)
            if (flagName[k] == CountryFlagTable[r].key) {
                flagIndex[k] = r + 1;
                break;
            }
    }
    return true;
}

// Turns the choice in the removal list into a position in overlayMapList, or -1 when nothing can
// be removed.
int32_t MapSelectionModel::removalTarget() const {
    if (removalIndex < 0 || removalIndex >= int32_t(removables_.size())) return -1;
    return removables_[size_t(removalIndex)];
}

// ---- 4. Choice texts ---------------------------------------------------------------------

namespace {

// Entries joined by "|" into a text that grows as long as the list is.
template <class NameAt>
std::u16string joinEntries(const char16_t* first, int32_t count, NameAt nameAt) {
    // A null first means that the list has no leading entry, as for the base maps and the
    // removals, whose choice values count from 0.
    std::u16string text = first ? first : u"";
    for (int32_t k = 0; k < count; ++k) {
        // The k > 0 part keeps the place of an empty first name: "" and "B" give "|B", so "B"
        // still has position 1. With "Off" in front, "A" gives "Off|A".
        if (!text.empty() || k > 0) text += u'|';
        text += nameAt(k);
    }
    return text;
}

}  // namespace

std::u16string MapSelectionModel::baseChoiceText() const {
    return joinEntries(nullptr, baseMapCount, [](int32_t k) { return nameOf(baseMapList[k].Name); });
}

std::u16string MapSelectionModel::overlayChoiceText() const {
    // The order is that of overlays_, which chooseMap relies on when it turns value n into
    // overlays_[n - 1].
    return joinEntries(uiText(kTextOff), int32_t(overlays_.size()),
                       [this](int32_t k) { return nameOf(imageLayerList[overlays_[size_t(k)]].Name); });
}

std::u16string MapSelectionModel::landmaskChoiceText() const {
    return joinEntries(uiText(kTextOff), int32_t(landmasks_.size()),
                       [this](int32_t k) { return nameOf(landmaskLayerList[landmasks_[size_t(k)]].Name); });
}

std::u16string MapSelectionModel::flagChoiceText() const {
    // The language affects the shown names alone; chooseFlag stores the row's key, so a project
    // keeps its flags when the language changes.
    const bool german = countryFlagsInGerman();
    return joinEntries(uiText(kTextOff), kCountryFlagCount, [german](int32_t k) {
        return std::u16string(german ? CountryFlagTable[k].germanName : CountryFlagTable[k].englishName);
    });
}

std::u16string MapSelectionModel::removalChoiceText() const {
    // The placeholder is no real entry: choosing it gives index 0, and removalTarget still answers
    // -1 because the list is empty.
    if (removables_.empty()) return uiText(kTextNoEntry);
    return joinEntries(nullptr, int32_t(removables_.size()),
                       [this](int32_t k) { return nameOf(overlayMapList[removables_[size_t(k)]].Name); });
}

// ---- 5. Actions -------------------------------------------------------------------------------

bool MapSelectionModel::chooseBaseMap(int32_t value) {
    // Set before the range check, so a value out of range also counts as a change while the
    // selection stays as it was.
    resultBits |= kMapSelectionChanged;
    if (value < 0 || value >= baseMapCount) return true;
    // Both are needed: writeGlobe uses the index, and the next build finds the map again by the
    // name.
    baseIndex = value;
    baseName = nameOf(baseMapList[value].Name);
    return true;
}

bool MapSelectionModel::chooseMap(int32_t slot, int32_t value) {
    resultBits |= kMapSelectionChanged;
    if (slot < 0 || slot >= kMapSlotCount) return true;
    // With three overlays 1 to 3 are accepted, 3 meaning overlays_[2]; 0 and 4 both switch the
    // slot off and empty its name.
    const bool listed = value > 0 && value <= int32_t(overlays_.size());
    mapIndex[slot] = listed ? value : 0;
    mapName[slot] = listed ? nameOf(imageLayerList[overlays_[size_t(value - 1)]].Name) : std::u16string();
    return true;
}

bool MapSelectionModel::chooseLandmask(int32_t slot, int32_t value) {
    resultBits |= kMapSelectionChanged;
    if (slot < 0 || slot >= kMapSlotCount) return true;
    // Same numbering as for the maps, but over landmasks_, which is filtered separately and has
    // its own length.
    const bool listed = value > 0 && value <= int32_t(landmasks_.size());
    landmaskIndex[slot] = listed ? value : 0;
    landmaskName[slot] = listed ? nameOf(landmaskLayerList[landmasks_[size_t(value - 1)]].Name) : std::u16string();
    return true;
}

bool MapSelectionModel::chooseFlag(int32_t slot, int32_t value) {
    resultBits |= kMapSelectionChanged;
    if (slot < 0 || slot >= kMapSlotCount) return true;
    // The table is fixed, so this index stays valid across builds, unlike those of maps and
    // landmasks.
    const bool listed = value > 0 && value <= kCountryFlagCount;
    flagIndex[slot] = listed ? value : 0;
    flagName[slot] = listed ? std::u16string(CountryFlagTable[value - 1].key) : std::u16string();
    return true;
}

bool MapSelectionModel::chooseRemoval(int32_t value) {
    // Only the lower bound is kept here; an index that is too high is cut at the next build and
    // refused by removalTarget until then.
    removalIndex = std::max(value, 0);
    return true;
}

void MapSelectionModel::setBoundariesMode(int32_t value) {
    resultBits |= kMapSelectionChanged;
    // Values outside the three modes go to the nearest one: -1 becomes 0 and 7 becomes 2.
    boundariesMode = int16_t(std::clamp(value, 0, 2));
}

void MapSelectionModel::setCityNamesMode(int32_t value) {
    resultBits |= kMapSelectionChanged;
    cityNamesMode = int16_t(std::clamp(value, 0, 2));
}

void MapSelectionModel::setCityLights(int32_t state) {
    resultBits |= kMapSelectionChanged;
    cityLights = int16_t(state != 0);
}

void MapSelectionModel::setTerrainRelief(int32_t state) {
    resultBits |= kMapSelectionChanged;
    terrainRelief = int16_t(state != 0);
}

// Returns the height really stored, so the caller can show it: 0 gives 1 and 500 gives 400.
int32_t MapSelectionModel::setMountainHeight(int32_t value) {
    mountainHeight = int16_t(std::clamp(value, 1, 400));
    return mountainHeight;
}

void MapSelectionModel::noteImport(int32_t formResult, int32_t layerKind, const char16_t* importedName) {
    // Set whatever the form returned, before the tests that decide whether a name is taken over.
    resultBits |= kMapSelectionChanged;
    // Only the flat dialog selects the imported map by itself, and only after a form result of 0.
    // Just the name is set, so a build has to follow before writeProject sees the new map.
    if (simple_ != 1 || formResult != 0 || !importedName) return;
    (layerKind == 0 ? mapName[0] : landmaskName[0]) = nameOf(importedName);
}

// ---- 6. Ok ----------------------------------------------------------------------------------------

void MapSelectionModel::writeProject(ProjectHeader& header) const {
    // Both writers go by the indexes of the last build and not by the names, so the lists must not
    // be rescanned between that build and this call.
    if (simple_ == 1) writeFlat(header);
    else writeGlobe(header);
}

void MapSelectionModel::writeGlobe(ProjectHeader& h) const {
    // An index out of range leaves the project's base map untouched, while the overlay and
    // landmask slots below are zeroed in that case.
    if (baseIndex >= 0 && baseIndex < baseMapCount) writeHead(mapSlot(h, 0), &baseMapList[baseIndex]);
    // Turns a 1-based choice into its description; null for "off" or an index beyond the list,
    // which writeHead stores as an all-zero slot.
    const auto shownMap = [](const std::vector<int32_t>& shown, const MapDescription* list, int32_t index) {
        return index > 0 && index <= int32_t(shown.size()) ? &list[shown[size_t(index - 1)]] : nullptr;
    };
    for (int32_t k = 0; k < kMapSlotCount; ++k) {
        writeHead(mapSlot(h, 1 + k), shownMap(overlays_, imageLayerList, mapIndex[k]));
        writeHead(landmaskSlot(h, k), shownMap(landmasks_, landmaskLayerList, landmaskIndex[k]));
        uint8_t* flag = flagSlot(h, k);
        // A flag slot carries nothing but the key in its name field. Clearing it first also
        // supplies the terminator, which the copied length leaves out.
        std::memset(flag, 0, kMapSlotBytes);
        if (flagIndex[k] > 0 && flagIndex[k] <= kCountryFlagCount) {
            const char16_t* key = CountryFlagTable[flagIndex[k] - 1].key;
            std::memcpy(flag + offsetof(MapDescription, Name), key,
                        std::char_traits<char16_t>::length(key) * sizeof(char16_t));
        }
    }
    boundariesColour(h) = boundariesColor;
    ::boundariesMode(h) = boundariesMode;
    h.mapOption3780 = cityNamesMode;
    citynamesColour(h) = cityNamesColor;
    h.mapOption3782 = uint8_t(cityLights);
    h.terrainEnabled = uint8_t(terrainRelief);
    terrainVerticalScale(h) = mountainHeight;
}

void MapSelectionModel::writeFlat(ProjectHeader& h) const {
    // The flat dialog has one map and one landmask, both under dialog slot 0.
    const int32_t n = mapIndex[0];
    const MapDescription* map = n > 0 && n <= int32_t(overlays_.size()) ? &imageLayerList[overlays_[size_t(n - 1)]] : nullptr;
    writeHead(mapSlot(h, 1), map);
    if (map) {
        // The order is west, south, east, north, with the edges in degrees kept separately below.
        h.flatMapExtent[0] = map->MapMinLon;
        h.flatMapExtent[1] = map->MapMinLat;
        h.flatMapExtent[2] = map->MapMaxLon;
        h.flatMapExtent[3] = map->MapMaxLat;
        h.flatMapWest = map->MapMinLonOriGPS;
        h.flatMapSouth = map->MapMinLatOriGPS;
        h.flatMapEast = map->MapMaxLonOriGPS;
        h.flatMapNorth = map->MapMaxLatOriGPS;
        h.flatMapMercator = uint8_t(map->Mercator);
    } else {
        // Without a map the extent becomes the unit square from 0, 0 to 1, 1, so it keeps a size,
        // and the zero edges make the test further down clear the navigation ball.
        h.flatMapExtent[0] = h.flatMapExtent[1] = 0.0;
        h.flatMapExtent[2] = h.flatMapExtent[3] = 1.0;
        h.flatMapWest = h.flatMapSouth = h.flatMapEast = h.flatMapNorth = 0.0;
        h.flatMapMercator = 0;
    }
    h.flatMapScale = 80.0;
    const int32_t m = landmaskIndex[0];
    writeHead(landmaskSlot(h, 0),
              m > 0 && m <= int32_t(landmasks_.size()) ? &landmaskLayerList[landmasks_[size_t(m - 1)]] : nullptr);
    // A map without geographic bounds has no place for the navigation ball.
    if (h.flatMapWest == 0.0 && h.flatMapSouth == 0.0 && h.flatMapEast == 0.0 && h.flatMapNorth == 0.0) {
        // All four edges must be exactly 0.0: a map with west at -10 and the rest 0 keeps its
        // ball. The test stands after both branches, so it covers "no map" as well as a listed map
        // without bounds.
        h.navigationBallPreset = 0;
        h.navigationBallKind = 0;
    }
    flatMapTint(h) = backgroundColor;
}
