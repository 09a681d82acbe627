// places.h: the place database (countries -> regions -> places read from the
// binary place file beside the executable), its name tables, its text folds and
// the place search of the places browser. Pure logic: no X11, no OpenSceneGraph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

// ---- Place file ---------------------------------------------------------------

// Fixed part of one record of the place file; the UTF-16LE strings `name` and
// `alternateNames` follow it, each ended by a 0 unit searched from its second unit.
#pragma pack(push, 1)
struct PlaceFileRecord {
    float longitude;       // degrees east
    float latitude;        // degrees north
    uint32_t population;   // inhabitants
    uint32_t regionId;     // key of the RegionNameTable
    int16_t kind;          // 1002 and 1004 are the kinds the browser marks
    uint16_t countryCode;  // two ASCII letters, first in the high byte; 256 continent, 257 country, 0 none
};
#pragma pack(pop)
static_assert(sizeof(PlaceFileRecord) == 20, "place file record head is 20 bytes");
static_assert(offsetof(PlaceFileRecord, population) == 8 && offsetof(PlaceFileRecord, regionId) == 12 &&
                  offsetof(PlaceFileRecord, kind) == 16 && offsetof(PlaceFileRecord, countryCode) == 18,
              "place file record offsets");

constexpr uint16_t kPlaceContinentCode = 256;  // country code of continent entries
constexpr uint16_t kPlaceCountryCode = 257;    // country code of country entries
constexpr int16_t kPlaceKindMarkedA = 1002;    // the two kinds the browser marks and filters for
constexpr int16_t kPlaceKindMarkedB = 1004;

// ---- Tree -----------------------------------------------------------------------

struct PlaceRecord;
struct PlaceRegionNode;
struct PlaceCountryNode;

// The node a slot of the loaded database names (slots count from 1; null for
// 0 and slots past the end), and a node's slot: the record's place in the
// pool, the region's number (0 for a record outside the pool).
PlaceRecord* placeRecordAt(uint32_t slot);
uint32_t placeRecordSlot(const PlaceRecord* record);
PlaceRegionNode* placeRegionAt(uint32_t slot);
uint32_t placeRegionSlot(const PlaceRegionNode* region);

// A record's link to another node, held as the node's 32-bit slot (0: none)
// rather than a pointer, since the pool holds hundreds of thousands of
// records. It reads and is assigned as a pointer to a node of the database.
template <typename Node, Node* (*nodeAt)(uint32_t), uint32_t (*slotOf)(const Node*)>
class PlaceLink {
public:
    PlaceLink() = default;
    PlaceLink(Node* node) : slot_(node ? slotOf(node) : 0) {}
    operator Node*() const { return nodeAt(slot_); }
    Node* operator->() const { return nodeAt(slot_); }

private:
    uint32_t slot_ = 0;
};
using PlaceRecordLink = PlaceLink<PlaceRecord, placeRecordAt, placeRecordSlot>;
using PlaceRegionLink = PlaceLink<PlaceRegionNode, placeRegionAt, placeRegionSlot>;

// One place; names point into the file image. Packed to 4 bytes: 44 bytes a
// record instead of 48.
#pragma pack(push, 4)
struct PlaceRecord {
    PlaceRecordLink prev;
    PlaceRecordLink next;
    PlaceRegionLink region;
    float latitude;
    float longitude;
    uint32_t population;
    int16_t kind;
    const char16_t* name;
    const char16_t* alternateNames;  // comma separated; empty when its first unit is 0
};
#pragma pack(pop)
static_assert(sizeof(PlaceRecord) == 44, "a place record is 44 bytes");

// One first-level division within a country.
struct PlaceRegionNode {
    PlaceRegionNode* prev;
    PlaceRegionNode* next;
    PlaceCountryNode* country;
    PlaceRecord* firstPlace;
    uint32_t regionId;
    uint32_t slot;  // its number in the database's region table, from 1
};

// One country code present in the file.
struct PlaceCountryNode {
    PlaceCountryNode* prev;
    PlaceCountryNode* next;
    PlaceRegionNode* firstRegion;
    uint16_t countryCode;
};

// What the last load left out; all zero for a sound file.
struct PlaceLoadReport {
    uint32_t recordsRead;       // records parsed whole (accepted or skipped)
    uint32_t truncatedBytes;    // bytes at the end that did not hold a whole record
    uint32_t poolOverflow;      // accepted records left out because the pool was full
    uint32_t nodeAllocFailures; // records left out because a node could not be allocated
};

// ---- Database state (read by the places browser) -----------------------------------

extern PlaceCountryNode* placeCountryList;  // head of the country list, null when empty
extern uint32_t acceptedPlaceCount;         // records accepted (country code not 0, name not empty)
extern uint32_t placePoolUsed;              // records handed out from the pool
extern PlaceLoadReport placeLoadReport;     // of the last load

// ---- Loading ----------------------------------------------------------------------

// Loads the edition's place file beside the executable: 0 when read, -1 when it
// cannot be opened or its image cannot be allocated.
int loadPlaceDatabase();
// Loads the place file at `path` with a pool of `poolCapacity` records (tests, tools).
int loadPlaceDatabaseFrom(const std::filesystem::path& path, uint32_t poolCapacity);
// Builds the database from an image already in memory (takes a copy); 0 always.
int loadPlaceDatabaseFromImage(const uint8_t* bytes, size_t size, uint32_t poolCapacity);
// Discards every node, the file image and the pool.
void freePlaceDatabase();
// Records the pool has room for: those the loaded file brings, at most the capacity asked for.
uint32_t placePoolSize();

// ---- Names --------------------------------------------------------------------------

// Localized country name (UI language at call time), "ZZZ" for an unknown code; never null.
const char16_t* countryName(uint16_t code);
// Localized region name, "ZZZ" for an unknown identifier; never null.
const char16_t* regionName(uint32_t regionId);
// regionId of the row with this country and division code, 0 when none; 0, 256, 257 map to themselves.
uint32_t regionCodeFor(uint16_t countryCode, const char16_t* divisionCode);
// Rows of the country name table before its special rows, and of the region name table.
size_t countryNameRowCount();
size_t regionNameRowCount();
// Country code of a row of the country name table (0 past the end).
uint16_t countryCodeAt(size_t row);

// ---- Folds -------------------------------------------------------------------------

// Accent fold: same length as the source; `destination` holds as many units.
void foldAccents(char16_t* destination, const char16_t* source);
// Single-unit accent fold.
char16_t foldAccentUnit(char16_t unit);
// German sort fold (umlauts to base letters, sharp s to "ss"); `destination`
// must hold the source length plus one unit per sharp s.
void foldGermanForSort(char16_t* destination, const char16_t* source);

// ---- Search ------------------------------------------------------------------------

// One entry of the result list.
struct PlaceSearchResult {
    const char16_t* name;
    PlaceRecord* place;
    int16_t alternateIndex;  // 0 main name or no text; n: the n-th alternate name matched
};

constexpr int kPlaceSearchTextMax = 40;      // units of the search text (longer text is cut)
constexpr int kPlaceAlternateNameMax = 200;  // an alternate name reaching this ends the place's search

// The search options of the places browser.
struct PlaceSearchState {
    const char16_t* text = u"";  // search text
    int caseSensitiveSearch = 0;
    int wholeNameSearch = 0;
    int searchAlternateNames = 1;
    int placeKindFilter = 0;
    int countryIndex = 0;  // 0 all, k: k-th country from 1
    int regionIndex = 0;   // 0 all, k: k-th region of the country from 1
    uint32_t populationThreshold = 0;
};

// Called with the percent done whenever the browser's bar should be redrawn.
using PlaceSearchProgress = void (*)(float percent, void* context);

// Rebuilds `results` (capacity reserved by the caller) from the state, in tree order.
void searchPlaces(const PlaceSearchState& state, std::vector<PlaceSearchResult>& results,
                  PlaceSearchProgress progress = nullptr, void* context = nullptr);
