// Private parts of the terrain engine shared by its source files.
#pragma once

#include "geo/geo.h"

#include <osg/Geometry>

namespace geo {

// What one tile's geometry is built from.
struct TileBuildInputs {
    int vertices = 17;                       // per edge
    double skirtRatio = 0.0;
    float verticalScale = 1.0f;
    const osg::EllipsoidModel* ellipsoid = nullptr;
    osg::ref_ptr<HeightSource> heights;      // null: the ellipsoid
};

// A tile's geometry in coordinates relative to `origin` (world, metres).
// Texture coordinate 0: (u from the west, v from the south, unscaled height).
struct TileGeometry {
    osg::Vec3d origin;
    osg::ref_ptr<osg::Geometry> geometry;
};

TileGeometry buildTileGeometry(const TileKey& key, const TileBuildInputs& in);

// The image layers of the map as the terrain binds them (units, uniforms).
struct TileImagery;
// Binds the map's image layers to units and uniforms on the engine's state.
void bindImagery(std::shared_ptr<TileImagery>& imagery, QuadtreeTerrainEngine& engine);
// Puts one tile's textures and texture matrices on its state set.
void applyTileImagery(const std::shared_ptr<TileImagery>& imagery, const TileKey& key, osg::StateSet& state);

}  // namespace geo
