// Map folders from the registry file, the level-folder scan of TMS folders and
// the "tms.xml" descriptor that tells the terrain layer about them.
#include "maps/maps.h"

#include "platform/platform.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

char16_t mapDirBuffer[kMapDirCapacity];
int32_t tmsMinZoom = -1, tmsMaxZoom = -1;

namespace {

constexpr char16_t kMapKeyPrefix[] = u"SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\";
constexpr size_t kMapKeyCapacity = 128;  // UTF-16 units of the key path, terminator included
constexpr int kMaxTmsLevel = 19;
constexpr double kMercatorUnitsPerPixel0 = 78271.51695;
constexpr double kGeodeticUnitsPerPixel0 = 0.3515625;
constexpr double kGeodeticUnitsPerPixel0Inside = 0.351562498046875;  // variant 2
constexpr int kExtentInsideVariant = 2;

int tmsExtentModeSetting = 0;
int rendererKindSetting = 1;

bool equalsNoCaseAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The registry file: $KST_REGISTRY, else registry.ini beside the program.
std::filesystem::path registryFile() {
    const char* env = std::getenv("KST_REGISTRY");
    if (env && *env) return env;
    return programFolder() / "registry.ini";
}

// The value NAME in section `key` of the registry file ("" when absent). A
// section may carry the hive prefix "HKEY_LOCAL_MACHINE\" or "HKLM\".
std::string readRegistryValue(const std::string& key, const std::string& valueName) {
    std::ifstream in(registryFile());
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string section = line.substr(1, line.size() - 2);
            for (const char* hive : {"HKEY_LOCAL_MACHINE\\", "HKLM\\"}) {
                std::string h(hive);
                if (section.size() > h.size() && equalsNoCaseAscii(section.substr(0, h.size()), h))
                    section = section.substr(h.size());
            }
            inSection = equalsNoCaseAscii(section, key);
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || !equalsNoCaseAscii(trimmed(line.substr(0, eq)), valueName))
            continue;
        std::string v = trimmed(line.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::string();
}

}  // namespace

std::string readMapDirValue(const std::string& mapName) {
    return readRegistryValue(utf16ToUtf8(kMapKeyPrefix) + mapName, "MapDir");
}

int lookupMapDir(const char16_t* name) {
    if (!name) return -1;
    std::u16string key(kMapKeyPrefix);
    key += std::u16string_view(name, textLength16(name));
    if (key.size() + 1 > kMapKeyCapacity) return -1;
    std::u16string value = utf8ToUtf16(readMapDirValue(utf16ToUtf8(name)));
    // Cut behind the last separator that another character follows: both
    // "D:\Maps\World\" and "D:\Maps\World" give "D:\Maps\". A value without
    // such a separator names no folder and counts as not registered.
    size_t cut = std::u16string::npos;
    for (size_t i = 0; i + 1 < value.size(); ++i)
        if (value[i] == u'\\' || value[i] == u'/') cut = i;
    if (cut == std::u16string::npos || cut + 2 > kMapDirCapacity) return -1;
    copyText16(mapDirBuffer, kMapDirCapacity, std::u16string_view(value).substr(0, cut + 1));
    return 0;
}

int pathExists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 ? 1 : 0;
}

void zoomFolderScan(const char* path) {
    tmsMinZoom = tmsMaxZoom = -1;
    if (!path) return;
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
    std::string temp = std::string(path) + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
