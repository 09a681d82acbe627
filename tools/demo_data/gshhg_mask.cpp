// gshhg_mask.cpp: the binned GSHHG shoreline file read with libnetcdf and
// walked into a raster of levels (see gshhg_mask.h for the layout and the rule).
#include "tools/demo_data/gshhg_mask.h"

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gshhg {

namespace {

// Pieces of this level are walked as ordinary level-1 coast. Left at 5, a crossing from sea would
// give 5 and the way back out 4, neither of which is a level the raster may hold.
constexpr uint8_t kIceFrontLevel = 5;
constexpr uint8_t kGroundingLineLevel = 6;
constexpr double kPointUnits = 65535.0;  // relative coordinates: 1/65535 of the bin's edge

// A run of consecutive points in the shared u and v arrays of BinnedShores. Pieces own no points,
// so an index here is only meaningful together with those arrays.
struct Piece {
    uint8_t level;
    int firstPoint, points;
};

// Three tables lead from bin to line: firstPiece and pieceCount, indexed by row * columns +
// column, select a range of pieces, and each piece selects a range of u and v. readShores checks
// both ranges once, so the walking functions index without checks of their own.
struct BinnedShores {
    int binMinutes = 0, columns = 0, rows = 0;
    std::vector<int32_t> firstPiece;
    std::vector<int16_t> cornerLevels, pieceCount;
    std::vector<Piece> pieces;
    std::vector<double> u, v;   // point coordinates in the bin, 0..1 from its south-west corner
};

class NcFile {
public:
    explicit NcFile(const std::string& path) { ok_ = nc_open(path.c_str(), NC_NOWRITE, &id_) == NC_NOERR; }
    ~NcFile() {
        if (ok_) nc_close(id_);
    }
    bool ok() const { return ok_; }
    // The whole variable, or an empty vector when it is missing or of another size class.
    template <class T>
    std::vector<T> read(const char* name) const {
        // A scalar variable has no dimensions, so its length stays 1. Variables with more than one
        // dimension are refused before their dimension ids are fetched, and a failure at any step
        // gives an empty vector, which the size checks in readShores rely on.
        int var = 0, dims[NC_MAX_VAR_DIMS] = {}, ndims = 0;
        if (nc_inq_varid(id_, name, &var) != NC_NOERR || nc_inq_varndims(id_, var, &ndims) != NC_NOERR ||
            ndims > 1 || nc_inq_vardimid(id_, var, dims) != NC_NOERR)
            return {};
        size_t length = 1;
        if (ndims == 1 && nc_inq_dimlen(id_, dims[0], &length) != NC_NOERR) return {};
        std::vector<T> out(length);
        // Stays an error unless one of the element sizes below matches, so an unsupported T also
        // ends in an empty vector.
        int status = NC_EBADTYPE;
        if constexpr (sizeof(T) == 4) status = nc_get_var_int(id_, var, reinterpret_cast<int*>(out.data()));
        if constexpr (sizeof(T) == 2) status = nc_get_var_short(id_, var, reinterpret_cast<short*>(out.data()));
        if constexpr (sizeof(T) == 1) status = nc_get_var_schar(id_, var, reinterpret_cast<signed char*>(out.data()));
        if (status != NC_NOERR) out.clear();
        return out;
    }
    int scalar(const char* name) const {
        std::vector<int32_t> v = read<int32_t>(name);
        // -1 stands for missing or not single, which the caller's test for positive values
        // refuses.
        return v.size() == 1 ? v[0] : -1;
    }

private:
    int id_ = -1;
    bool ok_ = false;
};

bool readShores(const std::string& file, BinnedShores& s, std::string& error) {
    NcFile nc(file);
    if (!nc.ok()) return error = "cannot open " + file + " as a netCDF file", false;
    s.binMinutes = nc.scalar("Bin_size_in_minutes");
    s.columns = nc.scalar("N_bins_in_360_longitude_range");
    s.rows = nc.scalar("N_bins_in_180_degree_latitude_range");
    // The bins must tile the globe exactly: 60 minutes needs 360 columns and 180 rows. It follows
    // that there are always twice as many columns as rows, hence at least two.
    if (s.binMinutes <= 0 || s.columns <= 0 || s.rows <= 0 || s.binMinutes * s.columns != 360 * 60 ||
        s.binMinutes * s.rows != 180 * 60)
        return error = file + " holds no binned shoreline grid", false;
    s.firstPiece = nc.read<int32_t>("Id_of_first_segment_in_a_bin");
    s.cornerLevels = nc.read<int16_t>("Embedded_node_levels_in_a_bin");
    s.pieceCount = nc.read<int16_t>("N_segments_in_a_bin");
    const std::vector<int32_t> info = nc.read<int32_t>("Embedded_npts_levels_exit_entry_for_a_segment");
    const std::vector<int32_t> firstPoint = nc.read<int32_t>("Id_of_first_point_in_a_segment");
    const std::vector<int16_t> du = nc.read<int16_t>("Relative_longitude_from_SW_corner_of_bin");
    const std::vector<int16_t> dv = nc.read<int16_t>("Relative_latitude_from_SW_corner_of_bin");
    const size_t bins = size_t(s.columns) * size_t(s.rows);
    if (s.firstPiece.size() != bins || s.cornerLevels.size() != bins || s.pieceCount.size() != bins ||
        info.size() != firstPoint.size() || du.size() != dv.size())
        return error = file + ": the bin, segment or point tables do not match", false;
    // The sum is taken in size_t, so a large first index and count cannot wrap round and pass the
    // test.
    for (size_t b = 0; b < bins; ++b)
        if (s.firstPiece[b] < 0 || s.pieceCount[b] < 0 || size_t(s.firstPiece[b]) + size_t(s.pieceCount[b]) > info.size())
            return error = file + ": a bin names segments past the table", false;
    s.pieces.resize(info.size());
    // Worked example: 5248 is 10 * 512 + 2 * 64, so it unpacks to 10 points of level 2. The
    // unsigned casts make the shifts bring in zeros even when the stored int is negative.
    for (size_t k = 0; k < info.size(); ++k) {
        // Bits 9 and up: point count; bits 6-8: level; bits 0-5: entry and exit sides.
        const Piece p{uint8_t((uint32_t(info[k]) >> 6) & 7u), firstPoint[k], int(uint32_t(info[k]) >> 9)};
        if (p.firstPoint < 0 || p.points < 0 || size_t(p.firstPoint) + size_t(p.points) > du.size())
            return error = file + ": a segment names points past the table", false;
        s.pieces[k] = p;
    }
    s.u.resize(du.size());
    s.v.resize(dv.size());
    for (size_t k = 0; k < du.size(); ++k) {
        // The file's values are unsigned but were read as signed shorts. The cast restores the
        // upper half of the range: a stored -1 is 65535 and becomes 1.0, the far edge of the bin.
        s.u[k] = uint16_t(du[k]) / kPointUnits;
        s.v[k] = uint16_t(dv[k]) / kPointUnits;
    }
    return true;
}

// Level after crossing a level-L line.
uint8_t crossLine(uint8_t level, uint8_t line) { return level == line ? uint8_t(line - 1) : line; }

using Hits = std::vector<std::pair<double, uint8_t>>;   // (place along the path, line level)

// Scratch space of the row walk, kept from row to row.
struct Rows {
    // Place is a fraction of the path in levelFromCorner but a u coordinate in walkRun, so each of
    // them clears the list before filling it.
    Hits hits;
    std::vector<double> us;
};

// Calls f(level, ax, ay, bx, by) for every drawn edge of the bin's lines.
template <class F>
void forEachEdge(const BinnedShores& s, size_t bin, F&& f) {
    const int32_t first = s.firstPiece[bin];
    for (int32_t k = first; k < first + s.pieceCount[bin]; ++k) {
        const Piece& p = s.pieces[size_t(k)];
        // Level 0 has to be skipped too: crossLine from level 0 over a line of level 0 would wrap
        // to 255.
        if (p.level == kGroundingLineLevel || p.level == 0) continue;
        const uint8_t level = p.level == kIceFrontLevel ? 1 : p.level;
        // The points form an open line: the last is not joined to the first, and a piece of fewer
        // than two points gives no edge.
        for (int i = p.firstPoint; i + 1 < p.firstPoint + p.points; ++i)
            f(level, s.u[size_t(i)], s.v[size_t(i)], s.u[size_t(i) + 1], s.v[size_t(i) + 1]);
    }
}

uint8_t applyHits(uint8_t level, Hits& hits) {
    std::sort(hits.begin(), hits.end());
    for (const auto& h : hits) level = crossLine(level, h.second);
    return level;
}

// Level at (u, v) of the bin: its south-west corner's level carried along the straight path.
uint8_t levelFromCorner(const BinnedShores& s, size_t bin, double u, double v, Hits& hits) {
    hits.clear();
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    forEachEdge(s, bin, [&](uint8_t level, double ax, double ay, double bx, double by) {
        // d1 and d2 tell on which side of the edge the corner and the target lie, d3 and d4 on
        // which side of the path the edge's ends lie. Both pairs must differ for a crossing. The
        // divisor d1 - d2 is then never zero, and d1 = 0.2 with d2 = -0.6 puts the hit a quarter
        // of the way along.
        const double d1 = side(ax, ay, bx, by, 0.0, 0.0), d2 = side(ax, ay, bx, by, u, v);
        const double d3 = side(0.0, 0.0, u, v, ax, ay), d4 = side(0.0, 0.0, u, v, bx, by);
        if ((d1 > 0) != (d2 > 0) && (d3 > 0) != (d4 > 0)) hits.emplace_back(d1 / (d1 - d2), level);
    });
    const uint8_t corner = uint8_t((uint16_t(s.cornerLevels[bin]) >> 9) & 7u);   // south-west corner
    return applyHits(corner, hits);
}

// One run of cells of a raster row inside one bin: the first cell from the
// corner, the others along the row.
void walkRun(const BinnedShores& s, size_t bin, double v, const std::vector<double>& us, uint8_t* out, Hits& hits) {
    // Needs at least one cell, with us ascending. Only this first cell pays for a walk from the
    // corner; the rest reuse its level and one sorted list of crossings.
    uint8_t level = levelFromCorner(s, bin, us.front(), v, hits);
    out[0] = level;
    if (us.size() == 1) return;
    hits.clear();
    const double from = us.front(), to = us.back();
    forEachEdge(s, bin, [&](uint8_t line, double ax, double ay, double bx, double by) {
        // Counting a point exactly at v as below makes a line through a shared vertex count once,
        // and drops horizontal edges, so by - ay is never zero in the division.
        if ((ay > v) == (by > v)) return;
        const double x = ax + (v - ay) * (bx - ax) / (by - ay);
        // Crossings at or before the first cell are left out because its level already accounts
        // for the way there.
        if (x > from && x <= to) hits.emplace_back(x, line);
    });
    std::sort(hits.begin(), hits.end());
    size_t next = 0;
    for (size_t k = 1; k < us.size(); ++k) {
        // A crossing exactly at a cell centre already counts for that cell. With us 0.1, 0.3, 0.5,
        // a start at level 0 and a level-1 line at 0.3, the cells become 0, 1, 1.
        for (; next < hits.size() && hits[next].first <= us[k]; ++next) level = crossLine(level, hits[next].second);
        out[k] = level;
    }
}

// The levels of raster row y (of width x height cells) into out.
void rasterizeRow(const BinnedShores& s, int width, int height, int y, uint8_t* out, Rows& scratch) {
    const double binDeg = s.binMinutes / 60.0;
    const double lat = 90.0 - (y + 0.5) * 180.0 / height;
    // Rows count from the north, while v below is measured up from the bin's south edge. With 180
    // rows and one-degree bins, y = 0 gives latitude 89.5, row 0 and v = 0.5.
    const int row = std::min(s.rows - 1, int((90.0 - lat) / binDeg));
    const double v = (lat - (90.0 - (row + 1) * binDeg)) / binDeg;
    // Raster columns start at 180 W but bins at 0 E, so centres are turned into 0..360 east: with
    // 360 columns, k = 0 gives 180.5 and k = 180 gives 0.5.
    auto east = [&](int k) { return std::fmod(-180.0 + (k + 0.5) * 360.0 / width + 360.0, 360.0); };
    int x = 0;
    // Each pass takes at least the cell it starts from, so us is never empty and the loop
    // advances. At 0 E the column drops from the last to the first, which ends the run and keeps
    // us ascending.
    while (x < width) {
        // The cells of this row that fall into one bin column.
        const int column = std::min(s.columns - 1, int(east(x) / binDeg));
        scratch.us.clear();
        const int start = x;
        for (; x < width; ++x) {
            const double e = east(x);
            if (std::min(s.columns - 1, int(e / binDeg)) != column) break;
            scratch.us.push_back((e - column * binDeg) / binDeg);
        }
        walkRun(s, size_t(row) * size_t(s.columns) + size_t(column), v, scratch.us, out + start, scratch.hits);
    }
}

}  // namespace

bool rasterizeLevels(const std::string& file, int width, int height, std::vector<uint8_t>& levels,
                     std::string& error) {
    if (width < 2 || height < 1) return error = "the raster size is too small", false;
    BinnedShores s;
    if (!readShores(file, s, error)) return false;
    // Reached only once the file has been read and checked, so a failed call leaves the caller's
    // levels as they were.
    levels.assign(size_t(width) * size_t(height), 0);
    Rows scratch;
    for (int y = 0; y < height; ++y) rasterizeRow(s, width, height, y, &levels[size_t(y) * size_t(width)], scratch);
    return true;
}

bool rasterizeLandCover(const std::string& file, int width, int height, int samples, std::vector<uint8_t>& cover,
                        std::string& error) {
    if (width < 2 || height < 1 || samples < 1 || samples > 15) return error = "the raster size is too small", false;
    BinnedShores s;
    if (!readShores(file, s, error)) return false;
    cover.assign(size_t(width) * size_t(height), 0);
    const int fineWidth = width * samples;
    std::vector<uint8_t> fine(static_cast<size_t>(fineWidth));
    std::vector<int> land(static_cast<size_t>(width));
    Rows scratch;
    const int all = samples * samples;
    for (int y = 0; y < height; ++y) {
        std::fill(land.begin(), land.end(), 0);
        for (int k = 0; k < samples; ++k) {
            // The finer raster is built one row at a time and summed into land, so it is never
            // held whole.
            rasterizeRow(s, fineWidth, height * samples, y * samples + k, fine.data(), scratch);
            for (int x = 0; x < fineWidth; ++x) land[size_t(x / samples)] += isLandLevel(fine[size_t(x)]) ? 1 : 0;
        }
        uint8_t* out = &cover[size_t(y) * size_t(width)];
        // Adding all / 2 rounds to nearest. With samples = 2, one land point of four gives 257 / 4
        // = 64, two give 128 and four give exactly 255.
        for (int x = 0; x < width; ++x) out[x] = uint8_t((land[size_t(x)] * 255 + all / 2) / all);
    }
    return true;
}

}  // namespace gshhg
