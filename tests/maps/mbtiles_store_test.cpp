// MBTiles store: the exact SQL layout and metadata rows, tile reads and
// writes, transactions, failures reported, and broken files.
#include "maps/maps.h"

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Writes MBTiles files through MBTilesStore and reads them back, partly through the store and
// partly with plain SQLite, so that the file itself is checked and not just the class's view of
// it. A new store is built beside its final path and appears there on a successful close, so
// query() is of use only after close(). If the file cannot be opened or the statement prepared,
// query() returns no rows, which fails the comparisons made here. Each test works in its own
// temporary folder.
Rows query(const fs::path& file, const char* sql) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // SQLite converts numbers to text here, so a count of 50 is compared as "50". The
                // pointer is valid only until the next step, hence the copy into the row.
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            rows.push_back(row);
        }
    // Finalizing comes before closing, because sqlite3_close refuses while a statement is open.
    // After a failed prepare the pointer is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

class MBTilesStoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = kst_test::makeTempFolder("kst_mbtiles"); }
    void TearDown() override { fs::remove_all(dir_); }
    std::u16string path16(const char* name) { return programPath(dir_ / name); }
    fs::path dir_;
};

TEST_F(MBTilesStoreTest, CreateWritesTheExactLayoutAndMetadata) {
    // Both cases pass the same corners. The geodetic one gains a profile row and gets -180 and 180
    // as its longitudes in place of -180.5 and 179; the Mercator one keeps the values as given.
    // Latitudes are kept in both. The halves and quarters are exact in binary, so the long
    // decimals end in zeros.
    struct Case {
        uint8_t mercator;
        double west, east;
        Rows metadata;
    } cases[] = {
        {0, -180.5, 179.0,
         {{"name", "Wörld"}, {"type", "overlay"}, {"version", "1.0.0"},
          {"description", "Map created with Kestrane / Quillmarch"}, {"format", "jxl"},
          {"profile", "global-geodetic"},
          {"bounds", "-180.0000000000000000000000000,-60.5000000000000000000000000,"
                     "180.0000000000000000000000000,75.2500000000000000000000000"}}},
        {1, -180.5, 179.0,
         {{"name", "Wörld"}, {"type", "overlay"}, {"version", "1.0.0"},
          {"description", "Map created with Kestrane / Quillmarch"}, {"format", "jxl"},
          {"bounds", "-180.5000000000000000000000000,-60.5000000000000000000000000,"
                     "179.0000000000000000000000000,75.2500000000000000000000000"}}},
    };
    for (const auto& c : cases) {
        fs::path file = dir_ / (c.mercator ? "m.mbtiles" : "g.mbtiles");
        MBTilesStore store(programPath(file).c_str(), u"Wörld", 1, c.mercator, c.west, -60.5, c.east, 75.25);
        ASSERT_EQ(store.status(), StoreStatus::Ok);
        EXPECT_FALSE(fs::exists(file));  // written beside it until close
        ASSERT_TRUE(store.close());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file.string() + ".part"));
        // sqlite_master keeps the text of the CREATE statements, so a change in their wording or
        // spacing fails here. Ordering by rowid also fixes the order in which they were created.
        EXPECT_EQ(query(file, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid"),
                  (Rows{{"table", "metadata", "CREATE TABLE metadata (name text, value text)"},
                        {"table", "tiles",
                         "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)"},
                        {"index", "tile_index", "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)"}}));
        EXPECT_EQ(query(file, "SELECT name, value FROM metadata ORDER BY rowid"), c.metadata);
    }
}

TEST_F(MBTilesStoreTest, TilesRoundTripAndDuplicatesAreRefused) {
    std::u16string p = path16("t.mbtiles");
    {
        // The inner scope ends the writer before the reader below opens the same path.
        MBTilesStore store(p.c_str(), u"t", 1, 0, -180, -90, 180, 90);
        const uint8_t a[] = {1, 2, 3}, b[] = {9, 9};
        EXPECT_TRUE(store.putTile(a, 3, 4, 5, 6));
        EXPECT_FALSE(store.putTile(b, 2, 4, 5, 6));  // same key: refused, first kept
        EXPECT_FALSE(store.putTile(nullptr, 2, 4, 5, 7));
        // Starting at -1 tells an untouched size from both possible results, 3 for a hit and 0 for
        // a miss.
        int size = -1;
        uint8_t* got = store.getTile(&size, 4, 5, 6);  // readable while being written
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(size, 3);
        // The caller owns the returned buffer and releases it with free, not delete.
        std::free(got);
        EXPECT_TRUE(store.optimize());
        EXPECT_TRUE(store.close());
    }
    // With the third argument 0 the store opens an existing file for reading, so the name and
    // bounds are just fillers.
    MBTilesStore reader(p.c_str(), u"", 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(reader.status(), StoreStatus::Ok);
    int size = -1;
    uint8_t* got = reader.getTile(&size, 4, 5, 6);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + size), (std::vector<uint8_t>{1, 2, 3}));
    std::free(got);
    size = -1;
    EXPECT_EQ(reader.getTile(&size, 4, 5, 7), nullptr);
    EXPECT_EQ(size, 0);
    const uint8_t c[] = {5};
    EXPECT_FALSE(reader.putTile(c, 1, 0, 0, 0));  // read-only
    EXPECT_TRUE(reader.close());                  // no statement left open
}

TEST_F(MBTilesStoreTest, BulkWritesAreOneTransaction) {
    std::u16string p = path16("bulk.mbtiles");
    MBTilesStore store(p.c_str(), u"bulk", 1, 0, -180, -90, 180, 90);
    // The tile entries below take raw pointers into these buffers, so the buffers must stay alive
    // and unchanged until putTiles returns.
    std::vector<std::vector<uint8_t>> blobs;
    for (int i = 0; i < 50; ++i) blobs.push_back(std::vector<uint8_t>(size_t(10 + i), uint8_t(i)));
    std::vector<MBTilesStore::TileBlob> tiles;
    // Index i becomes column i % 8 and row i / 8, which gives 50 different keys in rows 0 to 6 of
    // level 3.
    for (int i = 0; i < 50; ++i) tiles.push_back({blobs[size_t(i)].data(), int(blobs[size_t(i)].size()), 3, i % 8, i / 8});
    EXPECT_TRUE(store.putTiles(tiles.data(), tiles.size()));
    // A batch with a duplicate key stores nothing of the batch.
    std::vector<MBTilesStore::TileBlob> clash = {{blobs[0].data(), 10, 4, 0, 0}, {blobs[1].data(), 11, 3, 0, 0}};
    // The new level 4 tile comes first and the repeated key 3/0/0 second, so the count stays at 50
    // only if the insert that already worked is undone.
    EXPECT_FALSE(store.putTiles(clash.data(), clash.size()));
    ASSERT_TRUE(store.close());
    fs::path file = dir_ / "bulk.mbtiles";
    EXPECT_EQ(query(file, "SELECT count(*) FROM tiles"), (Rows{{"50"}}));
    // Column 1 of row 6 is index 6 * 8 + 1 = 49, whose buffer is 10 + 49 = 59 bytes long.
    EXPECT_EQ(query(file, "SELECT length(tile_data) FROM tiles WHERE zoom_level = 3 AND tile_column = 1 AND tile_row = 6"),
              (Rows{{"59"}}));
}

TEST_F(MBTilesStoreTest, AnUnfinishedStoreNeverReplacesAGoodOne) {
    std::u16string p = path16("keep.mbtiles");
    {
        MBTilesStore good(p.c_str(), u"good", 1, 0, -180, -90, 180, 90);
        const uint8_t a[] = {7};
        ASSERT_TRUE(good.putTile(a, 1, 0, 0, 0));
        ASSERT_TRUE(good.close());
    }
    {
        MBTilesStore abandoned(p.c_str(), u"new", 1, 0, -180, -90, 180, 90);
        // Shows that the second store did open, so the old file survives because close() was left
        // out and not because opening failed.
        ASSERT_EQ(abandoned.status(), StoreStatus::Ok);
    }  // deleted without close: discarded
    fs::path file = dir_ / "keep.mbtiles";
    EXPECT_EQ(query(file, "SELECT value FROM metadata WHERE name = 'name'"), (Rows{{"good"}}));
    // Giving up a store has to remove its partial file too, or it would be left beside the good
    // one.
    EXPECT_FALSE(fs::exists(file.string() + ".part"));
}

TEST_F(MBTilesStoreTest, BrokenAndMissingFilesFailWithoutCrashing) {
    fs::path stores = kst_test::testStores();
    ASSERT_FALSE(stores.empty());
    // An SQLite file header is 100 bytes long and this file has 15. The temporary stream closes at
    // the end of the statement, so the text is on disk before the store looks at it.
    std::ofstream(dir_ / "short.mbtiles") << "SQLite format 3";  // a header cut short
    const std::u16string paths[] = {
        programPath(stores / "broken.mbtiles"), path16("short.mbtiles"), path16("absent.mbtiles"), path16(""),
    };
    // The empty name resolves to the temporary folder itself, so a directory is among the paths
    // tried. After a failed open the object must still answer calls: no tile, size 0, and false
    // from close().
    for (const auto& p : paths) {
        MBTilesStore store(p.c_str(), u"", 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(store.status(), StoreStatus::OpenFailed) << utf16ToUtf8(p);
        int size = -1;
        EXPECT_EQ(store.getTile(&size, 0, 0, 0), nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_FALSE(store.close());
    }
    // A store that cannot be created (its folder does not exist) says so.
    MBTilesStore nowhere(path16("no/such/folder/x.mbtiles").c_str(), u"x", 1, 0, -180, -90, 180, 90);
    EXPECT_EQ(nowhere.status(), StoreStatus::OpenFailed);
    const uint8_t a[] = {1};
    // Writing to a store that never opened reports failure, and so does closing it.
    EXPECT_FALSE(nowhere.putTile(a, 1, 0, 0, 0));
    EXPECT_FALSE(nowhere.close());
}

}  // namespace
