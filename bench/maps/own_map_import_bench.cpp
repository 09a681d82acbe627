// The own-map import of an 8192 x 4096 GeoTIFF (180 W to 180 E, 85.05 S to
// 85.05 N) into a closed JPEG XL store, beside GDAL's own way to a tiled
// store: the MBTiles driver with PNG tiles (what gdal_translate -of MBTILES
// -co TILE_FORMAT=PNG runs) and its overviews (what gdaladdo runs), called
// through the same library functions those tools call. Both report seconds
// and source megapixels a second.
#include "maps/ownmaps/ownmaps.h"

#include "platform/platform.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 8192 x 4096 is about 33.55 million pixels, the amount both rates are based on.
constexpr int kWidth = 8192, kHeight = 4096;
constexpr double kEdgeLat = 85.05112877980659;

// Owns the folder with the source image and the working folders that both benchmarks share. The
// process id in its name keeps two runs at once apart, and the destructor deletes the whole tree.
struct Fixture {
    fs::path root, source;
    Fixture() {
        root = fs::temp_directory_path() / ("kst_import_bench_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        source = root / "world.tif";
        GDALAllRegister();
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), source.c_str(), kWidth, kHeight, 3, GDT_Byte, nullptr);
        // Maps pixels to degrees from the top left corner. A column is 360 / 8192, about 0.0439
        // degrees; the row step is negative, about -0.0415, because rows run from north to south.
        double t[6] = {-180, 360.0 / kWidth, 0, kEdgeLat, 0, -2 * kEdgeLat / kHeight};
        GDALSetGeoTransform(ds, t);
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, 4326);
        GDALSetSpatialRef(ds, srs);
        // The dataset keeps what it needs of the reference system, so this handle can be released
        // at once.
        OSRDestroySpatialReference(srs);
        std::vector<uint8_t> row(kWidth);
        for (int b = 1; b <= 3; ++b)
            for (int y = 0; y < kHeight; ++y) {
                // Slanted ramps with a different slope in each band, wrapped to a byte. In band 1,
                // x = 100 and y = 60 give (200 + 120) >> 4 = 20; band 3 does not depend on y.
                for (int x = 0; x < kWidth; ++x) row[size_t(x)] = uint8_t((x * (b + 1) + y * (3 - b)) >> 4);
                // Written a row at a time, so one row of memory is enough for the whole image.
                GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, y, kWidth, 1, row.data(), kWidth, 1, GDT_Byte, 0, 0);
            }
        // The close flushes the file, which the benchmarks later open by its path.
        GDALClose(ds);
        std::FILE* tms = std::fopen((root / "data" / "tms.xml").c_str(), "w");
        if (tms) std::fputs("<tilemap/>\n", tms), std::fclose(tms);
        // Points the per-user data folder into the temporary tree, so what is looked up or written
        // through this variable stays inside it.
        setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    }
    ~Fixture() { fs::remove_all(root); }
};

// Built on first use, so a filter that picks no benchmark writes no image. Later callers get the
// same object, and it is destroyed at program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Lets the import run with nobody at the screen: questions are answered with yes, messages and
// progress are dropped, and georeference returns 1 without touching the placement.
struct QuietUi : ImportUi {
    bool ask(int32_t) override { return true; }
    void warn(int32_t, const std::string&) override {}
    void progressOpen(int32_t) override {}
    void progress(int32_t) override {}
    void progressClose() override {}
    void renderFrame() override {}
    int32_t georeference(MapPlacement&, int32_t, int32_t, int32_t) override { return 1; }
};

// Multiplies by the iteration count itself, because kIsRate only divides by the elapsed time.
void reportRate(benchmark::State& state) {
    state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// Times the complete import, from the source file to the return of importOwnMap. The request is
// filled once and reused.
void BM_ImportOwnMap(benchmark::State& state) {
    Fixture& f = fixture();
    OwnMapImportRequest rq;
    rq.sourcePath = programPath(f.source);
    // The cache folder is passed with a trailing slash, the data folder below without one.
    rq.cacheFolder = programPath(f.root / "cache") + u"/";
    rq.mapName = u"World";
    rq.dataFolder = programPath(f.root / "data");
    for (auto _ : state) {
        state.PauseTiming();
        // The folder carries the map name from the request. Removing it makes a pass start without
        // an earlier result, and the pause keeps the deletion out of the time.
        fs::remove_all(f.root / "cache" / "World");
        state.ResumeTiming();
        QuietUi ui;
        if (importOwnMap(rq, ui) != 0) state.SkipWithError("import failed");
    }
    reportRate(state);
}
// One import is long enough to measure, so the count is fixed at 1 and the library does not search
// for a better one.
BENCHMARK(BM_ImportOwnMap)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Opening the source, translating, building the overviews and closing are all timed, as a user of
// the tools would wait for them all.
void BM_GdalMbtilesPngWithOverviews(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path out = f.root / "gdal.mbtiles";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        GDALDatasetH src = GDALOpen(f.source.c_str(), GA_ReadOnly);
        // The options in the form of a command line; the null at the end marks its length.
        char* argv[] = {const_cast<char*>("-of"), const_cast<char*>("MBTILES"), const_cast<char*>("-co"),
                        const_cast<char*>("TILE_FORMAT=PNG"), nullptr};
        GDALTranslateOptions* options = GDALTranslateOptionsNew(argv, nullptr);
        GDALDatasetH dst = GDALTranslate(out.c_str(), src, options, nullptr);
        // Not needed once the translation has returned, so it is freed before the result is
        // checked, which covers both outcomes.
        GDALTranslateOptionsFree(options);
        if (!dst) {
            state.SkipWithError("gdal translate failed");
        } else {
            // gdaladdo's default: halvings down to one tile.
            int levels[] = {2, 4, 8, 16};
            // The 4 is the length of levels and must change with it. The largest factor brings
            // 8192 x 4096 down to 512 x 256.
            if (GDALBuildOverviews(dst, "NEAREST", 4, levels, 0, nullptr, nullptr, nullptr) != CE_None)
                state.SkipWithError("overviews failed");
            // The close completes the output file and stays inside the timed part; it is reached
            // even if the overviews failed.
            GDALClose(dst);
        }
        GDALClose(src);
    }
    reportRate(state);
}
BENCHMARK(BM_GdalMbtilesPngWithOverviews)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
