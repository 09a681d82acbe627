// places.cpp: the place database, its name tables and its folds.
#include "dialogs/places.h"

#include "files/ui_text.h"
#include "platform/edition.h"

#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(char16_t) == 2, "UTF-16 units");

namespace {

struct CountryNameRow {
    uint16_t countryCode;
    char16_t englishName[40];
    char16_t germanName[40];
};

struct RegionNameRow {
    uint16_t countryCode;
    char16_t divisionCode[10];
    char16_t germanName[40];
    char16_t englishName[40];
    uint32_t regionId;
};

const CountryNameRow kCountryNames[] = {
#include "dialogs/country_names.inc"
    {kPlaceContinentCode, u"Continent", u"Kontinent"},
    {kPlaceCountryCode, u"Country", u"Land"},
    {0, u"ZZZ", u"ZZZ"},
};
constexpr size_t kCountryRows = sizeof(kCountryNames) / sizeof(kCountryNames[0]) - 3;

const RegionNameRow kRegionNames[] = {
#include "dialogs/region_names.inc"
    {kPlaceContinentCode, u"", u"Kontinent", u"Continent", kPlaceContinentCode},
    {kPlaceCountryCode, u"", u"Land", u"Country", kPlaceCountryCode},
    {0, u"", u"ZZZ", u"ZZZ", 0},
};
constexpr size_t kRegionRows = sizeof(kRegionNames) / sizeof(kRegionNames[0]) - 3;

// Key and replacement of the accent fold, ended by a 0 key.
const char16_t kAccentFolds[][2] = {
    {0x002D, u' '},
    {0x0105, u'a'}, {0x00E1, u'a'}, {0x00E2, u'a'}, {0x0103, u'a'}, {0x00E4, u'a'},
    {0x00E0, u'a'}, {0x00E3, u'a'}, {0x00E5, u'a'}, {0x00E6, u'a'},
    {0x0107, u'c'}, {0x00E7, u'c'}, {0x010D, u'c'},
    {0x010F, u'd'}, {0x0111, u'd'},
    {0x00E9, u'e'}, {0x0119, u'e'}, {0x00EB, u'e'}, {0x011B, u'e'}, {0x00E8, u'e'}, {0x00EA, u'e'},
    {0x00ED, u'i'}, {0x00EE, u'i'}, {0x012B, u'i'}, {0x00EC, u'i'}, {0x00EF, u'i'},
    {0x0142, u'l'}, {0x013E, u'l'}, {0x013A, u'l'},
    {0x0144, u'n'}, {0x0148, u'n'}, {0x00F1, u'n'},
    {0x00F3, u'o'}, {0x00F4, u'o'}, {0x0151, u'o'}, {0x00F6, u'o'}, {0x00F2, u'o'}, {0x00F5, u'o'},
    {0x0155, u'r'}, {0x0159, u'r'},
    {0x015B, u's'}, {0x0161, u's'}, {0x015F, u's'}, {0x00DF, u's'},
    {0x0165, u't'}, {0x0163, u't'},
    {0x016F, u'u'}, {0x00FA, u'u'}, {0x0171, u'u'}, {0x00FC, u'u'}, {0x00FB, u'u'}, {0x00F9, u'u'},
    {0x00D7, u'x'},
    {0x00FD, u'y'}, {0x00FF, u'y'},
    {0x017A, u'z'}, {0x017E, u'z'}, {0x017C, u'z'},
    {0, 0},
};
static_assert(sizeof(kAccentFolds) / sizeof(kAccentFolds[0]) == 59, "58 fold pairs and the end key");

bool germanNames() {
    return uiTableFor(uiLanguage, userPrimaryLanguage) == UiLanguage::german;
}

// The bytes of the place file the names point into: the file mapped
// read-only (its pages are handed back once the tree is built and come back
// from the file when a search reads the names again), or a heap copy of an
// image handed in.
struct ImageRelease {
    size_t mappedBytes = 0;
    void operator()(uint8_t* bytes) const {
        if (mappedBytes)
            munmap(bytes, mappedBytes);
        else
            delete[] bytes;
    }
};
using PlaceImage = std::unique_ptr<uint8_t[], ImageRelease>;

// Database statics.
PlaceImage placeFileImage;
std::unique_ptr<PlaceRecord[]> placePool;
uint32_t placePoolCapacity = 0;
PlaceRecord* lastPlaceCreated = nullptr;
// The region nodes by slot (slot k at k - 1); they are owned by the country list.
std::vector<PlaceRegionNode*> placeRegions;

// Names of the tables hold at most 39 units, so a sort key fits twice that.
constexpr size_t kSortKeyUnits = 2 * 40;

void sortKey(char16_t (&key)[kSortKeyUnits], const char16_t* name) {
    foldGermanForSort(key, name);
}

int compareKeys(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

// Links `node` into the list headed by `head` before the first node whose key is
// greater (behind equal keys). `keyOf` gives a node's name.
template <typename Node, typename NameOf>
void insertSorted(Node*& head, Node* node, NameOf nameOf) {
    char16_t newKey[kSortKeyUnits];
    char16_t key[kSortKeyUnits];
    sortKey(newKey, nameOf(node));
    Node* last = nullptr;
    for (Node* n = head; n; n = n->next) {
        sortKey(key, nameOf(n));
        if (compareKeys(key, newKey) > 0) {
            node->next = n;
            node->prev = n->prev;
            if (n->prev) n->prev->next = node; else head = node;
            n->prev = node;
            return;
        }
        last = n;
    }
    node->prev = last;
    node->next = nullptr;
    if (last) last->next = node; else head = node;
}

template <typename Node>
void unlink(Node*& head, Node* node) {
    if (node->prev) node->prev->next = node->next; else head = node->next;
    if (node->next) node->next->prev = node->prev;
}

PlaceRecord* allocPlaceRecord() {
    if (placePoolUsed >= placePoolCapacity) return nullptr;
    return &placePool[placePoolUsed++];
}

void appendPlaceRecord(PlaceRegionNode* region, const PlaceFileRecord& head, const char16_t* name,
                       const char16_t* alternates, PlaceRecord* place) {
    *place = PlaceRecord{nullptr, nullptr, region, head.latitude, head.longitude, head.population,
                         head.kind, name, alternates};
    if (!region->firstPlace) {
        region->firstPlace = place;
    } else {
        // Records of one region are contiguous in the file, so the last place
        // created is the region's tail; a file that breaks this still keeps
        // every place inside its own region by walking to the tail.
        PlaceRecord* tail = lastPlaceCreated && lastPlaceCreated->region == region ? lastPlaceCreated
                                                                                  : region->firstPlace;
        while (tail->next) tail = tail->next;
        tail->next = place;
        place->prev = tail;
    }
    lastPlaceCreated = place;
}

// A new region node with the next slot; null when it cannot be allocated.
PlaceRegionNode* newRegion(PlaceCountryNode* country, uint32_t regionId) {
    auto* region = new (std::nothrow)
        PlaceRegionNode{nullptr, nullptr, country, nullptr, regionId, uint32_t(placeRegions.size() + 1)};
    if (!region) return nullptr;
    try {
        placeRegions.push_back(region);
    } catch (const std::bad_alloc&) {
        delete region;
        return nullptr;
    }
    return region;
}

// Adds one accepted record to the tree. Returns false when it was left out.
bool addPlaceToCountry(const PlaceFileRecord& head, const char16_t* name, const char16_t* alternates) {
    if (placePoolUsed >= placePoolCapacity) {
        ++placeLoadReport.poolOverflow;
        return false;
    }
    // Records of one region follow each other: try the last place's nodes first.
    PlaceCountryNode* country = lastPlaceCreated ? lastPlaceCreated->region->country : nullptr;
    if (!country || country->countryCode != head.countryCode) {
        country = placeCountryList;
        while (country && country->countryCode != head.countryCode) country = country->next;
    }
    bool newCountry = false;
    if (!country) {
        country = new (std::nothrow) PlaceCountryNode{nullptr, nullptr, nullptr, head.countryCode};
        if (!country) {
            ++placeLoadReport.nodeAllocFailures;
            return false;
        }
        insertSorted(placeCountryList, country, [](PlaceCountryNode* n) { return countryName(n->countryCode); });
        newCountry = true;
    }
    // addPlaceToRegion
    PlaceRegionNode* region = lastPlaceCreated && lastPlaceCreated->region->country == country
                                  ? lastPlaceCreated->region : nullptr;
    if (!region || region->regionId != head.regionId) {
        region = country->firstRegion;
        while (region && region->regionId != head.regionId) region = region->next;
    }
    if (!region) {
        region = newRegion(country, head.regionId);
        if (!region) {
            ++placeLoadReport.nodeAllocFailures;
            if (newCountry) {
                unlink(placeCountryList, country);
                delete country;
            }
            return false;
        }
        insertSorted(country->firstRegion, region, [](PlaceRegionNode* n) { return regionName(n->regionId); });
    }
    appendPlaceRecord(region, head, name, alternates, allocPlaceRecord());
    return true;
}

// Ends the string starting at unit `at` of `units` by the file's rule: its first
// unit is taken as it is, the terminator searched from the second unit on.
// Returns the index behind the terminator, or 0 when the string runs past the end.
size_t endOfString(const char16_t* units, size_t count, size_t at) {
    for (size_t i = at + 1; i < count; ++i)
        if (units[i] == 0) return i + 1;
    return 0;
}

// Walks the records of the file image in order: visit(head, name, alternates)
// for each whole record; returns the bytes at the end that held no whole record.
template <typename Visit>
size_t forEachFileRecord(size_t size, Visit visit) {
    const uint8_t* image = placeFileImage.get();
    // The strings are read in place as UTF-16 units; the image is allocated by
    // new[] (aligned) and records are a whole number of units long.
    const char16_t* units = reinterpret_cast<const char16_t*>(image);
    const size_t unitCount = size / 2;
    size_t offset = 0;
    while (offset < size) {
        size_t nameAt = offset / 2 + sizeof(PlaceFileRecord) / 2;
        size_t nameEnd = offset % 2 == 0 && offset + sizeof(PlaceFileRecord) <= size
                             ? endOfString(units, unitCount, nameAt) : 0;
        size_t altEnd = nameEnd ? endOfString(units, unitCount, nameEnd) : 0;
        if (!altEnd) return size - offset;
        PlaceFileRecord head;
        std::memcpy(&head, image + offset, sizeof head);
        visit(head, units + nameAt, units + nameEnd);
        offset = altEnd * 2;
    }
    return 0;
}

bool acceptedRecord(const PlaceFileRecord& head, const char16_t* name) { return head.countryCode != 0 && name[0] != 0; }

void buildTree(size_t size) {
    acceptedPlaceCount = 0;
    placeLoadReport = PlaceLoadReport{};
    placeLoadReport.truncatedBytes =
        static_cast<uint32_t>(forEachFileRecord(size, [](const PlaceFileRecord& head, const char16_t* name,
                                                         const char16_t* alternates) {
            ++placeLoadReport.recordsRead;
            if (!acceptedRecord(head, name)) return;
            ++acceptedPlaceCount;
            addPlaceToCountry(head, name, alternates);
        }));
}

int buildFromImage(PlaceImage image, size_t size, uint32_t poolCapacity) {
    placeFileImage = std::move(image);
    // The pool holds the records the file brings, not the edition's whole
    // capacity: a first walk counts them.
    uint64_t accepted = 0;
    forEachFileRecord(size, [&](const PlaceFileRecord& head, const char16_t* name, const char16_t*) {
        accepted += acceptedRecord(head, name);
    });
    placePoolCapacity = static_cast<uint32_t>(std::min<uint64_t>(poolCapacity, accepted));
    placePool.reset(new (std::nothrow) PlaceRecord[placePoolCapacity]);
    if (!placePool) {
        placeFileImage.reset();
        placePoolCapacity = 0;
        return -1;
    }
    buildTree(size);
    return 0;
}

}  // namespace

PlaceCountryNode* placeCountryList = nullptr;
uint32_t acceptedPlaceCount = 0;
uint32_t placePoolUsed = 0;
PlaceLoadReport placeLoadReport{};

void freePlaceDatabase() {
    for (PlaceCountryNode* c = placeCountryList; c;) {
        for (PlaceRegionNode* r = c->firstRegion; r;) {
            PlaceRegionNode* next = r->next;
            delete r;
            r = next;
        }
        PlaceCountryNode* next = c->next;
        delete c;
        c = next;
    }
    placeCountryList = nullptr;
    placeRegions.clear();
    placeRegions.shrink_to_fit();
    placeFileImage.reset();
    placePool.reset();
    placePoolCapacity = 0;
    placePoolUsed = 0;
    lastPlaceCreated = nullptr;
    acceptedPlaceCount = 0;
}

int loadPlaceDatabaseFrom(const std::filesystem::path& path, uint32_t poolCapacity) {
    freePlaceDatabase();
    placeLoadReport = PlaceLoadReport{};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // The file length is 32-bit.
    const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 0x7FFFFFFF;
    const size_t length = sized ? static_cast<size_t>(st.st_size) : 0;
    void* mapped = sized && length ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    close(fd);
    if (!sized) return -1;
    if (!length) return buildFromImage(PlaceImage(new (std::nothrow) uint8_t[1]), 0, poolCapacity);
    if (mapped == MAP_FAILED) return -1;
    const int result = buildFromImage(PlaceImage(static_cast<uint8_t*>(mapped), ImageRelease{length}), length,
                                      poolCapacity);
    // The walk touched every page; the names are read again only by a search.
    if (placeFileImage) madvise(placeFileImage.get(), length, MADV_DONTNEED);
    return result;
}

int loadPlaceDatabaseFromImage(const uint8_t* bytes, size_t size, uint32_t poolCapacity) {
    freePlaceDatabase();
    placeLoadReport = PlaceLoadReport{};
    PlaceImage image(new (std::nothrow) uint8_t[size + 1]);
    if (!image) return -1;
    if (size) std::memcpy(image.get(), bytes, size);
    return buildFromImage(std::move(image), size, poolCapacity);
}

int loadPlaceDatabase() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        freePlaceDatabase();
        return -1;
    }
    exe[n] = 0;
    const EditionInfo& edition = currentEdition();
    std::u16string name(edition.placeFileName);
    std::string fileName(name.begin(), name.end());  // the file names are ASCII
    std::filesystem::path path = std::filesystem::path(exe).parent_path() / fileName;
    return loadPlaceDatabaseFrom(path, static_cast<uint32_t>(edition.placePoolCapacity));
}

uint32_t placePoolSize() { return placePoolCapacity; }

PlaceRecord* placeRecordAt(uint32_t slot) {
    return slot && slot <= placePoolCapacity ? &placePool[slot - 1] : nullptr;
}

uint32_t placeRecordSlot(const PlaceRecord* record) {
    const PlaceRecord* first = placePool.get();
    return first && record >= first && record < first + placePoolCapacity ? uint32_t(record - first + 1) : 0;
}

PlaceRegionNode* placeRegionAt(uint32_t slot) { return slot && slot <= placeRegions.size() ? placeRegions[slot - 1] : nullptr; }

uint32_t placeRegionSlot(const PlaceRegionNode* region) { return region->slot; }

const char16_t* countryName(uint16_t code) {
    const CountryNameRow* row = kCountryNames;
    while (row->countryCode != 0 && row->countryCode != code) ++row;
    return germanNames() ? row->germanName : row->englishName;
}

const char16_t* regionName(uint32_t regionId) {
    const RegionNameRow* row = kRegionNames;
    while (row->regionId != 0 && row->regionId != regionId) ++row;
    return germanNames() ? row->germanName : row->englishName;
}

uint32_t regionCodeFor(uint16_t countryCode, const char16_t* divisionCode) {
    if (countryCode == 0 || countryCode == kPlaceContinentCode || countryCode == kPlaceCountryCode)
        return countryCode;
    for (const RegionNameRow* row = kRegionNames; row->regionId != 0; ++row) {
        if (row->countryCode != countryCode) continue;
        if (compareKeys(row->divisionCode, divisionCode) == 0) return row->regionId;
    }
    return 0;
}

size_t countryNameRowCount() { return kCountryRows; }
size_t regionNameRowCount() { return kRegionRows; }
uint16_t countryCodeAt(size_t row) { return row < kCountryRows ? kCountryNames[row].countryCode : 0; }

namespace {

// Every key lies below U+0180: one lookup per unit instead of a table scan.
constexpr char16_t kFoldLimit = 0x0180;

struct AccentFoldLookup {
    char16_t to[kFoldLimit];
    AccentFoldLookup() {
        for (char16_t c = 0; c < kFoldLimit; ++c) to[c] = c;
        // Walked backwards so that the first pair of a key wins.
        for (size_t i = sizeof(kAccentFolds) / sizeof(kAccentFolds[0]) - 1; i-- > 0;) to[kAccentFolds[i][0]] = kAccentFolds[i][1];
    }
};

const AccentFoldLookup kAccentFoldLookup;

}  // namespace

char16_t foldAccentUnit(char16_t unit) {
    return unit < kFoldLimit ? kAccentFoldLookup.to[unit] : unit;
}

void foldAccents(char16_t* destination, const char16_t* source) {
    for (;; ++source, ++destination) {
        *destination = foldAccentUnit(*source);
        if (*source == 0) return;
    }
}

void foldGermanForSort(char16_t* destination, const char16_t* source) {
    for (;; ++source) {
        char16_t c = *source;
        switch (c) {
        case 0x00C4: c = u'A'; break;
        case 0x00D6: c = u'O'; break;
        case 0x00DC: c = u'U'; break;
        case 0x00E4: c = u'a'; break;
        case 0x00F6: c = u'o'; break;
        case 0x00FC: c = u'u'; break;
        case 0x00DF: *destination++ = u's'; c = u's'; break;
        default: break;
        }
        *destination++ = c;
        if (c == 0) return;
    }
}
