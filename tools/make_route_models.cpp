// make_route_models: the 22 line objects of the route lines ("2d_arrow01" ...
// "zarrow") as "objects/<name>/<name>.clw", and the default piece of model
// styles, "sphere.ive", written into the folder given (the data folder's
// "gfx/itinerary/").
//
// Usage: make_route_models <folder>
//
// The objects are built here in the line's frame: x across the line, y along
// it, z up, standing on z = 0, about 2 units across; the styles turn them by
// 180 degrees about the up axis, so their front (an arrow's tip) points to -y.
// They are white and untextured: the style's colour texture tints them. A
// ".clw" file stores the point (x, y, z) as (x, -z, y).
#include "project/project.h"
#include "tools/clw_writer.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osgDB/WriteFile>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y, z;
};

// A triangle mesh in the line's frame.
class Mesh {
public:
    int point(double x, double y, double z) {
        points_.push_back({x, y, z});
        return int(points_.size()) - 1;
    }
    void triangle(int a, int b, int c) { triangles_.push_back({a, b, c}); }
    void quad(int a, int b, int c, int d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // A box from (x0, y0, z0) to (x1, y1, z1).
    void box(double x0, double y0, double z0, double x1, double y1, double z1) {
        int p[8];
        for (int i = 0; i < 8; ++i) p[i] = point((i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
        quad(p[0], p[2], p[3], p[1]);  // bottom
        quad(p[4], p[5], p[7], p[6]);  // top
        quad(p[0], p[1], p[5], p[4]);
        quad(p[2], p[6], p[7], p[3]);
        quad(p[0], p[4], p[6], p[2]);
        quad(p[1], p[3], p[7], p[5]);
    }
    // A convex outline (counter-clockwise, seen from above) raised from z0 to z1.
    void extrude(const std::vector<std::array<double, 2>>& outline, double z0, double z1) {
        double cx = 0, cy = 0;
        for (const auto& p : outline) cx += p[0], cy += p[1];
        cx /= double(outline.size()), cy /= double(outline.size());
        const int top = point(cx, cy, z1), bottom = point(cx, cy, z0);
        const int n = int(outline.size());
        std::vector<int> upper(static_cast<size_t>(n)), lower(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            upper[size_t(i)] = point(outline[size_t(i)][0], outline[size_t(i)][1], z1);
            lower[size_t(i)] = point(outline[size_t(i)][0], outline[size_t(i)][1], z0);
        }
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            triangle(top, upper[size_t(i)], upper[size_t(j)]);
            triangle(bottom, lower[size_t(j)], lower[size_t(i)]);
            quad(lower[size_t(i)], lower[size_t(j)], upper[size_t(j)], upper[size_t(i)]);
        }
    }
    // A solid of revolution about the vertical axis through (cx, cy): profile
    // of (radius, z) pairs from bottom to top, `sides` steps around.
    void lathe(double cx, double cy, const std::vector<std::array<double, 2>>& profile, int sides) {
        std::vector<std::vector<int>> rings;
        for (const auto& rz : profile) {
            std::vector<int> ring;
            for (int s = 0; s < sides; ++s) {
                const double a = 2 * kPi * s / sides;
                ring.push_back(point(cx + rz[0] * std::cos(a), cy + rz[0] * std::sin(a), rz[1]));
            }
            rings.push_back(ring);
        }
        for (size_t r = 0; r + 1 < rings.size(); ++r)
            for (int s = 0; s < sides; ++s) {
                const int t = (s + 1) % sides;
                quad(rings[r][size_t(s)], rings[r][size_t(t)], rings[r + 1][size_t(t)], rings[r + 1][size_t(s)]);
            }
        // Close the ends that do not end in a point.
        const int bottom = point(cx, cy, profile.front()[1]), top = point(cx, cy, profile.back()[1]);
        for (int s = 0; s < sides; ++s) {
            const int t = (s + 1) % sides;
            triangle(bottom, rings.front()[size_t(t)], rings.front()[size_t(s)]);
            triangle(top, rings.back()[size_t(s)], rings.back()[size_t(t)]);
        }
    }
    // A torus about the vertical axis through (cx, cy) at height cz.
    void torus(double cx, double cy, double cz, double major, double minor, int sides, int tube) {
        std::vector<int> ids;
        for (int s = 0; s < sides; ++s)
            for (int k = 0; k < tube; ++k) {
                const double a = 2 * kPi * s / sides, b = 2 * kPi * k / tube;
                const double r = major + minor * std::cos(b);
                ids.push_back(point(cx + r * std::cos(a), cy + r * std::sin(a), cz + minor * std::sin(b)));
            }
        for (int s = 0; s < sides; ++s)
            for (int k = 0; k < tube; ++k) {
                const int s1 = (s + 1) % sides, k1 = (k + 1) % tube;
                quad(ids[size_t(s * tube + k)], ids[size_t(s1 * tube + k)], ids[size_t(s1 * tube + k1)],
                     ids[size_t(s * tube + k1)]);
            }
    }
    void sphere(double cx, double cy, double cz, double radius, double stretchY = 1) {
        std::vector<std::array<double, 2>> profile;
        for (int i = 0; i <= 12; ++i) {
            const double a = -kPi / 2 + kPi * i / 12;
            profile.push_back({radius * std::cos(a), cz + radius * std::sin(a)});
        }
        const size_t first = points_.size();
        lathe(cx, cy, profile, 24);
        for (size_t i = first; i < points_.size(); ++i) points_[i].y = cy + (points_[i].y - cy) * stretchY;
    }

    ClwWriter writer() const {
        ClwWriter w;
        std::vector<float> xyz;
        for (const Point& p : points_) xyz.insert(xyz.end(), {float(p.x), float(-p.z), float(p.y)});
        w.addPoints(xyz);
        std::vector<ClwWritePolygon> polygons;
        for (const auto& t : triangles_) {
            ClwWritePolygon p;
            p.a = t[0], p.b = t[1], p.c = t[2];
            p.red = p.green = p.blue = clwInverted(255);  // white
            polygons.push_back(p);
        }
        w.addPolygons(polygons);
        return w;
    }
    size_t triangleCount() const { return triangles_.size(); }

private:
    std::vector<Point> points_;
    std::vector<std::array<int, 3>> triangles_;
};

constexpr double kFlat = 0.08;  // thickness of the flat objects

// An arrow pointing to -y, raised from z0 to z1: a head of half-width `head`
// and length `headLength`, a shaft of half-width `shaft`, 2 units long in all.
void arrow(Mesh& m, double head, double headLength, double shaft, double z0, double z1) {
    const double neck = -1 + headLength;
    m.extrude({{0, -1}, {-head, neck}, {head, neck}}, z0, z1);
    m.extrude({{-shaft, neck}, {-shaft, 1}, {shaft, 1}, {shaft, neck}}, z0, z1);
}
std::vector<std::array<double, 2>> circle(double radius, int sides) {
    std::vector<std::array<double, 2>> c;
    for (int s = 0; s < sides; ++s) c.push_back({radius * std::cos(2 * kPi * s / sides), radius * std::sin(2 * kPi * s / sides)});
    return c;
}
// A flat ring of radii r0 < r1 from z0 to z1, made of boxes' worth of quads.
void ring(Mesh& m, double r0, double r1, double z0, double z1, int sides) {
    std::vector<std::array<double, 2>> profile = {{r0, z0}, {r1, z0}, {r1, z1}, {r0, z1}, {r0, z0}};
    std::vector<std::vector<int>> rings;
    for (const auto& rz : profile) {
        std::vector<int> ringIds;
        for (int s = 0; s < sides; ++s) {
            const double a = 2 * kPi * s / sides;
            ringIds.push_back(m.point(rz[0] * std::cos(a), rz[0] * std::sin(a), rz[1]));
        }
        rings.push_back(ringIds);
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < sides; ++s) {
            const int t = (s + 1) % sides;
            m.quad(rings[r][size_t(s)], rings[r][size_t(t)], rings[r + 1][size_t(t)], rings[r + 1][size_t(s)]);
        }
}
// A hand seen from above, palm on the ground, fingers to -y; the thumb on the left or right.
void hand(Mesh& m, bool left) {
    m.box(-0.45, -0.1, 0, 0.45, 0.8, 0.2);  // palm
    const double fingers[4][2] = {{-0.38, 0.75}, {-0.13, 0.95}, {0.12, 0.9}, {0.37, 0.7}};
    for (const auto& f : fingers) m.box(f[0] - 0.1, -0.1 - f[1], 0.02, f[0] + 0.1, -0.1, 0.18);
    const double side = left ? 1 : -1;
    m.box(std::min(side * 0.45, side * 0.85), 0.1, 0.02, std::max(side * 0.45, side * 0.85), 0.35, 0.18);
}

struct RouteModel {
    const char* name;
    std::function<void(Mesh&)> build;
};

// In the order of the project's line object names.
const RouteModel kRouteModels[] = {
    {"2d_arrow01", [](Mesh& m) { arrow(m, 0.9, 1.0, 0.4, 0, kFlat); }},
    {"2d_arrow02", [](Mesh& m) {  // a chevron
         m.extrude({{0, -1}, {0, -0.1}, {1, 1}, {1, 0.2}}, 0, kFlat);
         m.extrude({{0, -1}, {-1, 0.2}, {-1, 1}, {0, -0.1}}, 0, kFlat);
     }},
    {"2d_arrow03", [](Mesh& m) { arrow(m, 0.6, 0.7, 0.15, 0, kFlat); }},
    {"2d_waypoint01", [](Mesh& m) { m.extrude(circle(1, 32), 0, kFlat); }},
    {"2d_waypoint02", [](Mesh& m) { ring(m, 0.6, 1, 0, kFlat, 32); }},
    {"2d_waypoint03", [](Mesh& m) { m.extrude({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, 0, kFlat); }},
    {"ball", [](Mesh& m) { m.sphere(0, 0, 1, 1); }},
    {"cube", [](Mesh& m) { m.box(-1, -1, 0, 1, 1, 2); }},
    {"cubehole", [](Mesh& m) {
         m.box(-1, -1, 0, -0.5, 1, 2);
         m.box(0.5, -1, 0, 1, 1, 2);
         m.box(-0.5, -1, 0, 0.5, 1, 0.5);
         m.box(-0.5, -1, 1.5, 0.5, 1, 2);
     }},
    {"ticktack", [](Mesh& m) { m.sphere(0, 0, 0.5, 0.5, 2); }},
    {"donut", [](Mesh& m) { m.torus(0, 0, 0.35, 0.65, 0.35, 32, 16); }},
    {"pyramide", [](Mesh& m) { m.lathe(0, 0, {{1.414, 0}, {0.0001, 1.5}}, 4); }},
    {"quader", [](Mesh& m) { m.box(-0.5, -1, 0, 0.5, 1, 0.8); }},
    {"handleft", [](Mesh& m) { hand(m, true); }},
    {"handright", [](Mesh& m) { hand(m, false); }},
    {"pin", [](Mesh& m) {
         m.lathe(0, 0, {{0.0001, 0}, {0.45, 1.6}}, 24);
         m.sphere(0, 0, 1.9, 0.6);
     }},
    {"pin2", [](Mesh& m) {
         m.lathe(0, 0, {{0.0001, 0}, {0.06, 0.1}, {0.06, 1.2}}, 12);
         m.lathe(0, 0, {{1, 1.2}, {1, 1.4}, {0.6, 1.7}}, 32);
     }},
    {"pylon", [](Mesh& m) {
         m.box(-1, -1, 0, 1, 1, 0.15);
         m.lathe(0, 0, {{0.75, 0.15}, {0.12, 2.2}}, 24);
     }},
    {"sonnenschirm", [](Mesh& m) {
         m.lathe(0, 0, {{0.05, 0}, {0.05, 2.4}}, 8);
         m.lathe(0, 0, {{1, 1.9}, {0.0001, 2.6}}, 16);
     }},
    {"target2", [](Mesh& m) {
         ring(m, 0.8, 1, 0, kFlat, 32);
         ring(m, 0.4, 0.6, 0, kFlat, 32);
         m.extrude(circle(0.2, 16), 0, kFlat);
     }},
    {"yarrow", [](Mesh& m) { arrow(m, 0.8, 1.0, 0.35, 0, 0.6); }},
    {"zarrow", [](Mesh& m) {
         m.lathe(0, 0, {{0.3, 0}, {0.3, 1.2}, {0.8, 1.2}, {0.0001, 2.4}}, 24);  // pointing up
     }},
};
static_assert(sizeof(kRouteModels) / sizeof(kRouteModels[0]) == 22, "one model per line object name");

// The default piece of a model style: a unit sphere as a scene-graph file.
bool writeSphere(const std::filesystem::path& path) {
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array, n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
    constexpr int kRings = 16, kSides = 32;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s <= kSides; ++s)
            for (int k = 0; k < 2; ++k) {
                const double lat = -kPi / 2 + kPi * (r + k) / kRings, lon = 2 * kPi * s / kSides;
                const osg::Vec3 p(float(std::cos(lat) * std::cos(lon)), float(std::cos(lat) * std::sin(lon)),
                                  float(std::sin(lat)));
                v->push_back(p);
                n->push_back(p);
                t->push_back(osg::Vec2(float(s) / kSides, float(r + k) / kRings));
            }
    g->setVertexArray(v.get());
    g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
    g->setTexCoordArray(0, t.get());
    for (int r = 0; r < kRings; ++r)
        g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, r * (kSides + 1) * 2, (kSides + 1) * 2));
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array(1);
    (*white)[0].set(1, 1, 1, 1);
    g->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    const std::filesystem::path temporary = path.string() + ".tmp.ive";
    if (!osgDB::writeNodeFile(*geode, temporary.string())) return false;
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_route_models <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 0; i < 22; ++i) {
        const RouteModel& model = kRouteModels[i];
        if (std::string(model.name) != lineObjectNames[i]) {
            std::fprintf(stderr, "make_route_models: object %d is %s, the project names %s\n", i, model.name,
                         lineObjectNames[i]);
            return 1;
        }
        Mesh mesh;
        model.build(mesh);
        const std::filesystem::path dir = folder / "objects" / model.name;
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error || !mesh.writer().writeFile(dir / (std::string(model.name) + ".clw"))) {
            std::fprintf(stderr, "make_route_models: cannot write %s\n", model.name);
            return 1;
        }
    }
    if (!writeSphere(folder / "sphere.ive")) {
        std::fprintf(stderr, "make_route_models: cannot write sphere.ive\n");
        return 1;
    }
    return 0;
}
