// MBTiles store: the one place where the file layout of map and elevation
// stores is fixed (tables, index, metadata rows).
#include "maps/maps.h"

#include "geo/geo.h"
#include "platform/platform.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Any other openMode value takes the read-only path, where no insert statement is prepared, so
// tileInsert_ stays null and putTile, putTiles and optimize return false.
constexpr uint8_t kCreateMode = 1;
constexpr size_t kUtf8Capacity = 1024;  // path and name buffers, terminator included

// Run in this order, since the index needs the tiles table. The unique index is what makes putTile
// refuse a second tile with the same zoom, column and row.
const char* const kSchema[] = {
    "CREATE TABLE metadata (name text, value text)",
    "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob)",
    "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)",
};
const char kMetadataInsert[] = "INSERT INTO metadata (name, value) VALUES (?, ?);";
const char kTileInsert[] =
    "INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) VALUES (?, ?, ?, ?);";

// UTF-16 text as UTF-8 cut to at most 1023 bytes on a character boundary.
std::string utf8Limited(const char16_t* s) {
    std::string u = utf16ToUtf8(s);
    if (u.size() < kUtf8Capacity) return u;
    // Backs up while the first byte to be dropped is a continuation byte (10xxxxxx). If a
    // three-byte character fills bytes 1022 to 1024, n goes from 1023 to 1022 and the whole
    // character is left out.
    size_t n = kUtf8Capacity - 1;
    while (n > 0 && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
    return u.substr(0, n);
}

// Flushes a file or folder to disk; false when it cannot.
bool syncPath(const std::filesystem::path& p, bool folder) {
    // A folder cannot be opened for writing, so it is opened read-only just to have a descriptor
    // for fsync.
    int fd = ::open(p.c_str(), folder ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

MBTilesStore::MBTilesStore(const char16_t* path, const char16_t* name, uint8_t openMode, uint8_t mercator,
                           double west, double south, double east, double north)
    : openMode_(openMode) {
    std::string native = utf8Limited(path);
    // Done on the UTF-8 bytes, which is sound because every byte of a multi-byte character is 0x80
    // or above and cannot equal a backslash.
    for (auto& c : native)
        if (c == '\\') c = '/';
    path_ = native;
    // The early returns up to the create branch's open leave status_ at its initial OpenFailed.
    if (path_.empty()) return;
    if (openMode != kCreateMode) {
        // SQLite opens a file lazily, so the query on sqlite_master forces a first read and a file
        // that is not a database fails here. NOMUTEX means the connection does no locking of its
        // own: one store must not be used by two threads at once.
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed; closing null does nothing.
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        status_ = StoreStatus::Ok;
        return;
    }
    tempPath_ = path_;
    // Appended to the name, not added as a folder: "maps/a.db" becomes "maps/a.db.part". Staying
    // in the same folder keeps the final rename within one file system.
    tempPath_ += ".part";
    std::error_code ec;
    // A leftover from an interrupted import would already hold the tables and make CREATE TABLE
    // fail.
    std::filesystem::remove(tempPath_, ec);
    if (sqlite3_open_v2(tempPath_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    if (!createSchema(utf8Limited(name), mercator != 0, west, south, east, north) ||
        sqlite3_prepare_v2(db_, kTileInsert, -1, &tileInsert_, nullptr) != SQLITE_OK) {
        // Finalizing null is harmless, so this serves both a failed schema and a failed prepare.
        // Closing the connection also rolls back a transaction createSchema left open.
        sqlite3_finalize(tileInsert_);
        tileInsert_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
        std::filesystem::remove(tempPath_, ec);
        status_ = StoreStatus::WriteFailed;
        return;
    }
    status_ = StoreStatus::Ok;
}

// The connection is closed but a store being created is not moved into
// place: only close() finishes a file.
MBTilesStore::~MBTilesStore() {
    // After close() the handle is null, so a finished store is left untouched here.
    if (!db_) return;
    sqlite3_finalize(tileInsert_);
    sqlite3_close(db_);
    if (openMode_ == kCreateMode) {
        std::error_code ec;
        std::filesystem::remove(tempPath_, ec);
    }
}

bool MBTilesStore::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool MBTilesStore::createSchema(const std::string& name, bool mercator, double w, double s, double e, double n) {
    // The file is a temporary one until close(): the journal may live in
    // memory and nothing needs syncing before the final fsync and rename.
    if (!exec("PRAGMA synchronous = OFF") || !exec("PRAGMA journal_mode = MEMORY") || !exec("BEGIN")) return false;
    for (const char* sql : kSchema)
        if (!exec(sql)) return false;
    // A geodetic range that crosses the date line is widened to the whole globe: west 170 and east
    // 190 become -180 and 180. Mercator bounds are written as given.
    if (!mercator && (w < -180.0 || e > 180.0)) {
        w = -180.0;
        e = 180.0;
    }
    char bounds[512];
    std::snprintf(bounds, sizeof bounds, "%.25f,%.25f,%.25f,%.25f", w, s, e, n);
    struct Row {
        const char* name;
        std::string value;
    };
    const Row rows[] = {
        {"name", name},
        {"type", "overlay"},
        {"version", "1.0.0"},
        {"description", "Map created with Kestrane / Quillmarch"},
        {"format", "jxl"},
        {"profile", "global-geodetic"},
        {"bounds", bounds},
    };
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, kMetadataInsert, -1, &st, nullptr) == SQLITE_OK;
    for (const Row& r : rows) {
        if (!ok) break;
        // A Mercator store gets no profile row, since the value listed above holds only for the
        // geodetic grid.
        if (mercator && std::strcmp(r.name, "profile") == 0) continue;
        sqlite3_reset(st);
        ok = sqlite3_bind_text(st, 1, r.name, -1, SQLITE_STATIC) == SQLITE_OK &&
             sqlite3_bind_text(st, 2, r.value.c_str(), int(r.value.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return ok && exec("COMMIT");
}

bool MBTilesStore::putTile(const void* data, int size, int zoom, int column, int row) {
    if (!tileInsert_ || !data || size <= 0) return false;
    sqlite3_reset(tileInsert_);
    bool ok = sqlite3_bind_int(tileInsert_, 1, zoom) == SQLITE_OK &&
              sqlite3_bind_int(tileInsert_, 2, column) == SQLITE_OK &&
              sqlite3_bind_int(tileInsert_, 3, row) == SQLITE_OK &&
              sqlite3_bind_blob(tileInsert_, 4, data, size, SQLITE_STATIC) == SQLITE_OK &&
              sqlite3_step(tileInsert_) == SQLITE_DONE;
    // Resetting ends the insert even after a failure; a write statement still pending would make
    // the COMMIT in putTiles fail.
    sqlite3_reset(tileInsert_);
    sqlite3_clear_bindings(tileInsert_);  // the blob is the caller's
    return ok;
}

bool MBTilesStore::putTiles(const TileBlob* tiles, size_t count) {
    if (!tileInsert_ || (!tiles && count > 0) || !exec("BEGIN")) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!putTile(tiles[i].data, tiles[i].size, tiles[i].zoom, tiles[i].column, tiles[i].row)) {
            // One refused tile, such as a duplicate, undoes the tiles of this batch stored before
            // it.
            exec("ROLLBACK");
            return false;
        }
    }
    if (exec("COMMIT")) return true;
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
    exec("ROLLBACK");
    return false;
}

bool MBTilesStore::readTile(int zoom, int column, int row, std::vector<uint8_t>& bytes) {
    return geo::readMBTilesTile(db_, zoom, column, row, bytes) == geo::TileStatus::Ok;
}

MBTilesStore::TileRead MBTilesStore::readTileChecked(int zoom, int column, int row, std::vector<uint8_t>& bytes) {
    switch (geo::readMBTilesTile(db_, zoom, column, row, bytes)) {
    case geo::TileStatus::Ok: return TileRead::Found;
    case geo::TileStatus::Missing: return TileRead::Absent;
    default: return TileRead::Failed;
    }
}

uint8_t* MBTilesStore::getTile(int* size, int zoom, int column, int row) {
    if (size) *size = 0;
    std::vector<uint8_t> bytes;
    if (!size || !readTile(zoom, column, row, bytes) || bytes.size() > size_t(INT32_MAX)) return nullptr;
    *size = int(bytes.size());
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size()));
    if (copy) std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// VACUUM cannot run inside a transaction, so this belongs between putTiles calls, not within one.
bool MBTilesStore::optimize() { return tileInsert_ && exec("ANALYZE") && exec("VACUUM"); }

bool MBTilesStore::close() {
    if (!db_) return false;
    bool created = openMode_ == kCreateMode;
    // sqlite3_close refuses with SQLITE_BUSY while a statement is still prepared.
    sqlite3_finalize(tileInsert_);
    tileInsert_ = nullptr;
    bool ok = sqlite3_close(db_) == SQLITE_OK;
    db_ = nullptr;
    status_ = StoreStatus::Closed;
    if (!created) return ok;
    std::error_code ec;
    // The contents are flushed before the rename, so that after a power cut the final name does
    // not point to data that never reached the disk.
    ok = ok && syncPath(tempPath_, false);
    if (ok) std::filesystem::rename(tempPath_, path_, ec);
    ok = ok && !ec;
    // Syncing the folder makes the rename itself durable. Its result does not change the return
    // value, as the store is already in place.
    if (ok) syncPath(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path("."), true);
    else std::filesystem::remove(tempPath_, ec);
    return ok;
}
