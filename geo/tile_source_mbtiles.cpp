// Driver "mbtiles": tiles from an MBTiles (SQLite) store, rows in TMS order.
#include "geo/tile_source_drivers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace geo {

namespace {

// Serves single tiles out of an SQLite database, either by a one-shot read on a caller's
// connection or through a source object that keeps its own connection. Opening settles format,
// profile and level range from the options and the store, and keeps the connection only when all
// of that succeeds; until then reads answer Failed. Later reads turn the key's row around and go
// through one statement, prepared once and reused. Both ways share the query text and the same
// bind, step and copy routine, and a mutex keeps calls on one source from overlapping.
const char* const kTileQuery = "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?";

// Reads through a statement of kTileQuery, which is reset after use.
TileStatus readTile(sqlite3_stmt* query, int zoom, int column, int row, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!query) return TileStatus::Failed;
    TileStatus result = TileStatus::Failed;
    if (sqlite3_bind_int(query, 1, zoom) == SQLITE_OK && sqlite3_bind_int(query, 2, column) == SQLITE_OK &&
        sqlite3_bind_int(query, 3, row) == SQLITE_OK) {
        int rc = sqlite3_step(query);
        if (rc == SQLITE_ROW) {
            // SQLite owns the blob and may drop it at the next step or reset, so the bytes are
            // copied out before the reset below. A zero-length blob comes back as a null pointer.
            const void* data = sqlite3_column_blob(query, 0);
            int n = sqlite3_column_bytes(query, 0);
            if (n > 0 && data) {
                bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
                result = TileStatus::Ok;
            } else {
                result = TileStatus::Missing;  // an empty blob holds no tile
            }
        } else if (rc == SQLITE_DONE) {
            result = TileStatus::Missing;
        }
    }
    sqlite3_reset(query);  // ends the read, so the store is not held between tiles
    sqlite3_clear_bindings(query);
    return result;
}

}  // namespace

// Prepares and finalizes its own statement in each call, so none is left on the caller's
// connection to hinder closing it.
TileStatus readMBTilesTile(sqlite3* db, int zoom, int column, int row, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!db) return TileStatus::Failed;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, kTileQuery, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return TileStatus::Failed;
    }
    const TileStatus result = readTile(st, zoom, column, row, bytes);
    sqlite3_finalize(st);
    return result;
}

namespace {

class MBTilesSource : public TileSource {
public:
    explicit MBTilesSource(const TileSourceOptions& options) : options_(options) {}
    ~MBTilesSource() override {
        // The statement goes before the connection, since sqlite3_close refuses to close while one
        // is left. Finalizing null does nothing, so a source that never read a tile needs no
        // check.
        sqlite3_finalize(tileQuery_);
        if (db_) sqlite3_close(db_);
    }

    TileStatus open() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (db_) return TileStatus::Ok;
        const std::string& path = options_.url().get();
        if (path.empty()) return TileStatus::Failed;
        sqlite3* db = nullptr;
        // NOMUTEX leaves out SQLite's own locking of the connection, which relies on mutex_ being
        // held wherever db_ is used.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
            return TileStatus::Failed;
        }
        if (!readMetadata(db) || !readLevels(db)) {
            sqlite3_close(db);
            return TileStatus::Failed;
        }
        // Set last, so a failed open leaves db_ null and can be tried again.
        db_ = db;
        return TileStatus::Ok;
    }

    TileStatus readTileBytes(const TileKey& key, std::vector<uint8_t>& bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!db_) return TileStatus::Failed;
        if (!tileQuery_ &&
            sqlite3_prepare_v3(db_, kTileQuery, -1, SQLITE_PREPARE_PERSISTENT, &tileQuery_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(tileQuery_);
            tileQuery_ = nullptr;
            return TileStatus::Failed;
        }
        // Keys count rows from the north and the store from the south: with 8 rows at a level,
        // key.y 0 becomes row 7 and key.y 7 becomes row 0.
        int storeRow = int(tilesHigh(*profile_, key.level) - 1 - key.y);
        return readTile(tileQuery_, int(key.level), int(key.x), storeRow, bytes);
    }

private:
    // Format and profile from the metadata unless the options name them. A
    // store without a "profile" row is a Web-Mercator store.
    bool readMetadata(sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, value FROM metadata", -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        std::string metaFormat, metaProfile;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const char* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // An SQL NULL comes back as a null pointer, which neither strcmp nor std::string
            // accepts.
            if (!name || !value) continue;
            if (std::strcmp(name, "format") == 0) metaFormat = value;
            if (std::strcmp(name, "profile") == 0) metaProfile = value;
        }
        sqlite3_finalize(st);
        // The loop also ends on a read error, and only SQLITE_DONE means that every row was seen.
        if (rc != SQLITE_DONE) return false;
        format_ = lowerAscii(options_.format().isSet() ? options_.format().get() : metaFormat);
        std::string profileName = options_.profile().isSet() ? options_.profile().get() : metaProfile;
        const Profile* p = profileName.empty() ? &profileOf(ProfileKind::SphericalMercator) : profileByName(profileName);
        if (!p || format_.empty()) return false;
        profile_ = p;
        return true;
    }

    bool readLevels(sqlite3* db) {
        minLevel_ = options_.minLevel().isSet() ? options_.minLevel().get() : 0;
        maxLevel_ = options_.maxLevel().isSet() ? options_.maxLevel().get() : 19;
        if (!options_.computeLevels().get()) return true;
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles", -1, &st, nullptr) ==
                      SQLITE_OK &&
                  sqlite3_step(st) == SQLITE_ROW;
        // MIN and MAX give one row even for an empty table, but with NULL values; the type check
        // then keeps the defaults 0 and 19.
        if (ok && sqlite3_column_type(st, 0) == SQLITE_INTEGER) {
            // A level set in the options wins over the store. Clamping at 0 keeps a negative
            // zoom_level from wrapping to a huge unsigned number.
            if (!options_.minLevel().isSet()) minLevel_ = uint32_t(std::max(0, sqlite3_column_int(st, 0)));
            if (!options_.maxLevel().isSet()) maxLevel_ = uint32_t(std::max(0, sqlite3_column_int(st, 1)));
        }
        sqlite3_finalize(st);
        return ok;
    }

    MBTilesTileSourceOptions options_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* tileQuery_ = nullptr;  // prepared at the first read, kept
};

}  // namespace

std::unique_ptr<TileSource> makeMBTilesSource(const TileSourceOptions& options) {
    return std::make_unique<MBTilesSource>(options);
}

}  // namespace geo
