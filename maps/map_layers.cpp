// The project's map choices as layers of the globe.
//
// Sections
//   1. Header fields of the map choices
//   2. Paths and tile-source options
//   3. setupMapLayers, step by step
//   4. removeMapLayers
//   5. mapSettingsChanged
//
// Paths are built with std::filesystem from the UTF-16 folders and names of
// the project (UTF-8, '/' separators, no fixed buffers). A map name is a
// plain file name: a name with separators or ".." names no map and its slot
// is left out, so a project file cannot point the layer set-up at, or make
// it write a descriptor into, a folder of its choosing through a name.
#include "maps/map_layers.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geo/geo.h"
#include "geo/imagery_ahead.h"
#include "maps/map_folders.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/ascii_case.h"
#include "platform/edition.h"
#include "project/globe_view.h"
#include "platform/platform.h"

// Turns the map records in projectHeader into globe layers, in the order base map, overlays,
// flags, lights, land masks and elevation, and hands them over through the optional callbacks of
// mapLayerGlobe. setupMapLayers keeps references in mapLayerRefs for removeMapLayers, and ends by
// saving the choices that mapSettingsChanged later compares with the header. One counter runs
// through the steps up to the lights layer and supplies the layer indexes. The functions ending in
// Ahead choose layers by the same rules without adding them to the globe, so a rule changed in a
// set-up step has to be changed there too.
MapLayerGlobe mapLayerGlobe{};
MapTintFilters mapTintFilters;
MapTintFilters lightsTintFilters;
uint8_t mapLayersActive = 0;
MapLayerRefs mapLayerRefs;
SavedMapChoices savedMapChoices{};

namespace {

namespace fs = std::filesystem;

// ---- 1. Header fields ---------------------------------------------------------------

// The project's layer lights: boundaries, city names, city lights.
bool boundariesShown() { return projectHeader.mapOption186 != 0; }
bool cityNamesShown() { return projectHeader.mapOption3780 == 2; }
bool cityLightsShown() { return projectHeader.mapOption3782 != 0; }

// These checks pin byte offsets: a member inserted or resized earlier in ProjectHeader stops the
// build instead of shifting the fields behind it. The waterGlint check covers the third element of
// its array, 3682 + 2 * 2 = 3686.
static_assert(offsetof(ProjectHeader, mapOption186) == 186, "boundariesMode");
static_assert(offsetof(ProjectHeader, terrainOption3000) == 3000, "heightExaggeration");
static_assert(offsetof(ProjectHeader, colour3676) == 3676, "flatMapColor");
static_assert(offsetof(ProjectHeader, flatMapMode) == 3680, "flatMapMode");
static_assert(offsetof(ProjectHeader, displayOptions3682) + 2 * sizeof(int16_t) == 3686, "waterGlint");
static_assert(offsetof(ProjectHeader, layerSelection3752) == 3752, "overlayLayerIndexes");
static_assert(offsetof(ProjectHeader, mapOption3780) == 3780, "lightsLayerMode");
static_assert(offsetof(ProjectHeader, mapOption3782) == 3782, "cityLights");
static_assert(offsetof(ProjectHeader, terrainEnabled) == 3783, "terrainRelief");
static_assert(offsetof(ProjectHeader, mapColour3784) == 3784, "lightsLayerColor");
static_assert(offsetof(ProjectHeader, mapLayers) == 3880, "baseMapLayer");
static_assert(offsetof(ProjectHeader, mapOptionTables) == 151936, "landMaskMapLayers");
static_assert(offsetof(ProjectHeader, layerOptionBlocks) == 155416, "flagMapLayers");
static_assert(offsetof(ProjectHeader, layerSelection158896) == 158896, "flagLayerIndexes");
static_assert(offsetof(MapLayerSettings, path) == 604, "cachePath");
static_assert(offsetof(MapLayerSettings, option1156) == 1156, "isMbtiles");
static_assert(offsetof(MapLayerSettings, option1157) == 1157, "isWeb");
static_assert(offsetof(MapLayerSettings, option1158) == 1158, "mode");

// The eight records share one array: 0 base, 1 to 3 overlays, 4 to 6 extra, 7 heightfield. The
// accessors below do not check i, and an overlay index of 3 would already reach the first extra
// record.
constexpr int kBaseSlot = 0, kOverlaySlot = 1, kExtraSlot = 4, kHeightfieldSlot = 7;
// Bits of option1158, tested with & so that they can be combined. tmsDescriptorText tests bit 2 of
// the same value for the mercator profile.
constexpr int kModeGoogle = 1, kModeXyz = 4;
// At most seven counted layers come before the lights layer (one base map, three overlays, three
// flags), so real indexes run from 0 to 7.
constexpr int kNoLayerIndex = 16;  // an index no layer gets

MapLayerSettings& baseMapLayer() { return projectHeader.mapLayers[kBaseSlot]; }
MapLayerSettings& overlayMapLayer(int i) { return projectHeader.mapLayers[kOverlaySlot + i]; }
MapLayerSettings& extraMapLayer(int i) { return projectHeader.mapLayers[kExtraSlot + i]; }
MapLayerSettings& heightfieldMapLayer() { return projectHeader.mapLayers[kHeightfieldSlot]; }
int16_t* overlayLayerIndexes() { return projectHeader.layerSelection3752[0]; }
int16_t* flagLayerIndexes() { return projectHeader.layerSelection158896[0]; }
int16_t waterGlint() { return projectHeader.displayOptions3682[2]; }

// The land-mask and flag records lie in byte blocks of the header: copied
// out and back whole.
MapLayerSettings readBlock(const uint8_t* block) {
    MapLayerSettings s;
    // Copying the bytes avoids reading them through a MapLayerSettings pointer, which the block's
    // type and alignment need not allow. The result is a separate record, and changes to it reach
    // the project only through writeBlock.
    std::memcpy(&s, block, sizeof s);
    return s;
}
void writeBlock(uint8_t* block, const MapLayerSettings& s) { std::memcpy(block, &s, sizeof s); }
uint8_t* landMaskBlock(int i) { return projectHeader.mapOptionTables + size_t(i) * sizeof(MapLayerSettings); }
uint8_t* flagBlock(int i) { return projectHeader.layerOptionBlocks[i]; }

// ---- 2. Paths and options ----------------------------------------------------------

std::string text8(const char16_t* s, size_t capacity) { return utf16ToUtf8(std::u16string_view(s, textLength16(s, capacity))); }
// The capacity matters because a field filled to its last unit has no terminator to stop at.
std::u16string text16(const char16_t* s, size_t capacity) { return std::u16string(s, textLength16(s, capacity)); }
std::string nameOf(const MapLayerSettings& m) { return text8(m.name, 32); }
std::string formatOf(const MapLayerSettings& m) { return text8(m.format, 8); }
// An empty name marks an unused slot. mbtilesPath and findOverlayStore join the name to a folder
// without checking it, so a project record has to pass here first.
bool usable(const MapLayerSettings& m) { return m.name[0] != 0 && isPlainName16(text16(m.name, 32)); }

fs::path folderPath(const char16_t* folder, size_t capacity) { return nativePath(text16(folder, capacity)); }

// folder/name/name.mbtiles
fs::path mbtilesPath(const fs::path& folder, const std::string& name) {
    // Appending to the string keeps a dotted name whole: "World.2" gives "World.2.mbtiles", where
    // replace_extension would give "World.mbtiles".
    return folder / fs::u8path(name) / fs::u8path(name + ".mbtiles");
}

osg::ref_ptr<geo::ImageLayer> mbtilesLayer(const std::string& name, const fs::path& path, const std::string& format) {
    geo::MBTilesTileSourceOptions options;
    options.url() = path.u8string();
    options.format() = format;
    return new geo::ImageLayer(name, options);
}

geo::TMSOptions tmsOptions(const std::string& descriptor, const MapLayerSettings& m) {
    geo::TMSOptions options;
    options.url() = descriptor;
    if (m.option1158 & kModeGoogle) options.tmsType() = std::string("google");
    options.format() = formatOf(m);
    return options;
}

// Opening the file, rather than looking for its entry, makes one that exists but may not be read
// count as missing too.
bool readable(const fs::path& file) { return std::ifstream(file, std::ios::binary).good(); }

// Scans the level folders of a TMS map and writes its "tms.xml"; the descriptor's path.
fs::path writeDescriptor(const fs::path& mapFolder, const MapLayerSettings& m, int tileSize) {
    // The scan has to come first, because the descriptor takes its level range from the globals
    // that the scan fills.
    zoomFolderScan(mapFolder.u8string().c_str());
    fs::path descriptor = mapFolder / "tms.xml";
    writeTmsDescriptor(descriptor.u8string().c_str(), formatOf(m).c_str(), tileSize, m.option1158);
    return descriptor;
}

// The store of an overlay or land mask at its own cachePath, or (when that
// cannot be read) at the cachePath of the first description of that name,
// which then replaces the slot's.
fs::path findOverlayStore(MapLayerSettings& m, const MapDescription* list, int count) {
    const std::string name = nameOf(m);
    // For a folder map this writes "tms.xml" as well as naming it, so each call has an effect on
    // disk and the store is prepared by the time it is tested.
    auto storeAt = [&](const MapLayerSettings& s) {
        fs::path folder = folderPath(s.path, 260);
        return s.option1156 == 1 ? mbtilesPath(folder, name) : writeDescriptor(folder / fs::u8path(name), s, s.tileSize);
    };
    fs::path store = storeAt(m);
    if (readable(store)) return store;
    for (int i = 0; i < count; ++i) {
        if (compareText16(list[i].Name, m.name) != 0) continue;
        // The path is replaced before storeAt runs again, since storeAt takes the folder from the
        // record. The first description with the name decides: its store is returned without
        // another readability test, and later ones are not tried.
        copyText16(m.path, 260, text16(list[i].CachePath, 260));
        return storeAt(m);
    }
    // With no description of that name the unreadable store is returned as it is, so callers still
    // build a layer over it.
    return store;
}

osg::ref_ptr<geo::ImageLayer> overlayLayer(MapLayerSettings& m, const MapDescription* list, int count) {
    // This may replace m.path. For an overlay m is the project's own record, so the new path stays
    // in the header.
    fs::path store = findOverlayStore(m, list, count);
    if (m.option1156 == 1) return mbtilesLayer(nameOf(m), store, formatOf(m));
    return new geo::ImageLayer(nameOf(m), tmsOptions(store.u8string(), m));
}

// Offsets of a filter pair from a colour whose bytes 2, 1, 0 are red, green, blue.
void addTintPair(geo::ImageLayer& layer, uint32_t colour, MapTintFilters& pair) {
    // The two filters are added in a fixed order: the first takes 1 off each channel, the second
    // adds the colour. A colour of 0x336699 gives the second one the offsets 51/255 = 0.2, 102/255
    // = 0.4 and 153/255 = 0.6.
    osg::ref_ptr<geo::RGBColorFilter> darken = new geo::RGBColorFilter;
    darken->setRGBOffset(-1.0f, -1.0f, -1.0f);
    osg::ref_ptr<geo::RGBColorFilter> tint = new geo::RGBColorFilter;
    tint->setRGBOffset(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                       float(colour & 0xFF) / 255.0f);
    layer.addColorFilter(darken.get());
    layer.addColorFilter(tint.get());
    // Keeping both filters in the pair lets their offsets be reached after the layer is built.
    // clearPair has to drop them when the layer goes.
    pair.darken = darken.get();
    pair.colour = tint.get();
}

void clearPair(MapTintFilters& pair) {
    pair.darken = nullptr;
    pair.colour = nullptr;
}

void addImage(geo::ImageLayer* layer) {
    // Each callback of mapLayerGlobe may be unset, and its step is then skipped. The callers still
    // count the layer and keep their reference.
    if (mapLayerGlobe.addImageLayer) mapLayerGlobe.addImageLayer(layer);
}

void setIndexes(int boundaries, int citynames, int citylights) {
    if (mapLayerGlobe.setBoundariesLayer) mapLayerGlobe.setBoundariesLayer(boundaries);
    if (mapLayerGlobe.setCitynamesLayer) mapLayerGlobe.setCitynamesLayer(citynames);
    if (mapLayerGlobe.setCitylightsLayer) mapLayerGlobe.setCitylightsLayer(citylights);
}

void setWater(float shininess, float specular, float oceanStrength) {
    if (mapLayerGlobe.setWaterShininess) mapLayerGlobe.setWaterShininess(shininess);
    if (mapLayerGlobe.setWaterSpecular) mapLayerGlobe.setWaterSpecular(specular, specular, specular);
    if (mapLayerGlobe.setOceanSpecularStrength) mapLayerGlobe.setOceanSpecularStrength(oceanStrength);
}

void writeLayerRecord(MapLayerSettings& m, int32_t kind, const char16_t* name, double width, double height,
                      int32_t maxLevel, int32_t tileSize) {
    // This overwrites the project's own record, whatever it held, but leaves its path and fileName
    // alone. saveMapChoices has to run after such writes, or mapSettingsChanged would report them
    // as the user's changes.
    m.kind = kind;
    copyText16(m.name, 32, name);
    copyText16(m.format, 8, u"JXL");
    m.width = width, m.height = height;
    m.minLevel = 0, m.maxLevel = maxLevel;
    m.tileSize = tileSize;
    m.option1158 = 1;
    m.option1156 = 1;
}

// ---- 3. setupMapLayers --------------------------------------------------------------

void setUpWater() {
    const MapLayerSettings landMask0 = readBlock(landMaskBlock(0));
    // A flat map whose project names no first land mask gets no highlight at all, whatever
    // waterGlint asks for. The name is read from the project's block, so an installed mask plays
    // no part in this test.
    if (projectHeader.flatMapMode != 0 && landMask0.name[0] == 0) return setWater(100.0f, 0.0f, 0.0f);
    switch (waterGlint()) {
    case 0: return setWater(100.0f, 0.0f, 0.0f);
    case 1: return setWater(100.0f, 1.0f, 0.5f);
    case 2: return setWater(50.0f, 1.0f, 1.0f);
    // Other values leave the globe's water settings as they were.
    default: return;
    }
}

void renameOldMap(MapLayerSettings& m) {
    // Pairs of old and new name. The record is changed in place and before the lookup, because the
    // registered folder is found by the new name.
    static const char16_t* const kRenamed[][2] = {{u"BlueMarble_2018", u"BlueMarble"},
                                                  {u"Grelnor2_World", u"Grelnor2_Cloud"}};
    for (const auto& r : kRenamed)
        if (compareText16(m.name, r[0]) == 0) copyText16(m.name, 32, r[1]);
}

// The folder of the base map record's map: a web map's own, else the
// registered folder of its name; false when it has none.
bool baseMapFolder(const MapLayerSettings& m, std::u16string& folder) {
    // A web map needs no registry entry, as its path field is taken as stored. For the others the
    // folder is copied out of mapDirBuffer at once, because a later lookup overwrites it. On false
    // the folder argument is left unchanged.
    if (m.option1157 == 1)
        folder = text16(m.path, 260);
    else if (lookupMapDir(m.name) == 0)
        folder = text16(mapDirBuffer, kMapDirCapacity);
    else
        return false;
    return true;
}

void setUpBaseMap(int& counter) {
    MapLayerSettings& m = baseMapLayer();
    // Cleared before the early returns, so that the pair cannot go on pointing to filters of an
    // earlier base map when this one is missing or has no tint.
    clearPair(mapTintFilters);
    if (m.name[0] == 0) return;
    renameOldMap(m);
    if (!usable(m)) return;
    const bool web = m.option1157 == 1;
    std::u16string folder;
    if (!baseMapFolder(m, folder)) return;
    const std::string name = nameOf(m);
    osg::ref_ptr<geo::ImageLayer> layer;
    // The order of the tests decides for records with several options set: a map marked as MBTiles
    // is opened as such even when its web option or its XYZ bit is set too.
    if (m.option1156 == 1) {
        layer = mbtilesLayer(name, mbtilesPath(nativePath(folder), name), formatOf(m));
    } else if (m.option1158 & kModeXyz) {
        geo::XYZOptions options;
        // Folder and format are joined directly. The stored text therefore has to run right up to
        // the extension, and the map name takes no part in the address.
        options.url() = utf16ToUtf8(folder) + formatOf(m);
        options.format() = formatOf(m);
        options.profile() = std::string("spherical-mercator");
        layer = new geo::ImageLayer(name, options);
    } else if (web) {
        // A web map's folder is used unchanged: nothing is scanned or written.
        layer = new geo::ImageLayer(name, tmsOptions(utf16ToUtf8(folder) + name + "/tms.xml", m));
    } else {
        // Base maps get a fixed tile size of 512 in the descriptor, whereas findOverlayStore uses
        // the size in the record.
        fs::path descriptor = writeDescriptor(nativePath(folder) / fs::u8path(name), m, 512);
        layer = new geo::ImageLayer(name, tmsOptions(descriptor.u8string(), m));
    }
    // Only mode 1 tints the map. The water and installed-mask steps treat each mode other than 0
    // as flat, so the two tests are not interchangeable.
    if (projectHeader.flatMapMode == 1) addTintPair(*layer, projectHeader.colour3676, mapTintFilters);
    mapLayerRefs.baseLayer = layer;
    addImage(layer.get());
    // Reached only when a layer was added. Without a base map the counter stays at 0 and the first
    // overlay gets that index.
    ++counter;
}

void setUpOverlays(int& counter) {
    // Indexes are packed to the front while the references stay in their slots. With a base map
    // and overlays in slots 0 and 2, the indexes become 1, 2, -1 and the layers lie in
    // overlayLayers[0] and [2].
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        MapLayerSettings& m = overlayMapLayer(i);
        if (!usable(m)) continue;
        mapLayerRefs.overlayLayers[i] = overlayLayer(m, imageLayerList, imageLayerCount);
        addImage(mapLayerRefs.overlayLayers[i].get());
        overlayLayerIndexes()[next++] = int16_t(counter++);
    }
}

void setUpFlags(int& counter) {
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        const MapLayerSettings m = readBlock(flagBlock(i));
        if (!usable(m)) continue;
        const std::string name = nameOf(m);
        // Flags come from the program's own folder and are read as "jxl"; the record supplies just
        // the name. A name of "X" opens "flags/flag_X.mbtiles".
        fs::path path = programFolder() / "flags" / fs::u8path("flag_" + name + ".mbtiles");
        osg::ref_ptr<geo::ImageLayer> layer = mbtilesLayer(name, path, "jxl");
        // Flags take image units 16 to 18, directly above the land masks' 13 to 15, so the two
        // ranges do not meet.
        layer->setShareImageUnit(16 + i);
        mapLayerRefs.flagLayers[i] = layer;
        addImage(layer.get());
        flagLayerIndexes()[next++] = int16_t(counter++);
    }
}

// The lights layer "VADI" over its registered store; null when it has none.
osg::ref_ptr<geo::ImageLayer> lightsLayer() {
    // A successful lookup replaces mapDirBuffer, so a folder found earlier has to be copied out
    // before this function is called.
    if (lookupMapDir(u"VADI") != 0) return nullptr;
    geo::MBTilesTileSourceOptions store;
    store.url() = mbtilesPath(nativePath(text16(mapDirBuffer, kMapDirCapacity)), "VADI").u8string();
    store.format() = std::string("JXL");
    geo::ImageLayerOptions options("VADI", store);
    options.shared() = true;
    // In other modes the layer is still built and shared under the uniform names below, just not
    // drawn as a picture of its own.
    options.visible() = projectHeader.mapOption3780 == 1;
    options.shareTexUniformName() = std::string("textureCitiesBoundariesLightsLayer");
    options.shareTexMatUniformName() = std::string("vadiMat");
    return new geo::ImageLayer(options);
}

void setUpLightsLayer(int& counter) {
    clearPair(lightsTintFilters);
    // The record is written before the store is looked up, so the project names this layer even
    // when it is not installed.
    writeLayerRecord(extraMapLayer(0), kExtraLayer, u"VADI", 262144.0, 131072.0, 10, 512);
    osg::ref_ptr<geo::ImageLayer> layer = lightsLayer();
    if (!layer) return;
    // Its own pair: the flat-map update writes only the base map's.
    if (projectHeader.mapOption3780 == 1) addTintPair(*layer, projectHeader.mapColour3784, lightsTintFilters);
    mapLayerRefs.lightsLayers[0] = layer;
    addImage(layer.get());
    ++counter;
}

// The installed coastline mask "LandMask" (registered beside the demo maps)
// into m, for a globe whose project names no first land mask: without a mask
// the sea shows only where the heights lie below 0 m, and the demo world and
// maps without bathymetry have none there. The project's record stays empty.
constexpr char16_t kInstalledLandMask[] = u"LandMask";
bool installedLandMask(MapLayerSettings& m) {
    // The lookup stands last because it fills mapDirBuffer, which is read for the path below. When
    // either test fails, m is returned unchanged.
    if (projectHeader.flatMapMode != 0 || lookupMapDir(kInstalledLandMask) != 0) return false;
    m = MapLayerSettings{};
    m.kind = 4;
    copyText16(m.name, 32, kInstalledLandMask);
    copyText16(m.format, 8, u"JXL");
    // This is the folder above the map's own one. mbtilesPath adds the rest, so findOverlayStore
    // arrives at the same file from this record.
    copyText16(m.path, 260, text16(mapDirBuffer, kMapDirCapacity));
    m.tileSize = 512;
    m.option1156 = 1;
    return readable(mbtilesPath(folderPath(m.path, 260), nameOf(m)));
}

// Land mask i over its store (found by findOverlayStore).
osg::ref_ptr<geo::ImageLayer> landMaskLayer(int i, const MapLayerSettings& m, const fs::path& store) {
    // The names are picked by slot, so i must lie between 0 and 2.
    static const char* const kSamplers[] = {"landMaskTexture0", "landMaskTexture1", "landMaskTexture2"};
    static const char* const kMatrices[] = {"landMaskMatrix0", "landMaskMatrix1", "landMaskMatrix2"};
    const std::string name = nameOf(m);
    geo::ImageLayerOptions options;
    if (m.option1156 == 1) {
        geo::MBTilesTileSourceOptions source;
        source.url() = store.u8string();
        source.format() = formatOf(m);
        options = geo::ImageLayerOptions(name, source);
    } else {
        options = geo::ImageLayerOptions(name, tmsOptions(store.u8string(), m));
    }
    // Set after the branches, because each of them assigns a whole new options object and would
    // undo these values. The mask is shared but not visible: it serves through its sampler and is
    // not drawn as a picture.
    options.shared() = true;
    options.visible() = false;
    options.shareTexUniformName() = std::string(kSamplers[i]);
    options.shareTexMatUniformName() = std::string(kMatrices[i]);
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer(options);
    layer->setShareImageUnit(13 + i);
    return layer;
}

void setUpLandMasks() {
    for (int i = 0; i < 3; ++i) {
        MapLayerSettings m = readBlock(landMaskBlock(i));
        // Only the first slot can fall back to the installed mask, and only when the project
        // leaves its name empty.
        const bool installed = i == 0 && m.name[0] == 0 && installedLandMask(m);
        if (!usable(m)) continue;
        fs::path store = findOverlayStore(m, landmaskLayerList, landmaskLayerCount);
        // findOverlayStore may have replaced the path in this copy, so it goes back into the
        // header's block after that call.
        if (!installed) writeBlock(landMaskBlock(i), m);
        osg::ref_ptr<geo::ImageLayer> layer = landMaskLayer(i, m, store);
        mapLayerRefs.landMaskLayers[i] = layer;
        // Masks do not advance the counter. They are added after the counted layers and so shift
        // none of the indexes already given out.
        addImage(layer.get());
        if (mapLayerGlobe.setLandMaskLayer) mapLayerGlobe.setLandMaskLayer(layer.get(), i);
    }
}

void setUpElevation() {
    if (projectHeader.terrainEnabled != 1) return;
    const EditionInfo& ed = currentEdition();
    // A tile of 257 samples spans 256 intervals, which fits the factor 256 for the grid size
    // beside a tile size of 257. Like the lights record, this one is written even if the data set
    // turns out not to be registered.
    writeLayerRecord(heightfieldMapLayer(), kHeightfieldLayer, ed.elevationDataSet,
                     double(ed.elevationGridWidth) * 256.0, double(ed.elevationGridHeight) * 256.0,
                     ed.elevationMaxLevel, 257);
    if (lookupMapDir(ed.elevationDataSet) != 0) return;
    const std::string name = utf16ToUtf8(ed.elevationDataSet);
    geo::MBTilesTileSourceOptions store;
    store.url() = mbtilesPath(nativePath(text16(mapDirBuffer, kMapDirCapacity)), name).u8string();
    store.format() = std::string("JXL");
    store.computeLevels() = false;
    store.minLevel() = 0u;
    store.maxLevel() = unsigned(ed.elevationMaxLevel);
    // The exaggeration is stored in hundredths: 150 gives 1.5. Going through uint16_t keeps a
    // stored 40000 at 400.0 instead of letting it turn negative in a signed field.
    mapLayerRefs.elevationLayer =
        new geo::ElevationLayer(name, store, float(uint16_t(projectHeader.terrainOption3000)) / 100.0f);
    if (mapLayerGlobe.addElevationLayer) mapLayerGlobe.addElevationLayer(mapLayerRefs.elevationLayer.get());
}

// ---- 5. Comparison ------------------------------------------------------------------

bool sameText(const char16_t* a, const char16_t* b, size_t capacity) {
    for (size_t i = 0; i < capacity; ++i) {
        // Only ASCII letters are matched without regard to case. The terminator test follows this
        // one, so it is reached with both texts ending together, and leftover units behind the
        // terminator do not count as a change.
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

bool sameNumbers(const MapLayerSettings& a, const MapLayerSettings& b) {
    // Exact comparison of the floating-point sizes works here because the saved values are plain
    // copies, not results of a calculation.
    return a.width == b.width && a.height == b.height && a.minLevel == b.minLevel && a.maxLevel == b.maxLevel &&
           a.tileSize == b.tileSize && a.option1158 == b.option1158;
}

bool sameBase(const MapLayerSettings& a, const MapLayerSettings& b) {
    return a.kind == b.kind && sameText(a.name, b.name, 32) && sameText(a.format, b.format, 8) && sameNumbers(a, b);
}

bool sameLayer(const MapLayerSettings& a, const MapLayerSettings& b) {
    // Overlays, flags and extra layers also compare their file and folder, so moving one to
    // another place counts as a change even under the same name.
    return sameBase(a, b) && sameText(a.fileName, b.fileName, 260) && sameText(a.path, b.path, 260);
}

}  // namespace

void saveMapChoices() {
    SavedMapChoices& s = savedMapChoices;
    // What mapSettingsChanged compares has to be saved here, so a setting added there needs its
    // line here as well.
    s.boundariesMode = projectHeader.mapOption186;
    s.lightsLayerMode = projectHeader.mapOption3780;
    s.cityLights = projectHeader.mapOption3782;
    s.terrainRelief = projectHeader.terrainEnabled;
    s.heightExaggeration = projectHeader.terrainOption3000;
    s.baseMapLayer = baseMapLayer();
    for (int i = 0; i < 3; ++i) {
        s.overlayMapLayers[i] = overlayMapLayer(i);
        s.extraMapLayers[i] = extraMapLayer(i);
        s.flagMapLayers[i] = readBlock(flagBlock(i));
    }
}

void setupMapLayers() {
    double viewpoint[6] = {0, 0, 0, 0, 0, 0};
    const GlobeViewServices& view = globeViewServices();
    // The camera is read before anything is rebuilt and put back once the new map exists. If it
    // cannot be read, the restore is skipped rather than done with the zeros above.
    const bool haveViewpoint = view.getCameraViewpoint && view.getCameraViewpoint(viewpoint);
    setIndexes(kNoLayerIndex, kNoLayerIndex, kNoLayerIndex);
    setUpWater();
    // The set-up steps write only the entries they use, so -1 has to be in place beforehand to
    // clear indexes from an earlier set-up.
    for (int i = 0; i < 3; ++i) overlayLayerIndexes()[i] = -1, flagLayerIndexes()[i] = -1;
    int counter = 0;
    setUpBaseMap(counter);
    setUpOverlays(counter);
    setUpFlags(counter);
    // The counter now holds the index the lights layer is about to get: with a base map, two
    // overlays and one flag that is 4. These three calls must stay ahead of setUpLightsLayer,
    // which moves the counter on.
    if (boundariesShown() && mapLayerGlobe.setBoundariesLayer) mapLayerGlobe.setBoundariesLayer(counter);
    if (cityNamesShown() && mapLayerGlobe.setCitynamesLayer) mapLayerGlobe.setCitynamesLayer(counter);
    if (cityLightsShown() && mapLayerGlobe.setCitylightsLayer) mapLayerGlobe.setCitylightsLayer(counter);
    setUpLightsLayer(counter);
    setUpLandMasks();
    setUpElevation();
    if (mapLayerGlobe.createMap) mapLayerGlobe.createMap();
    // The first map is built: root tiles read ahead that it did not take are let go.
    geo::endRootImageryAhead();
    // Handed over only after createMap has run, and only if a lights layer was built.
    if (mapLayerRefs.lightsLayers[0].valid() && mapLayerGlobe.setCitiesBoundariesLightsLayer)
        mapLayerGlobe.setCitiesBoundariesLightsLayer(mapLayerRefs.lightsLayers[0].get());
    mapLayersActive = 1;
    if (haveViewpoint && view.setViewpointClamped) view.setViewpointClamped(viewpoint, 1);
    // Saved last, because set-up itself edits the header: it renames old maps, fills in fixed
    // records and replaces overlay paths. An earlier copy would make the next comparison report a
    // change nobody made.
    saveMapChoices();
}

namespace {

// Land mask i's record as setUpLandMasks takes it: the installed mask in
// place of a first one the project does not name.
MapLayerSettings landMaskRecord(int i) {
    // Works on a copy and writes nothing back, so looking ahead leaves the project's block as it
    // was.
    MapLayerSettings m = readBlock(landMaskBlock(i));
    if (i == 0 && m.name[0] == 0) installedLandMask(m);
    return m;
}

}  // namespace

std::vector<osg::ref_ptr<geo::ImageLayer>> imageLayersAhead() {
    std::vector<osg::ref_ptr<geo::ImageLayer>> layers;
    MapTintFilters tint;   // the filters' values are no part of the program
    // A layer of the program's own sampler, drawn, as the base map, the
    // overlays and the flags are (their sources are no part of the program).
    const auto drawnLayer = [&](const std::string& name) {
        // The empty source options are enough because these layers supply only their names and
        // filters. The returned pointer stays valid when the vector grows, since the vector moves
        // its references and not the layers.
        layers.push_back(new geo::ImageLayer(name, geo::TileSourceOptions()));
        return layers.back().get();
    };
    // A copy, unlike in setUpBaseMap, so the renaming here does not alter the project.
    MapLayerSettings base = baseMapLayer();
    renameOldMap(base);
    std::u16string folder;
    if (usable(base) && baseMapFolder(base, folder)) {
        geo::ImageLayer* layer = drawnLayer(nameOf(base));
        if (projectHeader.flatMapMode == 1) addTintPair(*layer, projectHeader.colour3676, tint);
    }
    for (int i = 0; i < 3; ++i) {
        const MapLayerSettings& overlay = overlayMapLayer(i);
        if (usable(overlay)) drawnLayer(nameOf(overlay));
    }
    for (int i = 0; i < 3; ++i) {
        const MapLayerSettings flag = readBlock(flagBlock(i));
        if (usable(flag)) drawnLayer(nameOf(flag));
    }
    if (osg::ref_ptr<geo::ImageLayer> lights = lightsLayer()) {
        if (projectHeader.mapOption3780 == 1) addTintPair(*lights, projectHeader.mapColour3784, tint);
        layers.push_back(lights);
    }
    for (int i = 0; i < 3; ++i) {
        MapLayerSettings m = landMaskRecord(i);
        // For a mask kept as a folder map, findOverlayStore writes the descriptor here too, so
        // this call is not free of disk writes.
        if (usable(m)) layers.push_back(landMaskLayer(i, m, findOverlayStore(m, landmaskLayerList, landmaskLayerCount)));
    }
    return layers;
}

bool layerLightsAhead() {
    // A whole layer is built just to learn whether its store is registered. The cheap header tests
    // come first, so the lookup is skipped when none of the three is shown.
    return (boundariesShown() || cityNamesShown() || cityLightsShown()) && lightsLayer().valid();
}

void readMapImageryAhead() {
    std::vector<geo::Config> sources;
    const auto add = [&](const osg::ref_ptr<geo::ImageLayer>& layer) {
        // The test is needed for lightsLayer, which returns null when its store is not registered.
        if (layer) sources.push_back(layer->driverConfig());
    };
    // Layers over MBTiles stores only: a folder map's set-up writes its descriptor first.
    MapLayerSettings base = baseMapLayer();
    renameOldMap(base);
    std::u16string folder;
    // The MBTiles test stands before baseMapFolder, so no lookup is made for a map that would not
    // be read ahead anyway.
    if (usable(base) && base.option1156 == 1 && baseMapFolder(base, folder))
        add(mbtilesLayer(nameOf(base), mbtilesPath(nativePath(folder), nameOf(base)), formatOf(base)));
    add(lightsLayer());
    for (int i = 0; i < 3; ++i) {
        MapLayerSettings m = landMaskRecord(i);
        // Folder masks have to be left out before findOverlayStore is called, because that call
        // would write their descriptor.
        if (!usable(m) || m.option1156 != 1) continue;
        add(landMaskLayer(i, m, findOverlayStore(m, landmaskLayerList, landmaskLayerCount)));
    }
    geo::readRootImageryAhead(sources);
}

void removeMapLayers() {
    mapLayersActive = 0;
    // The globe is told to let go of the lights layer before the reference to it is dropped below.
    if (mapLayerGlobe.setCitiesBoundariesLightsLayer) mapLayerGlobe.setCitiesBoundariesLightsLayer(nullptr);
    auto drop = [](osg::ref_ptr<geo::ImageLayer>& layer) {
        // The globe gives the layer up while the reference still holds it. Clearing the reference
        // first could destroy the layer and would leave only null to pass on.
        if (layer.valid() && mapLayerGlobe.removeImageLayer) mapLayerGlobe.removeImageLayer(layer.get());
        layer = nullptr;
    };
    drop(mapLayerRefs.baseLayer);
    for (auto& l : mapLayerRefs.overlayLayers) drop(l);
    for (auto& l : mapLayerRefs.lightsLayers) drop(l);
    for (auto& l : mapLayerRefs.flagLayers) drop(l);
    // The globe's mask slots are emptied before the references go, for the same reason.
    for (int i = 0; i < 3; ++i)
        if (mapLayerGlobe.setLandMaskLayer) mapLayerGlobe.setLandMaskLayer(nullptr, i);
    for (auto& l : mapLayerRefs.landMaskLayers) l = nullptr;
    if (mapLayerRefs.elevationLayer.valid() && mapLayerGlobe.removeElevationLayer)
        mapLayerGlobe.removeElevationLayer(mapLayerRefs.elevationLayer.get());
    mapLayerRefs.elevationLayer = nullptr;
    // The filters belong to layers that have just been dropped, so a later colour change must not
    // find them here.
    clearPair(mapTintFilters);
    clearPair(lightsTintFilters);
    if (mapLayerGlobe.clearPostDrawCallbacks) mapLayerGlobe.clearPostDrawCallbacks();
}

int mapSettingsChanged() {
    const SavedMapChoices& s = savedMapChoices;
    // Returns -1 at the first difference and 0 when nothing differs. The result is meaningful only
    // after saveMapChoices has run, since the saved copy starts out as zeros.
    if (s.boundariesMode != projectHeader.mapOption186 || s.lightsLayerMode != projectHeader.mapOption3780 ||
        s.cityLights != projectHeader.mapOption3782 || s.terrainRelief != projectHeader.terrainEnabled ||
        s.heightExaggeration != projectHeader.terrainOption3000)
        return -1;
    if (!sameBase(s.baseMapLayer, baseMapLayer())) return -1;
    for (int i = 0; i < 3; ++i)
        if (!sameLayer(s.overlayMapLayers[i], overlayMapLayer(i))) return -1;
    for (int i = 0; i < 3; ++i)
        if (!sameLayer(s.flagMapLayers[i], readBlock(flagBlock(i)))) return -1;
    // Set-up writes the first extra record itself, and that value is in the saved copy. It
    // therefore shows as a difference only if the header is changed afterwards, for example by
    // loading another project.
    for (int i = 0; i < 3; ++i)
        if (!sameLayer(s.extraMapLayers[i], extraMapLayer(i))) return -1;
    return 0;
}
