// make_tms_descriptor: writes the "tms.xml" of the data folder, the descriptor
// the own-map importer copies beside every store it makes: a geographic
// (global-geodetic) pyramid of 512 x 512 JPEG XL tiles with one tileset for
// each level 0 to 19, since the descriptor is shared by maps of any depth.
//
// Usage: make_tms_descriptor <output tms.xml>
#include "maps/maps.h"
#include "platform/platform.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tms_descriptor <output tms.xml>\n");
        return 2;
    }
    constexpr int kTileEdge = 512;
    constexpr int kGeographicMode = 0;
    constexpr int kExactExtent = 0;
    tmsMinZoom = 0;
    tmsMaxZoom = 19;
    std::string text = tmsDescriptorText("jxl", kTileEdge, kGeographicMode, kExactExtent);
    if (!writeFileReplacing(argv[1], text.data(), text.size())) {
        std::fprintf(stderr, "make_tms_descriptor: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
