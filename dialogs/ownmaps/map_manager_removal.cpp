// Removal of an own map from the disk. The overlay list also holds installed
// and downloaded maps, and a record's name and cache folder are text from a
// file or a server, so everything is checked before anything is deleted:
// only the description in the own-maps folder and the map's own folder.
#include "dialogs/ownmaps/map_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

enum class Entry { missing, file, folder, other };

// What a path is, without following a link (a link counts as "other").
Entry entryAt(const fs::path& p) {
    struct stat st{};
    if (lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Entry::missing : Entry::other;
    if (S_ISREG(st.st_mode)) return Entry::file;
    if (S_ISDIR(st.st_mode)) return Entry::folder;
    return Entry::other;
}

// A text field of `units` units that ends within the field.
bool terminatedText(const char16_t* field, size_t units, std::u16string& out) {
    const size_t n = textLength16(field, units);
    if (n >= units) return false;
    out.assign(field, n);
    return true;
}

OwnMapRemovalReport refusal(std::u16string detail) {
    return {OwnMapRemoval::refused, std::move(detail)};
}

void noteLeft(OwnMapRemovalReport& report, const fs::path& p) {
    if (!report.detail.empty()) report.detail += u'\n';
    report.detail += programPath(p);
}

}  // namespace

OwnMapRemovalReport removeOwnMap(const MapDescription& map, MapOrigin origin) {
    std::u16string name, cachePath;
    const bool nameRead = terminatedText(map.Name, kMapNameUnits, name);
    if (origin != MapOrigin::own || map.WWW != 0 || !nameRead) return refusal(name);
    if (!isPlainName16(name)) return refusal(name);
    if (!terminatedText(map.CachePath, sizeof map.CachePath / sizeof(char16_t), cachePath) || cachePath.empty())
        return refusal(name);
    const fs::path cache = nativePath(cachePath);
    if (!cache.is_absolute()) return refusal(cachePath);

    fs::path appData;
    if (commonAppDataFolder(appData, true) != FolderStatus::ok) return refusal(name);
    const fs::path description = appData / "Quillmarch/EarthMaps/OwnMaps" / nativePath(name + u".qmf");
    if (entryAt(description) != Entry::file) return refusal(programPath(description));

    // The map's folder: a real folder holding the map's store, or already gone.
    const fs::path folder = cache / nativePath(name);
    const Entry folderEntry = entryAt(folder);
    if (folderEntry == Entry::folder) {
        if (entryAt(folder / nativePath(name + u".mbtiles")) != Entry::file) return refusal(programPath(folder));
    } else if (folderEntry != Entry::missing) {
        return refusal(programPath(folder));
    }

    OwnMapRemovalReport report{OwnMapRemoval::removed, {}};
    if (unlink(description.c_str()) != 0) noteLeft(report, description);
    if (folderEntry == Entry::folder) {
        const std::u16string folder16 = programPath(folder);
        if (deleteTree(folder16.c_str()) != 1) noteLeft(report, folder);
    }
    if (!report.detail.empty()) report.status = OwnMapRemoval::partlyRemoved;
    return report;
}
