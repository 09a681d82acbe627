// The own-map importer: a raster GDAL can open becomes an own map, a pyramid
// of JPEG XL tiles in an MBTiles store with "tms.xml" beside it, and a map
// description in the own-maps folder.
//
// The raster is read in its real projection: geographic systems as degrees,
// Web-Mercator as metres of the Mercator plane, any other projected system
// through a warped view in WGS84 degrees. The new map is built in a folder
// beside the old one and replaces it only when complete, so a failure leaves
// the disk as it was.
//
// Sections: paths and names, GDAL, reading the raster, georeference, the
// description, the import run.
#include "maps/ownmaps/ownmaps.h"

#include "maps/ownmaps/gdal_calls.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr double kMercatorWorldM = 40075016.68557849;
constexpr double kMercatorHalfM = 20037508.342789244;
constexpr double kMercatorEdgeLat = 85.05112877980659;  // the latitude of the Web-Mercator square's edge
constexpr int32_t kMinWidth = 1024, kMinHeight = 512;
constexpr size_t kMapNameCapacity = 29;

RasterSystem lastSystem = RasterSystem::None;

// ---- Paths and names ------------------------------------------------------------------

// A map name becomes a folder, a store and a description name: a plain name only.
bool usableMapName(const std::u16string& name) {
    return name.size() <= kMapNameCapacity && isPlainName16(name);
}

// Available memory from /proc/meminfo, 0 when unknown.
uint64_t memAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kb * 1024;
    }
    return 0;
}

bool removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    return !ec;
}

// ---- GDAL -------------------------------------------------------------------------------

// The library's functions: readSource loads them before anything here runs.
const GdalCalls& gdal() { return *gdalCalls(); }

struct DatasetCloser {
    GDALDatasetH handle = nullptr;
    ~DatasetCloser() {
        if (handle) gdal().GDALClose(handle);
    }
};

struct SrsCloser {
    OGRSpatialReferenceH handle = nullptr;
    ~SrsCloser() {
        if (handle) gdal().OSRDestroySpatialReference(handle);
    }
};

std::string gdalError() {
    const char* text = gdal().CPLGetLastErrorMsg();
    return text ? text : "";
}

void setUpGdal(const std::u16string& dataFolder) {
    gdal().GDALAllRegister();
    if (dataFolder.empty()) return;
    fs::path gdalData = nativePath(dataFolder) / "gdal-data";
    std::error_code ec;
    if (fs::is_directory(gdalData, ec)) gdal().CPLSetConfigOption("GDAL_DATA", gdalData.string().c_str());
}

// ---- Georeference -----------------------------------------------------------------------

struct Georeference {
    RasterSystem system = RasterSystem::None;
    bool usable = false;
    MapPlacement placement{};
};

// The name of a spatial reference for messages: its own name, else its WKT.
std::string systemName(OGRSpatialReferenceH srs, const char* wkt) {
    const char* name = gdal().OSRGetName(srs);
    return name && *name ? name : (wkt ? wkt : "");
}

bool isWebMercator(OGRSpatialReferenceH srs) {
    SrsCloser webMercator{gdal().OSRNewSpatialReference(nullptr)};
    if (gdal().OSRImportFromEPSG(webMercator.handle, 3857) != OGRERR_NONE) return false;
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT", nullptr};
    if (gdal().OSRIsSameEx(srs, webMercator.handle, options)) return true;
    const char* authority = gdal().OSRGetAuthorityName(srs, nullptr);
    const char* code = gdal().OSRGetAuthorityCode(srs, nullptr);
    return authority && code && std::strcmp(authority, "EPSG") == 0 &&
           (std::strcmp(code, "3857") == 0 || std::strcmp(code, "900913") == 0);
}

// The placement from a north-up transform; false for GDAL's default answer
// (no georeference) and for rotated transforms.
bool placementFromTransform(const double t[6], int32_t width, int32_t height, bool mercator, MapPlacement& p) {
    if (t[0] == 0 && t[1] == 1 && t[2] == 0 && t[3] == 0 && t[4] == 0 && t[5] == 1) return false;
    if (t[2] != 0 || t[4] != 0 || !(t[1] > 0) || t[5] == 0) return false;
    double turn = mercator ? kMercatorWorldM : 360.0, half = turn / 2;
    double west = t[0];
    if (!std::isfinite(west) || !std::isfinite(t[3])) return false;
    west -= std::floor((west + half) / turn) * turn;  // whole turns into -half..half
    p.west = west;
    p.east = west + t[1] * width;
    p.north = t[3];
    p.south = t[3] + t[5] * height;
    p.xStep = t[1];
    p.yStep = t[5];
    return true;
}

// A placement without a coordinate system counts as degrees only when it fits
// the globe: latitudes within +-90 and at most one turn wide.
bool fitsDegrees(const MapPlacement& p) {
    double north = std::max(p.north, p.south), south = std::min(p.north, p.south);
    return north <= 90.0 && south >= -90.0 && p.east - p.west <= 360.0;
}

// ---- Reading the raster -------------------------------------------------------------------

enum class ReadResult { Ok, Failed };

void freeRaster() {
    std::free(importRaster.pixels);
    std::free(importRaster.alphaMask);
    importRaster = ImportRaster{};
}

// Reads bands 1-3 (red, green, blue) and 4 (alpha) into B, G, R, A pixels,
// checking every read.
bool readBands(GDALDatasetH ds, int bands, ImportUi& ui, std::string& error) {
    const int32_t width = importRaster.width, height = importRaster.height;
    constexpr int kRowsPerRead = 64;
    static const int byteOf[4] = {2, 1, 0, 3};
    ui.progressOpen(kTextMapLoading);
    bool ok = true;
    for (int32_t y = 0; y < height && ok; y += kRowsPerRead) {
        int rows = std::min(kRowsPerRead, height - y);
        for (int b = 0; b < bands && ok; ++b) {
            uint8_t* dst = importRaster.pixels + size_t(y) * size_t(importRaster.rowStep) + byteOf[b];
            gdal().CPLErrorReset();
            GDALRasterBandH band = gdal().GDALGetRasterBand(ds, b + 1);
            ok = gdal().GDALRasterIO(band, GF_Read, 0, y, width, rows, dst, width, rows, GDT_Byte, 4,
                                     importRaster.rowStep) == CE_None;
        }
        ui.progress(int32_t(int64_t(y + rows) * 100 / height));
    }
    ui.progressClose();
    if (!ok) {
        error = gdalError();
        if (error.empty()) error = "read error";
        return false;
    }
    size_t count = size_t(width) * size_t(height);
    if (bands == 3)
        for (size_t i = 0; i < count; ++i) importRaster.pixels[i * 4 + 3] = 255;
    for (size_t i = 0; i < count; ++i) importRaster.alphaMask[i] = importRaster.pixels[i * 4 + 3];
    return true;
}

// ---- The description -----------------------------------------------------------------------

// "%.8f" with "." whatever the locale's decimal point.
std::string fixed8(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", v);
    for (char* c = text; *c; ++c)
        if (*c == ',') *c = '.';
    return text;
}

std::u16string descriptionText(const OwnMapImportRequest& rq, int32_t maxLevel, bool mercator,
                               const FlatMapImport& flat) {
    auto line = [](std::u16string& out, const std::string& text) {
        out += utf8ToUtf16(text);
        out += u"\r\n";
    };
    std::u16string out;
    out += u'\xFEFF';
    line(out, rq.landMask ? "LandmaskLayer" : "ImageLayer");
    out += u"Name=" + rq.mapName + u"\r\n";
    line(out, "Width=" + std::to_string(importRaster.width));
    line(out, "Height=" + std::to_string(importRaster.height));
    line(out, "minLevel=1");
    line(out, "maxLevel=" + std::to_string(maxLevel));
    line(out, "TileSize=" + std::to_string(kOwnMapTileEdge));
    line(out, "Format=JXL");
    line(out, mercator ? "Mode=3" : "Mode=1");
    line(out, "MBTiles=1");
    if (rq.flatMap) {
        line(out, "Simple=1");
        line(out, "MapMinLon=" + fixed8(flat.extent[0]));
        line(out, "MapMaxLon=" + fixed8(flat.extent[2]));
        line(out, "MapMinLat=" + fixed8(flat.extent[1]));
        line(out, "MapMaxLat=" + fixed8(flat.extent[3]));
        line(out, "MapMinLonOriGPS=" + fixed8(flat.geoBounds[0]));
        line(out, "MapMaxLonOriGPS=" + fixed8(flat.geoBounds[2]));
        line(out, "MapMinLatOriGPS=" + fixed8(flat.geoBounds[1]));
        line(out, "MapMaxLatOriGPS=" + fixed8(flat.geoBounds[3]));
        line(out, "Mercator=" + std::to_string(int(flat.mercator)));
    }
    out += u"Filename=" + rq.sourcePath + u"\r\n";
    out += u"CachePath=" + rq.cacheFolder + u"\r\n";
    return out;
}

// Writes UTF-16LE text to a temporary file beside `path`; false when it
// could not be written completely.
bool writeText16(const fs::path& path, const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        bytes.push_back(char(u & 0xFF));
        bytes.push_back(char(u >> 8));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

// ---- The import run -------------------------------------------------------------------------

struct Run {
    const OwnMapImportRequest& rq;
    ImportUi& ui;
    fs::path mapFolder, buildFolder, descriptionFolder;
    bool replaceOld = false;
    bool mercator = false;
    FlatMapImport flat{};

    int32_t fail(int32_t textId, const std::string& detail = {}) {
        if (textId || !detail.empty()) ui.warn(textId, detail);
        return -1;
    }

    // Steps before any read: the name, the folders, the old map.
    int32_t prepare() {
        if (!usableMapName(rq.mapName)) return fail(kTextNotApplied, "map name: " + utf16ToUtf8(rq.mapName));
        if (rq.cacheFolder.empty()) return fail(kTextNotApplied);
        fs::path cache = nativePath(rq.cacheFolder);
        mapFolder = cache / nativePath(rq.mapName);
        buildFolder = cache / ("." + mapFolder.filename().string() + ".importing");
        fs::path common;
        if (commonAppDataFolder(common, true) != FolderStatus::ok) return fail(kTextNotApplied);
        descriptionFolder = common / "Quillmarch" / "EarthMaps" / "OwnMaps";
        std::error_code ec;
        if (fs::exists(mapFolder, ec)) {
            if (!ui.ask(kTextMapNameExists)) return -1;
            replaceOld = true;
        }
        return 0;
    }

    // Opens the source, checks its size, band layout and the memory it needs,
    // reads it into importRaster and works out its georeference.
    int32_t readSource(Georeference& geo) {
        std::string missing;
        if (!gdalCalls(&missing)) return fail(kTextNotApplied, missing);
        setUpGdal(rq.dataFolder);
        std::string source = utf16ToUtf8(rq.sourcePath);
        gdal().CPLErrorReset();
        DatasetCloser ds{gdal().GDALOpen(source.c_str(), GA_ReadOnly)};
        if (!ds.handle) return fail(kTextWrongFormat, gdalError());
        int32_t width = gdal().GDALGetRasterXSize(ds.handle), height = gdal().GDALGetRasterYSize(ds.handle);
        int bands = gdal().GDALGetRasterCount(ds.handle);
        if (width < kMinWidth || height < kMinHeight) return fail(kTextMapTooSmall);
        if (bands != 3 && bands != 4) return fail(kTextWrongFormat);
        for (int b = 1; b <= bands; ++b)
            if (gdal().GDALGetRasterDataType(gdal().GDALGetRasterBand(ds.handle, b)) != GDT_Byte)
                return fail(kTextWrongFormat);

        // The coordinate system decides whether the raster is read as it is.
        DatasetCloser warped;
        GDALDatasetH readFrom = ds.handle;
        const char* wkt = gdal().GDALGetProjectionRef(ds.handle);
        SrsCloser srs{wkt && *wkt ? gdal().OSRNewSpatialReference(wkt) : nullptr};
        if (srs.handle) {
            if (gdal().OSRIsGeographic(srs.handle)) {
                geo.system = RasterSystem::Degrees;
            } else if (isWebMercator(srs.handle)) {
                geo.system = RasterSystem::WebMercator;
            } else {
                SrsCloser wgs84{gdal().OSRNewSpatialReference(nullptr)};
                gdal().OSRImportFromEPSG(wgs84.handle, 4326);
                gdal().OSRSetAxisMappingStrategy(wgs84.handle, OAMS_TRADITIONAL_GIS_ORDER);
                char* wgs84Wkt = nullptr;
                gdal().OSRExportToWkt(wgs84.handle, &wgs84Wkt);
                GDALWarpOptions* options = gdal().GDALCreateWarpOptions();
                options->nBandCount = 3;
                options->panSrcBands = static_cast<int*>(gdal().CPLMalloc(sizeof(int) * 3));
                options->panDstBands = static_cast<int*>(gdal().CPLMalloc(sizeof(int) * 3));
                for (int b = 0; b < 3; ++b) options->panSrcBands[b] = options->panDstBands[b] = b + 1;
                if (bands == 4) options->nSrcAlphaBand = 4;
                options->nDstAlphaBand = 4;  // outside the source's footprint stays transparent
                gdal().CPLErrorReset();
                warped.handle = gdal().GDALAutoCreateWarpedVRTEx(ds.handle, wkt, wgs84Wkt, GRA_Bilinear, 0.125, options,
                                                          nullptr);
                gdal().GDALDestroyWarpOptions(options);
                gdal().VSIFree(wgs84Wkt);
                if (!warped.handle)
                    return fail(kTextWrongFormat, "projection not supported: " + systemName(srs.handle, wkt) +
                                                      (gdalError().empty() ? "" : " (" + gdalError() + ")"));
                readFrom = warped.handle;
                geo.system = RasterSystem::Reprojected;
                width = gdal().GDALGetRasterXSize(readFrom);
                height = gdal().GDALGetRasterYSize(readFrom);
                bands = gdal().GDALGetRasterCount(readFrom);
                if (width < kMinWidth || height < kMinHeight) return fail(kTextMapTooSmall);
            }
        }

        // The raster in memory: checked in 64 bits before anything is allocated.
        uint64_t need = uint64_t(width) * uint64_t(height) * 5;
        uint64_t limit = rq.memoryLimit ? rq.memoryLimit : memAvailable() / 2;
        if (need > limit || need > uint64_t(SIZE_MAX) / 2 || uint64_t(width) * 4 > uint64_t(INT32_MAX))
            return fail(kTextNoMemory);
        freeRaster();
        importRaster.alphaMask = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height)));
        importRaster.pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
        if (!importRaster.alphaMask || !importRaster.pixels) {
            freeRaster();
            return fail(kTextNoMemory);
        }
        importRaster.width = width;
        importRaster.height = height;
        importRaster.bitsPerPixel = 32;
        importRaster.rowStep = width * 4;
        importRaster.bandCount = bands;
        std::string error;
        if (!readBands(readFrom, std::min(bands, 4), ui, error)) {
            freeRaster();
            return fail(0, error);
        }

        double t[6] = {0, 1, 0, 0, 0, 1};
        if (gdal().GDALGetGeoTransform(readFrom, t) != CE_None) std::fill(t, t + 6, 0.0), t[1] = t[5] = 1;
        geo.usable = placementFromTransform(t, width, height, geo.system == RasterSystem::WebMercator, geo.placement);
        if (geo.usable && geo.system == RasterSystem::None) {
            // A world file without a system: degrees only when it fits the globe.
            geo.usable = fitsDegrees(geo.placement);
            if (geo.usable) geo.system = RasterSystem::Degrees;
        }
        if (!geo.usable) geo.system = RasterSystem::None;
        return 0;
    }

    // A flat-map import: the raster's edges in degrees for the project, and
    // the raster tiled as if it covered longitudes 0 to 1 and latitudes 0 to
    // its height in flat-map units.
    int32_t placeFlat(Georeference& geo) {
        const double width = importRaster.width, height = importRaster.height;
        const MapPlacement& p = geo.placement;
        flat = FlatMapImport{};
        double maxY = height / width;
        if (geo.usable && geo.system == RasterSystem::WebMercator) {
            auto lat = [](double y) { return std::atan(std::exp(y / 111319.490778 * M_PI / 180.0)) * 360.0 / M_PI - 90.0; };
            flat.mercator = 1;
            flat.geoBounds[0] = p.west / kMercatorHalfM * 180.0;
            flat.geoBounds[1] = lat(p.south);
            flat.geoBounds[2] = p.east / kMercatorHalfM * 180.0;
            flat.geoBounds[3] = lat(p.north);
        } else if (geo.usable) {
            flat.geoBounds[0] = p.west, flat.geoBounds[1] = p.south, flat.geoBounds[2] = p.east, flat.geoBounds[3] = p.north;
            // Mercator metres of the edges; latitudes held inside the Mercator
            // square, where a pole would make the height infinite.
            auto x = [](double lon) { return lon * kMercatorHalfM / 180.0; };
            auto y = [](double lat) {
                lat = std::clamp(lat, -kMercatorEdgeLat, kMercatorEdgeLat);
                return std::log(std::tan((90.0 + lat) * M_PI / 360.0)) / 0.017453292519943295 * kMercatorHalfM / 180.0;
            };
            const double across = std::fabs(x(p.east) - x(p.west));
            if (across > 0) maxY = std::fabs(y(p.north) - y(p.south)) / across;
        }
        flat.extent[0] = 0, flat.extent[1] = 0, flat.extent[2] = 1, flat.extent[3] = maxY;
        ui.flatMapPlaced(flat);
        geo.placement = {0, maxY, 1, 0, 1.0 / width, maxY / height};
        mercator = false;
        return 0;
    }

    // The file's placement, or the user's through the georeference dialog.
    int32_t place(Georeference& geo) {
        if (rq.flatMap) return placeFlat(geo);
        mercator = geo.usable && geo.system == RasterSystem::WebMercator;
        if (geo.usable && ui.ask(kTextUseFileCoordinates)) return 0;
        int32_t mode = geo.usable ? 1 : 0;
        if (mercator) {
            // The dialog works in degrees: the Mercator placement is offered as
            // degrees and the raster is then tiled as a geographic one.
            auto lat = [](double y) { return std::atan(std::exp(y / kMercatorHalfM * M_PI)) * 360.0 / M_PI - 90.0; };
            MapPlacement& p = geo.placement;
            p = {p.west / kMercatorHalfM * 180.0, lat(p.north), p.east / kMercatorHalfM * 180.0, lat(p.south), 0, 0};
            p.xStep = (p.east - p.west) / importRaster.width;
            p.yStep = (p.south - p.north) / importRaster.height;
            mercator = false;
        }
        if (ui.georeference(geo.placement, rq.areaWidth, rq.areaHeight, mode) == 1) return -1;
        return 0;
    }

    // The store and "tms.xml" in the build folder.
    int32_t build(const MapPlacement& placement, int32_t& maxLevel) {
        removeQuietly(buildFolder);
        std::error_code ec;
        fs::create_directories(buildFolder, ec);
        if (ec) return fail(kTextNotApplied, buildFolder.string() + ": " + ec.message());
        struct HookState {
            ImportUi* ui;
        } state{&ui};
        pyramidHooks.progress = [](int32_t percent, void* c) { static_cast<HookState*>(c)->ui->progress(percent); };
        pyramidHooks.rowDone = [](void* c) { static_cast<HookState*>(c)->ui->renderFrame(); };
        pyramidHooks.context = &state;
        pyramidHooks.quality = std::clamp(rq.jpegQuality, 1, 100);
        std::u16string store = programPath(buildFolder / nativePath(rq.mapName + u".mbtiles"));
        ui.progressOpen(kTextMapCreating);
        PyramidStatus status = buildOwnMapPyramid(store.c_str(), rq.mapName.c_str(), mercator, placement, &maxLevel);
        ui.progressClose();
        pyramidHooks = PyramidHooks{};
        switch (status) {
            case PyramidStatus::Ok: break;
            case PyramidStatus::TooSmall: return fail(kTextMapTooSmall);
            case PyramidStatus::NoMemory: return fail(kTextNoMemory);
            case PyramidStatus::NoRaster:
            case PyramidStatus::StoreFailed: return fail(kTextNotApplied, "the tile store could not be written");
            case PyramidStatus::EncodeFailed: return fail(kTextNotApplied, "a tile could not be encoded or stored");
        }
        fs::path tms = nativePath(rq.dataFolder) / "tms.xml";
        fs::copy_file(tms, buildFolder / "tms.xml", fs::copy_options::overwrite_existing, ec);
        if (ec) return fail(kTextNotApplied, tms.string() + ": " + ec.message());
        return 0;
    }

    // Writes the description beside its place, then swaps old for new.
    int32_t commit(int32_t maxLevel) {
        std::error_code ec;
        fs::create_directories(descriptionFolder, ec);
        fs::path description = descriptionFolder / nativePath(rq.mapName + u".qmf");
        fs::path temporary = description;
        temporary += ".new";
        if (ec || !writeText16(temporary, descriptionText(rq, maxLevel, mercator, flat)))
            return fail(kTextNotApplied, description.string());
        if (replaceOld) {
            std::u16string old = programPath(mapFolder);
            if (!deleteTree(old.c_str()) && fs::exists(mapFolder, ec)) {
                fs::remove(temporary, ec);
                return fail(kTextNotApplied, mapFolder.string());
            }
        }
        fs::rename(buildFolder, mapFolder, ec);
        if (ec) {
            fs::remove(temporary, ec);
            return fail(kTextNotApplied, mapFolder.string());
        }
        fs::rename(temporary, description, ec);
        if (ec) return fail(kTextNotApplied, description.string());
        return 0;
    }
};

}  // namespace

RasterSystem lastImportSystem() { return lastSystem; }

int32_t importOwnMap(const OwnMapImportRequest& request, ImportUi& ui) {
    Run run{request, ui, {}, {}, {}};
    lastSystem = RasterSystem::None;
    ownMapStore = nullptr;
    if (run.prepare() != 0) return -1;
    Georeference geo;
    int32_t result = run.readSource(geo);
    lastSystem = geo.system;
    int32_t maxLevel = 0;
    if (result == 0) result = run.place(geo);
    if (result == 0) result = run.build(geo.placement, maxLevel);
    if (result == 0) result = run.commit(maxLevel);
    if (result != 0) removeQuietly(run.buildFolder);
    freeRaster();
    return result;
}
