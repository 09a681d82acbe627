// route_instances.cpp: lifted positions, tangents and instance records of the
// instanced route line.
#include "scene/routes/route_instances.h"

#include <cmath>

namespace KST {

// Computes what the instanced route line needs at each point, with no state kept between calls.
// Tangents and segment flags, worked out from neighbouring points, are packed by
// makeInstanceRecord with up vector, offset and colour. The lift stretches the point's distance
// from the origin: 100 m at scale 1 adds 100 m at radius 6378137, slightly less nearer the centre.
osg::Vec3d liftedCurvePoint(const osg::Vec3d& world, double altitude, double verticalScale) {
    if (altitude == 0) return world;
    return world + world * (altitude * verticalScale / kEarthRadiusForLift);
}

void computeCurveTangents(const std::vector<osg::Vec3d>& world, const std::vector<osg::Vec3f>& up,
                          std::vector<osg::Vec3f>& tangents) {
    const size_t n = world.size();
    tangents.assign(n, osg::Vec3f(0, 0, 0));
    // j is the last point that started a new direction; closer points are measured from it, so
    // tiny steps add up until they count.
    size_t j = 0;
    for (size_t i = 1; i < n; ++i) {
        osg::Vec3f d = osg::Vec3f(world[i] - world[j]);
        const float length = d.length();
        if (length < kMinSegmentLength) {
            tangents[i] = tangents[j];
            continue;
        }
        d /= length;
        osg::Vec3f b = tangents[j] + d;
        // Near a reversal the sum almost cancels and has no usable direction. The first point's
        // zero tangent gives a dot product of 0, so it takes d.
        if (tangents[j] * d < kSharpTurnCosine) {
            b = d;
        } else {
            b.normalize();
        }
        for (size_t k = j; k < i; ++k) tangents[k] = b;
        tangents[i] = d;
        j = i;
    }
    if (j == 0 && n > 0 && !up.empty()) {
        const osg::Vec3f up0 = up[0];
        osg::Vec3f t = up0 ^ osg::Vec3f(0, 0, 1);
        // At the poles the up vector runs along Z: turn across the X axis instead.
        if (t.length2() < 1e-12f) t = up0 ^ osg::Vec3f(1, 0, 0);
        t.normalize();
        // For up (1, 0, 0), t is (0, -1, 0) and the tangent (0, 0, -1).
        osg::Vec3f along = up0 ^ t;
        along.normalize();
        for (auto& tangent : tangents) tangent = along;
    }
}

SegmentFlags shapeSegmentFlags(size_t p, size_t runBegin, size_t runEnd, float alpha, float previousAlpha,
                               float nextAlpha) {
    SegmentFlags f{};
    // In an opaque run [0, 4), p = 0 has start, p = 2 has end, and p = 3 has no cont, as no
    // segment follows it.
    f.start = (p == runBegin || previousAlpha == 0) ? 1.0f : 0.0f;
    f.end = (p + 2 < runEnd && nextAlpha != 0) ? 0.0f : 1.0f;
    f.cont = (p + 1 != runEnd && alpha > 0) ? 1.0f : 0.0f;
    return f;
}

InstanceRecord makeInstanceRecord(const osg::Vec3f& tangent, const osg::Vec3f& up, const osg::Vec3f& offset,
                                  const osg::Vec4f& colour, float textureCoordinate, const SegmentFlags& flags) {
    const osg::Vec3f side = tangent ^ up;
    const osg::Vec3f rows[4] = {side, tangent, up, offset};
    InstanceRecord r{};
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 3; ++c) r.texels[row][c] = rows[row][c];
        r.texels[row][3] = colour[row];
    }
    r.texels[4][0] = textureCoordinate;
    r.texels[4][1] = flags.start;
    r.texels[4][2] = flags.end;
    r.texels[4][3] = flags.cont;
    return r;
}

}  // namespace KST
