// route_instances.h: the per-point values of the instanced route line: the
// lifted positions, the tangents along the curve and the segment flags of the
// instance records a style's vertex shader reads.
#pragma once

#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/Vec4f>

#include <cstdint>
#include <vector>

namespace KST {

constexpr double kEarthRadiusForLift = 6378137.0;
constexpr float kMinSegmentLength = 0.01f;  // metres; closer points share the tangent
constexpr float kSharpTurnCosine = -0.866f; // turns sharper than 150 degrees take the new direction

// The world point lifted by altitude x vertical scale along the geocentric
// direction (unchanged at altitude 0).
osg::Vec3d liftedCurvePoint(const osg::Vec3d& world, double altitude, double verticalScale);

// Tangent of every curve point: bisectors of consecutive directions, points
// within 0.01 m of their predecessor take its tangent. When all points lie
// together the tangent lies across the first up vector (another axis at the
// poles, where the up vector runs along Z).
void computeCurveTangents(const std::vector<osg::Vec3d>& world, const std::vector<osg::Vec3f>& up,
                          std::vector<osg::Vec3f>& tangents);

// Flags of one instance of a shape style: position p of a run [runBegin,
// runEnd) of the index list; alpha of the previous and next points.
struct SegmentFlags {
    float start, end, cont;
};
SegmentFlags shapeSegmentFlags(size_t p, size_t runBegin, size_t runEnd, float alpha, float previousAlpha,
                               float nextAlpha);

// One instance record: 5 RGBA float texels (side, tangent, up, offset rows
// with the colour in the fourth column; texture coordinate and flags).
struct InstanceRecord {
    float texels[5][4];
};
InstanceRecord makeInstanceRecord(const osg::Vec3f& tangent, const osg::Vec3f& up, const osg::Vec3f& offset,
                                  const osg::Vec4f& colour, float textureCoordinate, const SegmentFlags& flags);

}  // namespace KST
