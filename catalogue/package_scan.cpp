// package_scan.cpp: the catalogue's tables and the reading of the installed
// packages: the scan of "3dpool/info/", the keys and type rows of the
// scrambled description files, the package data files and the place lists.
//
// Sections
//   1. Tables, folders and services
//   2. Names and numbers read from tokens
//   3. Package keys (readPackageInfo) and package data (loadPackageLibraries)
//   4. Type rows and the place list (readPackageTypes)
//   5. The scan and start-up

#include <algorithm>
#include <charconv>
#include <cstring>

#include <tinyxml.h>

#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "platform/platform.h"
#include "platform/zero_fill.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_internal.h"

// ---- 1. Tables, folders and services ------------------------------------------------
bool fitsAsName(const char16_t* text, size_t units) {
    // The length is bounded by units, so n >= units means the text has no terminating zero within
    // the field or is too long for it. An accepted name thus leaves room for its zero in a field
    // of that size. Two dots in a row are refused anywhere, "a..b" as well as "..", because
    // accepted names become parts of file paths.
    const size_t n = textLength16(text, units);
    if (n == 0 || n >= units || !isPlainName16(std::u16string_view(text, n))) return false;
    return std::u16string_view(text, n).find(u"..") == std::u16string_view::npos;
}

PoolPackage packageTable[kPackageSlots];
int32_t packageCount = 0;
PoolTypeRow typeRowTable[kPackagesWithRows][kRowsPerPackage];
// Besides a package index this can be packageCount for the favourites or packageCount + 1 for the
// last used objects. During loadCatalogue it also tells readPackageTypes which package to fill.
int32_t currentPackage = 0;

namespace {
std::filesystem::path dataFolder;

constexpr size_t kMaxDescriptionBytes = size_t(32) << 20;

std::filesystem::path infoFolder() { return catalogueDataFolder() / "3dpool" / "info"; }

// loadPackageLibraries stores one handle in both pointers, so the comparison keeps it from being
// closed twice.
void releaseSlot(PoolPackage& p) {
    closePackageResources(p.localeLibrary);
    if (p.imagesLibrary != p.localeLibrary) closePackageResources(p.imagesLibrary);
    p.localeLibrary = p.imagesLibrary = nullptr;
}
}  // namespace

std::filesystem::path catalogueDataFolder() {
    if (dataFolder.empty()) {
        char16_t folder[1024];
        if (readDataBaseDir(folder, 1024) == RegistryStatus::ok && folder[0]) dataFolder = nativePath(folder);
    }
    return dataFolder;
}

void setCatalogueDataFolder(const std::filesystem::path& folder) { dataFolder = folder; }


void resetCatalogue() {
    // The libraries have to be closed before the memset, which wipes the pointers needed to close
    // them.
    for (int i = 0; i < kPackageSlots; ++i) releaseSlot(packageTable[i]);
    std::memset(packageTable, 0, sizeof packageTable);
    zeroFill(typeRowTable, sizeof typeRowTable);   // 24 MB: the rows of the packages read
    packageCount = 0;
    currentPackage = 0;
}

// Gives a pointer into the shared table, or null for a favourites or last-used index and for a row
// past the package's own rowCount.
PoolTypeRow* packageRow(int p, int r) {
    if (p < 0 || p >= packageCount || p >= kPackagesWithRows) return nullptr;
    if (r < 0 || r >= packageTable[p].rowCount || r >= kRowsPerPackage) return nullptr;
    return &typeRowTable[p][r];
}

// ---- 2. Names and numbers ----------------------------------------------------------
namespace {

// Leading digits after an optional sign; 0 when there are none.
int32_t tokenInteger(const char16_t* t) {
    int64_t sign = 1, v = 0;
    if (*t == u'-' || *t == u'+') sign = *t++ == u'-' ? -1 : 1;
    // Clamping after each digit keeps the 64-bit product small however many digits follow:
    // "99999999999" gives 2147483647, and with a minus -2147483647, so the final cast fits. The
    // first other character ends the number.
    for (; *t >= u'0' && *t <= u'9'; ++t) v = std::min<int64_t>(v * 10 + (*t - u'0'), INT32_MAX);
    return int32_t(sign * v);
}

float tokenFloat(const char16_t* t) {
    std::string s = utf16ToUtf8(t);
    const char* b = s.c_str();
    bool negative = false;
    // from_chars takes no leading plus sign, so the sign is handled by hand. It expects a point as
    // decimal separator whatever the locale, and leaves v at 0 when the text is no number.
    if (*b == '-' || *b == '+') negative = *b++ == '-';
    double v = 0;
    std::from_chars(b, s.c_str() + s.size(), v);
    return float(negative ? -v : v);
}

bool isKey(const char16_t* token, const char16_t* key) { return compareText16(token, key) == 0; }

enum class KeyState { none, name, description, prodName, prodNum, path, type, maxTypes };
struct KeyName {
    const char16_t* text;
    KeyState state;
};
const KeyName kPackageKeys[] = {
    {u"#NAME", KeyState::name},       {u"#DESCRIPTION", KeyState::description},
    {u"#PRODNAME", KeyState::prodName}, {u"#PRODNUM", KeyState::prodNum},
    {u"#PATH", KeyState::path},       {u"#TYPE", KeyState::type},
    {u"#MAXTYPES", KeyState::maxTypes},
};

// ---- 3. Package keys and package data -------------------------------------------------

// One value token under `state` into the package; false refuses the package.
bool takeKeyValue(KeyState& state, const char16_t* token, int& column, int& rows, PoolPackage& p,
                  PackageStatus& why) {
    switch (state) {
    case KeyState::none: return true;
    case KeyState::type:
        // Only the first column of a type row matters here: it is checked as a folder name and
        // counts the row. The other columns are stored later by readPackageTypes.
        if (column == 0 && token[0]) {
            if (!fitsAsName(token, kPackageFieldUnits)) return why = PackageStatus::badName, false;
            if (++rows > kRowsPerPackage) return why = PackageStatus::tooManyRows, false;
        }
        ++column;
        return true;
    case KeyState::name:
        if (!fitsAsName(token, kPackageNameUnits)) return why = PackageStatus::badName, false;
        copyText16(p.name, kPackageNameUnits, token);
        break;
    case KeyState::path:
        if (!fitsAsName(token, kPackageFieldUnits)) return why = PackageStatus::badName, false;
        copyText16(p.path, kPackageFieldUnits, token);
        break;
    case KeyState::description: p.description = int16_t(tokenInteger(token)); break;
    case KeyState::prodName: p.displayNameId = tokenInteger(token); break;
    case KeyState::prodNum: p.prodNum = tokenInteger(token); break;
    case KeyState::maxTypes: p.subcategoryCount = tokenInteger(token); break;
    }
    state = KeyState::none;   // a key takes the first value on its line only
    return true;
}

}  // namespace

// Returns -1 for a refused package and 0 otherwise, also for a file that could not be opened, so
// callers must look at the status as well to recognise success.
int readPackageInfo(const char16_t* fileName, PoolPackage& package, PackageStatus* whyOut) {
    PackageStatus local = PackageStatus::ok;
    PackageStatus& why = whyOut ? *whyOut : local;
    why = PackageStatus::ok;
    TokenSource src;
    if (!fitsAsName(fileName, kPackageFieldUnits) ||
        !openTokenSource(infoFolder() / nativePath(fileName), src, kMaxDescriptionBytes)) {
        why = PackageStatus::unreadable;
        return 0;
    }
    // The work is done on a copy, so a refusal halfway through the file leaves the caller's
    // package unchanged.
    PoolPackage p = package;
    KeyState state = KeyState::none;
    int column = 0, rows = 0;
    char16_t token[kTokenUnits];
    for (;;) {
        const int kind = readScrambledToken(src, token);
        if (src.overlong) {
            why = PackageStatus::overlongToken;
            return -1;
        }
        // A line end closes every key except #TYPE, whose rows stand on the lines after it.
        // Resetting the column makes the next token the first of a new row.
        if (kind == 2) {
            if (state != KeyState::type) state = KeyState::none;
            column = 0;
        } else if (kind == 1) {
            column = 0;
            for (const KeyName& k : kPackageKeys)
                if (isKey(token, k.text)) state = k.state;
        } else if (kind == 0 || token[0]) {
            // A value that ends with the file arrives with kind -1 and text in the buffer, so it
            // is taken here before the loop is left.
            if (!takeKeyValue(state, token, column, rows, p, why)) return -1;
        }
        if (kind == -1) break;
    }
    p.rowCount = rows;
    p.localeLibrary = p.imagesLibrary = nullptr;
    package = p;
    return 0;
}

// Returns 0 when loaded, -1 for obsolete data and -2 for everything else. The early exits keep the
// preset noData, so a package without a usable #NAME counts as one without data.
int loadPackageLibraries(int index, PackageStatus* whyOut) {
    PackageStatus local = PackageStatus::ok;
    PackageStatus& why = whyOut ? *whyOut : local;
    why = PackageStatus::noData;
    if (index < 0 || index >= kPackageSlots) return -2;
    PoolPackage& p = packageTable[index];
    // The pointers are overwritten without being closed, so the slot must have been released
    // before this call, as scanPackages does.
    p.localeLibrary = p.imagesLibrary = nullptr;
    if (!fitsAsName(p.name, kPackageNameUnits)) return -2;
    std::u16string file = std::u16string(p.name) + u".kpkg";
    PackageDataStatus status;
    PackageResources* r = openPackageResources(infoFolder() / nativePath(file), &status);
    if (r) {
        p.localeLibrary = p.imagesLibrary = r;
        why = PackageStatus::ok;
        return 0;
    }
    if (status == PackageDataStatus::obsolete) {
        why = PackageStatus::obsolete;
        return -1;
    }
    why = status == PackageDataStatus::damaged ? PackageStatus::badData : PackageStatus::noData;
    return -2;
}

// ---- 4. Type rows and the place list ------------------------------------------------------
namespace {

// Maps a token's place on its line to a row field. Columns 6 to 11 go to placementDefaults[0] to
// [5], for example column 9 to [3], while 14 and 15 go to [6] and [7]. The default branch
// subtracts 6 unchecked, so the caller must keep column below kTypeColumns.
void storeColumn(PoolTypeRow& row, int column, const char16_t* token) {
    switch (column) {
    case 0:
        // A bad name blanks the field instead of dropping the row, which keeps the following rows
        // at their index. poolObjectFolder later refuses the empty name.
        if (fitsAsName(token, kPackageFieldUnits))
            copyText16(row.folderName, kPackageFieldUnits, token);
        else
            row.folderName[0] = 0;
        break;
    case 1: row.category = tokenInteger(token); break;
    case 2: row.previewId = tokenInteger(token); break;
    case 3: row.typeNameId = tokenInteger(token); break;
    case 4: row.styleNameBaseId = tokenInteger(token); break;
    case 5: row.flags = tokenInteger(token); break;
    case 12: row.styleCount = tokenInteger(token); break;
    case 13: row.column13 = tokenFloat(token); break;
    case 14: row.placementDefaults[6] = tokenFloat(token); break;
    case 15: row.placementDefaults[7] = tokenFloat(token); break;
    default: row.placementDefaults[column - 6] = tokenFloat(token); break;   // 6..11
    }
}

void applyPlaceList(const std::filesystem::path& descriptionFile, int p) {
    std::string path = descriptionFile.string();
    if (path.size() < 4) return;
    // Cutting four characters removes ".kst", so "abc.kst" leads to "abcgps.xml" in the same
    // folder. The file is optional.
    path = path.substr(0, path.size() - 4) + "gps.xml";
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str())) return;
    TiXmlElement* points = doc.FirstChildElement("Points");
    if (!points) return;
    const int rows = std::min(packageTable[p].rowCount, kRowsPerPackage);
    for (TiXmlElement* e = points->FirstChildElement("Point"); e; e = e->NextSiblingElement("Point")) {
        const char* id = e->Attribute("id");
        double lon = 0, lat = 0;
        if (!id || e->QueryDoubleAttribute("lon", &lon) != TIXML_SUCCESS ||
            e->QueryDoubleAttribute("lat", &lat) != TIXML_SUCCESS)
            continue;
        char16_t name[513];
        utf8ToUtf16(id, name, 513);
        for (int r = 0; r < rows; ++r) {
            PoolTypeRow& row = typeRowTable[p][r];
            if (compareText16(row.folderName, name) != 0) continue;
            // Replaces what columns 6 and 7 gave, longitude first. Only the first row with this
            // folder name gets the place, and a later point with the same id overwrites an earlier
            // one.
            row.placementDefaults[0] = float(lon);
            row.placementDefaults[1] = float(lat);
            row.flags |= int32_t(HasPlace);
            break;
        }
    }
}

}  // namespace

int readPackageTypes(const char16_t* fileName) {
    // The target package comes from the global and not from a parameter, so the caller has to set
    // it first. The result is 0 on every path and says nothing about success.
    const int p = currentPackage;
    if (p < 0 || p >= kPackagesWithRows || !fitsAsName(fileName, kPackageFieldUnits)) return 0;
    const std::filesystem::path file = infoFolder() / nativePath(fileName);
    TokenSource src;
    if (!openTokenSource(file, src, kMaxDescriptionBytes)) return 0;
    bool inTypes = false;
    int column = 0, row = 0;
    char16_t token[kTokenUnits];
    for (;;) {
        const int kind = readScrambledToken(src, token);
        if (kind == 2 || kind == 1) column = 0;
        if (kind == 1 && isKey(token, u"#TYPE")) inTypes = true;
        if ((kind == 0 || (kind == -1 && token[0])) && inTypes && row < kRowsPerPackage) {
            if (column < kTypeColumns) storeColumn(typeRowTable[p][row], column, token);
            // The row advances once its last column is stored. Surplus tokens on the same line
            // then have a column past the limit and are ignored until a line end sets it back to
            // 0.
            if (column == kTypeColumns - 1) ++row;
            ++column;
        }
        if (kind == -1) break;
    }
    applyPlaceList(file, p);
    return 0;
}

// ---- 5. The scan and start-up ----------------------------------------------------------
int packageStatusText(PackageStatus status) { return status == PackageStatus::obsolete ? kTextPackageObsolete : kTextPackageUnusable; }

namespace {
void reportRefusal(const char16_t* what, PackageStatus why) {
    const auto errorBox = messageBoxServices().errorBox;
    if (!errorBox) return;
    if (why == PackageStatus::obsolete)
        errorBox(uiText(kTextObjectPackage), what, uiText(kTextPackageObsolete), uiText(kTextPackageUnusable));
    else
        errorBox(uiText(kTextObjectPackage), what, uiText(packageStatusText(why)), u"");
}
}  // namespace

void scanPackages() {
    packageCount = 0;
    std::vector<std::u16string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(infoFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        std::u16string name = programPath(entry.filename());
        if (!hasExtension(name.c_str(), u".kst") || !it->is_regular_file(ec)) continue;
        names.push_back(std::move(name));
    }
    // Directory order is unspecified, so sorting is what gives a package the same index on each
    // run with the same files.
    std::sort(names.begin(), names.end());
    for (const std::u16string& name : names) {
        // The next free slot serves as work space: packageCount moves on only when a package is
        // accepted, so a refused one is overwritten by the next file.
        PoolPackage& slot = packageTable[packageCount];
        releaseSlot(slot);
        slot = PoolPackage{};
        PackageStatus why = PackageStatus::ok;
        if (readPackageInfo(name.c_str(), slot, &why) != 0 || why == PackageStatus::unreadable) {
            if (why != PackageStatus::unreadable) reportRefusal(name.c_str(), why);
            continue;
        }
        const int loaded = loadPackageLibraries(packageCount, &why);
        // The limit is tested after loading, so only a package with usable data is reported as one
        // too many. Its library must be closed here because the slot is given up.
        if (loaded == 0 && packageCount >= kPackagesWithRows) {
            releaseSlot(slot);
            reportRefusal(name.c_str(), PackageStatus::tooManyPackages);
            continue;
        }
        if (loaded == 0) {
            copyText16(slot.fileName, kPackageFieldUnits, name.c_str());
            ++packageCount;
        } else if (loaded == -1) {
            reportRefusal(slot.path, PackageStatus::obsolete);
        } else if (why == PackageStatus::badData) {
            reportRefusal(name.c_str(), why);
        }
        if (packageCount >= kPackageSlots) break;
    }
    // Clears what refused files left in the unused slots. Nothing is closed here, so libraries of
    // an earlier scan must already be released, which loadCatalogue does through resetCatalogue.
    for (int i = packageCount; i < kPackageSlots; ++i) packageTable[i] = PoolPackage{};
}

void loadCatalogue() {
    resetCatalogue();
    scanPackages();
    // The global itself is the loop counter because readPackageTypes reads it. It is set back
    // afterwards, as its final value, packageCount, would select the favourites.
    for (currentPackage = 0; currentPackage < packageCount; ++currentPackage)
        readPackageTypes(packageTable[currentPackage].fileName);
    currentPackage = 0;
}

const char16_t* packageText(int p, uint32_t id) {
    if (p < 0 || p >= packageCount) return u"";
    const void* t = packageApplyEffect(packageTable[p].localeLibrary, id);
    return t ? static_cast<const char16_t*>(t) : u"";
}

// An entry's position matches the values of currentPackage: with two packages, 0 and 1 are the
// packages, 2 the favourites and 3 the last used. Separators are therefore added even when a
// package name is empty.
std::u16string catalogueMainCategoryItems() {
    std::u16string items;
    for (int p = 0; p < packageCount; ++p) {
        if (p > 0) items += u'|';
        items += packageText(p, uint32_t(packageTable[p].displayNameId));
    }
    items += uiText(kTextPackageListTail);   // "|• Favorite|• Last used"
    // Without packages the leading separator of the tail would make an empty first entry and shift
    // the favourites from 0 to 1.
    if (packageCount == 0 && !items.empty() && items[0] == u'|') items.erase(0, 1);
    return items;
}
