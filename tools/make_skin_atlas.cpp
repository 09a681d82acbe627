// make_skin_atlas: the build's maker of the skin images and of the cut table
// compiled into kst_skins, both from data/skin/pieces.tsv, so that the table
// and the images cannot disagree.
//
//   make_skin_atlas table <pieces.tsv> <out.cpp>
//   make_skin_atlas atlas <pieces.tsv> <out folder> <symbol font> [world picture]
//   make_skin_atlas modes <out.cpp> [world picture]   (the mode selection's pictures)
//
// Sections
//   1. The description: reading and checking pieces.tsv
//   2. The cut table source
//   3. Drawing helpers: pieces, anti-aliased shapes, symbols
//   4. Recipes: faces, boxes, icons, pictures
//   5. Knobs, colour wheel, transport pictures, mini-map
//   6. TGA writing and main
//
// The checks refuse a rectangle outside the image, a missing or doubled row,
// two drawn pieces that overlap, kind counts other than the table's, and an
// icon set named by the main window's caption table that no drawn piece holds.
#include "editor/captions.h"
#include "imaging/imaging.h"
#include "tools/make_skin_atlas_jpeg.h"
#include "tools/make_skin_atlas_modes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- 1. The description ---------------------------------------------------------

constexpr int kAtlasWidth = 1233;
constexpr int kAtlasHeight = 1023;
constexpr int kRows = 773;
constexpr int kKindCounts[5] = {174, 581, 1, 1, 16};
constexpr int kKindBytes[5] = {3, 4, 0, 0, 1};

struct PieceRow {
    int row = -1;
    std::string set;
    int member = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int kind = 0;
    std::string recipe;
};

struct Description {
    std::vector<PieceRow> rows;                          // by row number
    std::map<std::string, uint32_t> palette[2];          // 0xRRGGBB by name
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "make_skin_atlas: %s\n", message.c_str());
    return false;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

bool parseInt(const std::string& s, int& v) {
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || x < -1000000 || x > 1000000) return false;
    v = int(x);
    return true;
}

bool overlap(const PieceRow& a, const PieceRow& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Icons of 24-row controls use the top 24 rows of their 28 x 32 piece, so
// two icons of one column may share the unused foot of the upper one (the
// caption table's toggle looks at y 966 and 991 do); the lower one, drawn
// later, keeps the shared rows.
bool sharedIconFoot(const PieceRow& first, const PieceRow& second) {
    const bool icons = first.w == 28 && first.h == 32 && second.w == 28 && second.h == 32 && first.kind == 1 &&
                       second.kind == 1 && first.x == second.x;
    return icons && first.row < second.row && second.y >= first.y + 24;
}

bool checkDescription(const Description& d) {
    int counts[5] = {};
    for (int r = 0; r < kRows; ++r) {
        const PieceRow& p = d.rows[r];
        if (p.row != r) return fail("row " + std::to_string(r) + " is missing");
        if (p.w <= 0 || p.h <= 0 || p.x < 0 || p.y < 0 || int64_t(p.x) + p.w > kAtlasWidth ||
            int64_t(p.y) + p.h > kAtlasHeight)
            return fail("row " + std::to_string(r) + " lies outside the " + std::to_string(kAtlasWidth) + " x " +
                        std::to_string(kAtlasHeight) + " image");
        ++counts[p.kind];
    }
    for (int k = 0; k < 5; ++k)
        if (counts[k] != kKindCounts[k])
            return fail("kind " + std::to_string(k) + " has " + std::to_string(counts[k]) + " rows, not " +
                        std::to_string(kKindCounts[k]));
    for (int a = 0; a < kRows; ++a) {
        if (d.rows[a].recipe == "view") continue;
        for (int b = a + 1; b < kRows; ++b)
            if (d.rows[b].recipe != "view" && overlap(d.rows[a], d.rows[b]) && !sharedIconFoot(d.rows[a], d.rows[b]))
                return fail("rows " + std::to_string(a) + " and " + std::to_string(b) + " overlap");
    }
    for (int s = 0; s < 2; ++s)
        if (d.palette[s].empty()) return fail("no palette for scheme " + std::to_string(s));
    return true;
}

// Every icon set of the caption table (three 28 x 32 four-byte pieces at x,
// x + 29 and x + 58) must be pieces of the atlas that are drawn for a user: a
// missing one would leave its button without an icon.
bool checkCaptionIcons(const Description& d) {
    const auto held = [&](int x, int y) {
        for (const PieceRow& p : d.rows)
            if (p.x == x && p.y == y && p.w == 28 && p.h == 32 && p.kind == 1 && p.recipe != "view" &&
                p.set.compare(0, 5, "spare") != 0)
                return true;
        return false;
    };
    bool ok = true;
    for (size_t i = 0; i < kCaptionRowCount; ++i) {
        const CaptionRow& c = kCaptionRows[i];
        const int sets = c.skin == CaptionSkin::Toggle ? 2 : c.skin == CaptionSkin::IconCaption ? 1 : 0;
        for (int s = 0; s < sets; ++s)
            for (int k = 0; k < 3; ++k)
                if (!held(c.icons[s].x + 29 * k, c.icons[s].y))
                    ok = fail("control " + std::to_string(c.id) + " names the icon at (" +
                              std::to_string(c.icons[s].x + 29 * k) + ", " + std::to_string(c.icons[s].y) +
                              "), which no piece of the atlas holds");
    }
    return ok;
}

bool readDescription(const char* path, Description& d) {
    std::ifstream in(path);
    if (!in) return fail(std::string("cannot read ") + path);
    d.rows.assign(kRows, PieceRow{});
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = splitTabs(line);
        std::string where = std::string(path) + ":" + std::to_string(lineNo);
        if (f[0] == "palette") {
            int scheme = 0;
            if (f.size() != 4 || !parseInt(f[1], scheme) || scheme < 0 || scheme > 1 || f[3].size() != 6)
                return fail(where + ": bad palette line");
            d.palette[scheme][f[2]] = uint32_t(std::strtoul(f[3].c_str(), nullptr, 16));
            continue;
        }
        PieceRow p;
        if (f.size() != 9 || !parseInt(f[0], p.row) || !parseInt(f[2], p.member) || !parseInt(f[3], p.x) ||
            !parseInt(f[4], p.y) || !parseInt(f[5], p.w) || !parseInt(f[6], p.h) || !parseInt(f[7], p.kind))
            return fail(where + ": bad piece line");
        if (p.row < 0 || p.row >= kRows) return fail(where + ": row number outside 0.." + std::to_string(kRows - 1));
        if (p.kind < 0 || p.kind > 4) return fail(where + ": unknown kind");
        if (d.rows[p.row].row >= 0) return fail(where + ": row " + f[0] + " given twice");
        p.set = f[1];
        p.recipe = f[8];
        d.rows[p.row] = p;
    }
    return checkDescription(d) && checkCaptionIcons(d);
}

// ---- 2. The cut table source ---------------------------------------------------------

bool writeTable(const Description& d, const char* outPath) {
    std::vector<int64_t> offset(kRows, -1);
    int64_t pool = 0;
    for (int r = 0; r < kRows; ++r) {
        const PieceRow& p = d.rows[r];
        if (kKindBytes[p.kind] == 0) continue;
        offset[r] = pool;
        pool += (int64_t(p.w) * p.h * kKindBytes[p.kind] + 15) / 16 * 16;
    }
    // Sets in order of first appearance, members by index.
    std::vector<std::string> order;
    std::map<std::string, std::vector<int>> members;
    for (int r = 0; r < kRows; ++r) {
        const PieceRow& p = d.rows[r];
        if (kKindBytes[p.kind] == 0) continue;
        if (!members.count(p.set)) order.push_back(p.set);
        std::vector<int>& m = members[p.set];
        if (int(m.size()) <= p.member) m.resize(p.member + 1, -1);
        if (m[p.member] >= 0) return fail("set " + p.set + " member " + std::to_string(p.member) + " given twice");
        m[p.member] = r;
    }
    std::ostringstream o;
    o << "// Generated by tools/make_skin_atlas from data/skin/pieces.tsv: do not edit.\n"
      << "#include \"gui/skins/skins.h\"\n\nnamespace {\nalignas(16) uint8_t skinPiecePool[" << pool << "];\n}\n\n";
    for (const std::string& s : order) {
        const std::vector<int>& m = members[s];
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i] < 0) return fail("set " + s + " misses member " + std::to_string(i));
        if (m.size() == 1) {
            o << "uint8_t* const " << s << " = skinPiecePool + " << offset[m[0]] << ";\n";
            continue;
        }
        o << "uint8_t* const " << s << "[" << m.size() << "] = {";
        for (size_t i = 0; i < m.size(); ++i) o << (i ? ", " : "") << "skinPiecePool + " << offset[m[i]];
        o << "};\n";
    }
    o << "\nconst SkinCutEntry SkinCutTable[kSkinCutRows + 1] = {\n";
    for (int r = 0; r < kRows; ++r) {
        const PieceRow& p = d.rows[r];
        std::string dest = p.kind == 2   ? "dialogFillColor"
                           : p.kind == 3 ? "windowGradientCorners"
                                         : "skinPiecePool + " + std::to_string(offset[r]);
        o << "    {" << dest << ", " << p.x << ", " << p.y << ", " << p.w << ", " << p.h << ", " << p.kind
          << ", 0},  // " << r << " " << p.set << "\n";
    }
    o << "    {nullptr, 0, 0, 0, 0, 0, 0},\n};\n";
    std::string text = o.str();
    std::string old;
    if (std::ifstream in{outPath}) old.assign(std::istreambuf_iterator<char>(in), {});
    if (old == text) return true;   // unchanged: keep its time stamp
    std::string tmp = std::string(outPath) + ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename(tmp.c_str(), outPath) != 0) return fail(std::string("cannot write ") + outPath);
    return true;
}

// ---- 3. Drawing helpers ---------------------------------------------------------------

struct Rgba { double r, g, b, a; };

Rgba rgb(uint32_t c, double a = 1.0) {
    return {double(c >> 16 & 255), double(c >> 8 & 255), double(c & 255), a};
}
Rgba shade(Rgba c, double f) {   // f > 0 towards white, < 0 towards black
    auto s = [f](double v) { return f >= 0 ? v + (255 - v) * f : v * (1 + f); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}
Rgba mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The atlas being drawn: B, G, R, A bytes, top row first.
struct Atlas {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kAtlasWidth) * kAtlasHeight * 4, 0);
};

// One piece's rectangle of the atlas; drawing outside it is dropped, so no
// recipe can spill into a neighbour.
struct Piece {
    Atlas* atlas;
    const PieceRow* row;
    const std::map<std::string, uint32_t>* palette;
    int w() const { return row->w; }
    int h() const { return row->h; }
    uint32_t colour(const std::string& name) const {
        auto it = palette->find(name);
        return it == palette->end() ? 0xFF00FF : it->second;
    }
    uint8_t* at(int x, int y) const {
        return &atlas->px[(size_t(row->y + y) * kAtlasWidth + row->x + x) * 4];
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < row->w && y < row->h; }
    void set(int x, int y, Rgba c) const {
        if (!inside(x, y)) return;
        uint8_t* p = at(x, y);
        auto clamp = [](double v) { return uint8_t(std::lround(std::min(255.0, std::max(0.0, v)))); };
        p[0] = clamp(c.b);
        p[1] = clamp(c.g);
        p[2] = clamp(c.r);
        p[3] = clamp(c.a * 255);
    }
    Rgba get(int x, int y) const {
        const uint8_t* p = at(x, y);
        return {double(p[2]), double(p[1]), double(p[0]), p[3] / 255.0};
    }
    // Source-over with coverage.
    void blend(int x, int y, Rgba c, double coverage) const {
        if (!inside(x, y) || coverage <= 0) return;
        double a = std::min(1.0, c.a * coverage);
        Rgba d = get(x, y);
        double outA = a + d.a * (1 - a);
        if (outA <= 0) return set(x, y, {0, 0, 0, 0});
        auto ch = [&](double s, double t) { return (s * a + t * d.a * (1 - a)) / outA; };
        set(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), outA});
    }
    void fill(Rgba c) const {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) set(x, y, c);
    }
    // Paints coverage of a signed distance (negative inside) over the piece,
    // each pixel sampled at its centre, offset (ox, oy) in a larger virtual shape.
    void shape(const std::function<double(double, double)>& sdf, Rgba c, double ox = 0, double oy = 0) const {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x) {
                double cov = std::min(1.0, std::max(0.0, 0.5 - sdf(x + 0.5 + ox, y + 0.5 + oy)));
                blend(x, y, c, cov);
            }
    }
    void maskValue(int x, int y, double v) const {   // a mask byte in s0 (and grey)
        double g = std::min(255.0, std::max(0.0, v * 255));
        set(x, y, {g, g, g, 1});
    }
};

double roundRect(double px, double py, double x0, double y0, double x1, double y1, double r) {
    double cx = std::max(x0 + r, std::min(px, x1 - r)), cy = std::max(y0 + r, std::min(py, y1 - r));
    double dx = px - cx, dy = py - cy;
    double inside = std::max(std::max(x0 - px, px - x1), std::max(y0 - py, py - y1));
    if (px >= x0 + r && px <= x1 - r) return inside;
    if (py >= y0 + r && py <= y1 - r) return inside;
    return std::sqrt(dx * dx + dy * dy) - r;
}
double circle(double px, double py, double cx, double cy, double r) { return std::hypot(px - cx, py - cy) - r; }
double segment(double px, double py, double ax, double ay, double bx, double by, double r) {
    double vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    double t = std::max(0.0, std::min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy + 1e-12)));
    return std::hypot(wx - vx * t, wy - vy * t) - r;
}
double triangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    auto edge = [&](double x0, double y0, double x1, double y1) {
        double ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
        return ((px - x0) * ey - (py - y0) * ex) / len;
    };
    double s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1 : -1;
    return std::max({s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
}

// FreeType symbols of the icon vocabulary.
struct SymbolFont {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool open(const char* path) {
        if (FT_Init_FreeType(&lib) != 0) return false;
        if (FT_New_Face(lib, path, 0, &face) != 0) {
            face = nullptr;
            return false;
        }
        return true;
    }
    // Draws code point cp centred in the piece at pixel size px.
    bool draw(const Piece& p, uint32_t cp, int size, Rgba c, double cx, double cy) const {
        if (!face || FT_Get_Char_Index(face, cp) == 0) return false;
        FT_Set_Pixel_Sizes(face, 0, size);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return false;
        const FT_Bitmap& b = face->glyph->bitmap;
        int x0 = int(std::lround(cx - b.width / 2.0)), y0 = int(std::lround(cy - b.rows / 2.0));
        for (unsigned j = 0; j < b.rows; ++j)
            for (unsigned i = 0; i < b.width; ++i)
                p.blend(x0 + int(i), y0 + int(j), c, b.buffer[j * b.pitch + i] / 255.0);
        return true;
    }
};
SymbolFont gSymbols;

// ---- 4. Recipes -----------------------------------------------------------------------

std::vector<std::string> splitDots(const std::string& s) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, '.')) out.push_back(part);
    return out;
}

// Face colour of a look of the three-slice pieces.
Rgba lookColour(const Piece& p, const std::string& look) {
    static const std::map<std::string, std::pair<const char*, double>> kLooks = {
        {"normal", {"face", 0}},          {"hover", {"facehover", 0}},        {"pressed", {"facepressed", 0}},
        {"popup", {"popup", 0}},          {"popuphover", {"popuphover", 0}},  {"popupselected", {"popupselected", 0}},
        {"accent", {"accent", 0}},        {"accenthover", {"accent", 0.25}},  {"accentpressed", {"accent", -0.25}},
        {"top", {"face", -0.2}},          {"tophover", {"facehover", -0.1}},  {"toppressed", {"facepressed", -0.1}},
        {"slider", {"inset", 0}},
    };
    auto it = kLooks.find(look);
    if (it == kLooks.end()) return rgb(0xFF00FF);
    return shade(rgb(p.colour(it->second.first)), it->second.second);
}

// The button shape every three-slice set shares: a rounded bar over the top
// 24 rows (the controls are 24 rows high), offset by the piece's part.
double barShape(double x, double y, double width) { return roundRect(x, y, 0.5, 0.5, width - 0.5, 23.5, 5.5); }

void drawSlice(const Piece& p, const std::string& look, const std::string& part) {
    int cap = p.row->set == "compactButtonPieces" ? 12 : 16;
    double width = part == "W" ? p.w() : 2 * cap + 40;   // virtual button
    double ox = part == "M" ? cap : part == "R" ? width - cap : 0;
    auto sdf = [&](double x, double y) { return barShape(x, y, width); };
    if (look == "mask") {
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x)
                p.maskValue(x, y, std::min(1.0, std::max(0.0, 0.5 - sdf(x + 0.5 + ox, y + 0.5))));
        return;
    }
    Rgba face = lookColour(p, look);
    bool rgba = p.row->kind == 1;
    if (look == "slider") {
        // A frame laid over what it surrounds (the colour requester's swatch):
        // a two-pixel rim of the bar shape, clear inside.
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x) {
                double d = sdf(x + 0.5 + ox, y + 0.5);
                double rim = std::min(1.0, std::max(0.0, 0.5 - d)) * std::min(1.0, std::max(0.0, d + 2.5));
                p.blend(x, y, face, rim);
            }
        return;
    }
    if (!rgba) p.fill(shade(rgb(p.colour("dialogfill")), 0));
    for (int y = 0; y < p.h(); ++y) {
        double t = std::min(1.0, y / 23.0);
        Rgba c = mix(shade(face, 0.18), shade(face, -0.12), t);
        for (int x = 0; x < p.w(); ++x) {
            double d = sdf(x + 0.5 + ox, y + 0.5);
            if (!rgba) {
                p.set(x, y, c);   // the mask gives the shape
                if (d > -1.5 && d < 0.5) p.set(x, y, shade(c, 0.3));
            } else {
                p.blend(x, y, c, std::min(1.0, std::max(0.0, 0.5 - d)));
            }
        }
    }
}

// A nine-slice piece cut from a virtual box of (2c + 1) x (2c + 1).
void drawBoxPiece(const Piece& p, const std::string& style, const std::string& which) {
    static const std::map<std::string, std::pair<const char*, const char*>> kStyles = {
        {"dialog", {"dialogfill", "accent"}}, {"panel", {"panel", "separator"}}, {"inset", {"inset", "separator"}},
        {"trough", {"inset", "panel"}},      {"popup", {"popup", "separator"}},
    };
    auto st = kStyles.find(style);
    if (st == kStyles.end()) return;
    int c = std::max(p.w(), p.h());
    if (p.w() == 1 || p.h() == 1) c = std::max(p.w(), p.h());
    double size = 2.0 * c + 1;
    double ox = 0, oy = 0;
    if (which == "t" || which == "b") ox = c;
    if (which == "tr" || which == "r" || which == "br") ox = c + 1;
    if (which == "l" || which == "r") oy = c;
    if (which == "bl" || which == "b" || which == "br") oy = c + 1;
    double radius = std::max(1.0, c * 0.45);
    Rgba fill = rgb(p.colour(st->second.first));
    Rgba border = rgb(p.colour(st->second.second));
    auto outer = [&](double x, double y) { return roundRect(x, y, 0, 0, size, size, radius); };
    auto inner = [&](double x, double y) { return roundRect(x, y, 1.5, 1.5, size - 1.5, size - 1.5, radius - 1.5); };
    if (p.row->kind != 1) p.fill(rgb(p.colour("dialogfill")));
    p.shape(outer, border, ox, oy);
    p.shape(inner, fill, ox, oy);
}

// The icon vocabulary: a symbol name and the code point that draws it.
const std::map<std::string, uint32_t> kSymbols = {
    {"play", 0x25B6},   {"stop", 0x25A0},   {"pause", 0x2016},     {"stepback", 0x25C0}, {"stepforward", 0x25B8},
    {"jumpstart", 0x21E4}, {"jumpend", 0x21E5}, {"inpoint", 0x2308}, {"outpoint", 0x230B}, {"left", 0x2190},
    {"right", 0x2192},  {"up", 0x2191},     {"down", 0x25BC},      {"plus", '+'},        {"minus", 0x2212},
    {"check", 0x2713},  {"cross", 0x2717},  {"folder", 0x25A4},    {"camera", 0x25C9},   {"globe", 0x2295},
    {"text", 'T'},      {"pin", 0x2316},    {"route", 0x223F},     {"eye", 0x25CE},      {"lock", 0x25A3},
    {"copy", 0x2750},   {"paste", 0x25A7},  {"trash", 0x2327},     {"gear", 0x2699},     {"zoomin", 0x2A01},
    {"zoomout", 0x2296}, {"home", 0x2302},  {"undo", 0x21B6},      {"redo", 0x21B7},     {"save", 0x2193},
    {"film", 0x25A6},   {"image", 0x25A8},  {"star", 0x2605},      {"flag", 0x2691},     {"clock", 0x25F4},
    {"sun", 0x2600},    {"moon", 0x263E},   {"layers", 0x2261},
};

Rgba iconInk(const Piece& p, char state) {
    Rgba base = rgb(0xE4E4E8);
    if (state == 'h') return rgb(0xFFFFFF);
    if (state == 'p') return shade(rgb(p.colour("accent")), -0.15);
    return base;
}

void drawIcon(const Piece& p, const std::string& symbol, char state) {
    p.fill({0, 0, 0, 0});
    Rgba ink = iconInk(p, state);
    auto it = kSymbols.find(symbol);
    int size = std::min(p.w(), p.h()) * 2 / 3;
    if (it == kSymbols.end() || !gSymbols.draw(p, it->second, size, ink, p.w() / 2.0, p.h() / 2.0))
        p.shape([&](double x, double y) { return circle(x, y, p.w() / 2.0, p.h() / 2.0, size / 3.0); }, ink);
}

void drawDot(const Piece& p, char state) {
    p.fill({0, 0, 0, 0});
    p.shape([&](double x, double y) { return circle(x, y, p.w() / 2.0, p.h() / 2.0, 3.5); },
            state == 'n' ? rgb(0x9A9A9E) : state == 'h' ? rgb(0xC8C8CC) : rgb(0x6A6A6E));
}

void drawGroupFrame(const Piece& p, char pos) {
    p.fill(rgb(p.colour("dialogfill")));
    bool roundLeft = pos == 'f' || pos == 's', roundRight = pos == 'l' || pos == 's';
    double x0 = roundLeft ? 0.5 : -8, x1 = roundRight ? p.w() - 0.5 : p.w() + 8;
    Rgba face = rgb(p.colour("face"));
    p.shape([&](double x, double y) { return roundRect(x, y, x0, 0.5, x1, p.h() - 0.5, 6); }, shade(face, 0.25));
    p.shape([&](double x, double y) { return roundRect(x, y, x0 + 1, 1.5, x1 - 1, p.h() - 1.5, 5); }, face);
    if (!roundRight)
        for (int y = 3; y < p.h() - 3; ++y) p.set(p.w() - 1, y, shade(face, -0.4));
}

void drawStateFrame(const Piece& p, char state) {
    p.fill({0, 0, 0, 0});
    if (state == 'n') return;
    Rgba c = state == 'h' ? rgb(0xFFFFFF, 0.22) : rgb(p.colour("accent"), 0.55);
    p.shape([&](double x, double y) { return roundRect(x, y, 2, 2, p.w() - 2, p.h() - 2, 5); }, c);
}

void drawCheck(const Piece& p, bool on, char state) {
    p.fill({0, 0, 0, 0});
    Rgba box = state == 'h' ? rgb(0xFFFFFF) : state == 'p' ? rgb(p.colour("accent")) : rgb(0xCFCFD3);
    double cx = p.w() / 2.0, cy = std::min(p.h(), 24) / 2.0;
    p.shape([&](double x, double y) { return std::abs(roundRect(x, y, cx - 7, cy - 7, cx + 7, cy + 7, 2.5)) - 0.8; },
            box);
    if (!on) return;
    Rgba tick = rgb(p.colour("accent"));
    p.shape([&](double x, double y) {
        return std::min(segment(x, y, cx - 4.5, cy, cx - 1.5, cy + 3.5, 1.3), segment(x, y, cx - 1.5, cy + 3.5, cx + 5, cy - 4.5, 1.3));
    }, tick);
}

void drawSwatchFrame(const Piece& p, char state) {
    std::string look = state == 'n' ? "normal" : state == 'h' ? "hover" : "pressed";
    drawSlice(p, look, "L");
    Rgba face = lookColour(p, look);
    for (int y = 3; y < 21; ++y) p.set(36, y, shade(face, -0.45));
    for (int y = 0; y < p.h(); ++y)   // the frame is copied opaque
        for (int x = 0; x < p.w(); ++x) {
            Rgba c = p.get(x, y);
            c.a = 1;
            p.set(x, y, c);
        }
}

void drawSwatchOverlay(const Piece& p, char state) {
    p.fill({0, 0, 0, 0});
    if (state == 'c') {   // gloss over the upper half of the field
        p.shape([&](double x, double y) { return roundRect(x, y, 5, 4, 32, 11, 2); }, rgb(0xFFFFFF, 0.16));
        return;
    }
    Rgba ring = state == 'n' ? rgb(0x101010) : state == 'h' ? rgb(0xFFFFFF) : rgb(p.colour("accent"));
    p.shape([&](double x, double y) { return std::abs(roundRect(x, y, 4.5, 3.5, 32.5, 20.5, 3)) - 0.7; }, ring);
    // Outside the field's frame the face shows through the rounded corners.
    Rgba face = lookColour(p, state == 'n' ? "normal" : state == 'h' ? "hover" : "pressed");
    p.shape([&](double x, double y) { return -(roundRect(x, y, 0.5, 0.5, 36.5, 23.5, 5.5)); }, rgb(p.colour("dialogfill")));
    (void)face;
}

void drawListArrow(const Piece& p, char state) {
    drawSlice(p, state == 'h' ? "hover" : "normal", "R");
    // the piece covers the right end of a 24-row button: its own right cap
    Rgba ink = state == 'h' ? rgb(0xFFFFFF) : rgb(0xDCDCE0);
    for (int y = 4; y < 20; ++y) p.set(0, y, shade(lookColour(p, "normal"), -0.45));
    p.shape([&](double x, double y) { return triangle(x, y, 9, 9, 19, 9, 14, 15); }, ink);
}

void drawMessageIcon(const Piece& p, char which) {
    p.fill(rgb(p.colour("dialogfill")));
    double cx = p.w() / 2.0, cy = p.h() / 2.0;
    if (which == 'w') {
        p.shape([&](double x, double y) { return triangle(x, y, cx, 8, p.w() - 6, p.h() - 10, 6, p.h() - 10) - 2; },
                rgb(0xF2C230));
        gSymbols.draw(p, '!', 36, rgb(0x202020), cx, cy + 6);
        return;
    }
    p.shape([&](double x, double y) { return circle(x, y, cx, cy, 28); }, which == 'i' ? rgb(0x2F78D0) : rgb(0xD03A30));
    gSymbols.draw(p, which == 'i' ? 'i' : 0x2715, 36, rgb(0xFFFFFF), cx, cy);
}

// ---- 5. Knobs, colour wheel, transport pictures, mini-map ----------------------------------

// Eight frames of 80 x 24, the dial turned one step (45 degrees) further in each.
void drawKnob(const Piece& p, bool pressed, bool mask) {
    const int frameH = p.h() / 8;
    for (int f = 0; f < 8; ++f) {
        double cy = f * frameH + frameH / 2.0, cx = p.w() / 2.0, r = frameH / 2.0 - 1;
        double angle = f * M_PI / 4;
        auto dial = [&](double x, double y) { return circle(x, y, cx, cy, r); };
        for (int y = f * frameH; y < (f + 1) * frameH; ++y)
            for (int x = 0; x < p.w(); ++x) {
                double cov = std::min(1.0, std::max(0.0, 0.5 - dial(x + 0.5, y + 0.5)));
                if (mask) {
                    p.maskValue(x, y, cov);
                    continue;
                }
                Rgba face = pressed ? rgb(p.colour("facehover")) : rgb(p.colour("face"));
                Rgba c = mix(rgb(p.colour("dialogfill")), mix(shade(face, 0.3), shade(face, -0.2), (y - f * frameH) / double(frameH)), cov);
                p.set(x, y, c);
            }
        if (mask) continue;
        double ex = cx + std::sin(angle) * (r - 2), ey = cy - std::cos(angle) * (r - 2);
        Rgba ink = rgb(p.colour("accent"));
        for (int y = f * frameH; y < (f + 1) * frameH; ++y)
            for (int x = 0; x < p.w(); ++x)
                p.blend(x, y, ink, std::min(1.0, std::max(0.0, 0.5 - segment(x + 0.5, y + 0.5, cx, cy, ex, ey, 1.2))));
    }
}

// The colour requester's integer conversion: hue 0..359, s and v 0..255.
void hsvToRgb(int h, int s, int v, int& r, int& g, int& b) {
    r = g = b = v;
    if (s == 0 || h == -1) return;
    if (h >= 360) h %= 360;
    int f = h % 60, i = h / 60;
    int pp = (2 * v * (255 - s) + 255) / 510;
    if (i % 2) {
        int q = (2 * v * (15300 - s * f) + 15300) / 30600;
        if (i == 1) r = q, g = v, b = pp;
        else if (i == 3) r = pp, g = q, b = v;
        else r = v, g = pp, b = q;
    } else {
        int t = (2 * v * (15300 - s * (60 - f)) + 15300) / 30600;
        if (i == 0) r = v, g = t, b = pp;
        else if (i == 2) r = pp, g = v, b = t;
        else r = t, g = pp, b = v;
    }
}

// Hue ring of radius 48..64 around (70.5, 70.5), hue 0 on top, clockwise.
void drawWheel(const Piece& p) {
    Rgba back = rgb(p.colour("dialogfill"));
    for (int y = 0; y < p.h(); ++y)
        for (int x = 0; x < p.w(); ++x) {
            double dx = x + 0.5 - 70.5, dy = y + 0.5 - 70.5, d = std::hypot(dx, dy);
            double cov = std::min({1.0, std::max(0.0, d - 48 + 0.5), std::max(0.0, 64 + 0.5 - d)});
            double deg = std::atan2(dx, -dy) * 180 / M_PI;
            if (deg < 0) deg += 360;
            int r, g, b;
            hsvToRgb(int(std::lround(deg)) % 360, 255, 255, r, g, b);
            p.set(x, y, mix(back, {double(r), double(g), double(b), 1}, cov));
        }
}

// What a transport preset's picture shows (the line presets of the project).
struct TransportLook {
    char kind;        // 'b' band, 'o' objects, 't' textured track
    int form;         // band profile 0 flat, 2 square, 4 round; object shape; track texture
    uint32_t c1, c2;  // 0xRRGGBB
    bool halves;      // band in two colour halves; objects alternating
};
const TransportLook kTransportLooks[36] = {
    {'b', 0, 0xFFFF00, 0xFF0000, false}, {'b', 0, 0xFFFF00, 0xFF0000, true},  {'b', 2, 0xFFFF00, 0xFF0000, false},
    {'b', 2, 0xFFFF00, 0xFF0000, true},  {'b', 4, 0xFFFF00, 0xFF0000, false}, {'b', 4, 0xFFFF00, 0xFF0000, true},
    {'o', 0, 0xFFFF00, 0xFF0000, false}, {'o', 0, 0xFFFF00, 0xFF0000, true},  {'o', 1, 0xFFFF00, 0xFF0000, false},
    {'o', 1, 0xFFFF00, 0xFF0000, true},  {'o', 2, 0xFFFF00, 0xFF0000, false}, {'o', 2, 0xFFFF00, 0xFF0000, true},
    {'o', 3, 0xFFFF00, 0xFF0000, false}, {'o', 3, 0xFFFF00, 0xFF0000, true},  {'o', 4, 0xFFFF00, 0xFF0000, false},
    {'o', 4, 0xFFFF00, 0xFF0000, true},  {'o', 5, 0xFFFF00, 0xFF0000, false}, {'o', 5, 0xFFFF00, 0xFF0000, true},
    {'o', 12, 0xFFFF00, 0xFFFF00, true}, {'o', 12, 0xFFFF00, 0xFF0000, true}, {'o', 6, 0x00FF00, 0x00FF00, false},
    {'o', 7, 0xFF0000, 0xFF0000, false}, {'o', 8, 0xFF00FF, 0xFF00FF, false}, {'o', 9, 0x00FFFF, 0x00FFFF, false},
    {'o', 12, 0xFF8000, 0xFF8000, false}, {'o', 15, 0xFFFF00, 0xFFFF00, false}, {'o', 16, 0xFF0000, 0xFF0000, false},
    {'o', 17, 0xFFFFFF, 0xFFFFFF, false}, {'o', 18, 0xFFFFFF, 0xFFFFFF, false}, {'t', 26, 0xFFFFFF, 0, false},
    {'t', 27, 0xFFFFFF, 0, false},       {'t', 28, 0, 0, false},               {'t', 29, 0, 0, false},
    {'t', 30, 0, 0, false},              {'t', 31, 0, 0, false},               {'t', 32, 0, 0, false},
};

// One object of an object line at (cx, cy): arrows, markers, balls, cubes...
double objectShape(int form, double x, double y, double cx, double cy) {
    switch (form) {
    case 0: return triangle(x, y, cx - 5, cy - 6, cx + 6, cy, cx - 5, cy + 6);
    case 1: return std::min(triangle(x, y, cx - 1, cy - 6, cx + 7, cy, cx - 1, cy + 6), roundRect(x, y, cx - 7, cy - 2, cx, cy + 2, 0));
    case 2: return std::abs(triangle(x, y, cx - 5, cy - 6, cx + 6, cy, cx - 5, cy + 6)) - 1;
    case 3: return std::min(circle(x, y, cx, cy - 2, 4), triangle(x, y, cx - 3, cy, cx + 3, cy, cx, cy + 7));
    case 4: return std::abs(circle(x, y, cx, cy, 5)) - 1.2;
    case 5: return roundRect(x, y, cx - 1, cy - 7, cx + 1, cy + 7, 0.5);
    case 6: return circle(x, y, cx, cy, 5.5);
    case 7: return roundRect(x, y, cx - 5, cy - 5, cx + 5, cy + 5, 0.5);
    case 8: return std::max(roundRect(x, y, cx - 5, cy - 5, cx + 5, cy + 5, 0.5), -circle(x, y, cx, cy, 2.5));
    case 9: return roundRect(x, y, cx - 6, cy - 3, cx + 6, cy + 3, 3);
    case 12: return roundRect(x, y, cx - 7, cy - 4, cx + 7, cy + 4, 0.5);
    case 15: return std::min(circle(x, y, cx, cy - 3, 3.5), segment(x, y, cx, cy, cx, cy + 7, 0.8));
    case 16: return std::min(roundRect(x, y, cx - 3, cy - 7, cx + 3, cy - 1, 1), segment(x, y, cx, cy - 1, cx, cy + 7, 0.8));
    case 17: return triangle(x, y, cx, cy - 8, cx + 5, cy + 7, cx - 5, cy + 7);
    default: return std::min(triangle(x, y, cx - 8, cy - 1, cx + 8, cy - 1, cx, cy - 7), segment(x, y, cx, cy - 1, cx, cy + 7, 0.8));
    }
}

void drawTransportPicture(const Piece& p, int preset, int top) {
    const TransportLook& t = kTransportLooks[preset];
    const int w = p.w(), h = 24, x0 = 38, x1 = w - 10;
    auto cellPixel = [&](int x, int y, Rgba c, double cov) { p.blend(x, top + y, c, cov); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.set(x, top + y, {0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = x0 - 2; x < x1 + 2; ++x) {
            double px = x + 0.5, py = y + 0.5, cy = 12;
            if (t.kind == 'b') {
                double half = t.form == 0 ? 2.5 : t.form == 2 ? 4.5 : 5.5;
                double cov = std::min(1.0, std::max(0.0, 0.5 - segment(px, py, x0, cy, x1, cy, half)));
                Rgba c = rgb(t.halves && py > cy ? t.c2 : t.c1);
                if (t.form == 2) c = shade(c, py < cy ? 0.2 : -0.25);
                if (t.form == 4) c = shade(c, 0.35 - std::abs(py - cy + 2) / 12);
                cellPixel(x, y, c, cov);
            } else if (t.kind == 'o') {
                int n = 0;
                double best = 1e9;
                for (double cx = x0 + 8; cx < x1; cx += 22, ++n) {
                    double d = objectShape(t.form, px, py, cx, cy);
                    if (d < best) best = d;
                    double cov = std::min(1.0, std::max(0.0, 0.5 - d));
                    if (cov > 0) cellPixel(x, y, rgb(t.halves && n % 2 ? t.c2 : t.c1), cov);
                }
                (void)best;
            } else {
                double dy = py - cy;
                Rgba ink = rgb(t.c1);
                double cov = 0;
                switch (t.form) {
                case 26:   // rail: ties and two rails
                    cov = (std::fmod(px, 6) < 2 && std::abs(dy) < 6) ? 0.8 : (std::abs(std::abs(dy) - 3.5) < 0.8 ? 1 : 0);
                    ink = std::abs(std::abs(dy) - 3.5) < 0.8 ? rgb(0xC0C0C0) : rgb(0x8A5A2A);
                    break;
                case 27:   // road: grey band, white dashes
                    cov = std::abs(dy) < 6 ? 1 : 0;
                    ink = (std::abs(dy) < 0.8 && std::fmod(px, 12) < 6) ? rgb(0xFFFFFF) : rgb(0x505050);
                    break;
                case 28: cov = std::abs(std::abs(dy) - 4) < 1.2 ? 1 : 0; ink = rgb(0x202020); break;
                case 29: cov = std::abs(dy) < 1.3 ? 1 : 0; ink = rgb(0x202020); break;
                default: {
                    // footprints and shoe prints: alternating ovals
                    double period = t.form == 30 ? 14 : t.form == 31 ? 16 : 12;
                    double k = std::floor((px - x0) / period);
                    double cx = x0 + k * period + period / 2, side = (int(k) % 2) ? 3.5 : -3.5;
                    double rx = t.form == 32 ? 2.2 : 3, ry = t.form == 30 ? 2 : 1.5;
                    double ex = (px - cx) / rx, ey = (py - cy - side) / ry;
                    cov = std::min(1.0, std::max(0.0, (1 - std::hypot(ex, ey)) * 2));
                    ink = rgb(t.form == 30 ? 0x302010 : 0x202020);
                }
                }
                if (px < x0 || px > x1) cov = 0;
                cellPixel(x, y, ink, cov);
            }
        }
}

void drawTransportStrip(const Piece& p) {
    for (int i = 0; i < 36; ++i) drawTransportPicture(p, i, i * 24);
}

// The world picture reduced to the piece with the program's own resize; a
// plain ocean without it.
void drawMiniMap(const Piece& p, const char* worldPath) {
    std::vector<uint8_t> world, small(size_t(p.w()) * p.h() * 3);
    int ww = 0, wh = 0;
    if (worldPath && readJpegRgb(worldPath, world, ww, wh)) {
        ImageRect roi{0, 0, ww, wh};
        ImageStatus s = resize8uC3(world.data(), {ww, wh}, ww * 3, &roi, small.data(), p.w() * 3, {p.w(), p.h()},
                                   double(p.w()) / ww, double(p.h()) / wh, kInterpolationSupersample);
        if (s == ImageStatus::Ok) {
            for (int y = 0; y < p.h(); ++y)
                for (int x = 0; x < p.w(); ++x) {
                    const uint8_t* s3 = &small[(size_t(y) * p.w() + x) * 3];
                    p.set(x, y, {double(s3[0]), double(s3[1]), double(s3[2]), 1});
                }
            return;
        }
    }
    std::fprintf(stderr, "make_skin_atlas: warning: no world picture, the mini-map is plain ocean\n");
    p.fill(rgb(p.colour("ocean")));
}

void drawPicture(const Piece& p, const std::string& name) {
    Rgba a = rgb(p.colour("panel")), b = rgb(p.colour("accent"));
    for (int y = 0; y < p.h(); ++y)
        for (int x = 0; x < p.w(); ++x) p.set(x, y, mix(shade(a, 0.15), shade(a, -0.3), double(y) / p.h()));
    unsigned seed = 0;
    for (char c : name) seed = seed * 31 + uint8_t(c);
    double cx = p.w() * (0.3 + (seed % 5) * 0.1), cy = p.h() / 2.0, r = std::min(p.w(), p.h()) * 0.3;
    p.shape([&](double x, double y) { return std::abs(circle(x, y, cx, cy, r)) - 1.5; }, b);
    p.shape([&](double x, double y) { return segment(x, y, cx - r, cy, cx + r, cy, 0.8); }, shade(b, 0.3));
}

// The frame of a catalogue strip item (116 x 105): a rounded ring around the
// picture and its caption, clear inside so the picture shows; the selected
// one thicker, in the accent colour.
void drawItemFrame(const Piece& p, const std::string& which) {
    p.fill({0, 0, 0, 0});
    const bool selected = which == "selected";
    const Rgba c = selected ? rgb(p.colour("accent")) : shade(rgb(p.colour("panel")), 0.45);
    const double half = selected ? 1.5 : 0.75;
    p.shape([&](double x, double y) {
        return std::abs(roundRect(x, y, 1.5, 1.5, p.w() - 1.5, p.h() - 1.5, 6.0)) - half;
    }, c);
}

// A camera-key strip frame (162 x 110): a ring around the 160 x 90 picture and
// the time row under it, and a line between the two; clear inside, so the
// picture, the time and the icons show. The selected one thicker, in the
// accent colour.
void drawKeyFrame(const Piece& p, const std::string& which) {
    p.fill({0, 0, 0, 0});
    const bool selected = which == "selected";
    const Rgba c = selected ? rgb(p.colour("accent")) : shade(rgb(p.colour("panel")), 0.45);
    const double half = selected ? 1.0 : 0.5;
    p.shape([&](double x, double y) {
        const double ring = std::abs(roundRect(x, y, 0.5, 0.5, p.w() - 0.5, p.h() - 0.5, 3.0)) - half;
        return std::min(ring, segment(x, y, 1, 91.5, p.w() - 1, 91.5, half));
    }, c);
}

// The four 13 x 13 marks of a camera key: intro (a bar and a triangle to the
// right), outro (a triangle to the left and a bar), a plain key (a diamond)
// and a key that sets its own sun (a disc with eight rays).
void drawKeyMark(const Piece& p, const std::string& which) {
    p.fill({0, 0, 0, 0});
    const double c = p.w() / 2.0;
    if (which == "intro")
        p.shape([&](double x, double y) {
            return std::min(segment(x, y, 2.5, 2.5, 2.5, 10.5, 1), triangle(x, y, 5, 2, 12, c, 5, 11));
        }, rgb(0x7CD37C));
    else if (which == "outro")
        p.shape([&](double x, double y) {
            return std::min(segment(x, y, 10.5, 2.5, 10.5, 10.5, 1), triangle(x, y, 8, 2, 1, c, 8, 11));
        }, rgb(0xF07C5A));
    else if (which == "sun")
        p.shape([&](double x, double y) {
            double d = circle(x, y, c, c, 2.6);
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4, ux = std::cos(a), uy = std::sin(a);
                d = std::min(d, segment(x, y, c + 4 * ux, c + 4 * uy, c + 6 * ux, c + 6 * uy, 0.6));
            }
            return d;
        }, rgb(0xFFD23C));
    else
        p.shape([&](double x, double y) { return (std::abs(x - c) + std::abs(y - c)) / std::sqrt(2.0) - 3.3; },
                rgb(0xF0F0F0));
}

// Drawn icons of the commands (file buttons, toolbar, caption buttons): shapes
// on a 32-unit grid centred in the piece, in the ink of the state.
double commandShape(const std::string& name, double x, double y) {
    auto line = [&](double ax, double ay, double bx, double by, double r = 1.1) { return segment(x, y, ax, ay, bx, by, r); };
    auto outline = [&](double x0, double y0, double x1, double y1, double r = 1.5) {
        return std::abs(roundRect(x, y, x0, y0, x1, y1, r)) - 0.9;
    };
    if (name == "new") {   // a page with a folded corner and a plus
        double d = std::min({line(9, 5, 18, 5), line(9, 5, 9, 27), line(9, 27, 23, 27), line(23, 27, 23, 10),
                             line(18, 5, 23, 10), line(18, 5, 18, 10), line(18, 10, 23, 10)});
        return std::min({d, line(16, 15, 16, 23, 1.3), line(12, 19, 20, 19, 1.3)});
    }
    if (name == "open") {  // a folder opening
        double back = std::min({line(5, 9, 12, 9), line(12, 9, 14, 11), line(14, 11, 25, 11), line(25, 11, 25, 14),
                                line(5, 9, 5, 25)});
        double front = std::min({line(5, 25, 24, 25), line(24, 25, 28, 15), line(28, 15, 9, 15), line(9, 15, 5, 25)});
        return std::min(back, front);
    }
    const auto floppy = [&](double s, double ox, double oy) {   // a disk of size 20 s at (ox, oy)
        auto X = [&](double u) { return ox + u * s; };
        auto Y = [&](double v) { return oy + v * s; };
        double d = std::abs(roundRect(x, y, X(0), Y(0), X(20), Y(20), 2 * s)) - 0.9;
        d = std::min(d, std::abs(roundRect(x, y, X(5), Y(0), X(15), Y(6.5), 0.5)) - 0.8);
        d = std::min(d, roundRect(x, y, X(4), Y(11), X(16), Y(20), 1));
        return d;
    };
    if (name == "save") return floppy(1.0, 6, 6);
    if (name == "saveas")  // a smaller disk and a pencil
        return std::min({floppy(0.8, 4, 5), line(18, 26, 27, 17, 1.6), triangle(x, y, 14.5, 29.5, 15.5, 24.5, 19.5, 28.5)});
    if (name == "savemap") {   // a disk with a globe on its label
        const double disk = std::max(floppy(1.0, 6, 6), -circle(x, y, 16, 21.5, 5.2));
        return std::min({disk, std::abs(circle(x, y, 16, 21.5, 4.0)) - 0.7, line(12, 21.5, 20, 21.5, 0.6)});
    }
    if (name == "preview")   // a screen with a play triangle
        return std::min({outline(4, 6, 28, 23), line(12, 27, 20, 27), line(16, 23, 16, 27),
                         triangle(x, y, 13, 10, 21, 14.5, 13, 19)});
    if (name == "settings") {   // a gear
        const double cx = 16, cy = 16;
        double d = std::abs(circle(x, y, cx, cy, 7)) - 1.8;
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4, ux = std::cos(a), uy = std::sin(a);
            d = std::min(d, segment(x, y, cx + 7 * ux, cy + 7 * uy, cx + 10.5 * ux, cy + 10.5 * uy, 1.7));
        }
        return d;
    }
    if (name == "exit") {   // a door frame and an arrow leaving it
        double door = std::min({line(14, 6, 6, 6), line(6, 6, 6, 26), line(6, 26, 14, 26)});
        double arrow = std::min({line(11, 16, 26, 16, 1.3), line(26, 16, 21, 11, 1.3), line(26, 16, 21, 21, 1.3)});
        return std::min(door, arrow);
    }
    if (name == "info") return std::min({std::abs(circle(x, y, 16, 16, 11)) - 1, line(16, 14.5, 16, 22, 1.4),
                                         circle(x, y, 16, 10.5, 1.6)});
    if (name == "help") {   // a question mark in a ring
        double hook = std::max(std::abs(circle(x, y, 16, 12.5, 3.6)) - 1.2, -(x - 16 + (y - 13.5)));
        return std::min({std::abs(circle(x, y, 16, 16, 11)) - 1, hook, line(17.5, 16, 16, 18.5, 1.2),
                         circle(x, y, 16, 22.5, 1.5)});
    }
    if (name == "undo") {   // an arc bending back to the left, its head pointing down
        const double ring = std::abs(circle(x, y, 17, 18, 7)) - 1.2;
        return std::min(std::max(ring, std::min(y - 18, std::max(17 - x, y - 25))), triangle(x, y, 6, 16, 14, 16, 10, 22));
    }
    if (name == "object")   // a cube
        return std::min({line(16, 6, 25, 11), line(25, 11, 25, 21), line(25, 21, 16, 26), line(16, 26, 7, 21),
                         line(7, 21, 7, 11), line(7, 11, 16, 6), line(7, 11, 16, 16), line(16, 16, 25, 11),
                         line(16, 16, 16, 26)});
    if (name == "gpsimport")   // a track of points and an arrow into it
        return std::min({line(5, 25, 11, 18), line(11, 18, 18, 22), line(18, 22, 26, 12), circle(x, y, 5, 25, 2.2),
                         circle(x, y, 11, 18, 2.2), circle(x, y, 18, 22, 2.2), circle(x, y, 26, 12, 2.2),
                         line(12, 4, 12, 11, 1.2), triangle(x, y, 8.5, 9, 15.5, 9, 12, 13)});
    if (name == "stopover")   // a pole with a flag
        return std::min({line(10, 5, 10, 27, 1.2), triangle(x, y, 11, 5, 25, 10, 11, 15), line(6, 27, 14, 27)});
    if (name == "headobject")   // the route behind and the object at its head, heading up and right
        return std::min({line(4, 26, 11, 20), line(11, 20, 17, 23), triangle(x, y, 16, 16, 28, 7, 23, 21)});
    if (name == "waypoint")   // a map pin
        return std::max(std::min(circle(x, y, 16, 11, 7), triangle(x, y, 9.6, 13, 22.4, 13, 16, 28)), -circle(x, y, 16, 11, 2.8));
    if (name == "font")   // a capital A
        return std::min({line(8, 27, 16, 5, 1.6), line(16, 5, 24, 27, 1.6), line(11, 19, 21, 19, 1.3)});
    if (name == "axes2") {   // two axes across each other, arrows at both ends
        const double h = std::min({line(8, 16, 24, 16), triangle(x, y, 9, 11, 3, 16, 9, 21), triangle(x, y, 23, 11, 29, 16, 23, 21)});
        return std::min({h, line(16, 8, 16, 24), triangle(x, y, 11, 9, 16, 3, 21, 9), triangle(x, y, 11, 23, 16, 29, 21, 23)});
    }
    if (name == "north")   // a compass needle, its north half filled
        return std::min(triangle(x, y, 16, 3, 21, 16, 11, 16), std::abs(triangle(x, y, 11, 16, 21, 16, 16, 29)) - 0.7);
    return 1e9;
}

// The small sign at the lower right of a badged icon, centred at (cx, cy) of
// the 32-unit grid: add, remove, the place database, move, reset, level, place.
double badgeShape(const std::string& badge, double x, double y, double cx, double cy) {
    auto line = [&](double ax, double ay, double bx, double by, double r) { return segment(x, y, ax, ay, bx, by, r); };
    if (badge == "plus") return std::min(line(cx - 5, cy, cx + 5, cy, 1.6), line(cx, cy - 5, cx, cy + 5, 1.6));
    if (badge == "minus") return line(cx - 5, cy, cx + 5, cy, 1.7);
    if (badge == "globe")
        return std::min({std::abs(circle(x, y, cx, cy, 5.5)) - 1, line(cx - 5.5, cy, cx + 5.5, cy, 0.8),
                         line(cx, cy - 5.5, cx, cy + 5.5, 0.8)});
    if (badge == "move") return std::min(line(cx - 6, cy, cx + 2, cy, 1.4), triangle(x, y, cx + 1, cy - 4.5, cx + 7, cy, cx + 1, cy + 4.5));
    if (badge == "reset") {   // a ring open at the upper right, its head at the top pointing on
        const double ring = std::max(std::abs(circle(x, y, cx, cy, 4.8)) - 1.3, -std::max(cx - x, y - cy));
        return std::min(ring, triangle(x, y, cx - 0.5, cy - 8.5, cx + 4, cy - 4.8, cx - 0.5, cy - 1.1));
    }
    if (badge == "level")
        return std::min({line(cx - 4, cy, cx + 4, cy, 1.3), triangle(x, y, cx + 3, cy - 4, cx + 7.5, cy, cx + 3, cy + 4),
                         triangle(x, y, cx - 3, cy - 4, cx - 7.5, cy, cx - 3, cy + 4)});
    if (badge == "pin") return std::min(circle(x, y, cx, cy - 2, 3.2), triangle(x, y, cx - 2.8, cy - 0.5, cx + 2.8, cy - 0.5, cx, cy + 6));
    return 1e9;
}

bool isCommandIcon(const std::string& name) {
    static const char* const kNames[] = {"new",  "open",  "save",    "saveas",    "savemap",  "preview",
                                         "settings", "exit", "info", "help", "undo", "object",
                                         "gpsimport", "stopover", "headobject", "waypoint", "font", "axes2", "north"};
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

// A 28 x 32 icon serves 24-row buttons and toggles, which show its top 24
// rows: the icon is drawn there.
void drawCommandIcon(const Piece& p, const std::string& name, char state) {
    p.fill({0, 0, 0, 0});
    const int shown = p.w() == 28 && p.h() == 32 ? 24 : p.h();
    const double s = std::min(p.w(), shown) / 32.0, ox = (p.w() - 32 * s) / 2, oy = (shown - 32 * s) / 2;
    p.shape([&](double x, double y) { return commandShape(name, (x - ox) / s, (y - oy) / s) * s; }, iconInk(p, state));
}

// The realtime preview's transport icons, drawn in the top 24 rows of a 28 x 32
// piece (its buttons are 24 high): go to start and end, back and forward ten
// frames and one frame, play, set the in point, play the range, set the out
// point. Each backward icon is its forward partner mirrored about the piece's
// middle column, so that the row reads as pairs; play and the range point right.
double transportShape(const std::string& name, double x, double y) {
    const auto arrow = [&](double tip, double base, double half) {
        return triangle(x, y, tip, 12, base, 12 - half, base, 12 + half);
    };
    const auto bar = [&](double x0, double x1, double half) { return roundRect(x, y, x0, 12 - half, x1, 12 + half, 0.6); };
    // "[" at x0 (its upright 2.5 wide, its serifs 5 long), "]" as its mirror at 28 - x0
    const auto bracket = [&](double x0, bool closing) {
        const double px = closing ? 28 - x : x;
        return std::min({roundRect(px, y, x0, 5.5, x0 + 2.5, 18.5, 0.6), roundRect(px, y, x0, 5.5, x0 + 5, 7.5, 0.6),
                         roundRect(px, y, x0, 16.5, x0 + 5, 18.5, 0.6)});
    };
    static const std::map<std::string, std::string> kMirrorOf = {
        {"end", "start"}, {"fwd10", "back10"}, {"fwd1", "back1"}, {"out", "in"}};
    if (name == "start") return std::min(bar(7, 9.5, 5.5), arrow(10, 20, 5.5));
    if (name == "back10") return std::min(arrow(5, 14, 5), arrow(14, 23, 5));
    if (name == "back1") return std::min(arrow(9, 17, 5), bar(18.5, 20.5, 5));
    if (name == "play") return arrow(21, 9, 6.5);
    if (name == "in") return std::min(bracket(7, false), arrow(20, 13, 4));
    if (name == "range") return std::min({bracket(4.5, false), bracket(4.5, true), arrow(18, 11, 4.5)});
    const auto m = kMirrorOf.find(name);
    return m != kMirrorOf.end() ? transportShape(m->second, 28 - x, y) : 1e9;
}

void drawTransportIcon(const Piece& p, const std::string& name, char state) {
    p.fill({0, 0, 0, 0});
    p.shape([&](double x, double y) { return transportShape(name, x, y); }, iconInk(p, state));
}

// An icon with a badge ("camera+plus"): the base a little smaller towards the
// top left, the piece cleared round the badge at the lower right so that the
// two stand apart, then the badge.
void drawBadgedIcon(const Piece& p, const std::string& base, const std::string& badge, char state) {
    p.fill({0, 0, 0, 0});
    const int shown = p.w() == 28 && p.h() == 32 ? 24 : p.h();
    const double s = std::min(p.w(), shown) / 32.0, ox = (p.w() - 32 * s) / 2, oy = (shown - 32 * s) / 2;
    const Rgba ink = iconInk(p, state);
    const double k = 0.78;   // the base's scale
    const auto symbol = kSymbols.find(base);
    if (isCommandIcon(base))
        p.shape([&](double x, double y) { return commandShape(base, (x - ox) / (s * k), (y - oy) / (s * k)) * s * k; }, ink);
    else if (symbol != kSymbols.end())
        gSymbols.draw(p, symbol->second, int(std::lround(shown * 0.62)), ink, ox + 12.5 * s, oy + 12.5 * s);
    const double bx = 25, by = 25;
    for (int y = 0; y < p.h(); ++y)
        for (int x = 0; x < p.w(); ++x) {
            const double d = circle((x + 0.5 - ox) / s, (y + 0.5 - oy) / s, bx, by, 8.5) * s;
            Rgba c = p.get(x, y);
            c.a *= std::min(1.0, std::max(0.0, d + 0.5));
            p.set(x, y, c);
        }
    p.shape([&](double x, double y) { return badgeShape(badge, (x - ox) / s, (y - oy) / s, bx, by) * s; }, ink);
}

void drawMarker(const Piece& p, const std::string& which) {
    p.fill({0, 0, 0, 0});
    double cx = p.w() / 2.0, cy = p.h() / 2.0, r = std::min(p.w(), p.h()) / 2.0 - 0.5;
    Rgba c = which == "placeselected" ? rgb(p.colour("accent")) : which == "view" ? rgb(0xFF3030) : rgb(0xF0F0F0);
    if (which == "in" || which == "out") {
        bool in = which == "in";
        p.shape([&](double x, double y) { return triangle(x, y, in ? 0 : p.w(), 0, in ? p.w() : 0, p.h() / 2.0, in ? 0 : p.w(), p.h()); },
                rgb(p.colour("accent")));
        return;
    }
    if (which == "view") {
        p.shape([&](double x, double y) { return std::abs(circle(x, y, cx, cy, r - 1)) - 1; }, c);
        p.shape([&](double x, double y) { return circle(x, y, cx, cy, 1.5); }, c);
        return;
    }
    p.shape([&](double x, double y) { return circle(x, y, cx, cy, r); }, c);
}

void drawPixels(const Piece& p, const std::vector<std::string>& parts) {
    for (int x = 0; x < p.w(); ++x) {
        const std::string& key = parts[std::min<size_t>(parts.size() - 1, 1 + x)];
        for (int y = 0; y < p.h(); ++y) p.set(x, y, rgb(p.colour(key)));
    }
}

void drawButtonFace(const Piece& p, const std::string& look) {   // a small three-byte button
    Rgba face = lookColour(p, look);
    p.fill(rgb(p.colour("dialogfill")));
    p.shape([&](double x, double y) { return roundRect(x, y, 0.5, 0.5, p.w() - 0.5, p.h() - 0.5, 3.5); }, shade(face, 0.25));
    p.shape([&](double x, double y) { return roundRect(x, y, 1.5, 1.5, p.w() - 1.5, p.h() - 1.5, 2.5); }, face);
}

const char* lookOf(char state) { return state == 'n' ? "normal" : state == 'h' ? "hover" : "pressed"; }

bool drawRecipe(const Piece& p, const char* worldPath) {
    std::vector<std::string> r = splitDots(p.row->recipe);
    const std::string& k = r[0];
    auto arg = [&](size_t i) -> std::string { return i < r.size() ? r[i] : std::string(); };
    auto st = [&](size_t i) { return arg(i).empty() ? 'n' : arg(i)[0]; };
    if (k == "view") return true;
    if (k == "cap") drawSlice(p, arg(1), arg(2));
    else if (k == "box") drawBoxPiece(p, arg(1), arg(2));
    else if (k == "icon" && arg(1).find('+') != std::string::npos)
        drawBadgedIcon(p, arg(1).substr(0, arg(1).find('+')), arg(1).substr(arg(1).find('+') + 1), st(2));
    else if (k == "icon" && isCommandIcon(arg(1))) drawCommandIcon(p, arg(1), st(2));
    else if (k == "icon") drawIcon(p, arg(1), st(2));
    else if (k == "tp") drawTransportIcon(p, arg(1), st(2));
    else if (k == "keyframe") drawKeyFrame(p, arg(1));
    else if (k == "keymark") drawKeyMark(p, arg(1));
    else if (k == "dot") drawDot(p, st(1));
    else if (k == "gframe") drawGroupFrame(p, st(1));
    else if (k == "sframe") drawStateFrame(p, st(1));
    else if (k == "check") drawCheck(p, arg(1) == "on", st(2));
    else if (k == "swframe") drawSwatchFrame(p, st(1));
    else if (k == "swover") drawSwatchOverlay(p, st(1));
    else if (k == "listarrow") drawListArrow(p, st(1));
    else if (k == "msg") drawMessageIcon(p, st(1));
    else if (k == "knob") drawKnob(p, arg(1) == "p", false);
    else if (k == "knobmask") drawKnob(p, false, true);
    else if (k == "wheel") drawWheel(p);
    else if (k == "transport") drawTransportStrip(p);
    else if (k == "minimap") drawMiniMap(p, worldPath);
    else if (k == "picture") drawPicture(p, arg(1));
    else if (k == "itemframe") drawItemFrame(p, arg(1));
    else if (k == "marker") drawMarker(p, arg(1));
    else if (k == "pixels") drawPixels(p, r);
    else if (k == "edge" || k == "gradient") {
        Rgba a = rgb(p.colour("accent"));
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x)
                p.set(x, y, mix(shade(a, 0.35), shade(a, -0.35), (k == "edge" ? x / 8.0 : y / 9.0)));
    } else if (k == "thumb" || k == "hthumb" || k == "thumbmask" || k == "hthumbmask") {
        bool horizontal = k[0] == 'h', mask = k.find("mask") != std::string::npos;
        char part = st(1);
        // a rounded thumb of 10 px across; the end pieces hold its rounded ends
        double len = 30, off = part == 't' || part == 'l' ? 0 : part == 'm' ? 12 : len - 12;
        auto sdf = [&](double x, double y) {
            double a = horizontal ? x + off : y + off, b = horizontal ? y : x;
            return roundRect(a, b, 0.5, 0.5, len - 0.5, 9.5, 4.5);
        };
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x) {
                double cov = std::min(1.0, std::max(0.0, 0.5 - sdf(x + 0.5, y + 0.5)));
                if (mask) p.maskValue(x, y, cov);
                else p.set(x, y, shade(rgb(0xB8B8BC), ((horizontal ? y : x) < 5 ? 0.2 : -0.1)));
            }
    } else if (k == "roundmask") {
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x)
                p.maskValue(x, y, std::min(1.0, std::max(0.0, 0.5 - roundRect(x + 0.5, y + 0.5, 0.5, 0.5, p.w() - 0.5, p.h() - 0.5, 4.5))));
    } else if (k == "scrollbtn" || k == "step") {
        drawButtonFace(p, lookOf(st(2)));
        Rgba ink = st(2) == 'h' ? rgb(0xFFFFFF) : rgb(0xDCDCE0);
        double cx = p.w() / 2.0, cy = p.h() / 2.0;
        if (arg(1) == "up") p.shape([&](double x, double y) { return triangle(x, y, cx - 5, cy + 3, cx + 5, cy + 3, cx, cy - 3); }, ink);
        else if (arg(1) == "down") p.shape([&](double x, double y) { return triangle(x, y, cx - 5, cy - 3, cx + 5, cy - 3, cx, cy + 3); }, ink);
        else {
            bool plus = arg(1) == "plus";
            p.shape([&](double x, double y) {
                double d = segment(x, y, cx - 4, cy, cx + 4, cy, 1);
                return plus ? std::min(d, segment(x, y, cx, cy - 4, cx, cy + 4, 1)) : d;
            }, ink);
        }
    } else if (k == "smalltoggle" || k == "checkbox") {
        drawButtonFace(p, lookOf(st(2)));
        double cx = p.w() / 2.0, cy = p.h() / 2.0;
        bool on = arg(1) == "on";
        Rgba ink = on ? rgb(p.colour("accent")) : rgb(0xDCDCE0);
        p.shape([&](double x, double y) {
            return std::min(segment(x, y, cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5, 1.1), segment(x, y, cx - 3.5, cy + 3.5, cx + 3.5, cy - 3.5, 1.1));
        }, ink);
    } else if (k == "radio") {
        char s = st(1);
        Rgba face = s == 's' ? rgb(p.colour("accent")) : lookColour(p, s == 'h' ? "hover" : "normal");
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x) {
                Rgba c = mix(shade(face, 0.15), shade(face, -0.15), y / double(p.h()));
                if (x == 0 || x == p.w() - 1 || y < 2) c = shade(face, -0.5);
                p.set(x, y, c);
            }
    } else {
        return fail("row " + std::to_string(p.row->row) + ": unknown recipe " + p.row->recipe);
    }
    return true;
}

// ---- 6. TGA writing and main ---------------------------------------------------------------

// Uncompressed 32-bit true colour, top-left origin, 8 alpha bits.
bool writeTga(const Atlas& a, const std::string& path) {
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = kAtlasWidth & 255;
    header[13] = kAtlasWidth >> 8;
    header[14] = kAtlasHeight & 255;
    header[15] = kAtlasHeight >> 8;
    header[16] = 32;
    header[17] = 0x28;
    std::string tmp = path + ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(a.px.data()), std::streamsize(a.px.size()));
    out.close();
    if (!out || std::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot write " + path);
    return true;
}

bool makeAtlases(const Description& d, const std::string& folder, const char* fontPath, const char* worldPath) {
    if (!gSymbols.open(fontPath))
        std::fprintf(stderr, "make_skin_atlas: warning: no symbol font %s, icons are plain dots\n", fontPath);
    const char* names[2] = {"kst2plusbuttons.tga", "kst2plusbuttons_blue.tga"};
    for (int scheme = 0; scheme < 2; ++scheme) {
        Atlas atlas;
        for (const PieceRow& row : d.rows) {
            Piece p{&atlas, &row, &d.palette[scheme]};
            if (!drawRecipe(p, worldPath)) return false;
        }
        if (!writeTga(atlas, folder + "/" + names[scheme])) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    Description d;
    if (mode == "table" && argc == 4) return readDescription(argv[2], d) && writeTable(d, argv[3]) ? 0 : 1;
    if (mode == "atlas" && (argc == 5 || argc == 6))
        return readDescription(argv[2], d) && makeAtlases(d, argv[3], argv[4], argc == 6 ? argv[5] : nullptr) ? 0 : 1;
    if (mode == "modes" && (argc == 3 || argc == 4)) return writeModePictures(argv[2], argc == 4 ? argv[3] : nullptr) ? 0 : 1;
    std::fprintf(stderr,
                 "usage: make_skin_atlas table <pieces.tsv> <out.cpp>\n"
                 "       make_skin_atlas atlas <pieces.tsv> <folder> <symbol font> [world picture]\n"
                 "       make_skin_atlas modes <out.cpp> [world picture]\n");
    return 2;
}
