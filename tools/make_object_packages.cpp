// make_object_packages: writes the program's own small object packages into
// the data folder: "3dpool/info/<package>.kst" (scrambled description
// files), "<package>gps.xml" place lists, "<name>.kpkg" package data (names in
// four languages, 112 x 84 previews drawn by the small rasteriser below) and
// "3dpool/objects/<path>/<folder>/" with the ".clw" models, style folders
// ("info.txt" in UTF-16, textures) and "style0/color.bin".
//
//   make_object_packages <data folder>
//
// Sections
//   1. Meshes: boxes, roofs and spires
//   2. The preview rasteriser
//   3. The packages
//   4. Writing

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "catalogue/catalogue.h"
#include "tools/clw_writer.h"

namespace {

// ---- 1. Meshes --------------------------------------------------------------------
struct Rgb {
    uint8_t r, g, b;
};
// The corners run counter-clockwise seen from outside, because renderPreview takes the outward
// normal from their order; a reversed triangle would be shaded as if it faced the other way. The
// texture is an index into the mesh's texture list, -1 for plain colour, and uv holds one u, v
// pair per corner.
struct Tri {
    std::array<float, 9> v;    // three corners x, y, z (z up)
    Rgb colour;
    int texture = -1;
    std::array<float, 6> uv{};
};
struct Mesh {
    std::vector<Tri> tris;
    std::vector<std::string> textures;
    std::vector<ClwWriteEmitter> emitters;
};

using V3 = std::array<float, 3>;

// Splits the face along the diagonal a-c and keeps the corner order in both halves, so both get
// the same normal. The edge a-b carries v = 1 and c-d carries v = 0: a wall passed foot first, as
// box does, has the texture's v = 0 edge at its top.
void quad(Mesh& m, V3 a, V3 b, V3 c, V3 d, Rgb colour, int texture = -1) {
    Tri t1{{a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]}, colour, texture, {0, 1, 1, 1, 1, 0}};
    Tri t2{{a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]}, colour, texture, {0, 1, 1, 0, 0, 0}};
    m.tris.push_back(t1);
    m.tris.push_back(t2);
}

// An axis-aligned box; sides may carry a texture, top and bottom keep the colour.
void box(Mesh& m, float x0, float y0, float z0, float x1, float y1, float z1, Rgb c, int sideTexture = -1) {
    // The corner order of each face gives an outward normal as long as x0 < x1, y0 < y1 and z0 <
    // z1; swapped bounds on one axis would turn the normals inward and darken the wrong sides in
    // the preview.
    quad(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, c);                   // top
    quad(m, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, c);                   // bottom
    quad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, c, sideTexture);      // south
    quad(m, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, c, sideTexture);      // north
    quad(m, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, c, sideTexture);      // east
    quad(m, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, c, sideTexture);      // west
}

// A gable roof over (x0, y0)-(x1, y1) from height z0 up to z1, ridge along x.
void gableRoof(Mesh& m, float x0, float y0, float x1, float y1, float z0, float z1, Rgb c) {
    // The ridge lies halfway between y0 and y1. Two slopes and two gable triangles close the
    // sides, but there is no underside, so the roof is meant to sit on a body.
    const float ym = (y0 + y1) / 2;
    quad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, ym, z1}, {x0, ym, z1}, c);
    quad(m, {x1, y1, z0}, {x0, y1, z0}, {x0, ym, z1}, {x1, ym, z1}, c);
    m.tris.push_back(Tri{{x1, y0, z0, x1, y1, z0, x1, ym, z1}, c});
    m.tris.push_back(Tri{{x0, y1, z0, x0, y0, z0, x0, ym, z1}, c});
}

// A four-sided spire on the square (cx +- h, cy +- h) at z0 to the apex at z1.
void spire(Mesh& m, float cx, float cy, float h, float z0, float z1, Rgb c) {
    // The base corners go counter-clockwise seen from above, and the modulo joins the fourth side
    // back to corner 0. The base itself stays open.
    const V3 p[4] = {{cx - h, cy - h, z0}, {cx + h, cy - h, z0}, {cx + h, cy + h, z0}, {cx - h, cy + h, z0}};
    for (int i = 0; i < 4; ++i) {
        const V3& a = p[i];
        const V3& b = p[(i + 1) % 4];
        m.tris.push_back(Tri{{a[0], a[1], a[2], b[0], b[1], b[2], cx, cy, z1}, c});
    }
}

// ---- 2. Preview rasteriser ------------------------------------------------------------
// Flat-shaded triangles seen from the south-west and above, fitted into 112 x 84
// on the grey-58 background that the catalogue keys to transparent.
std::vector<uint8_t> renderPreview(const Mesh& m) {
    // Turns a point about the vertical axis by yaw, then tilts it by pitch. The result is screen
    // right, screen up and depth, where a smaller depth is nearer to the viewer. The projection is
    // parallel, so size doesn't depend on distance.
    const float yaw = 0.6f, pitch = 0.5f;   // radians
    auto view = [&](const float* p) {
        const float x = p[0] * std::cos(yaw) - p[1] * std::sin(yaw);
        const float y = p[0] * std::sin(yaw) + p[1] * std::cos(yaw);
        return V3{x, p[2] * std::cos(pitch) + y * std::sin(pitch), y * std::cos(pitch) - p[2] * std::sin(pitch)};
    };
    // A first pass over all corners finds the extent of the picture before anything is drawn. The
    // mesh needs some width and height in this view, since both extents are divisors in the scale.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const Tri& t : m.tris)
        for (int k = 0; k < 3; ++k) {
            const V3 q = view(&t.v[3 * k]);
            for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
        }
    // The tighter direction sets one scale for both axes, which keeps the proportions. In 112 x 84
    // there are 100 x 74 pixels to fill: an extent of 20 x 10 gives min(5, 7.4) = 5, a drawing of
    // 100 x 50 and offsets of 6 and 17.
    const float scale = std::min((kPreviewWidth - 12) / (hi[0] - lo[0]), (kPreviewHeight - 10) / (hi[1] - lo[1]));
    const float ox = (kPreviewWidth - (hi[0] - lo[0]) * scale) / 2, oy = (kPreviewHeight - (hi[1] - lo[1]) * scale) / 2;
    std::vector<uint8_t> px(kPreviewBytes);
    std::vector<float> depth(size_t(kPreviewWidth) * kPreviewHeight, 1e30f);
    // Pixels are four bytes in the order blue, green, red, alpha, and start as the opaque
    // background grey.
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 58, px[i + 3] = 255;
    // Points towards the light in mesh axes, not view axes, matching the normals below. Its length
    // is about 1.005, near enough to 1 that just the normal is divided by its length.
    const V3 light = {-0.4f, -0.6f, 0.7f};
    for (const Tri& t : m.tris) {
        V3 s[3];
        for (int k = 0; k < 3; ++k) {
            const V3 q = view(&t.v[3 * k]);
            // Screen up becomes picture down here, because row 0 is the top row. Depth stays
            // unscaled, as it is merely compared with other depths.
            s[k] = {ox + (q[0] - lo[0]) * scale, kPreviewHeight - (oy + (q[1] - lo[1]) * scale), q[2]};
        }
        const float* a = &t.v[0];
        const V3 e1 = {t.v[3] - a[0], t.v[4] - a[1], t.v[5] - a[2]}, e2 = {t.v[6] - a[0], t.v[7] - a[1], t.v[8] - a[2]};
        V3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area has no normal, and the division below would fail.
        if (len <= 0) continue;
        // Faces turned away from the light keep 45 percent of their colour. A level top gets 0.45
        // + 0.55 x 0.7 = 0.835, so a channel of 200 becomes about 167. The largest factor is about
        // 1.003, which still leaves 255 at 255 after truncation.
        const float lit = 0.45f + 0.55f * std::max(0.0f, (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / len);
        uint8_t c[3] = {uint8_t(t.colour.b * lit), uint8_t(t.colour.g * lit), uint8_t(t.colour.r * lit)};
        // Tested after shading, since the light can bring an ordinary colour onto the key: a grey
        // of 129 at 0.45 truncates to 58.
        if (isPreviewBackground(c[0], c[1], c[2])) c[0] = c[1] = c[2] = 62;   // never the keyed grey
        // Twice the signed area on screen. Its sign depends on the winding, and dividing the
        // weights by it cancels that sign, so triangles facing away are drawn too and the depth
        // test hides them. Nearly edge-on triangles are skipped to avoid dividing by almost zero.
        const float area = (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1]);
        if (std::fabs(area) < 1e-6f) continue;
        // The triangle's bounding box, clipped to the picture so that the pixel index below stays
        // in range.
        const int x0 = std::max(0, int(std::floor(std::min({s[0][0], s[1][0], s[2][0]}))));
        const int x1 = std::min(kPreviewWidth - 1, int(std::ceil(std::max({s[0][0], s[1][0], s[2][0]}))));
        const int y0 = std::max(0, int(std::floor(std::min({s[0][1], s[1][1], s[2][1]}))));
        const int y1 = std::min(kPreviewHeight - 1, int(std::ceil(std::max({s[0][1], s[1][1], s[2][1]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Samples at the pixel centre. The three weights add up to 1 and are all
                // non-negative inside the triangle or on its edge, so a pixel on a shared edge is
                // covered by both neighbours and leaves no gap.
                const float fx = x + 0.5f, fy = y + 0.5f;
                const float w0 = ((s[1][0] - fx) * (s[2][1] - fy) - (s[2][0] - fx) * (s[1][1] - fy)) / area;
                const float w1 = ((s[2][0] - fx) * (s[0][1] - fy) - (s[0][0] - fx) * (s[2][1] - fy)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * s[0][2] + w1 * s[1][2] + w2 * s[2][2];
                const size_t i = size_t(y) * kPreviewWidth + x;
                // At equal depth the triangle drawn first stays, so the order of parts in a mesh
                // decides where faces coincide.
                if (z >= depth[i]) continue;
                depth[i] = z;
                px[4 * i] = c[0], px[4 * i + 1] = c[1], px[4 * i + 2] = c[2];
            }
    }
    return px;
}

// ---- 3. The packages ------------------------------------------------------------------
struct Names {
    const char16_t* de;
    const char16_t* en;
    const char16_t* fr;
    // Goes into the package data alone, as infoText writes just the other three languages. The
    // styles of the tower leave it empty because their names go to info.txt.
    const char16_t* it;
};

// The facade colour matters for meshes that name textures. For one without, such as house, the
// style folder gets its info.txt and no picture.
struct Style {
    Names name;
    Rgb facade;                  // colour of the facade texture
};

// Filled by position in packages(), so a new member belongs at the end, with a default. The
// category counts from 0 in the package's subcategories, and the folder name also names the model
// file.
struct ObjectSpec {
    const char16_t* folder;
    int category;
    Names name;
    uint32_t flags;
    Mesh (*build)();
    std::vector<Style> styles;   // written as style1.. (beside the folder with SiblingStyles)
    float realSize = 0;
    // Exactly three bytes are written from here, without the terminator, so the string must hold
    // at least three.
    const char* presetColour = nullptr;   // "style0/color.bin": the recoloured R, G, B
};

// The description file and the place list take their names from the first member, the package data
// from the second: tqv_europa.kst and tqv_europagps.xml stand beside kst_europa.kpkg.
struct PackageSpec {
    const char16_t* file;        // description file
    const char16_t* name;        // package data file
    const char16_t* path;        // folder under objects/
    int description;             // 1: style names from the package data
    Names title;
    std::vector<Names> subcategories;
    std::vector<ObjectSpec> objects;
    const char* placeList;       // gps.xml content or null
};

// The preset colours of the two red houses repeat these numbers as bytes (C8 28 1E), so a change
// here has to be made there as well.
const Rgb kRoofRed = {200, 40, 30};
const Rgb kWall = {225, 210, 170};
const Rgb kStone = {170, 160, 150};

// Shared by two objects of the buildings package. The chimney starts inside the roof at height 7,
// below the slope, which is about 9.1 high at its outer edge, and so leaves no gap as it comes out
// 1 above the ridge.
Mesh house() {
    Mesh m;
    box(m, -5, -4, 0, 5, 4, 6, kWall);
    gableRoof(m, -5.5f, -4.5f, 5.5f, 4.5f, 6, 10, kRoofRed);   // the recoloured roof
    box(m, 2, -1, 7, 3, 0, 11, {120, 60, 50});                  // chimney
    return m;
}

Mesh blueHouse() {
    Mesh m;
    box(m, -4, -4, 0, 4, 4, 9, {70, 110, 190});
    gableRoof(m, -4.5f, -4.5f, 4.5f, 4.5f, 9, 12, {90, 60, 40});
    return m;
}

// Side texture 0 is the facade picture that each style folder receives under this name. The stone
// colour stays on the polygons and is what the preview shows, because the rasteriser doesn't read
// textures.
Mesh tower() {
    Mesh m;
    m.textures.push_back("facade.tga");
    box(m, -4, -4, 0, 4, 4, 30, kStone, 0);
    spire(m, 0, 0, 4.5f, 30, 42, {60, 90, 160});
    return m;
}

// Vehicles face -y at rest: the head object's heading turns a model's -y
// axis into its direction of travel (0 degrees travelling south, 90 east).
// They are modelled nose along +x and turned a quarter clockwise, emitters too.
Mesh facingSouth(Mesh m) {
    // Maps (x, y) to (y, -x), so a nose at (4, 0) ends at (0, -4). The old x is saved first
    // because its place is overwritten. Being a rotation and not a mirroring, it keeps the corner
    // order and with it the outward normals.
    auto turn = [](float* p) {
        const float x = p[0];
        p[0] = p[1], p[1] = -x;
    };
    for (Tri& t : m.tris)
        for (int k = 0; k < 3; ++k) turn(&t.v[3 * size_t(k)]);
    for (ClwWriteEmitter& e : m.emitters) turn(e.position);
    return m;
}

Mesh car() {
    Mesh m;
    box(m, -4, -1.7f, 0.5f, 4, 1.7f, 2, {30, 90, 200});
    box(m, -2, -1.5f, 2, 1.5f, 1.5f, 3.2f, {160, 200, 230});
    // Four wheels around x = -2.6 and 2.6. They reach 1.8 to either side against the body's 1.7,
    // so they stand out by 0.1 and aren't hidden in its walls.
    for (float x : {-2.6f, 2.6f})
        for (float y : {-1.8f, 1.5f}) box(m, x - 0.6f, y, 0, x + 0.6f, y + 0.3f, 1.1f, {30, 30, 30});
    return facingSouth(m);
}

Mesh bus() {
    Mesh m;
    m.textures.push_back("livery.tga");
    // The body colour equals the facade of the first style, so the untextured preview looks like
    // that style.
    box(m, -6, -1.3f, 0.4f, 6, 1.3f, 3.4f, {240, 180, 20}, 0);
    return facingSouth(m);
}

Mesh plane() {
    Mesh m;
    // The parts simply run into each other, as the wings do through the body; nothing is cut, and
    // the depth test sorts out what is seen in the preview.
    box(m, -8, -1, 2, 8, 1, 4, {235, 235, 240});
    box(m, -2, -9, 2.8f, 2, 9, 3.2f, {200, 30, 40});       // wings
    box(m, -8, -0.2f, 4, -6, 0.2f, 7, {200, 30, 40});      // fin
    box(m, -8, -3.5f, 4, -5.5f, 3.5f, 4.4f, {200, 30, 40});   // tailplane: the tail reads from above
    ClwWriteEmitter smoke;
    smoke.kind = 0;
    smoke.scale = 4;
    smoke.position[0] = -8;   // model axes: the tail, 3 above the ground
    smoke.position[1] = -3;
    m.emitters.push_back(smoke);
    return facingSouth(m);
}

// Stands 90 units tall. The real size of 330 in the object's entry is passed on as a separate
// number, and nothing here scales the mesh to it.
Mesh eiffelTower() {
    Mesh m;
    const Rgb iron = {120, 80, 50};
    box(m, -8, -8, 0, 8, 8, 4, iron);
    box(m, -5, -5, 4, 5, 5, 40, iron);
    spire(m, 0, 0, 3, 40, 90, iron);
    return m;
}

Mesh cityGate() {
    Mesh m;
    const Rgb sand = {215, 190, 140};
    // Pillars 2 wide with openings of 4 between them, from x = -10 to 10; the beam above overhangs
    // by 1 at each end.
    for (float x : {-10.0f, -4.0f, 2.0f, 8.0f}) box(m, x, -2, 0, x + 2, 2, 14, sand);
    box(m, -11, -3, 14, 11, 3, 18, sand);
    box(m, -2, -1, 18, 2, 1, 22, {60, 130, 90});
    return m;
}

// The order of the objects is part of the data: writePackage derives their ids from their
// position, so inserting one in the middle renumbers those after it. Appending keeps the existing
// ids.
std::vector<PackageSpec> packages() {
    return {
        {u"kst_buildings.kst", u"kst_buildings", u"buildings", 0,
         {u"Gebäude", u"Buildings", u"Bâtiments", u"Edifici"},
         {{u"Häuser", u"Houses", u"Maisons", u"Case"}, {u"Türme", u"Towers", u"Tours", u"Torri"}},
         {
             {u"house_red", 0, {u"Haus", u"House", u"Maison", u"Casa"}, UserColour, house,
              {{{u"Putz", u"Plaster", u"Crépi", u"Intonaco"}, kWall}}, 0, "\xC8\x28\x1E"},
             {u"house_row", 0, {u"Reihenhaus", u"Row house", u"Maison mitoyenne", u"Villetta"}, PresetColour, house,
              {{{u"Putz", u"Plaster", u"Crépi", u"Intonaco"}, kWall}}, 0, "\xC8\x28\x1E"},
             {u"house_blue", 0, {u"Blaues Haus", u"Blue house", u"Maison bleue", u"Casa blu"}, 0, blueHouse,
              {}},
             {u"tower", 1, {u"Turm", u"Tower", u"Tour", u"Torre"}, 0, tower,
              {{{u"Rote Ziegel", u"Red bricks", u"Briques rouges", u""}, {170, 60, 40}},
               {{u"Grauer Stein", u"Grey stone", u"Pierre grise", u""}, {150, 150, 160}},
               {{u"Weißer Marmor", u"White marble", u"Marbre blanc", u""}, {235, 235, 230}}}},
         },
         nullptr},
        {u"kst_vehicles.kst", u"kst_vehicles", u"vehicles", 1,
         {u"Fahrzeuge", u"Vehicles", u"Véhicules", u"Veicoli"},
         {{u"Straße", u"Road", u"Route", u"Strada"}, {u"Luft", u"Air", u"Air", u"Aria"}},
         {
             {u"car", 0, {u"Auto", u"Car", u"Voiture", u"Auto"}, PresetColour | NoCulling, car, {}, 0,
              "\x1E\x5A\xC8"},
             {u"bus_01", 0, {u"Bus", u"Bus", u"Bus", u"Autobus"}, SiblingStyles, bus,
              {{{u"Gelb", u"Yellow", u"Jaune", u"Giallo"}, {240, 180, 20}},
               {{u"Blau", u"Blue", u"Bleu", u"Blu"}, {30, 80, 200}}}},
             {u"plane", 1, {u"Flugzeug", u"Plane", u"Avion", u"Aereo"}, HasParticles | FixedPreview, plane, {}},
         },
         nullptr},
        {u"tqv_europa.kst", u"kst_europa", u"tqv_europa", 0,
         {u"Europa", u"Europe", u"Europe", u"Europa"},
         {{u"Sehenswürdigkeiten", u"Landmarks", u"Monuments", u"Monumenti"}},
         {
             {u"tower_paris", 0, {u"Eiffelturm", u"Eiffel Tower", u"Tour Eiffel", u"Torre Eiffel"},
              ImportAllOffered | RealSize, eiffelTower, {}, 330},
             {u"gate_berlin", 0, {u"Brandenburger Tor", u"Brandenburg Gate", u"Porte de Brandebourg",
                                  u"Porta di Brandeburgo"},
              ImportAllOffered | RealSize, cityGate, {}, 26},
         },
         "<Points>\n  <Point id=\"tower_paris\" lon=\"2.2945\" lat=\"48.8584\"/>\n"
         "  <Point id=\"gate_berlin\" lon=\"13.3777\" lat=\"52.5163\"/>\n</Points>\n"},
    };
}

// ---- 4. Writing -----------------------------------------------------------------------
bool failed = false;

// A failure is reported and remembered in the shared flag, and the run goes on with the next file.
// The error code of the folder creation is ignored because a missing folder shows up in the write
// that follows.
void writeFile(const std::filesystem::path& file, const void* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!writeFileReplacing(file, data, size)) {
        std::fprintf(stderr, "make_object_packages: cannot write %s\n", file.string().c_str());
        failed = true;
    }
}

// Writes the code units as they lie in memory, two bytes each, without adding a byte order mark or
// a terminator.
void writeUtf16(const std::filesystem::path& file, const std::u16string& text) {
    writeFile(file, text.data(), text.size() * 2);
}

// An uncompressed 24-bit TGA of one colour with darker joints every 8 pixels.
void writeTexture(const std::filesystem::path& file, Rgb c) {
    const int w = 32, h = 32;
    std::vector<uint8_t> b(18 + w * h * 3, 0);
    // Type 2 is uncompressed true colour. Just the low bytes of width and height are set, so both
    // must stay below 256. The file has 18 + 32 x 32 x 3 = 3090 bytes.
    b[2] = 2;
    b[12] = w, b[14] = h, b[16] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Joints fall on columns and rows 0, 8, 16 and 24 and not on the last ones, so
            // repeated tiles keep the spacing of 8. They have 60 percent of the colour, 200
            // becoming 120, and the bytes go blue, green, red.
            const bool joint = x % 8 == 0 || y % 8 == 0;
            uint8_t* p = &b[18 + (y * w + x) * 3];
            p[0] = uint8_t(c.b * (joint ? 0.6f : 1)), p[1] = uint8_t(c.g * (joint ? 0.6f : 1));
            p[2] = uint8_t(c.r * (joint ? 0.6f : 1));
        }
    writeFile(file, b.data(), b.size());
}

void writeModel(const std::filesystem::path& file, const Mesh& m) {
    ClwWriter w;
    std::vector<float> points;
    std::vector<ClwWritePolygon> polygons;
    for (const Tri& t : m.tris) {
        ClwWritePolygon p;
        // Triangles share no points: each takes the next three indices, the third one 6, 7 and 8.
        // The base has to be read before its points are appended.
        p.a = int32_t(points.size() / 3), p.b = p.a + 1, p.c = p.a + 2;
        // The model's axes: world (x, y, z up) is model (x, -z, y); the scene builder turns it upright.
        for (int k = 0; k < 3; ++k) points.insert(points.end(), {t.v[3 * k], -t.v[3 * k + 2], t.v[3 * k + 1]});
        p.red = clwInverted(t.colour.r), p.green = clwInverted(t.colour.g), p.blue = clwInverted(t.colour.b);
        p.texture = t.texture;
        std::copy(t.uv.begin(), t.uv.end(), p.uv);
        polygons.push_back(p);
    }
    w.addPoints(points);
    // Added in the mesh's own order, since the polygons refer to textures by their position in
    // that list.
    for (const std::string& name : m.textures) w.addTexture(name);
    w.addPolygons(polygons);
    if (!m.emitters.empty()) w.addEmitters(m.emitters);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!w.writeFile(file)) failed = true;
}

// Names go between the quotes unescaped, so they must not contain a quote themselves.
std::u16string infoText(const Names& n) {
    return u"#NAME_GER\t\"" + std::u16string(n.de) + u"\"\r\n#NAME_ENG\t\"" + n.en + u"\"\r\n#NAME_FRA\t\"" + n.fr +
           u"\"\r\n";
}

// Gives six significant digits: 330 stays 330, but 1234567 would turn into 1.23457e+06, which is
// why ids and flags go through integer instead.
std::u16string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return utf8ToUtf16(b);
}

// Integer columns (flags and ids) in full decimal digits.
std::u16string integer(uint32_t v) { return utf8ToUtf16(std::to_string(v)); }

// Gathers texts, previews and table rows in one pass over the objects while models and textures
// are written along the way. The description and the package data come last, because they need the
// complete lists.
void writePackage(const std::filesystem::path& pool, const PackageSpec& p) {
    PackageDataContent data;
    auto text = [&](uint32_t id, const Names& n) { data.texts.push_back({id, {n.de, n.en, n.fr, n.it}}); };
    text(100, p.title);
    // Subcategory texts count from 1, so the first two get ids 1 and 2, well below the title's
    // 100.
    for (size_t k = 0; k < p.subcategories.size(); ++k) text(uint32_t(k + 1), p.subcategories[k]);
    std::u16string d = u"#NAME\t" + std::u16string(p.name) + u"\r\n#PATH\t" + p.path + u"\r\n#PRODNAME\t100\r\n" +
                       u"#PRODNUM\t1\r\n#MAXTYPES\t" + number(double(p.subcategories.size())) +
                       u"\r\n#DESCRIPTION\t" + number(p.description) + u"\r\n#TYPE\r\n";
    const std::filesystem::path objects = pool / "objects" / nativePath(p.path);
    for (size_t i = 0; i < p.objects.size(); ++i) {
        const ObjectSpec& o = p.objects[i];
        // Ids share one number space: titles of objects from 200, style names from 300 in steps of
        // 10. The second object has 201 and styles from 310. More than 10 styles would run into
        // the next object's range, and more than 100 objects into the style names.
        const uint32_t typeId = 200 + uint32_t(i), styleBase = 300 + 10 * uint32_t(i);
        text(typeId, o.name);
        const Mesh mesh = o.build();
        // The preview is filed under the object's index, the same number as in the third column of
        // its row.
        data.previews.push_back({uint32_t(i), renderPreview(mesh)});
        const std::filesystem::path folder = objects / nativePath(o.folder);
        writeModel(folder / nativePath(std::u16string(o.folder) + u".clw"), mesh);
        if (o.presetColour) writeFile(folder / "style0" / "color.bin", o.presetColour, 3);
        // Drops the last three characters for sibling folders: bus_01 becomes bus, and its styles
        // go to busstyle1 and busstyle2 beside the object's folder. Objects without that flag keep
        // style1 and so on inside their folder.
        const std::u16string stem = std::u16string(o.folder).substr(0, std::u16string(o.folder).size() - 3);
        for (size_t s = 0; s < o.styles.size(); ++s) {
            const std::string style = "style" + std::to_string(s + 1);
            const std::filesystem::path sf =
                (o.flags & SiblingStyles) ? objects / (utf16ToUtf8(stem) + style) : folder / style;
            // With description 1 the style names travel in the package data under consecutive ids;
            // otherwise each style folder carries its own info.txt.
            if (p.description == 1)
                text(styleBase + uint32_t(s), o.styles[s].name);
            else
                writeUtf16(sf / "info.txt", infoText(o.styles[s].name));
            for (const std::string& t : mesh.textures) writeTexture(sf / t, o.styles[s].facade);
        }
        // The columns are told apart by position alone, so their order is fixed. The style count
        // is at least 1 even when the list is empty, as for the plane.
        d += std::u16string(o.folder) + u"\t" + integer(uint32_t(o.category)) + u"\t" + integer(uint32_t(i)) +
             u"\t" + integer(typeId) + u"\t" + integer(styleBase) + u"\t" + integer(o.flags) +
             u"\t0\t0\t0\t0\t1\t1\t" + integer(uint32_t(std::max<size_t>(1, o.styles.size()))) + u"\t0\t" +
             number(o.realSize) + u"\t0\r\n";
    }
    const std::filesystem::path info = pool / "info";
    const std::vector<uint8_t> description = scrambleDescription(d);
    writeFile(info / nativePath(p.file), description.data(), description.size());
    const std::vector<uint8_t> kpkg = buildPackageData(data);
    writeFile(info / nativePath(std::u16string(p.name) + u".kpkg"), kpkg.data(), kpkg.size());
    // The four characters of the extension give way to the new ending, so the description file's
    // name needs an extension of that length. The point ids in the list repeat the folder names of
    // the objects.
    if (p.placeList) {
        std::u16string file(p.file);
        writeFile(info / nativePath(file.substr(0, file.size() - 4) + u"gps.xml"), p.placeList,
                  std::char_traits<char>::length(p.placeList));
    }
}

}  // namespace

// Returns 2 for wrong usage, 1 if any write set the failure flag and 0 otherwise. A failed package
// doesn't stop the ones after it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_object_packages <data folder>\n");
        return 2;
    }
    const std::filesystem::path pool = std::filesystem::path(argv[1]) / "3dpool";
    for (const PackageSpec& p : packages()) writePackage(pool, p);
    return failed ? 1 : 0;
}
