// object_lists.cpp: the favourites and last-used lists and their files
// "FavoritesList.bin" and "LastUsedList.bin" in the program's data folder.

#include <algorithm>
#include <cstring>
#include <fstream>

#include "files/settings.h"
#include "platform/platform.h"
#include "platform/zero_fill.h"
#include "catalogue/catalogue.h"

// Keeps two fixed-size lists of object records with thumbnails, newest entry first, and stores
// each in its own file. The table kObjectLists ties a file name to its array, counter and
// capacity, so loading, saving and adding share one set of helpers. Adding works on the arrays in
// memory, and nothing reaches the disk until saveObjectLists runs.
PoolListEntry favouritesList[kFavouritesCapacity];
uint32_t favouritesCount = 0;
PoolListEntry lastUsedList[kLastUsedCapacity];
uint32_t lastUsedCount = 0;
int32_t favouriteIndex = 0;

namespace {

std::filesystem::path listFolder;

struct ObjectList {
    const char* fileName;
    PoolListEntry* entries;
    uint32_t* count;
    uint32_t capacity;
};
// The order matters: addFavourite uses element 0 and addLastUsed element 1.
const ObjectList kObjectLists[] = {
    {"FavoritesList.bin", favouritesList, &favouritesCount, kFavouritesCapacity},
    {"LastUsedList.bin", lastUsedList, &lastUsedCount, kLastUsedCapacity},
};

uint64_t fileBytes(const ObjectList& l) { return 4 + uint64_t(l.capacity) * sizeof(PoolListEntry); }

// A file of the wrong size or with a count above the capacity gives an empty list.
void loadList(const std::filesystem::path& folder, const ObjectList& l) {
    *l.count = 0;
    // Without a file (a new user) the list's pages stay unwritten.
    zeroFill(l.entries, l.capacity * sizeof(PoolListEntry));
    const std::filesystem::path file = folder / l.fileName;
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) != fileBytes(l) || ec) return;
    std::ifstream in(file, std::ios::binary);
    uint32_t count = 0;
    // The count stays local until the entries are in too, so every early return leaves the list
    // empty.
    if (!in.read(reinterpret_cast<char*>(&count), 4) || count > l.capacity) return;
    if (!in.read(reinterpret_cast<char*>(l.entries), std::streamsize(l.capacity * sizeof(PoolListEntry)))) {
        // A failed read may already have filled part of the array, so it is zeroed again.
        std::memset(static_cast<void*>(l.entries), 0, l.capacity * sizeof(PoolListEntry));
        return;
    }
    // Slots beyond the count are sanitized too. An entry that loses a name here stays in the list
    // and is still counted.
    for (uint32_t i = 0; i < l.capacity; ++i) sanitizePoolRecord(l.entries[i].record);
    *l.count = count;
}

// Unused slots are written as well, because loadList accepts only the full-capacity size.
void saveList(const std::filesystem::path& folder, const ObjectList& l) {
    ReplacingFileWriter out(folder / l.fileName);
    if (!out.isOpen()) return;
    out.write(l.count, 4);
    out.write(l.entries, l.capacity * sizeof(PoolListEntry));
    out.commit();
}

bool addToList(const ObjectList& l, const PoolObjectRecord& record, ThumbnailCapture capture) {
    // An equal entry keeps its position, and capture is not called for it.
    for (uint32_t i = 0; i < *l.count && i < l.capacity; ++i)
        if (sameListEntry(l.entries[i].record, record)) return false;
    // Shifts every entry one slot up; the ranges overlap, hence memmove. In a full list of 20,
    // entry 18 lands on 19 and the former entry 19 is lost.
    std::memmove(static_cast<void*>(l.entries + 1), l.entries, (l.capacity - 1) * sizeof(PoolListEntry));
    l.entries[0].record = record;
    // After the shift, slot 0 still holds the previous first entry's picture. Without a capture
    // the new thumbnail stays black.
    std::memset(l.entries[0].thumbnail, 0, kThumbnailBytes);
    if (capture) capture(l.entries[0].thumbnail);
    if (*l.count < l.capacity) ++*l.count;
    return true;
}

}  // namespace

std::filesystem::path objectListFolder() {
    if (listFolder.empty() && composeDataFolder()) listFolder = nativePath(dataFolderPath);
    return listFolder;
}

void setObjectListFolder(const std::filesystem::path& folder) { listFolder = folder; }

void loadObjectLists() {
    const std::filesystem::path folder = objectListFolder();
    for (const ObjectList& l : kObjectLists) loadList(folder, l);
    favouriteIndex = 0;
}

void saveObjectLists() {
    const std::filesystem::path folder = objectListFolder();
    // An empty folder would turn the file names into paths relative to the working directory.
    if (folder.empty()) return;
    for (const ObjectList& l : kObjectLists) saveList(folder, l);
}

bool sameListEntry(const PoolObjectRecord& a, const PoolObjectRecord& b) {
    return poolRowIndex(a) == poolRowIndex(b) && poolStyleIndex(a) == poolStyleIndex(b) && a.colour == b.colour;
}

bool addFavourite(const PoolObjectRecord& record, ThumbnailCapture capture) {
    return addToList(kObjectLists[0], record, capture);
}

bool addLastUsed(const PoolObjectRecord& record, ThumbnailCapture capture) {
    return addToList(kObjectLists[1], record, capture);
}

bool removeFavourite() {
    if (favouritesCount == 0) return false;
    // Clamped to the array so the move below stays inside it. Index 3 moves entries 4 to 49 down
    // to 3 to 48.
    const int i = std::max(0, std::min(favouriteIndex, kFavouritesCapacity - 1));
    if (i < kFavouritesCapacity - 1)
        std::memmove(static_cast<void*>(favouritesList + i), favouritesList + i + 1,
                     (kFavouritesCapacity - 1 - i) * sizeof(PoolListEntry));
    if (i > 0) favouriteIndex = i - 1;
    --favouritesCount;
    return favouritesCount > 0;
}
