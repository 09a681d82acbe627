// Graphics quality levels: the level of the process, its listeners, the
// terrain-engine options of each level, the adapter detection at start-up
// and the rebuild of the Earth's map node when the level changes.
#include "globe/earth.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "globe/camera/manipulator.h"
#include "project/globe_view.h"
#include "project/project.h"

namespace KST {

// Level 1 is the reduced one and level 2 adds the Rex engine on a globe with relief;
// terrainOptions treats other values, such as this 0, as the middle level.
GraphicsQualityLevel GraphicsSettings::level = 0;
// Plain pointers, not owned: a listener has to be removed before it is destroyed. Adding the same
// one twice makes it be told twice.
std::vector<GraphicsSettings::Listener*> GraphicsSettings::listeners;
// Both option sets outlive the calls because terrainOptions hands out a reference to one of them.
// A field that one branch sets and another leaves alone keeps its last value between calls.
geo::MPTerrainEngineOptions GraphicsSettings::mpOptions{geo::Config()};
geo::RexTerrainEngineOptions GraphicsSettings::rexOptions{geo::Config()};

namespace {

// PCI vendors of display adapters, named as a driver would describe them.
struct AdapterVendor {
    unsigned id;
    // Kept in lower case, since detectAdapter looks for "intel" with a case-sensitive search.
    const char* description;
};
const AdapterVendor kAdapterVendors[] = {
    {0x8086, "intel graphics"},
    {0x1002, "amd radeon graphics"},
    {0x10de, "nvidia graphics"},
    {0x1af4, "virtio gpu"},
    {0x15ad, "vmware svga"},
    {0x1234, "qemu standard vga"},
    {0x1a03, "aspeed graphics"},
    {0x102b, "matrox graphics"},
};

// A file that is absent or can't be read gives an empty string, which callers treat as no answer.
// Trailing white space goes, so that a value can be compared exactly, as with "1" below.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Accepts "card0" and "card12"; refuses a bare "card" by its length and connector entries such as
// "card0-DP-1" by the dash after the digit.
bool isCardName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0) return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Base 16 takes the text with or without its 0x prefix: "0x8086" gives "intel graphics (pci vendor
// 0x8086)". Text without a leading hexadecimal number gives an empty string.
std::string describeVendor(const std::string& vendorText) {
    char* end = nullptr;
    unsigned long id = std::strtoul(vendorText.c_str(), &end, 16);
    if (vendorText.empty() || end == vendorText.c_str()) return std::string();
    std::string hex = vendorText;
    for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const AdapterVendor& v : kAdapterVendors)
        if (v.id == id) return std::string(v.description) + " (pci vendor " + hex + ")";
    // A vendor outside the table still yields a non-empty description, so an adapter that was
    // found differs from none found.
    return "display adapter (pci vendor " + hex + ")";
}

}  // namespace

// The folder is a parameter, so the search can run on any tree laid out like the DRM class folder.
// Errors go to ec instead of being thrown: a missing folder leaves the list empty and the result
// is an empty string.
std::string primaryAdapterNameIn(const std::string& drmClassFolder) {
    std::error_code ec;
    std::vector<std::string> cards;
    for (std::filesystem::directory_iterator it(drmClassFolder, ec), end; !ec && it != end; it.increment(ec))
        if (isCardName(it->path().filename().string())) cards.push_back(it->path().filename().string());
    // card2 before card10.
    std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& card : cards) {
        std::filesystem::path device = std::filesystem::path(drmClassFolder) / card / "device";
        // The kernel writes 1 here for the adapter the machine booted its display on. A card
        // without the file reads as empty and is passed over.
        if (firstLine(device / "boot_vga") != "1") continue;
        return describeVendor(firstLine(device / "vendor"));
    }
    return std::string();
}

std::string GraphicsSettings::primaryAdapterName() { return primaryAdapterNameIn("/sys/class/drm"); }

// Sets the level directly, not through setLevel, so no listener is told. With no adapter found the
// name is empty and the level stays as it was.
void GraphicsSettings::detectAdapter() {
    if (primaryAdapterName().find("intel") != std::string::npos) level = 1;
}

void GraphicsSettings::addListener(Listener* listener) { listeners.push_back(listener); }

void GraphicsSettings::removeListener(Listener* listener) {
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end()) listeners.erase(it);
}

// Acts on a change of level alone: the same level with another flatMap or terrainRelief returns
// early. The level is stored before the listeners are told, because they read it back through
// terrainOptions.
void GraphicsSettings::setLevel(int newLevel, bool flatMap, bool terrainRelief) {
    if (newLevel == level) return;
    level = newLevel;
    // A listener may unregister while it is told; walk a copy.
    const std::vector<Listener*> told = listeners;
    // A listener that another one removes during this walk is still called from the copy, so it
    // must stay alive until the walk ends.
    for (Listener* l : told) l->onGraphicsSettingsChanged(flatMap, terrainRelief);
}

// The flat map is decided first, so it uses the MP engine even at level 2; Rex needs both level 2
// and relief. The result refers to shared state that the next call may rewrite, so copy it if it
// must last.
geo::TerrainOptions& GraphicsSettings::terrainOptions(bool flatMap, bool terrainRelief) {
    const bool low = level == 1;
    if (flatMap) {
        // 17 points along a tile's edge make 16 cells.
        mpOptions.tileSize() = 17;
        mpOptions.enableLighting() = false;
        mpOptions.enableBlending() = false;
        mpOptions.minTileRangeFactor() = low ? 4.0f : 7.0f;
        return mpOptions;
    }
    if (level == 2 && terrainRelief) {
        rexOptions.tileSize() = 65;
        rexOptions.enableLighting() = true;
        rexOptions.enableBlending() = true;
        rexOptions.minTileRangeFactor() = 7.0f;
        rexOptions.skirtRatio() = 0.0f;
        rexOptions.color() = std::string("#ffffffff");
        rexOptions.progressive() = true;
        rexOptions.mergesPerFrame() = 20u;
        rexOptions.expirationThreshold() = 0u;
        rexOptions.gpuTessellation() = false;
        rexOptions.normalizeEdges() = false;
        rexOptions.morphTerrain() = true;
        rexOptions.morphImagery() = true;
        rexOptions.normalMaps() = true;
        return rexOptions;
    }
    // A larger range factor makes finer tiles appear from farther away, so the low level saves
    // both on points in a tile and on the number of tiles.
    mpOptions.tileSize() = low ? 17 : 31;
    mpOptions.enableLighting() = true;
    mpOptions.enableBlending() = true;
    mpOptions.minTileRangeFactor() = low ? 4.0f : 7.0f;
    mpOptions.skirtRatio() = 0.0f;
    mpOptions.normalizeEdges() = false;
    return mpOptions;
}

// A choice outside 0 to 2 leaves the level alone, though route geometry is still invalidated and
// the viewpoint put back.
void applyGraphicsQuality(int choice) {
    double viewpoint[6] = {0, 0, 0, 0, 0, 0};
    const GlobeViewServices& view = globeViewServices();
    // Read before the level changes, since the listeners called from setLevel may rebuild the map
    // and its manipulator. Each service is optional and is tested before use.
    const bool haveViewpoint = view.getCameraViewpoint && view.getCameraViewpoint(viewpoint);
    if (projectServices().invalidateAllRouteGeometry) projectServices().invalidateAllRouteGeometry();
    static const int kLevelOfChoice[] = {1, 0, 2};  // Performance, Balanced, Quality
    if (choice >= 0 && choice < 3)
        GraphicsSettings::setLevel(kLevelOfChoice[choice], projectHeader.flatMapMode != 0,
                                   projectHeader.terrainEnabled != 0);
    if (haveViewpoint && view.setViewpointClamped) view.setViewpointClamped(viewpoint, 1);
}

void Earth::onGraphicsSettingsChanged(bool flatMap, bool terrainRelief) {
    if (!mapNode) return;
    double pose[6] = {0, 0, 0, 0, 0, 0};
    const bool havePose = earthServices.getCameraPose && earthServices.getCameraPose(*this, pose);
    // Without the pose operations the new manipulator takes the old one's
    // camera matrix, so the view stays where it was all the same.
    const bool keepMatrix = !havePose && manipulator.valid();
    const osg::Matrixd camera = keepMatrix ? manipulator->getMatrix() : osg::Matrixd();
    // The new options have to be in mapNodeOptions before createMap, which builds from them.
    mapNodeOptions.setTerrainOptions(GraphicsSettings::terrainOptions(flatMap, terrainRelief));
    createMap(mapNodeOptions, false);
    if (havePose && earthServices.setCameraPose)
        earthServices.setCameraPose(*this, pose);
    else if (keepMatrix && manipulator.valid())
        manipulator->setByMatrix(camera);
}

}  // namespace KST
