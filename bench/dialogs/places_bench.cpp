// Benchmarks of the place database, each beside a peer on the same names:
//   loadPlaceDatabaseFrom (generated file)   seconds and peak memory (VmHWM)
//   searchPlaces, one country, "springfield"  vs  grep -c -i over a UTF-8 dump
//                                                  of that country's names
//                                             vs  SQLite FTS5 (trigram) query
// The place file is the one the build generates (tools/make_places.py).
#include "dialogs/places.h"

#include "platform/platform.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Times loading the place database, then three ways of finding one name in one country. The load
// benchmark is registered first and ends with the database freed; the three after it share the
// copy that loadOnce fills and keeps for the process. The direct search reads that tree, while
// grep and SQLite get their data from it through forEachPlace before their timed loops begin.
// Those three report a "matches" counter, so their results can be set beside their times.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPoolCapacity = 4526205;  // the full editions' pool
constexpr const char* kCommonName = "springfield";
constexpr const char16_t* kCommonName16 = u"springfield";
// The two letters packed into 16 bits, first letter high: 0x55 and 0x53 give 0x5553. It must have
// the same form as countryCode, which it is compared with.
constexpr uint16_t kCountry = uint16_t('U' << 8 | 'S');

// VmHWM of /proc/self/status in MiB (0 when unreadable).
double peakMiB() {
    // The value follows the label in kB, so substr(6) drops "VmHWM:", stod skips the blanks and
    // stops at the unit: 204800 kB gives 200.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Only success is remembered: a failed or empty load is tried again on the next call. Once this
// has returned true, nothing may free the database, because later callers would be told it is
// loaded without a check.
bool loadOnce() {
    static bool loaded = false;
    if (!loaded) loaded = loadPlaceDatabaseFrom(KST_PLACE_FILE, kPoolCapacity) == 0 && acceptedPlaceCount > 0;
    return loaded;
}

// 1-based index of a country in the tree (the search's countryIndex), 0 when absent.
int countryIndexOf(uint16_t code) {
    int i = 1;
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next, ++i)
        if (c->countryCode == code) return i;
    return 0;
}

// Visits places in list order, country by country and region by region. The callback cannot end
// the walk; a return inside it only skips that place.
template <class F>
void forEachPlace(F f) {
    for (PlaceCountryNode* c = placeCountryList; c; c = c->next)
        for (PlaceRegionNode* r = c->firstRegion; r; r = r->next)
            for (PlaceRecord* p = r->firstPlace; p; p = p->next) f(c->countryCode, *p);
}

// ---- Loading ---------------------------------------------------------------------------

void BM_LoadPlaceDatabase(benchmark::State& state) {
    if (!fs::exists(KST_PLACE_FILE)) {
        state.SkipWithError("no generated place file (the build makes it with network access)");
        return;
    }
    freePlaceDatabase();
    // The high-water mark does not fall when memory is freed, so it is read before the first load.
    // load_peak_MiB is then the growth of the peak, and stays 0 if the process had already used
    // more.
    double before = peakMiB();
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = loadPlaceDatabaseFrom(KST_PLACE_FILE, kPoolCapacity);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(rc);
        // Freeing is kept out of the measured time, and it gives the next iteration an empty
        // database to load into.
        state.PauseTiming();
        freePlaceDatabase();
        state.ResumeTiming();
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB();
    state.counters["load_peak_MiB"] = peakMiB() - before;
    // The loop left the database freed, so one more untimed load supplies the place count. The
    // peak was read above, before this load.
    loadPlaceDatabaseFrom(KST_PLACE_FILE, kPoolCapacity);
    state.counters["places"] = double(acceptedPlaceCount);
    freePlaceDatabase();
}
BENCHMARK(BM_LoadPlaceDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Country-wide search ----------------------------------------------------------------

void BM_SearchCountryWide(benchmark::State& state) {
    if (!loadOnce()) {
        state.SkipWithError("no generated place file");
        return;
    }
    PlaceSearchState s;
    s.text = kCommonName16;
    s.countryIndex = countryIndexOf(kCountry);
    std::vector<PlaceSearchResult> results;
    // Room for a result from every accepted place, reserved before timing starts.
    results.reserve(acceptedPlaceCount);
    for (auto _ : state) {
        searchPlaces(s, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["matches"] = double(results.size());
}
BENCHMARK(BM_SearchCountryWide)->Unit(benchmark::kMillisecond);

// The country's places as UTF-8 lines "name,alternate names" (what the search reads).
fs::path writeDump() {
    fs::path file = fs::temp_directory_path() / "kst_bench_places_us.txt";
    std::ofstream out(file, std::ios::binary);
    forEachPlace([&](uint16_t country, const PlaceRecord& p) {
        if (country != kCountry) return;
        out << utf16ToUtf8(p.name);
        // Alternate names share the line of their name, so grep -c, which counts lines, counts a
        // place once even when several of its names match.
        if (p.alternateNames && p.alternateNames[0]) out << ',' << utf16ToUtf8(p.alternateNames);
        out << '\n';
    });
    return out ? file : fs::path();
}

// grep -c -i as its own process over the dump, timed from spawn to exit.
void BM_GrepCountCountryDump(benchmark::State& state) {
    if (!loadOnce()) {
        state.SkipWithError("no generated place file");
        return;
    }
    fs::path dump = writeDump();
    std::string file = dump.string();
    char* argv[] = {const_cast<char*>("grep"), const_cast<char*>("-c"), const_cast<char*>("-i"),
                    const_cast<char*>(kCommonName), file.data(), nullptr};
    long matches = -1;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) break;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end, or the read below would never see end of file when
        // grep prints nothing.
        close(fds[1]);
        char buf[64] = {};
        // One read is enough for the single short number grep prints. The last byte of the zeroed
        // buffer is left alone, so strtol finds a terminated string.
        ssize_t n = rc == 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        int status = 0;
        // Reaps the child inside the timed loop. Success is judged by the output and not by
        // status, since grep exits with 1 when the count is 0.
        if (rc == 0) waitpid(pid, &status, 0);
        if (rc != 0 || n <= 0) {
            state.SkipWithError("grep did not run");
            break;
        }
        matches = std::strtol(buf, nullptr, 10);
    }
    state.counters["matches"] = double(matches);
    fs::remove(dump);
}
BENCHMARK(BM_GrepCountCountryDump)->Unit(benchmark::kMillisecond);

// ---- SQLite FTS5 ------------------------------------------------------------------------

// Every place of the database in an in-memory FTS5 table (trigram tokenizer:
// case-insensitive substring matches, as the search's containment mode).
sqlite3* buildFtsTable() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return nullptr;
    // BEGIN puts all the inserts into one transaction; otherwise each would be committed by
    // itself. Without FTS5 or the trigram tokenizer this call fails, and the function returns
    // null.
    bool ok = sqlite3_exec(db, "CREATE VIRTUAL TABLE places USING fts5(name, alternates, country UNINDEXED,"
                               " tokenize='trigram'); BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO places VALUES (?, ?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    forEachPlace([&](uint16_t country, const PlaceRecord& p) {
        if (!ok) return;
        std::string name = utf16ToUtf8(p.name), alt = utf16ToUtf8(p.alternateNames ? p.alternateNames : u"");
        // SQLITE_TRANSIENT makes SQLite copy the text, as both strings end with this callback.
        sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, alt.c_str(), int(alt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, country);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void BM_Fts5CountryQuery(benchmark::State& state) {
    if (!loadOnce()) {
        state.SkipWithError("no generated place file");
        return;
    }
    auto t0 = std::chrono::steady_clock::now();
    sqlite3* db = buildFtsTable();
    double buildS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sqlite3_stmt* query = nullptr;
    // A null db skips the prepare and takes the same error path, where sqlite3_close accepts null.
    if (!db || sqlite3_prepare_v2(db, "SELECT count(*) FROM places WHERE places MATCH ?1 AND country = ?2", -1,
                                  &query, nullptr) != SQLITE_OK) {
        state.SkipWithError("SQLite has no FTS5 trigram tokenizer");
        sqlite3_close(db);
        return;
    }
    // The double quotes make the word an FTS5 string, matched as a run of consecutive trigrams:
    // the 11 letters give 9, from "spr" to "eld".
    std::string phrase = std::string("\"") + kCommonName + "\"";
    long matches = -1;
    for (auto _ : state) {
        // SQLITE_STATIC avoids a copy; phrase outlives the loop.
        sqlite3_bind_text(query, 1, phrase.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(query, 2, kCountry);
        if (sqlite3_step(query) == SQLITE_ROW) matches = sqlite3_column_int(query, 0);
        sqlite3_reset(query);
    }
    state.counters["matches"] = double(matches);
    state.counters["build_s"] = buildS;
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(query);
    sqlite3_close(db);
}
BENCHMARK(BM_Fts5CountryQuery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
