// pool_records.cpp: the record of one chosen object: taking a package row,
// the category arithmetic of the strips, package lookup, re-linking after a
// project load, the files of one object and the preview pictures.
//
// Sections
//   1. Taking a row, category arithmetic, package lookup, re-linking
//   2. Files of one object
//   3. Regional packages and previews

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/platform.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_internal.h"

// ---- 1. Rows and categories -------------------------------------------------------------
void takePoolRow(PoolObjectRecord& record, int p, int r) {
    const PoolTypeRow* row = packageRow(p, r);
    if (!row) return;
    // The record keeps the package's #PATH value, not its #NAME; packageIndexOf later finds the
    // package by the same field.
    copyText16(record.packageName, kPackageFieldUnits, packageTable[p].path);
    copyText16(record.objectFolder, kPackageFieldUnits, row->folderName);
    setPoolFlags(record, uint32_t(row->flags));
    float* d = poolPlacementDefaults(record);
    for (int i = 0; i < 6; ++i) d[i] = row->placementDefaults[i];
    // Column 14 counts only for rows flagged RealSize; the others get 1.0 whatever the file says.
    d[6] = (uint32_t(row->flags) & RealSize) ? row->placementDefaults[6] : 1.0f;
    d[7] = row->placementDefaults[7];
    std::memset(record.displayName, 0, kTypeNameUnits * sizeof(char16_t));
    copyText16(record.displayName, kTypeNameUnits, rowTypeName(p, r));
}

namespace {
// The two lists behave like packages after the last real one: with 3 packages, currentPackage 3 is
// the favourites and 4 the last used.
bool inFavourites() { return currentPackage == packageCount; }
bool inLastUsed() { return currentPackage == packageCount + 1; }

// Rows 0 .. rowCount - 1 of package p (none for a list or an unknown package).
int rowsOf(int p) {
    if (p < 0 || p >= packageCount || p >= kPackagesWithRows) return 0;
    return std::min(packageTable[p].rowCount, kRowsPerPackage);
}

int packageOfListEntry(const PoolListEntry* list, uint32_t count, int n) {
    // Package 0 is the answer both for an n outside the list and for an entry whose package is not
    // installed.
    if (n < 0 || uint32_t(n) >= count) return 0;
    const int p = packageIndexOf(list[n].record.packageName);
    return p < 0 ? 0 : p;
}
}  // namespace

int countCategoryItems(const PoolObjectRecord& record) {
    if (inFavourites()) return int(favouritesCount);
    if (inLastUsed()) return int(lastUsedCount);
    int n = 0;
    const int rows = rowsOf(currentPackage);
    for (int r = 0; r < rows; ++r)
        if (typeRowTable[currentPackage][r].category == poolCategory(record)) ++n;
    return n;
}

// Counts the rows of the same category ahead of the record's row. With row categories 1, 2, 1, 1
// and a record of category 1 on row 3 the result is 2. Zero also stands for a list or a row that
// does not fit the record, so it does not prove a match.
int itemPosition(const PoolObjectRecord& record) {
    const int rows = rowsOf(currentPackage);
    const int target = poolRowIndex(record);
    // The bound must be tested first: for a list rows is 0, and currentPackage may then lie
    // outside the table.
    if (target >= rows || typeRowTable[currentPackage][target].category != poolCategory(record)) return 0;
    int n = 0;
    for (int r = 0; r < target; ++r)
        if (typeRowTable[currentPackage][r].category == poolCategory(record)) ++n;
    return n;
}

// Within a package this is the inverse of itemPosition: with row categories 1, 2, 1, 1 and
// category 1, n = 2 gives row 3.
int nthItemRow(const PoolObjectRecord& record, int n) {
    int p = currentPackage;
    if (inFavourites()) p = favouritePackageIndex(n);
    if (inLastUsed()) p = lastUsedPackageIndex(n);
    const int rows = rowsOf(p);
    int seen = 0;
    for (int r = 0; r < rows; ++r) {
        if (typeRowTable[p][r].category != poolCategory(record)) continue;
        if (seen == n) return r;
        ++seen;
    }
    return seen;
}

int packageIndexOf(const char16_t* path) {
    if (!path || !path[0]) return -1;
    // The bounded length test comes first, so that compareText16 is not run over a name without a
    // terminating zero.
    for (int p = 0; p < packageCount; ++p)
        if (textLength16(path, kPackageFieldUnits) < kPackageFieldUnits &&
            compareText16(packageTable[p].path, path) == 0)
            return p;
    return -1;
}

// An unknown package becomes 0 here, so code that must tell it from the first package has to use
// packageIndexOf.
int packageIndex(const PoolObjectRecord& record) {
    const int p = packageIndexOf(record.packageName);
    return p < 0 ? 0 : p;
}

int favouritePackageIndex(int n) { return packageOfListEntry(favouritesList, favouritesCount, n); }
int lastUsedPackageIndex(int n) { return packageOfListEntry(lastUsedList, lastUsedCount, n); }

void relinkPoolObject(PoolObjectRecord* record) {
    if (!record) return;
    // Runs before any comparison, because names loaded with a project may lack a terminating zero
    // or be unfit as path parts.
    sanitizePoolRecord(*record);
    if (!poolHasObject(*record)) return;
    const int p = packageIndexOf(record->packageName);
    if (p < 0) return;
    const int rows = rowsOf(p);
    const int stored = poolRowIndex(*record);
    if (stored < rows && compareText16(typeRowTable[p][stored].folderName, record->objectFolder) == 0) return;
    // The folder name identifies the object, while its row index may shift when a package changes:
    // if a row was inserted ahead of it, an object stored with row 5 is found at 6 and gets the
    // new index and category. Without a match the record keeps its old ones.
    for (int r = 0; r < rows; ++r) {
        if (compareText16(typeRowTable[p][r].folderName, record->objectFolder) != 0) continue;
        setPoolRowIndex(*record, r);
        setPoolCategory(*record, typeRowTable[p][r].category & 0xFFFF);
        return;
    }
}

// Returns false when a name had to be blanked; a name that is already empty does not count. The
// display name is only terminated, as no path is built from it.
bool sanitizePoolRecord(PoolObjectRecord& record) {
    terminateText16(record.packageName, kPackageFieldUnits);
    terminateText16(record.objectFolder, kPackageFieldUnits);
    terminateText16(record.displayName, kTypeNameUnits);
    bool clean = true;
    if (record.packageName[0] && !fitsAsName(record.packageName, kPackageFieldUnits)) {
        record.packageName[0] = 0;
        clean = false;
    }
    if (record.objectFolder[0] && !fitsAsName(record.objectFolder, kPackageFieldUnits)) {
        record.objectFolder[0] = 0;
        clean = false;
    }
    return clean;
}

// ---- 2. Files of one object -------------------------------------------------------------
namespace {
std::filesystem::path objectsFolder() { return catalogueDataFolder() / "3dpool" / "objects"; }
}  // namespace

// Both names are checked before they are joined, since they may come from a loaded project. The
// output is written only on success.
bool poolObjectFolder(const char16_t* package, const char16_t* folder, std::filesystem::path& out) {
    if (!fitsAsName(package, kPackageFieldUnits) || !fitsAsName(folder, kPackageFieldUnits)) return false;
    out = objectsFolder() / nativePath(package) / nativePath(folder);
    return true;
}

bool poolModelPath(const PoolObjectRecord& record, std::filesystem::path& out) {
    std::filesystem::path folder;
    if (!poolObjectFolder(record.packageName, record.objectFolder, folder)) return false;
    // The model is named after its folder: "house001" holds "house001.clw".
    out = folder / nativePath(std::u16string(record.objectFolder) + u".clw");
    return true;
}

bool poolColourPresetPath(const char16_t* package, const char16_t* folder, std::filesystem::path& out) {
    std::filesystem::path f;
    if (!poolObjectFolder(package, folder, f)) return false;
    out = f / "style0" / "color.bin";
    return true;
}

bool poolStyleFolder(const char16_t* package, const char16_t* folder, int styleNumber, bool siblingStyles,
                     std::filesystem::path& out) {
    std::filesystem::path f;
    if (!poolObjectFolder(package, folder, f)) return false;
    const std::string style = "style" + std::to_string(styleNumber);
    if (!siblingStyles) {
        out = f / style;
        return true;
    }
    // Styles shared by the objects of one family: "<package>/<folder minus 3 characters>style<N>".
    std::u16string stem(folder);
    // With folder "house001" and style 2 the path ends in "house001/style2", or for sibling styles
    // in "housestyle2" beside that folder. A name under three characters leaves just "style2".
    stem.resize(stem.size() >= 3 ? stem.size() - 3 : 0);
    out = objectsFolder() / nativePath(package) / (utf16ToUtf8(stem) + style);
    return true;
}

// Gives a path only for an object that the loaded tables list, so writeColourPref writes nothing
// for a folder name that merely stands in the record.
bool poolColourPrefPath(const PoolObjectRecord& record, std::filesystem::path& out) {
    const int p = packageIndexOf(record.packageName);
    if (p < 0 || !poolHasObject(record)) return false;
    bool known = false;
    for (int r = 0, rows = rowsOf(p); r < rows && !known; ++r)
        known = compareText16(typeRowTable[p][r].folderName, record.objectFolder) == 0;
    std::filesystem::path folder;
    if (!known || !poolObjectFolder(record.packageName, record.objectFolder, folder)) return false;
    out = folder / "color.prf";
    return true;
}

bool readColourPreset(const char16_t* package, const char16_t* folder, uint8_t rgb[3]) {
    std::filesystem::path file;
    if (!poolColourPresetPath(package, folder, file)) return false;
    std::ifstream in(file, std::ios::binary);
    uint8_t bytes[256] = {};
    if (!in) return false;
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A file shorter than 256 bytes puts the stream in a failed state although its bytes were
    // read, so the count decides and not the stream. On failure rgb stays untouched.
    if (in.gcount() < 3) return false;
    std::memcpy(rgb, bytes, 3);
    return true;
}

uint32_t readColourPref(const PoolObjectRecord& record, uint32_t fallback) {
    std::filesystem::path file;
    if (!poolColourPrefPath(record, file)) return fallback;
    std::ifstream in(file, std::ios::binary);
    // The file holds the raw four bytes that writeColourPref stores, in the machine's byte order;
    // a shorter file gives the fallback.
    uint32_t colour = 0;
    if (!in || !in.read(reinterpret_cast<char*>(&colour), 4)) return fallback;
    return colour;
}

bool writeColourPref(const PoolObjectRecord& record, uint32_t colour) {
    std::filesystem::path file;
    return poolColourPrefPath(record, file) && writeFileReplacing(file, &colour, 4);
}

// ---- 3. Regional packages and previews ----------------------------------------------------
namespace {
const char16_t* const kRegionalPackages[] = {
    u"asien", u"europa", u"lammea", u"nordamerika", u"oceania", u"suedasien", u"zentralasien",
};
// The four that loading retries with "tqv_" in front.
const char16_t* const kRetriedPackages[] = {u"europa", u"asien", u"lammea", u"nordamerika"};
}  // namespace

bool isRegionalObjectPackage(const char16_t* name) {
    if (!name) return false;
    std::u16string_view n(name, textLength16(name, kPackageFieldUnits));
    // One prefix is removed, so "tqv_europa" counts as regional and "tqv_tqv_europa" does not.
    if (n.substr(0, 4) == u"tqv_") n.remove_prefix(4);
    for (const char16_t* r : kRegionalPackages)
        if (n == r) return true;
    return false;
}

// Matches the bare names only. A name that already has the prefix gives an empty string, so the
// result cannot be fed in for another retry.
std::u16string regionalFallbackPackage(const char16_t* name) {
    for (const char16_t* r : kRetriedPackages)
        if (name && compareText16(name, r) == 0) return std::u16string(u"tqv_") + r;
    return {};
}

// Only the alpha byte changes and the test reads only the colours, so a second pass over the same
// picture gives the same result.
void keyPreviewBackground(uint8_t* bgra, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, bgra += 4)
        if (isPreviewBackground(bgra[0], bgra[1], bgra[2])) bgra[3] = 0;
}

const uint8_t* rowPreview(int p, int r) {
    const PoolTypeRow* row = packageRow(p, r);
    // Accepts ids from 0 to kPreviewIdBase - 1; shifted by the base they lie from kPreviewIdBase
    // up to just under twice that value.
    if (!row || row->previewId < 0 || uint32_t(row->previewId) >= kPreviewIdBase) return nullptr;
    const uint32_t id = uint32_t(row->previewId) + kPreviewIdBase;
    return static_cast<const uint8_t*>(packageApplyEffect(packageTable[p].imagesLibrary, id));
}

uint8_t* getPoolPreview(const PoolObjectRecord& record) {
    const int p = packageIndexOf(record.packageName);
    if (p < 0) return nullptr;
    // No copy is made: the alpha bytes are written into the very buffer that rowPreview returned,
    // hence the cast.
    uint8_t* picture = const_cast<uint8_t*>(rowPreview(p, poolRowIndex(record)));
    if (picture) keyPreviewBackground(picture, size_t(kPreviewWidth) * kPreviewHeight);
    return picture;
}

const char16_t* rowTypeName(int p, int r) {
    const PoolTypeRow* row = packageRow(p, r);
    return row ? packageText(p, uint32_t(row->typeNameId)) : u"";
}
