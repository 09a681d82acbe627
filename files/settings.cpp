// The program settings: defaults, the settings file "Kestrane 19.prf" (a raw
// dump of the SettingsBlock), the data folder and its subfolders.
//
// Sections
//   1. Layout checks of the SettingsBlock
//   2. Field table: every field with its valid range
//   3. Defaults and repair
//   4. Settings file read and write
//   5. Data folder, start-up load and save, fatal exits
#include "files/files.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/platform.h"

// Keeps the program's settings in one block and carries it to and from its file as raw bytes. A
// table with one row per field or array element drives checking and repair, and compile-time
// checks tie both block and table to the file layout. Start-up makes the folders, fills in
// defaults and then reads the file over them, so a missing or unreadable file leaves usable
// defaults. Saving composes the path again and writes the whole block. A change to the block must
// be matched in the offset checks and the table, and in setDefaultSettings where zero is not the
// right default.
SettingsBlock programSettings;
char16_t dataFolderPath[kDataFolderCapacity];

// ---- 1. Layout checks ---------------------------------------------------------
// The settings file is the block byte for byte: every offset is part of the format.
static_assert(sizeof(SettingsBlock) == 8400, "settings file size");
// Moving a field would make existing files load into the wrong members. The offsets follow from
// the sizes: videosFolder starts at 24 and takes 512 * 2 bytes, so projectPath starts at 1048.
static_assert(offsetof(SettingsBlock, suppressedQuestions) == 0);
static_assert(offsetof(SettingsBlock, previewQuality) == 4);
static_assert(offsetof(SettingsBlock, outputQuality) == 8);
static_assert(offsetof(SettingsBlock, videoOutputFormat) == 12);
static_assert(offsetof(SettingsBlock, windowState) == 16);
static_assert(offsetof(SettingsBlock, quickHelp) == 20);
static_assert(offsetof(SettingsBlock, videosFolder) == 24);
static_assert(offsetof(SettingsBlock, projectPath) == 1048);
static_assert(offsetof(SettingsBlock, imagesFolder) == 2072);
static_assert(offsetof(SettingsBlock, mapCacheFolder) == 3096);
static_assert(offsetof(SettingsBlock, mapsFolder) == 4120);
static_assert(offsetof(SettingsBlock, fontStyleFolder) == 5144);
static_assert(offsetof(SettingsBlock, lastGpsFile) == 6168);
static_assert(offsetof(SettingsBlock, windowRect) == 7192);
static_assert(offsetof(SettingsBlock, imageSequenceType) == 7208);
static_assert(offsetof(SettingsBlock, imageSequenceFullFrames) == 7212);
static_assert(offsetof(SettingsBlock, jpegQuality) == 7216);
static_assert(offsetof(SettingsBlock, language) == 7220);
static_assert(offsetof(SettingsBlock, deinterlaceAllowed) == 7224);
static_assert(offsetof(SettingsBlock, deinterlaceOn) == 7226);
static_assert(offsetof(SettingsBlock, deinterlaceThreshold) == 7228);
static_assert(offsetof(SettingsBlock, deinterlacePower) == 7230);
static_assert(offsetof(SettingsBlock, showSafeArea) == 7232);
static_assert(offsetof(SettingsBlock, safeAreaPercent) == 7234);
static_assert(offsetof(SettingsBlock, dimBehindDialogs) == 7236);
static_assert(offsetof(SettingsBlock, stereoMode) == 7238);
static_assert(offsetof(SettingsBlock, eyeDistance) == 7240);
static_assert(offsetof(SettingsBlock, coordinateFormat) == 7244);
static_assert(offsetof(SettingsBlock, wmvQuality) == 7246);
static_assert(offsetof(SettingsBlock, quickTimeCodec) == 7248);
static_assert(offsetof(SettingsBlock, quickTimeQuality) == 7250);
static_assert(offsetof(SettingsBlock, graphicsCardMode) == 7252);
static_assert(offsetof(SettingsBlock, reserved7254) == 7254);
static_assert(offsetof(SettingsBlock, previewCalculation) == 7256);
static_assert(offsetof(SettingsBlock, calculationMode) == 7258);
static_assert(offsetof(SettingsBlock, lineStyleFolder) == 7260);
static_assert(offsetof(SettingsBlock, knobMode) == 8284);
static_assert(offsetof(SettingsBlock, nextPromoIndex) == 8288);
// nextPromoIndex ends at 8290; the two named padding bytes after it bring this 4-byte field to
// 8292.
static_assert(offsetof(SettingsBlock, pasteAttributeMask) == 8292);
static_assert(offsetof(SettingsBlock, newProjectEasyAssist) == 8296);
static_assert(offsetof(SettingsBlock, newProjectFlatMap) == 8300);
static_assert(offsetof(SettingsBlock, gpsImportLine) == 8304);
static_assert(offsetof(SettingsBlock, gpsImportSeveralStages) == 8308);
static_assert(offsetof(SettingsBlock, gpsImportStagePoints) == 8312);
static_assert(offsetof(SettingsBlock, gpsStopFrames) == 8316);
static_assert(offsetof(SettingsBlock, gpsStopTimesOn) == 8328);
static_assert(offsetof(SettingsBlock, gpsAdoptTexts) == 8332);
static_assert(offsetof(SettingsBlock, restoreRect) == 8336);
static_assert(offsetof(SettingsBlock, internetOff) == 8352);
static_assert(offsetof(SettingsBlock, maximumEditorView) == 8356);
static_assert(offsetof(SettingsBlock, mp4Codec) == 8360);
static_assert(offsetof(SettingsBlock, mp4Quality) == 8362);
static_assert(offsetof(SettingsBlock, newProjectWidth) == 8364);
static_assert(offsetof(SettingsBlock, newProjectHeight) == 8368);
// The height ends at 8372. Four named padding bytes follow, so the double starts at 8376, a
// multiple of 8.
static_assert(offsetof(SettingsBlock, newProjectFrameRate) == 8376);
static_assert(offsetof(SettingsBlock, newProjectFieldOrder) == 8384);
static_assert(offsetof(SettingsBlock, newProjectPixelAspect) == 8388);
static_assert(offsetof(SettingsBlock, newProjectFocalLength) == 8392);
static_assert(offsetof(SettingsBlock, colourScheme) == 8396);

namespace {

// ---- 2. Field table -----------------------------------------------------------

enum class FieldKind { i16, i32, f32, f64, path, raw };

// One field (or one element of an array field) of the block. Numbers outside
// min..max are repaired: to `repairValue` when hasRepairValue, else to the
// default. raw fields (padding, reserved, bit masks) are kept as read.
struct SettingsField {
    // Offset and size are in bytes. Together they also decide whether a short file contained the
    // whole field.
    size_t offset;
    size_t size;
    FieldKind kind;
    // Both limits are inclusive. A double holds each int32 value exactly, so one type serves the
    // integer and floating-point rows.
    double min, max;
    // Tells a bad stored value from an absent one: the repair value is used only for a field that
    // was read, while an absent field takes the default.
    bool hasRepairValue;
    double repairValue;
};

#define KST_SETTINGS_I32(f, lo, hi) {offsetof(SettingsBlock, f), 4, FieldKind::i32, lo, hi, false, 0}
#define KST_SETTINGS_I16(f, lo, hi) {offsetof(SettingsBlock, f), 2, FieldKind::i16, lo, hi, false, 0}
// Array elements get a row each, so one bad element is repaired without touching its neighbours.
// Element 2 of windowRect lies at 7192 + 4 * 2 = 7200. The factor 4 suits int32 arrays only.
#define KST_SETTINGS_ELEM(f, i, lo, hi) {offsetof(SettingsBlock, f) + 4 * (i), 4, FieldKind::i32, lo, hi, false, 0}
#define KST_SETTINGS_PATH(f) {offsetof(SettingsBlock, f), sizeof(SettingsBlock::f), FieldKind::path, 0, 0, false, 0}
#define KST_SETTINGS_RAW(f) {offsetof(SettingsBlock, f), sizeof(SettingsBlock::f), FieldKind::raw, 0, 0, false, 0}

// Limits that let any int32 pass. Window positions need them, since left and top may be negative
// or hold kNoWindowPosition.
constexpr double kAnyI32Min = -2147483648.0, kAnyI32Max = 2147483647.0;

// Ranges: the values the program's dialogs and readers give a meaning to.
constexpr SettingsField kSettingsFields[] = {
    KST_SETTINGS_RAW(suppressedQuestions),
    // A stored preview quality outside 0..2 reads as Balanced, as it always has.
    {offsetof(SettingsBlock, previewQuality), 4, FieldKind::i32, 0, 2, true, 1},
    KST_SETTINGS_I32(outputQuality, 0, 2),
    KST_SETTINGS_I32(videoOutputFormat, 0, 8),
    KST_SETTINGS_I32(windowState, 0, 0x1F),
    KST_SETTINGS_I32(quickHelp, 0, 1),
    KST_SETTINGS_PATH(videosFolder),
    KST_SETTINGS_PATH(projectPath),
    KST_SETTINGS_PATH(imagesFolder),
    KST_SETTINGS_PATH(mapCacheFolder),
    KST_SETTINGS_PATH(mapsFolder),
    KST_SETTINGS_PATH(fontStyleFolder),
    KST_SETTINGS_PATH(lastGpsFile),
    KST_SETTINGS_ELEM(windowRect, 0, kAnyI32Min, kAnyI32Max),
    KST_SETTINGS_ELEM(windowRect, 1, kAnyI32Min, kAnyI32Max),
    KST_SETTINGS_ELEM(windowRect, 2, 1, 65536),
    KST_SETTINGS_ELEM(windowRect, 3, 1, 65536),
    KST_SETTINGS_I32(imageSequenceType, 0, 6),
    KST_SETTINGS_I32(imageSequenceFullFrames, 0, 1),
    KST_SETTINGS_I32(jpegQuality, 1, 100),
    KST_SETTINGS_I32(language, 0, 4),
    KST_SETTINGS_I16(deinterlaceAllowed, 0, 1),
    KST_SETTINGS_I16(deinterlaceOn, 0, 1),
    KST_SETTINGS_I16(deinterlaceThreshold, 1, 100),
    KST_SETTINGS_I16(deinterlacePower, 1, 100),
    KST_SETTINGS_I16(showSafeArea, 0, 1),
    KST_SETTINGS_I16(safeAreaPercent, 5, 25),
    KST_SETTINGS_I16(dimBehindDialogs, 0, 1),
    KST_SETTINGS_I16(stereoMode, 0, 4),
    KST_SETTINGS_I32(eyeDistance, 0, 1000),
    KST_SETTINGS_I16(coordinateFormat, 0, 2),
    KST_SETTINGS_I16(wmvQuality, 0, 5),
    KST_SETTINGS_I16(quickTimeCodec, 0, 3),
    KST_SETTINGS_I16(quickTimeQuality, 0, 5),
    KST_SETTINGS_I16(graphicsCardMode, 0, 2),
    KST_SETTINGS_RAW(reserved7254),
    KST_SETTINGS_I16(previewCalculation, 0, 2),
    KST_SETTINGS_I16(calculationMode, 0, 1),
    KST_SETTINGS_PATH(lineStyleFolder),
    KST_SETTINGS_I32(knobMode, 0, 1),
    KST_SETTINGS_I16(nextPromoIndex, 0, 32767),
    KST_SETTINGS_RAW(padding8290),
    KST_SETTINGS_RAW(pasteAttributeMask),
    KST_SETTINGS_I32(newProjectEasyAssist, 0, 1),
    KST_SETTINGS_I32(newProjectFlatMap, 0, 1),
    KST_SETTINGS_I32(gpsImportLine, 0, 1),
    KST_SETTINGS_I32(gpsImportSeveralStages, 0, 1),
    KST_SETTINGS_I32(gpsImportStagePoints, 0, 1),
    KST_SETTINGS_ELEM(gpsStopFrames, 0, -1, kAnyI32Max),
    KST_SETTINGS_ELEM(gpsStopFrames, 1, -1, kAnyI32Max),
    KST_SETTINGS_ELEM(gpsStopFrames, 2, -1, kAnyI32Max),
    KST_SETTINGS_I32(gpsStopTimesOn, 0, 1),
    KST_SETTINGS_I32(gpsAdoptTexts, 0, 1),
    KST_SETTINGS_ELEM(restoreRect, 0, kAnyI32Min, kAnyI32Max),
    KST_SETTINGS_ELEM(restoreRect, 1, kAnyI32Min, kAnyI32Max),
    KST_SETTINGS_ELEM(restoreRect, 2, 1, 65536),
    KST_SETTINGS_ELEM(restoreRect, 3, 1, 65536),
    KST_SETTINGS_I32(internetOff, 0, 1),
    KST_SETTINGS_I32(maximumEditorView, 0, 1),
    KST_SETTINGS_I16(mp4Codec, 0, 1),
    KST_SETTINGS_I16(mp4Quality, 0, 5),
    KST_SETTINGS_I32(newProjectWidth, 16, 16384),
    KST_SETTINGS_I32(newProjectHeight, 16, 16384),
    KST_SETTINGS_RAW(padding8372),
    {offsetof(SettingsBlock, newProjectFrameRate), 8, FieldKind::f64, 1.0, 1000.0, false, 0},
    KST_SETTINGS_I32(newProjectFieldOrder, 0, 2),
    KST_SETTINGS_I32(newProjectPixelAspect, 0, 5),
    // A whole number: the index of one of the 15 focal-length choices.
    {offsetof(SettingsBlock, newProjectFocalLength), 4, FieldKind::f32, 0, 14, false, 0},
    KST_SETTINGS_I32(colourScheme, 0, 1),
};

#undef KST_SETTINGS_I32
#undef KST_SETTINGS_I16
#undef KST_SETTINGS_ELEM
#undef KST_SETTINGS_PATH
#undef KST_SETTINGS_RAW

// The table covers the block without gap or overlap.
constexpr bool fieldsCoverBlock() {
    // Walks the rows in order, so they must stand in offset order. Without the padding8290 row,
    // next would be 8290 when pasteAttributeMask at 8292 comes up, and the check would fail.
    size_t next = 0;
    for (const SettingsField& f : kSettingsFields) {
        if (f.offset != next) return false;
        next = f.offset + f.size;
    }
    return next == sizeof(SettingsBlock);
}
// Fails the build when a field is added to the block without a row, which would otherwise be
// loaded unchecked.
static_assert(fieldsCoverBlock(), "every byte of the SettingsBlock belongs to one field");

const char16_t* const kSettingsFileName = u"Kestrane 19.prf";
const char16_t* const kDataFolderTail = u"\\Quillmarch\\Kestrane 19\\";

// Whether the number in field `f` of `bytes` lies in its range.
bool fieldInRange(const SettingsField& f, const unsigned char* bytes) {
    const unsigned char* p = bytes + f.offset;
    switch (f.kind) {
        case FieldKind::i16: { int16_t v; std::memcpy(&v, p, 2); return v >= f.min && v <= f.max; }
        case FieldKind::i32: { int32_t v; std::memcpy(&v, p, 4); return v >= f.min && v <= f.max; }
        case FieldKind::f32: {
            float v;
            std::memcpy(&v, p, 4);
            // The value is an index stored as a float, so it must be whole: 7.0 passes, 7.5 is
            // repaired although it lies within 0..14.
            return std::isfinite(v) && v >= f.min && v <= f.max && v == std::floor(v);
        }
        case FieldKind::f64: {
            double v;
            std::memcpy(&v, p, 8);
            return std::isfinite(v) && v >= f.min && v <= f.max;
        }
        // A path passes when it has a terminator inside its field; its text is not checked.
        // Stepping by two looks at whole UTF-16 units, so zero bytes that belong to two
        // neighbouring units do not count as the end.
        case FieldKind::path: {
            // Read byte-wise: the field may sit at any even offset.
            for (size_t i = 0; i + 1 < f.size; i += 2)
                if (p[i] == 0 && p[i + 1] == 0) return true;
            return false;
        }
        // Raw rows exist for the coverage check and for short files; their content is never
        // judged.
        case FieldKind::raw: return true;
    }
    return true;
}

void storeRepairValue(const SettingsField& f, unsigned char* bytes) {
    // Only the integer kinds are handled. A row of another kind with hasRepairValue set would be
    // counted as repaired but keep its bad bytes, so this needs extending first.
    if (f.kind == FieldKind::i32) {
        int32_t v = int32_t(f.repairValue);
        std::memcpy(bytes + f.offset, &v, 4);
    } else if (f.kind == FieldKind::i16) {
        int16_t v = int16_t(f.repairValue);
        std::memcpy(bytes + f.offset, &v, 2);
    }
}

}  // namespace

// ---- 3. Defaults and repair -----------------------------------------------------

void setDefaultSettings(SettingsBlock& b, const char16_t* dataFolder) {
    // Gives the fields not set below their default of 0, such as language (automatic) and
    // lastGpsFile (empty), and gives the padding fixed bytes, since it is saved with the block.
    std::memset(&b, 0, sizeof b);
    struct FolderField { char16_t* field; const char16_t* sub; };
    // The names match those in kDataSubfolders, which createDataFolders makes; a change to one
    // list needs the same change in the other.
    const FolderField folders[] = {
        {b.imagesFolder, u"Images\\"}, {b.mapCacheFolder, u"MapCache\\"}, {b.mapsFolder, u"Maps\\"},
        {b.projectPath, u"Projects\\"}, {b.videosFolder, u"Videos\\"}, {b.fontStyleFolder, u"Font\\"},
        {b.lineStyleFolder, u"LineStyles\\"},
    };
    for (const FolderField& f : folders)
        if (!joinPath16(f.field, kSettingsPathCapacity, dataFolder, f.sub))
            f.field[0] = 0;  // a data folder too long for the field leaves it empty
    // This default is Quality, while a stored value out of range is repaired to Balanced. A file
    // too short to hold the field gives 2, and a stored 7 gives 1.
    b.previewQuality = 2;
    b.outputQuality = 2;
    b.videoOutputFormat = 6;
    b.windowState = 1;
    b.quickHelp = 1;
    // No position is stored yet, only a size, which equals the smallest desktop that
    // desktopSizeAccepted allows.
    const int32_t rect[4] = {kNoWindowPosition, kNoWindowPosition, 1024, 720};
    std::memcpy(b.restoreRect, rect, sizeof rect);
    std::memcpy(b.windowRect, b.restoreRect, sizeof rect);
    b.imageSequenceFullFrames = 1;
    b.jpegQuality = 85;
    b.deinterlaceAllowed = 1;
    b.deinterlaceOn = 1;
    b.deinterlaceThreshold = 50;
    b.deinterlacePower = 50;
    b.safeAreaPercent = 10;
    b.dimBehindDialogs = 1;
    b.eyeDistance = 60;
    b.wmvQuality = 3;
    b.quickTimeQuality = 3;
    b.previewCalculation = 2;
    b.nextPromoIndex = 1;
    // All 32 bits set, so each attribute the mask can name starts switched on.
    b.pasteAttributeMask = -1;
    b.newProjectEasyAssist = 1;
    b.gpsImportLine = 1;
    b.gpsImportSeveralStages = 1;
    for (int32_t& f : b.gpsStopFrames) f = -1;
    b.gpsAdoptTexts = 1;
    b.maximumEditorView = 1;
    b.mp4Quality = 3;
    b.newProjectWidth = 1920;
    b.newProjectHeight = 1080;
    b.newProjectFrameRate = 25.0;
    // Index 7 is the middle of the choices 0..14, not a length.
    b.newProjectFocalLength = 7.0f;
}

namespace {

// Repairs the fields that lie (even partly) beyond `validBytes` or out of range.
int repairSettingsFrom(SettingsBlock& block, size_t validBytes, const char16_t* dataFolder) {
    // A complete default block is built first, so any field can be copied from the same offset
    // whatever its kind.
    SettingsBlock defaults;
    setDefaultSettings(defaults, dataFolder);
    auto* bytes = reinterpret_cast<unsigned char*>(&block);
    const auto* defaultBytes = reinterpret_cast<const unsigned char*>(&defaults);
    int repaired = 0;
    for (const SettingsField& f : kSettingsFields) {
        // A field cut by the end of the file counts as absent. With 7218 valid bytes, jpegQuality
        // at 7216..7219 is only half there and takes its default.
        bool read = f.offset + f.size <= validBytes;
        if (read && fieldInRange(f, bytes)) continue;
        if (read && f.hasRepairValue) storeRepairValue(f, bytes);
        else std::memcpy(bytes + f.offset, defaultBytes + f.offset, f.size);
        // Absent fields are filled in but not counted, so the result tells how many stored values
        // were bad.
        if (read) ++repaired;
    }
    return repaired;
}

}  // namespace

int repairSettings(SettingsBlock& block, const char16_t* dataFolder) {
    // The whole block counts as read, so previewQuality gets its repair value here and not the
    // default.
    return repairSettingsFrom(block, sizeof block, dataFolder);
}

// ---- 4. Settings file -----------------------------------------------------------

SettingsFileStatus readSettingsFile(const std::filesystem::path& file, SettingsBlock& block,
                                    const char16_t* dataFolder) {
    std::ifstream in(file, std::ios::binary);
    // The block is untouched on this path, so the caller keeps what it filled in before, as
    // loadProgramSettings does with the defaults.
    if (!in) return SettingsFileStatus::missing;
    // Read into a copy: a field only partly present in a short file takes its
    // default, not a mix of old and new bytes.
    SettingsBlock fromFile = block;
    // A short file sets the stream's fail and end bits, which is no error here, so the byte count
    // decides how much is valid and only bad() is a failure. An empty file gives 0 bytes, every
    // field takes its default and the status is ok.
    in.read(reinterpret_cast<char*>(&fromFile), sizeof fromFile);
    size_t got = size_t(in.gcount());
    if (in.bad()) return SettingsFileStatus::readFailed;
    // Bytes beyond the block are ignored.
    repairSettingsFrom(fromFile, got, dataFolder);
    // Assigned only after the repair, so the caller's block never holds unchecked values from the
    // file.
    block = fromFile;
    return SettingsFileStatus::ok;
}

SettingsFileStatus writeSettingsFile(const std::filesystem::path& file, const SettingsBlock& block) {
    return writeFileReplacing(file, &block, sizeof block) ? SettingsFileStatus::ok
                                                          : SettingsFileStatus::writeFailed;
}

// ---- 5. Data folder, start-up load and save, fatal exits ---------------------------

const char16_t* const kDataSubfolders[7] = {
    u"Images\\", u"MapCache\\", u"Maps\\", u"Projects\\", u"Videos\\", u"Font\\", u"LineStyles\\",
};

bool composeDataFolder() {
    std::filesystem::path common;
    if (commonAppDataFolder(common, true) != FolderStatus::ok) return false;
    // The system's folder is turned into the program's own path form first, because the data
    // folder is kept as UTF-16 text.
    return joinPath16(dataFolderPath, kDataFolderCapacity, programPath(common).c_str(), kDataFolderTail);
}

bool createDataFolders() {
    if (!composeDataFolder()) return false;
    std::error_code ec;
    bool ok = true;
    for (const char16_t* sub : kDataSubfolders) {
        char16_t path[kDataFolderCapacity];
        // A path that does not fit ends the loop at once, whereas a folder that cannot be made is
        // only noted and the remaining ones are still tried.
        if (!joinPath16(path, kDataFolderCapacity, dataFolderPath, sub)) return false;
        std::filesystem::path native = nativePath(path);
        std::filesystem::create_directories(native, ec);
        // create_directories also returns false for a folder that already exists, so success is
        // judged by whether the directory is there afterwards. The error code is passed to avoid
        // exceptions and is not read.
        ok = ok && std::filesystem::is_directory(native, ec);
    }
    return ok;
}

namespace {

// The settings file's native path; false when the data folder is unknown.
bool settingsFilePath(std::filesystem::path& file) {
    // The folder is composed again for each load and save because dataFolderPath also serves as a
    // scratch buffer and may hold something else by now.
    if (!composeDataFolder()) return false;
    char16_t path[kDataFolderCapacity];
    if (!joinPath16(path, kDataFolderCapacity, dataFolderPath, kSettingsFileName)) return false;
    file = nativePath(path);
    return true;
}

}  // namespace

void loadProgramSettings() {
    // No installer runs on this system: the data folders are made here.
    createDataFolders();
    // Must come before the read, which leaves the block alone when the file is missing or fails.
    // The folder defaults need dataFolderPath, which createDataFolders has just composed.
    setDefaultSettings(programSettings, dataFolderPath);
    std::filesystem::path file;
    // The status is dropped on purpose of the flow: a failed read simply means running on the
    // defaults.
    if (settingsFilePath(file)) readSettingsFile(file, programSettings, dataFolderPath);
    userPrimaryLanguage = primaryLanguageFromEnvironment();
    // Taken after the read, so the value has passed the repair and lies in 0..4.
    uiLanguage = programSettings.language;
}

void saveProgramSettings() {
    std::filesystem::path file;
    if (!settingsFilePath(file)) return;
    std::error_code ec;
    // Makes the folder again in case it was removed during the run. An error here is not tested,
    // as the write that follows then fails by itself.
    std::filesystem::create_directories(file.parent_path(), ec);
    writeSettingsFile(file, programSettings);  // a failed write keeps the old file, unreported
}

// Both limits are inclusive and both must hold: 1024 x 720 is accepted, 1920 x 700 is not.
bool desktopSizeAccepted(int widthPx, int heightPx) { return widthPx >= 1024 && heightPx >= 720; }

void endAfterFatalError(bool saveSettings) {
    // Saving has to come first, because std::exit does not return. It runs the destructors of
    // static objects but not those of the callers' local variables.
    if (saveSettings) saveProgramSettings();
    std::exit(kFatalExitCode);
}
