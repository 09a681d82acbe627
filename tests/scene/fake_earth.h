// fake_earth.h: a stand-in globe for the scene-object tests: a WGS84
// ellipsoid, a terrain node and a terrain height function, installed as the
// objects' globe hooks for the life of the fixture.
#pragma once

#include <functional>

#include <osg/CoordinateSystemNode>
#include <osg/Group>

#include "scene/object.h"

struct FakeEarth {
    // Terrain height in metres at (latitude, longitude) in radians.
    std::function<double(double, double)> height = [](double, double) { return 0.0; };
    osg::ref_ptr<osg::EllipsoidModel> ellipsoid = new osg::EllipsoidModel;
    osg::ref_ptr<osg::Node> terrain = new osg::Group;
    float verticalScale = 1.0f;
    int clampCalls = 0;
    int32_t frameCounter = 0;

    FakeEarth() {
        current() = this;
        KST::EarthHooks h{};
        h.ellipsoidModel = [](KST::Earth*) { return current()->ellipsoid.get(); };
        h.terrain = [](KST::Earth*) { return current()->terrain.get(); };
        h.verticalScale = [](KST::Earth*) { return current()->verticalScale; };
        h.clampToTerrain = [](KST::Earth*, osg::Vec3d& world, const osg::Vec3d& offset) {
            FakeEarth* e = current();
            ++e->clampCalls;
            const osg::Vec3d p = world + offset;
            double lat, lon, h;
            e->ellipsoid->convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
            e->ellipsoid->convertLatLongHeightToXYZ(lat, lon, e->height(lat, lon) * e->verticalScale, world.x(),
                                                    world.y(), world.z());
        };
        h.frameCounter = [](KST::Earth*) { return current()->frameCounter; };
        KST::setEarthHooks(h);
    }
    ~FakeEarth() {
        KST::setEarthHooks(KST::EarthHooks{});
        current() = nullptr;
    }
    KST::Earth* earth() { return reinterpret_cast<KST::Earth*>(this); }
    static FakeEarth*& current() {
        static FakeEarth* e = nullptr;
        return e;
    }
};
