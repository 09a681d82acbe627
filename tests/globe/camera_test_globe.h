// A small globe for the camera tests: a WGS84 coordinate system node over a
// mesh of 2-degree cells in 10-degree tiles, flat-coloured so that a pixel
// names its cell (red: longitude band, green: latitude band), with a square
// plateau of kPlateauHeightM. Intersection needs no display.
#pragma once

#include <cmath>

#include <osg/CoordinateSystemNode>
#include <osg/Geode>
#include <osg/Geometry>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

namespace kst_test {

constexpr double kCellDeg = 2.0;
constexpr double kPlateauHeightM = 3000.0;
// The plateau's flat top (vertices at these corners and between are high).
constexpr double kPlateauLonMin = 20.0, kPlateauLonMax = 30.0, kPlateauLatMin = 20.0, kPlateauLatMax = 30.0;

inline double testGlobeHeightM(double lonDeg, double latDeg) {
    return lonDeg >= kPlateauLonMin && lonDeg <= kPlateauLonMax && latDeg >= kPlateauLatMin &&
                   latDeg <= kPlateauLatMax
               ? kPlateauHeightM
               : 0.0;
}

// The cell colour: red 0..179 for the longitude band, green 0..89 for the latitude band.
inline osg::Vec4ub cellColour(int lonBand, int latBand) { return {uint8_t(lonBand), uint8_t(latBand), 200, 255}; }

inline osg::Vec3d testGlobePoint(const osg::EllipsoidModel& e, double lonDeg, double latDeg, double hM) {
    osg::Vec3d p;
    e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), hM, p.x(), p.y(), p.z());
    return p;
}

inline osg::ref_ptr<osg::CoordinateSystemNode> makeTestGlobe() {
    osg::ref_ptr<osg::CoordinateSystemNode> csn = new osg::CoordinateSystemNode("WKT", "");
    csn->setEllipsoidModel(new osg::EllipsoidModel);  // WGS84
    const osg::EllipsoidModel& e = *csn->getEllipsoidModel();
    const int cellsPerTile = 5;
    for (int tileLat = -90; tileLat < 90; tileLat += 10) {
        for (int tileLon = -180; tileLon < 180; tileLon += 10) {
            osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
            osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
            osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
            for (int j = 0; j < cellsPerTile; ++j) {
                for (int i = 0; i < cellsPerTile; ++i) {
                    const double lon0 = tileLon + i * kCellDeg, lat0 = tileLat + j * kCellDeg;
                    const double lon1 = lon0 + kCellDeg, lat1 = lat0 + kCellDeg;
                    const osg::Vec3d corners[4] = {testGlobePoint(e, lon0, lat0, testGlobeHeightM(lon0, lat0)),
                                                   testGlobePoint(e, lon1, lat0, testGlobeHeightM(lon1, lat0)),
                                                   testGlobePoint(e, lon1, lat1, testGlobeHeightM(lon1, lat1)),
                                                   testGlobePoint(e, lon0, lat1, testGlobeHeightM(lon0, lat1))};
                    const int order[6] = {0, 1, 2, 0, 2, 3};
                    const osg::Vec4ub colour = cellColour(int((lon0 + 180.0) / kCellDeg), int((lat0 + 90.0) / kCellDeg));
                    for (int k : order) {
                        v->push_back(osg::Vec3(corners[k]));
                        c->push_back(colour);
                    }
                }
            }
            g->setVertexArray(v.get());
            g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
            g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, GLsizei(v->size())));
            osg::ref_ptr<osg::Geode> geode = new osg::Geode;
            geode->addDrawable(g.get());
            csn->addChild(geode.get());
        }
    }
    csn->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return csn;
}

// Height above the ellipsoid where a ray from 200 km above (lon, lat) down
// to the centre meets the mesh; NaN on a miss.
inline double testGlobeGroundM(osg::CoordinateSystemNode& csn, double lonDeg, double latDeg) {
    const osg::EllipsoidModel& e = *csn.getEllipsoidModel();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> ray =
        new osgUtil::LineSegmentIntersector(testGlobePoint(e, lonDeg, latDeg, 200000.0), osg::Vec3d());
    osgUtil::IntersectionVisitor iv(ray.get());
    csn.accept(iv);
    if (!ray->containsIntersections()) return NAN;
    const osg::Vec3d hit = ray->getFirstIntersection().getWorldIntersectPoint();
    double lat, lon, h;
    e.convertXYZToLatLongHeight(hit.x(), hit.y(), hit.z(), lat, lon, h);
    return h;
}

// Longitude, latitude (degrees) and height of a world point.
inline osg::Vec3d testGlobeGeo(const osg::CoordinateSystemNode& csn, const osg::Vec3d& w) {
    double lat, lon, h;
    csn.getEllipsoidModel()->convertXYZToLatLongHeight(w.x(), w.y(), w.z(), lat, lon, h);
    return {osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat), h};
}

}  // namespace kst_test
