// Writing the project file ".prj" (version 3840), Save, Save As and the crash
// backup. The file is the header, the free objects and texts, the eleven track
// slots and the key pictures, in this order, with no gaps and no trailer.
//
// Sections: status and services, the file image, writers, backup. The file is
// streamed into its temporary file (the crash backup takes the same path).
#include "files/project_file_internal.h"

#include <unistd.h>

#include <cstring>
#include <system_error>

#include "platform/platform.h"

// ---- Status and services ------------------------------------------------------------
namespace {
ProjectFileServices gFileServices{};
ProjectFileStatus gLastStatus = ProjectFileStatus::ok;

// UI texts of the statuses: 25 "file could not be created", 39 "could not be
// written", 13 "could not open file", 33 unknown project file, 34 the sibling
// product's project, 5 not enough memory.
constexpr int kStatusTexts[] = {0, 0, 13, 25, 39, 33, 34, 33, 33, 33, 5};
static_assert(sizeof kStatusTexts / sizeof kStatusTexts[0] == size_t(ProjectFileStatus::Count),
              "one UI text per status");
constexpr int kErrorMessageFlags = 10;

int clampedCount(int n, int capacity) { return n < 0 ? 0 : (n > capacity ? capacity : n); }

}  // namespace

void setProjectFileServices(const ProjectFileServices& services) { gFileServices = services; }
const ProjectFileServices& projectFileServices() { return gFileServices; }

int projectFileStatusText(ProjectFileStatus status) { return kStatusTexts[size_t(status)]; }
ProjectFileStatus lastProjectFileStatus() { return gLastStatus; }
void setProjectFileStatus(ProjectFileStatus status) { gLastStatus = status; }

void reportProjectFileStatus(ProjectFileStatus status) {
    const int text = projectFileStatusText(status);
    if (text && projectServices().showMessage) projectServices().showMessage(text, kErrorMessageFlags);
}

// ---- The file image ---------------------------------------------------------------------
size_t projectFileSize() {
    const ProjectHeader& h = projectHeader;
    size_t size = sizeof(ProjectHeader);
    size += sizeof(FreeObjectRecord) * size_t(clampedCount(h.freeObjectCount, kMaxFreeObjects));
    size += sizeof(FreeTextRecord) * size_t(clampedCount(h.freeTextCount, kMaxFreeTexts));
    for (int s = 0; s < kTrackSlotCount; ++s) {
        const size_t n = size_t(clampedCount(trackCount(s), kMaxTrackPoints));
        size += 4 + n * (sizeof(WaypointRecord) + kKeyChannelCount * sizeof(Key));
    }
    return size + kKeyPictureEntrySize * size_t(countKeyThumbnails());
}

namespace {

// Hands the file's pieces in order to put(data, size), which returns false to
// stop; sets magic, version and keyThumbnailCount first. The records are read
// where they lie: nothing of the file is assembled in memory.
template <class Put>
bool emitProject(Put&& put) {
    ProjectHeader& h = projectHeader;
    h.magic = kProjectMagic;
    h.version = kProjectFileVersion;
    h.keyThumbnailCount = countKeyThumbnails();
    static const WaypointRecord kNoRecord{};
    bool ok = put(&h, sizeof h) &&
              put(freeObjectRecords,
                  sizeof(FreeObjectRecord) * size_t(clampedCount(h.freeObjectCount, kMaxFreeObjects))) &&
              put(freeTextRecords, sizeof(FreeTextRecord) * size_t(clampedCount(h.freeTextCount, kMaxFreeTexts)));
    for (int s = 0; s < kTrackSlotCount && ok; ++s) {
        const int32_t n = clampedCount(trackCount(s), kMaxTrackPoints);
        ok = put(&n, 4);
        for (int i = 0; i < n && ok; ++i) {
            const WaypointRecord* r = trackRecord(s, i);
            ok = put(r ? r : &kNoRecord, sizeof(WaypointRecord));
        }
        for (const KeyChannel& ch : trackSlots[s].channels)
            ok = ok && put(ch.keys, sizeof(Key) * size_t(n));
    }
    for (int32_t k = 0; k < kMaxTrackPoints && ok; ++k)
        if (keyThumbnails[k]) ok = put(&k, 4) && put(keyThumbnails[k], sizeof(KeyThumbnail));
    return ok;
}

}  // namespace

void serializeProject(uint8_t* out) {
    emitProject([&out](const void* src, size_t n) {
        if (n) std::memcpy(out, src, n);
        out += n;
        return true;
    });
}

// ---- Writers ------------------------------------------------------------------------------
ProjectFileStatus writeProjectFile(const char16_t* path) {
    if (!path || !path[0]) return ProjectFileStatus::cannotCreate;
    const std::filesystem::path file = nativePath(path);
    {
        ReplacingFileWriter out(file);
        if (out.isOpen() && emitProject([&out](const void* src, size_t n) { return out.write(src, n); }) &&
            out.commit())
            return ProjectFileStatus::ok;
    }
    // Tell a folder that cannot take a new file from a write that ran out of room.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    return ::access(folder.c_str(), W_OK) == 0 ? ProjectFileStatus::writeFailed
                                               : ProjectFileStatus::cannotCreate;
}

namespace {

constexpr size_t kWorkCapacity = kSettingsPathCapacity;

// Writes to `path` and, on success, clears the unsaved mark and the backup.
int saveTo(const char16_t* path) {
    const ProjectFileStatus st = writeProjectFile(path);
    setProjectFileStatus(st);
    if (st != ProjectFileStatus::ok) {
        reportProjectFileStatus(st);
        return -1;
    }
    projectModified = 0;
    deleteProjectBackup();
    return 0;
}

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// True when the file-name part of `path` has a "." after its first character.
bool namesFileWithExtension(const char16_t* path) {
    const size_t n = textLength16(path, kSettingsPathCapacity);
    size_t nameStart = n;
    while (nameStart > 0 && !isSeparator(path[nameStart - 1])) --nameStart;
    for (size_t i = n; i > nameStart + 1; --i)
        if (path[i - 1] == u'.') return true;
    return false;
}

}  // namespace

int saveProjectAs() {
    char16_t work[kWorkCapacity];
    copyText16(work, kWorkCapacity, programSettings.projectPath);
    if (!gFileServices.pickFile || !gFileServices.pickFile(1, kProjectFilterText, work, kWorkCapacity)) {
        setProjectFileStatus(ProjectFileStatus::cancelled);
        return -1;
    }
    terminateText16(work, kWorkCapacity);
    if (!ensurePrjExtension(work, kWorkCapacity)) {
        setProjectFileStatus(ProjectFileStatus::cannotCreate);
        reportProjectFileStatus(ProjectFileStatus::cannotCreate);
        return -1;
    }
    if (saveTo(work) != 0) return -1;
    copyText16(programSettings.projectPath, kSettingsPathCapacity, work);
    return 0;
}

int saveProject() {
    terminateText16(programSettings.projectPath, kSettingsPathCapacity);
    if (!programSettings.projectPath[0] || !namesFileWithExtension(programSettings.projectPath))
        return saveProjectAs();
    char16_t work[kWorkCapacity + 8];
    copyText16(work, kWorkCapacity + 8, programSettings.projectPath);
    ensurePrjExtension(work, kWorkCapacity + 8);
    return saveTo(work);
}

// ---- Crash backup ------------------------------------------------------------------------------
bool projectBackupPath(char16_t* path, size_t capacity) {
    if (!composeDataFolder()) return false;
    return joinPath16(path, capacity, dataFolderPath, kProjectBackupName);
}

int writeProjectBackup() {
    char16_t path[kDataFolderCapacity];
    if (!projectBackupPath(path, kDataFolderCapacity)) return -1;
    std::error_code ec;
    std::filesystem::create_directories(nativePath(path).parent_path(), ec);
    return writeProjectFile(path) == ProjectFileStatus::ok ? 0 : -1;
}

int projectBackupExists() {
    char16_t path[kDataFolderCapacity];
    if (!projectBackupPath(path, kDataFolderCapacity)) return 0;
    FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

void deleteProjectBackup() {
    char16_t path[kDataFolderCapacity];
    if (!projectBackupPath(path, kDataFolderCapacity)) return;
    std::error_code ec;
    std::filesystem::remove(nativePath(path), ec);  // a missing file is fine
}
