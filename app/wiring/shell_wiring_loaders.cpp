// What start-up loads besides the globe: the font system and the fonts
// folder, the place database, the particle texture and the map lists.
//
// Sections
//   1. Fonts
//   2. The other loaders
//   3. Installing
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "app/wiring/shell_wiring_internal.h"
#include "dialogs/places.h"
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "gui/font.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"
#include "project/project.h"
#include "scene/scene.h"

namespace {

// ---- 1. Fonts ---------------------------------------------------------------------------------

// The first of fontconfig's font folders that exists, with a trailing separator; "" when none.
std::string firstFontFolder() {
    FcConfig* config = FcInitLoadConfig();
    if (!config) return {};
    std::string found;
    if (FcStrList* dirs = FcConfigGetFontDirs(config)) {
        for (FcChar8* d = FcStrListNext(dirs); d && found.empty(); d = FcStrListNext(dirs)) {
            std::error_code ec;
            const std::string dir(reinterpret_cast<const char*>(d));
            if (std::filesystem::is_directory(dir, ec)) found = dir;
        }
        FcStrListDone(dirs);
    }
    FcConfigDestroy(config);
    if (!found.empty() && found.back() != '/') found += '/';
    return found;
}

// FreeType and fontconfig, and the folder the project's font names are read in; false without FreeType.
bool loadFonts() {
    if (!initFontSystem()) return false;
    const std::u16string folder = utf8ToUtf16(firstFontFolder());
    copyText16(systemFontFolder, 260, folder.c_str());
    return true;
}

// ---- 2. The other loaders ---------------------------------------------------------------------

// The place database is read on a thread of its own while start-up goes on:
// only the places browser reads it, and it waits for the load first. The
// thread object is never destroyed at exit, so a load still running then
// cannot end the process abnormally.
std::thread* placeLoader = nullptr;

void loadPlaces() {
    awaitPlaceDatabase();
    try {
        placeLoader = new std::thread([] { loadPlaceDatabase(); });
    } catch (...) {
        placeLoader = nullptr;
        loadPlaceDatabase();   // no thread to be had: read it here
    }
}

// "particles.tga" of the graphics folder. Being the last load before the
// start screen shows its choices, it also starts the OpenGL driver's loading
// on a worker thread (after the loads that read files through the dynamic
// loader's plug-ins, which that loading would hold up).
void loadParticles() {
    loadParticleTexture(utf8ToUtf16(KST::getGfxFolder() + "particles.tga").c_str());
    KST::loadGraphicsDriverAhead();
}

void scanMaps() { scanMapDescriptions(); }

// A list counts as received when one arrived, and also when no map server is
// configured: then nothing was asked, and no connection failed.
bool mapListReceived() { return mapListText != nullptr || mapListUrl().empty(); }

}  // namespace

void awaitPlaceDatabase() {
    if (!placeLoader) return;
    placeLoader->join();
    delete placeLoader;
    placeLoader = nullptr;
}

// ---- 3. Installing ---------------------------------------------------------------------------

void fillLoaderWiring(ShellServices& s) {
    s.loadFonts = loadFonts;
    s.loadPlaceDatabase = loadPlaces;
    s.loadParticleTexture = loadParticles;
    s.downloadMapList = downloadMapList;
    s.scanMapDescriptions = scanMaps;
    s.mapListReceived = mapListReceived;
}
