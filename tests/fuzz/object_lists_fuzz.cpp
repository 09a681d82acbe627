// Fuzz entry: the bytes as the favourites and the last-used lists (each file
// of its fixed size: the input cut or padded with zeros), loaded and walked.
#include <vector>

#include "fuzz_input.h"
#include "catalogue/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folder = (setObjectListFolder(kst_fuzz::inputFolder()), true);
    (void)folder;
    std::vector<uint8_t> favourites(data, data + std::min<size_t>(size, kFavouritesFileBytes));
    favourites.resize(kFavouritesFileBytes);
    std::vector<uint8_t> lastUsed(favourites.begin(), favourites.begin() + kLastUsedFileBytes);
    kst_fuzz::writeInput(favourites.data(), favourites.size(), "FavoritesList.bin");
    kst_fuzz::writeInput(lastUsed.data(), lastUsed.size(), "LastUsedList.bin");
    loadObjectLists();
    for (uint32_t n = 0; n < favouritesCount; ++n) favouritePackageIndex(int(n));
    for (uint32_t n = 0; n < lastUsedCount; ++n) lastUsedPackageIndex(int(n));
    return 0;
}
