// The globe of the view: a map with the demo base map found through the
// registry file, and the heights of the edition's elevation store.
#include "app/globe_view/app.h"

#include <mutex>

#include "geo/geo.h"
#include "globe/earth.h"
#include "maps/maps.h"
#include "platform/edition.h"
#include "platform/platform.h"

namespace {

constexpr char16_t kBaseMapName[] = u"BlueMarble";

// The elevation tile cache as the terrain's height source. The cache is one
// global table and not thread-safe, while tiles are built on the pager's
// threads: one caller at a time, a tile's grid of heights in one turn.
class ElevationCacheHeights : public geo::HeightSource {
public:
    double heightAt(double lonDeg, double latDeg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return terrainHeightAt(lonDeg, latDeg);
    }
    void heightGrid(const double* lonsDeg, int columns, const double* latsDeg, int rows, float* out) override {
        std::lock_guard<std::mutex> lock(mutex_);
        terrainHeightGrid(lonsDeg, columns, latsDeg, rows, out);
    }

private:
    std::mutex mutex_;
};

// The base map's store: "<map folder>/BlueMarble/BlueMarble.mbtiles".
osg::ref_ptr<geo::ImageLayer> openBaseMap(GlobeScene& scene) {
    if (lookupMapDir(kBaseMapName) != 0) {
        scene.baseMap = BaseMapStatus::NotRegistered;
        return nullptr;
    }
    std::u16string path = std::u16string(mapDirBuffer) + kBaseMapName + u"\\" + kBaseMapName + u".mbtiles";
    scene.baseMapPath = nativePath(path).string();
    geo::MBTilesTileSourceOptions store;
    store.url() = scene.baseMapPath;
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer(utf16ToUtf8(kBaseMapName), store);
    if (!layer->tileSource()) {
        scene.baseMap = BaseMapStatus::Unreadable;
        return nullptr;
    }
    scene.baseMap = BaseMapStatus::Loaded;
    return layer;
}

// The shader folder: "gfx/" in the installation data folder.
void setGfxFolderFromDataBase() {
    char16_t dataBase[1024];
    if (readDataBaseDir(dataBase, 1024) != RegistryStatus::ok || !dataBase[0]) return;
    std::u16string folder(dataBase);
    if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
    KST::setGfxFolder((folder + u"gfx/").c_str());
}

}  // namespace

void openGlobeScene(GlobeScene& scene) {
    setGfxFolderFromDataBase();
    KST::GraphicsSettings::detectAdapter();
    geo::MapNodeOptions options;
    options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(false, true));
    scene.earth = new KST::Earth(options);
    KST::theEarth = scene.earth;
    if (!scene.layersFromProject)
        if (osg::ref_ptr<geo::ImageLayer> baseMap = openBaseMap(scene)) scene.earth->addImageLayer(baseMap.get());
    scene.mapNode = scene.earth->mapNode;

    scene.elevationStore = openElevationStore();
    if (scene.elevationStore) {
        elevationInputs = ElevationInputs();
        elevationInputs.terrainRelief = 1;
        initElevationCache(scene.elevationStore);
        scene.mapNode->getTerrainEngine()->setHeightSource(new ElevationCacheHeights);
    }
}

void closeGlobeScene(GlobeScene& scene) {
    scene.mapNode = nullptr;
    KST::theEarth = nullptr;
    delete scene.earth;
    scene.earth = nullptr;
    if (scene.elevationStore) {
        releaseElevationCache();
        delete scene.elevationStore;
        scene.elevationStore = nullptr;
    }
}
