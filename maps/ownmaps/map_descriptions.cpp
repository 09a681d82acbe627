// Map description files (".qmf", UTF-16 key=value text) and the six map lists.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/settings.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

// Holds the known maps in fixed arrays, one per layer kind, plus an overlay list that repeats the
// image and land-mask records. A scan sets the counts to zero, then reads the installed
// descriptions, the own ones and the downloaded list in that order. Text passes through the token
// reader, the key table and storeValue into one record, which completeRecord appends to its list.
// Entries at or beyond a list's count may be left from an earlier scan and must not be read.
MapDescription baseMapList[kBaseMapCapacity];
MapDescription imageLayerList[kImageLayerCapacity];
MapDescription landmaskLayerList[kLandmaskLayerCapacity];
MapDescription overlayMapList[kOverlayMapCapacity];
MapDescription heightfieldLayerList[kHeightfieldLayerCapacity];
MapDescription extraLayerList[kExtraLayerCapacity];
int32_t baseMapCount, imageLayerCount, landmaskLayerCount, overlayMapCount, heightfieldLayerCount,
    extraLayerCount;
// Runs parallel to overlayMapList: the same index gives the origin of that record.
MapOrigin overlayMapOrigin[kOverlayMapCapacity];

namespace {

// A description file describes one small map; anything larger is not one.
constexpr std::uintmax_t kMaxDescriptionFileBytes = 1 << 20;
// Counts the terminator, so scanFolder passes on paths of up to 511 units.
constexpr size_t kMapPathCapacity = 512;
// The origin of the records a file read gives (the scan sets it per folder).
MapOrigin fileOrigin = MapOrigin::installed;

// ---- Tokens ---------------------------------------------------------------------------

struct TokenReader {
    // Borrowed, not copied: the text must outlive the reading. It needs no terminator, since
    // `length` bounds it.
    const char16_t* text;
    size_t length;
    size_t pos;
    // Holds the last token only; each call of next overwrites it.
    char16_t token[kQmfTokenCapacity];
    bool tokenTooLong;

    // The unit 0xFFFF, which is no character, ends the text early even when `length` has not been
    // reached.
    bool atEnd() const { return pos >= length || text[pos] == 0xFFFF; }

    // Blanks before a token are skipped, LF ends the line; a token runs to the
    // next CR, TAB or '=' (spaces inside belong to it).
    QmfToken next() {
        // Cleared first, so that a line end or the end of the text does not leave the previous
        // token behind for the caller to match again.
        token[0] = 0;
        tokenTooLong = false;
        // "Name=Alps" followed by CR LF comes out as the key "Name", the word "Alps" (its CR
        // consumed with it) and then a line end. LF is recognised only here, before a token, so
        // lines have to end in CR LF.
        while (!atEnd()) {
            char16_t c = text[pos];
            if (c == u' ' || c == u'\t' || c == u'\r') { ++pos; continue; }
            if (c == u'\n') { ++pos; return kQmfLineEnd; }
            break;
        }
        if (atEnd()) return kQmfEnd;
        size_t n = 0;
        while (!atEnd()) {
            char16_t c = text[pos++];
            if (c == u'\r' || c == u'\t' || c == u'=') {
                token[n] = 0;
                return c == u'=' ? kQmfKey : kQmfWord;
            }
            // The rest of an overlong token is still consumed, so the next call starts at the
            // right place. One unit stays free for the terminator.
            if (n + 1 < kQmfTokenCapacity) token[n++] = c;
            else tokenTooLong = true;
        }
        // A last token without a delimiter is returned together with kQmfEnd, so the caller must
        // still look at `token` when it gets that result.
        token[n] = 0;
        return kQmfEnd;
    }
};

// ---- Keys -------------------------------------------------------------------------------

enum class FieldKind { text, number, int32, uint8, int16 };

// Ties a key to a byte offset in MapDescription. `kind` must agree with the field's real type,
// because storeValue writes that many bytes at the offset without further checks.
struct QmfKey {
    const char16_t* name;
    FieldKind kind;
    size_t offset;
    size_t capacity;  // text fields: units with the terminator
    bool listOnly;    // taken only from the downloaded list
};

// offsetof gives the table its offsets. A text row's capacity must not exceed its field's size,
// since it is the only limit storeValue applies.
#define KST_FIELD(f) offsetof(MapDescription, f)
const QmfKey kQmfKeys[] = {
    {u"Name", FieldKind::text, KST_FIELD(Name), 32, false},
    {u"Format", FieldKind::text, KST_FIELD(Format), 8, false},
    {u"Filename", FieldKind::text, KST_FIELD(Filename), 260, false},
    {u"CachePath", FieldKind::text, KST_FIELD(CachePath), 260, false},
    {u"Width", FieldKind::number, KST_FIELD(Width), 0, false},
    {u"Height", FieldKind::number, KST_FIELD(Height), 0, false},
    {u"minLevel", FieldKind::int32, KST_FIELD(minLevel), 0, false},
    {u"maxLevel", FieldKind::int32, KST_FIELD(maxLevel), 0, false},
    {u"TileSize", FieldKind::int32, KST_FIELD(TileSize), 0, false},
    {u"MBTiles", FieldKind::uint8, KST_FIELD(MBTiles), 0, false},
    {u"WWW", FieldKind::uint8, KST_FIELD(WWW), 0, true},
    {u"Mode", FieldKind::int16, KST_FIELD(Mode), 0, false},
    {u"Simple", FieldKind::int16, KST_FIELD(Simple), 0, false},
    {u"MapMinLon", FieldKind::number, KST_FIELD(MapMinLon), 0, false},
    {u"MapMaxLon", FieldKind::number, KST_FIELD(MapMaxLon), 0, false},
    {u"MapMinLat", FieldKind::number, KST_FIELD(MapMinLat), 0, false},
    {u"MapMaxLat", FieldKind::number, KST_FIELD(MapMaxLat), 0, false},
    {u"Mercator", FieldKind::int32, KST_FIELD(Mercator), 0, false},
    {u"MapMinLonOriGPS", FieldKind::number, KST_FIELD(MapMinLonOriGPS), 0, false},
    {u"MapMaxLonOriGPS", FieldKind::number, KST_FIELD(MapMaxLonOriGPS), 0, false},
    {u"MapMinLatOriGPS", FieldKind::number, KST_FIELD(MapMinLatOriGPS), 0, false},
    {u"MapMaxLatOriGPS", FieldKind::number, KST_FIELD(MapMaxLatOriGPS), 0, false},
};
#undef KST_FIELD

// Returns a pointer into the constant table, or null for an unknown key.
const QmfKey* findKey(const char16_t* token) {
    for (const auto& k : kQmfKeys)
        if (compareText16(k.name, token) == 0) return &k;
    return nullptr;
}

// As the C library converts wide text to a number in the "C" locale: leading
// blanks, optional sign, digits; 0 when no number follows.
std::string asciiOf(const char16_t* token) {
    std::string s;
    // Other characters become '?' rather than being cut to a byte: U+0131 cut to 0x31 would read
    // as the digit 1.
    for (const char16_t* p = token; *p; ++p) s += *p < 0x80 ? char(*p) : '?';
    // std::from_chars does not skip blanks itself, so they are removed here.
    size_t i = s.find_first_not_of(" \t\n\v\f\r");
    return i == std::string::npos ? std::string() : s.substr(i);
}

int32_t integerOf(const char16_t* token) {
    std::string s = asciiOf(token);
    const char* p = s.c_str();
    // The sign is handled by hand because std::from_chars rejects a leading '+'.
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    long long v = 0;
    auto r = std::from_chars(p, s.c_str() + s.size(), v);
    // On overflow std::from_chars leaves `v` at 0, so the largest value is put in its place. A
    // 20-digit negative number thus becomes LLONG_MIN below and ends as -2147483648.
    if (r.ec == std::errc::result_out_of_range) v = LLONG_MAX;
    if (negative) v = v == LLONG_MAX ? LLONG_MIN : -v;
    // A 32-bit long saturates, as the program's integers always have.
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// std::from_chars ignores the locale and reads only '.' as the decimal point: "47.5" gives 47.5,
// but "47,5" stops at 47. Text without a number leaves 0.
double numberOf(const char16_t* token) {
    std::string s = asciiOf(token);
    const char* p = s.c_str();
    if (*p == '+') ++p;
    double v = 0.0;
    std::from_chars(p, s.c_str() + s.size(), v);
    return v;
}

// ---- Records --------------------------------------------------------------------------

struct ListRef { MapDescription* list; int32_t* count; int capacity; };

// Hands out a pointer to the count, so that completeRecord can append through it. Kinds without a
// case of their own go to the base list.
ListRef listOf(MapLayerKind kind) {
    switch (kind) {
        case kImageLayer: return {imageLayerList, &imageLayerCount, kImageLayerCapacity};
        case kLandmaskLayer: return {landmaskLayerList, &landmaskLayerCount, kLandmaskLayerCapacity};
        case kHeightfieldLayer: return {heightfieldLayerList, &heightfieldLayerCount, kHeightfieldLayerCapacity};
        case kExtraLayer: return {extraLayerList, &extraLayerCount, kExtraLayerCapacity};
        default: return {baseMapList, &baseMapCount, kBaseMapCapacity};
    }
}

struct LayerKeyword { const char16_t* word; MapLayerKind kind; };
// Such a word stands alone, without '=', and chooses the list for the record being read.
const LayerKeyword kLayerKeywords[] = {
    {u"BaseLayer", kBaseLayer}, {u"ImageLayer", kImageLayer}, {u"LandmaskLayer", kLandmaskLayer},
    {u"HeightfieldLayer", kHeightfieldLayer}, {u"ExtraLayer", kExtraLayer},
};

// Stores a finished record in its list (image and land-mask records also in the
// overlay list). A record that does not fit, holds a value longer than its
// field, or names its map with a path instead of a plain name is dropped.
void completeRecord(const MapDescription& rec, MapLayerKind kind, bool valid, bool touched, bool listMode) {
    // A record in which no key was given (the end of a list after its last
    // "#NewMap") describes no map.
    if (!valid || !touched) return;
    if (rec.Name[0] && !isPlainName16(rec.Name)) return;
    ListRef own = listOf(kind);
    bool overlay = kind == kImageLayer || kind == kLandmaskLayer;
    if (*own.count >= own.capacity) return;
    // Checked before anything is stored, so an image or land-mask record enters both lists or
    // neither.
    if (overlay && overlayMapCount >= kOverlayMapCapacity) return;
    own.list[(*own.count)++] = rec;
    if (!overlay) return;
    // Written at the index the record is about to take, before the count moves on.
    overlayMapOrigin[overlayMapCount] = listMode ? MapOrigin::downloaded : fileOrigin;
    overlayMapList[overlayMapCount++] = rec;
}

// Converts `token` into the field of `key`; false when it does not fit.
bool storeValue(MapDescription& rec, const QmfKey& key, const TokenReader& reader) {
    auto* base = reinterpret_cast<unsigned char*>(&rec) + key.offset;
    switch (key.kind) {
        case FieldKind::text: {
            size_t len = textLength16(reader.token);
            // Name has a capacity of 32, so 31 units fit and 32 do not. False makes the caller
            // drop the whole record, not just this value.
            if (reader.tokenTooLong || len + 1 > key.capacity) return false;
            copyText16(reinterpret_cast<char16_t*>(base), key.capacity, reader.token);
            return true;
        }
        case FieldKind::number: {
            double v = numberOf(reader.token);
            // Copied as bytes because the field is known only by its offset, which avoids access
            // through a wrongly typed pointer.
            std::memcpy(base, &v, sizeof v);
            return true;
        }
        case FieldKind::int32: {
            int32_t v = integerOf(reader.token);
            std::memcpy(base, &v, sizeof v);
            return true;
        }
        // Keeps the low 8 bits: 257 is stored as 1.
        case FieldKind::uint8: *base = uint8_t(integerOf(reader.token)); return true;
        case FieldKind::int16: {
            // Keeps the low 16 bits as a signed value: 40000 is stored as -25536.
            auto v = int16_t(uint16_t(uint32_t(integerOf(reader.token))));
            std::memcpy(base, &v, sizeof v);
            return true;
        }
    }
    return false;
}

}  // namespace

// Runs a small state machine: a key sets `pending`, the next word is stored in that field, and a
// line end forgets the key. With listMode the text may hold many records separated by "#NewMap";
// without it, reading stops at the first one. The result is 0 in every case, so what was added
// shows only in the counts.
int32_t readMapDescriptionText(const char16_t* text, size_t units, bool listMode) {
    if (!text || units == 0) return 0;
    static TokenReader reader;  // the token buffer is large; the UI thread only reads lists
    reader.text = text;
    reader.length = units;
    reader.pos = 1;  // the byte-order mark, dropped unseen
    MapLayerKind kind = kBaseLayer;
    const QmfKey* pending = nullptr;
    MapDescription rec{};
    bool valid = true;
    bool touched = false;
    for (;;) {
        QmfToken t = reader.next();
        if (t == kQmfLineEnd) {
            // A key with nothing after '=' is forgotten here, so "Width=" leaves the field at zero
            // and cannot take a word from the next line.
            pending = nullptr;
            continue;
        }
        if (t == kQmfKey) {
            if (const QmfKey* k = findKey(reader.token)) pending = k;
            continue;
        }
        // The end can arrive together with a last word, so that word is processed before the
        // record is completed.
        bool done = t == kQmfEnd;
        if (compareText16(reader.token, u"#NewMap") == 0) {
            completeRecord(rec, kind, valid, touched, listMode);
            if (!listMode) return 0;
            // `kind` is not reset here: a record without a layer keyword goes to the same list as
            // the one before it.
            rec = MapDescription{};
            valid = true;
            touched = false;
            pending = nullptr;
            if (done) return 0;
            continue;
        }
        bool keyword = false;
        for (const auto& lk : kLayerKeywords) {
            if (compareText16(lk.word, reader.token) == 0) {
                kind = lk.kind;
                pending = nullptr;
                keyword = true;
            }
        }
        if (!keyword && pending) {
            if (!pending->listOnly || listMode) {
                // One value that does not fit keeps `valid` false until the next record, whatever
                // follows it.
                valid = storeValue(rec, *pending, reader) && valid;
                // Set only for accepted keys, so a file holding nothing but the list-only "WWW"
                // adds no map.
                touched = true;
            }
            pending = nullptr;
        }
        if (done) {
            completeRecord(rec, kind, valid, touched, listMode);
            return 0;
        }
    }
}

// Mode 1 reads the downloaded list from memory and ignores `path`, which may then be null; other
// modes read one file. Records are added to the lists without clearing them.
int32_t readMapDescriptions(const char16_t* path, int32_t mode) {
    if (mode == 1) {
        if (mapListText && mapListLength > 0) readMapDescriptionText(mapListText, size_t(mapListLength), true);
        return 0;
    }
    std::error_code ec;
    std::filesystem::path file = nativePath(path);
    auto size = std::filesystem::file_size(file, ec);
    // The size is checked before the buffer is allocated; a file of exactly 1 MiB still passes.
    if (ec || size > kMaxDescriptionFileBytes) return 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    // Only whole units count: a file of 101 bytes gives 50. The bytes are taken in the machine's
    // own order, not swapped.
    std::vector<char16_t> text(size_t(size / 2));
    in.read(reinterpret_cast<char*>(text.data()), std::streamsize(text.size() * 2));
    // Cut to what was really read, in case the file became shorter after its size was taken.
    text.resize(size_t(in.gcount() / 2));
    readMapDescriptionText(text.data(), text.size(), false);
    return 0;
}

namespace {

void scanFolder(const std::filesystem::path& appData, const char* relative, MapOrigin origin) {
    std::filesystem::path folder = appData / relative;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A missing folder sets `ec`, which ends the loop before it starts, so it simply yields no
    // maps.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps one unreadable entry from ending the whole loop.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        if (hasExtensionA(it->path().filename().string().c_str(), ".qmf")) files.push_back(it->path());
    }
    // A stable order, so the lists read the same on every run.
    std::sort(files.begin(), files.end());
    // completeRecord picks the origin up from this variable, so it must be set before the first
    // file is read.
    fileOrigin = origin;
    for (const auto& f : files) {
        std::u16string path16 = programPath(f);
        if (path16.size() + 1 > kMapPathCapacity) continue;
        readMapDescriptions(path16.c_str(), 0);
    }
    fileOrigin = MapOrigin::installed;
}

}  // namespace

int32_t scanMapDescriptions() {
    // Resetting the counts makes a repeated scan rebuild the lists instead of adding each map
    // twice.
    baseMapCount = imageLayerCount = landmaskLayerCount = overlayMapCount = 0;
    heightfieldLayerCount = extraLayerCount = 0;
    std::filesystem::path appData;
    if (commonAppDataFolder(appData, true) == FolderStatus::ok) {
        // The order matters when a list fills up: installed maps take their places first, then own
        // maps, then downloaded ones.
        scanFolder(appData, "Quillmarch/EarthMaps/BaseMaps", MapOrigin::installed);
        scanFolder(appData, "Quillmarch/EarthMaps/OwnMaps", MapOrigin::own);
    }
    // Uses the list text already in memory and starts no download, so new text shows up only after
    // another scan.
    if (mapListText && mapListLength > 0 && programSettings.internetOff == 0)
        readMapDescriptions(nullptr, 1);
    return 0;
}
