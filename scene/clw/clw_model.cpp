// clw_model.cpp: the in-memory model: clearing, recolouring, and the normals
// computed for files that do not store vertex normals.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "scene/clw/clw.h"

namespace {

// Two face normals are smoothed together above this absolute cosine (about
// 46.4 degrees apart, or nearly opposite).
constexpr float kClwSmoothCosine = 0.69f;

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Unit vector; a zero vector becomes (1, 1, 1).
V3 normalised(V3 v) {
    const float len = std::sqrt(dot(v, v));
    if (len == 0.0f) return {1.0f, 1.0f, 1.0f};
    return {v.x / len, v.y / len, v.z / len};
}

void emptyEmitter(CLWEmitter& e) {
    std::memset(&e, 0, sizeof e);
    e.kind = -1;
    e.reserved16 = -1;
}

// Polygons before the terminator (the record with a = -1) within polygonCount.
int32_t livePolygons(const CLWModel& m) {
    const int32_t n = std::min<int32_t>(m.polygonCount, int32_t(m.polygons.size()));
    for (int32_t i = 0; i < n; ++i)
        if (m.polygons[i].a == -1) return i;
    return std::max(n, 0);
}

// The vertex indices the builder uses: a negative a reads as 0; a negative b
// or c repeats the previous vertex.
void resolvedIndices(const CLWPolygon& p, int32_t out[3]) {
    out[0] = p.a < 0 ? 0 : p.a;
    out[1] = p.b >= 0 ? p.b : out[0];
    out[2] = p.c >= 0 ? p.c : out[1];
}

V3 pointAt(const CLWModel& m, int32_t i) {
    if (i < 0 || size_t(i) >= m.pointCount()) return {0, 0, 0};
    return {m.points[3 * i], m.points[3 * i + 1], m.points[3 * i + 2]};
}

// Texture index highest first; then the stored colour channels in ascending
// order, red first. A total order, consistent with "a polygon whose channels
// are each at least another's sorts after it"; the sort is stable.
bool polygonBefore(const CLWPolygon& l, const CLWPolygon& r) {
    if (l.textureIndex != r.textureIndex) return l.textureIndex > r.textureIndex;
    if (l.red != r.red) return l.red < r.red;
    if (l.green != r.green) return l.green < r.green;
    return l.blue < r.blue;
}

// Polygons that use each vertex index, in array order, each polygon once per
// index. Indices inside the point table use flat arrays (linear time);
// negative indices are rare and kept in a map.
class VertexUse {
public:
    VertexUse(const CLWModel& m, int32_t live) : start_(m.pointCount() + 1, 0) {
        auto forEach = [&](auto&& f) {
            for (int32_t i = 0; i < live; ++i) {
                const CLWPolygon& p = m.polygons[i];
                const int32_t v[3] = {p.a, p.b, p.c};
                for (int k = 0; k < 3; ++k)
                    if ((k < 1 || v[k] != v[0]) && (k < 2 || v[k] != v[1])) f(v[k], i);
            }
        };
        forEach([&](int32_t v, int32_t) {
            if (v >= 0) ++start_[v + 1];
        });
        for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
        list_.resize(start_.back());
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        forEach([&](int32_t v, int32_t i) {
            if (v >= 0)
                list_[fill[v]++] = i;
            else
                negative_[v].push_back(i);
        });
    }
    // Polygons using index v: [first, last).
    std::pair<const int32_t*, const int32_t*> users(int32_t v) const {
        if (v >= 0) return {list_.data() + start_[v], list_.data() + start_[v + 1]};
        const auto it = negative_.find(v);
        if (it == negative_.end()) return {nullptr, nullptr};
        return {it->second.data(), it->second.data() + it->second.size()};
    }

private:
    std::vector<uint32_t> start_;
    std::vector<int32_t> list_;
    std::unordered_map<int32_t, std::vector<int32_t>> negative_;
};

}  // namespace

CLWModel::CLWModel() { release(); }

void CLWModel::release() {
    points = {};
    polygons = {};
    textures = {};
    normalBuffer = {};
    for (CLWAnimation& a : animations) a = CLWAnimation{};
    polygonCount = 0;
    for (CLWEmitter& e : emitters) emptyEmitter(e);
    storedNormals = false;
}

void CLWModel::replaceColor(int16_t sourceRed, int16_t sourceGreen, int16_t sourceBlue,
                            int16_t targetRed, int16_t targetGreen, int16_t targetBlue) {
    auto near = [](int16_t stored, int16_t source) { return std::abs(int(stored) - int(source)) <= 1; };
    const int32_t live = livePolygons(*this);
    for (int32_t i = 0; i < live; ++i) {
        CLWPolygon& p = polygons[i];
        if (near(p.red, sourceRed) && near(p.green, sourceGreen) && near(p.blue, sourceBlue)) {
            p.red = targetRed;
            p.green = targetGreen;
            p.blue = targetBlue;
        }
    }
}

void computeClwNormals(CLWModel& m) {
    const int32_t sortable = std::max<int32_t>(0, std::min<int32_t>(m.polygonCount, int32_t(m.polygons.size())));
    std::stable_sort(m.polygons.begin(), m.polygons.begin() + sortable, polygonBefore);

    const int32_t live = livePolygons(m);
    for (int32_t i = 0; i < live; ++i) {
        CLWPolygon& p = m.polygons[i];
        int32_t v[3];
        resolvedIndices(p, v);
        const V3 pa = pointAt(m, v[0]);
        const V3 n = normalised(cross(pointAt(m, v[1]) - pa, pointAt(m, v[2]) - pa));
        p.faceNormal[0] = -n.x, p.faceNormal[1] = -n.y, p.faceNormal[2] = -n.z;
    }

    auto face = [&](int32_t i) {
        const float* f = m.polygons[i].faceNormal;
        return V3{f[0], f[1], f[2]};
    };
    const VertexUse use(m, live);
    for (int32_t i = 0; i < live; ++i) {
        CLWPolygon& p = m.polygons[i];
        const int32_t vertex[3] = {p.a, p.b, p.c};
        for (int k = 0; k < 3; ++k) {
            V3 acc = face(i);
            const auto [first, last] = use.users(vertex[k]);
            for (const int32_t* j = first; j != last; ++j) {
                if (*j == i) continue;
                const V3 fj = face(*j);
                if (std::fabs(dot(acc, fj)) > kClwSmoothCosine) acc = acc + fj;
            }
            const V3 n = normalised(acc);
            p.vertexNormals[3 * k] = n.x, p.vertexNormals[3 * k + 1] = n.y, p.vertexNormals[3 * k + 2] = n.z;
        }
    }
}
