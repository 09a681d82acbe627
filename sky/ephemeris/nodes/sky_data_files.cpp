// Where the sky parts find their run-time files and their label font.
#include <osgDB/Registry>

#include <algorithm>
#include <mutex>

#include "platform/font_lookup.h"
#include "platform/platform.h"
#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {

void addSkyDataFolder(const std::string& folder) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    osgDB::FilePathList& paths = osgDB::Registry::instance()->getDataFilePathList();
    if (!folder.empty() && std::find(paths.begin(), paths.end(), folder) == paths.end()) paths.push_back(folder);
}

void addInstalledSkyDataFolder() {
    char16_t folder[4096];
    if (readDataBaseDir(folder, sizeof folder / sizeof folder[0]) == RegistryStatus::ok && folder[0])
        addSkyDataFolder(utf16ToUtf8(folder));
}

std::string findSkyFontFile(const std::string& name) {
    // "fonts/arial.ttf" -> the family "arial", matched by fontconfig.
    std::string family = name.substr(name.find_last_of("/\\") + 1);
    family = family.substr(0, family.find('.'));
    return family.empty() ? std::string() : matchFontFile(family.c_str(), false, false);
}

}  // namespace osgEphemeris
