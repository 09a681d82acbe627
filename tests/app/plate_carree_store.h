// A picture of the whole world (plate carree, B, G, R, A, rows from the
// north) written as the program's own maps are: a global-geodetic MBTiles
// store of JPEG XL tiles, for the program tests that need a map layer of
// known content. Apart from the tests' sources, as the importer's names
// clash with the export's and with Xlib's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kst_test {

// True when the store is written whole at `store`.
bool writePlateCarreeStore(const std::filesystem::path& store, const char16_t* name, std::vector<uint8_t>& bgra,
                           int width, int height);

}  // namespace kst_test
