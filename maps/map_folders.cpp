// Map folders from the registry file, the level-folder scan of TMS folders and
// the "tms.xml" descriptor that tells the terrain layer about them.
#include "maps/maps.h"

#include "platform/platform.h"

#include <sys/stat.h>

#include <cstdio>

// Turns a map name into the folder that holds it, finds which numbered level folders a tile map
// has, and writes the XML descriptor for them. Results pass through globals: lookupMapDir leaves
// its folder in mapDirBuffer, and zoomFolderScan leaves the level range that tmsDescriptorText
// reads. A map must therefore be scanned before its descriptor is written, and a folder must be
// used or copied out before the next successful lookup replaces it.
char16_t mapDirBuffer[kMapDirCapacity];
int32_t tmsMinZoom = -1, tmsMaxZoom = -1;

namespace {

constexpr size_t kMapKeyCapacity = 128;  // UTF-16 units of the key path, terminator included
constexpr size_t kMapDirValueUnits = 256;  // the value is read with a limit of 512 bytes
constexpr int kMaxTmsLevel = 19;
// Both level 0 values match 512-pixel tiles: 40075016.68 / 512 is about 78271.51695, and 180 / 512
// = 0.3515625.
constexpr double kMercatorUnitsPerPixel0 = 78271.51695;
constexpr double kGeodeticUnitsPerPixel0 = 0.3515625;
constexpr double kGeodeticUnitsPerPixel0Inside = 0.351562498046875;  // variant 2
constexpr int kExtentInsideVariant = 2;

int tmsExtentModeSetting = 0;
int rendererKindSetting = 1;

}  // namespace

int lookupMapDir(const char16_t* name) {
    if (!name) return -1;
    // The extra 1 is the terminator, so key and name together may take at most 127 units.
    if (textLength16(kRegistryEarthMapsKey) + textLength16(name) + 1 > kMapKeyCapacity) return -1;
    char16_t raw[kMapDirValueUnits];
    if (readMapDir(name, raw, kMapDirValueUnits) != RegistryStatus::ok) return -1;
    std::u16string_view value(raw, textLength16(raw, kMapDirValueUnits));
    // Cut behind the last separator that another character follows: both
    // "D:\Maps\World\" and "D:\Maps\World" give "D:\Maps\". A value without
    // such a separator names no folder and counts as not registered.
    size_t cut = std::u16string::npos;
    // Testing i + 1 leaves a trailing separator out of the search, and unlike size() - 1 it cannot
    // wrap round for an empty value.
    for (size_t i = 0; i + 1 < value.size(); ++i)
        if (value[i] == u'\\' || value[i] == u'/') cut = i;
    // The cut keeps cut + 1 units and needs one more for the terminator. On each -1 return
    // mapDirBuffer still holds the previous folder, so only a result of 0 makes it valid.
    if (cut == std::u16string::npos || cut + 2 > kMapDirCapacity) return -1;
    copyText16(mapDirBuffer, kMapDirCapacity, value.substr(0, cut + 1));
    return 0;
}

int pathExists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 ? 1 : 0;
}

void zoomFolderScan(const char* path) {
    tmsMinZoom = tmsMaxZoom = -1;
    if (!path) return;
    // Only the lowest and highest hits are kept: folders 0, 1 and 5 give the range 0 to 5, and the
    // descriptor then lists 2, 3 and 4 as well.
    for (int i = 0; i <= kMaxTmsLevel; ++i) {
        std::string level = std::string(path) + "/" + std::to_string(i);
        if (!pathExists(level.c_str())) continue;
        if (tmsMinZoom == -1) tmsMinZoom = i;
        tmsMaxZoom = i;
    }
}

void setTmsExtentSettings(int tmsExtentMode, int rendererKind) {
    tmsExtentModeSetting = tmsExtentMode;
    rendererKindSetting = rendererKind;
}

int tmsExtentVariant(int tmsExtentMode, int rendererKind) {
    // Mode 0 passes the renderer kind through as the variant. Kind 1 gives variant 1, which
    // tmsDescriptorText treats like 0 because it tests only for 2.
    if (tmsExtentMode == 0) return rendererKind;
    return tmsExtentMode == 1 ? 0 : kExtentInsideVariant;
}

std::string tmsDescriptorText(const char* extension, int tileSize, int mode, int variant) {
    bool mercator = (mode & 2) != 0;
    bool inside = variant == kExtentInsideVariant;
    char buf[512];
    std::string t =
        "<?xml version=\"1.0\"?>\n"
        "<tilemap tilemapservice=\"\" version=\"\">\n"
        "    <title>\n"
        "    </title>\n"
        "    <abstract>\n"
        "    </abstract>\n"
        "    <srs>\n";
    t += mercator ? "        epsg:900913\n" : "        epsg:4326\n";
    t += "    </srs>\n";
    if (mercator) {
        t += "    <boundingbox maxx=\"20037508.34\" maxy=\"20037508.34\" minx=\"-20037508.34\" miny=\"-20037508.34\">\n"
             "    </boundingbox>\n"
             "    <origin x=\"-20037508.34\" y=\"-20037508.34\">\n";
    } else {
        std::snprintf(buf, sizeof buf,
                      "    <boundingbox maxx=\"180.0000000000000000000000000\" maxy=\"90.0000000000000000000000000\" "
                      "minx=\"-180.0000000000000000000000000\" miny=\"-%.25f\">\n",
                      inside ? 89.999999999999 : 90.0);
        t += buf;
        t += "    </boundingbox>\n"
             "    <origin x=\"-180.0000000000000000000000000\" y=\"-90.0000000000000000000000000\">\n";
    }
    t += "    </origin>\n";
    std::snprintf(buf, sizeof buf, "    <tileformat extension=\"%s\" height=\"%d\" mime-type=\"\" width=\"%d\">\n",
                  extension ? extension : "", tileSize, tileSize);
    t += buf;
    t += "    </tileformat>\n";
    t += mercator ? "    <tilesets profile=\"spherical-mercator\">\n" : "    <tilesets profile=\"global-geodetic\">\n";
    double upp = mercator ? kMercatorUnitsPerPixel0 : inside ? kGeodeticUnitsPerPixel0Inside : kGeodeticUnitsPerPixel0;
    // The halving sits in the loop header so that skipped orders count too: geodetic order 3 gets
    // 0.3515625 / 8 = 0.0439453125 even when the range starts there. After a scan that found
    // nothing both limits are -1, each order lies above the maximum, and the list stays empty.
    for (int order = 0; order <= kMaxTmsLevel; ++order, upp /= 2) {
        if (order < tmsMinZoom || order > tmsMaxZoom) continue;
        std::snprintf(buf, sizeof buf, "        <tileset href=\"\" order=\"%d\" units-per-pixel=\"%.25f\">\n", order, upp);
        t += buf;
        t += "        </tileset>\n";
    }
    t += "    </tilesets>\n</tilemap>\n";
    return t;
}

bool writeTmsDescriptor(const char* path, const char* extension, int tileSize, int mode) {
    if (!path) return false;
    std::string text =
        tmsDescriptorText(extension, tileSize, mode, tmsExtentVariant(tmsExtentModeSetting, rendererKindSetting));
    return writeFileReplacing(path, text.data(), text.size());
}
