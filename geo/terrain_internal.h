// Private parts of the terrain engine shared by its source files.
#pragma once

#include "geo/geo.h"

#include <osg/Geometry>
#include <osg/Image>
#include <osg/Texture2D>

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
// geometricErrorM estimates how far the tile's surface lies from the finer
// surface of its children: half the largest distance between a vertex and
// the surface of every other vertex (the next coarser level), which covers
// both the relief and the ellipsoid's curvature.
// `patches` draw the same triangles in tilePatches(n) x tilePatches(n) square
// pieces (rows from the south, with their skirts), over the same arrays, for
// a tile whose pieces the tile's cull state chooses apart.
struct TileGeometry {
    osg::Vec3d origin;
    osg::ref_ptr<osg::Geometry> geometry;
    double geometricErrorM = 0.0;
    double maxRadiusM = 0.0;  // farthest vertex from the ellipsoid's centre (skirts left out)
    std::vector<osg::ref_ptr<osg::Geometry>> patches;
    std::vector<double> patchMaxRadiusM;  // as maxRadiusM, each patch's own
};

// Patches along each edge of a tile of n x n vertices: 6 where its n - 1
// cells divide by 6, else 4 where they divide by 4, else 2.
int tilePatches(int n);

TileGeometry buildTileGeometry(const TileKey& key, const TileBuildInputs& in);

// The heights of the map's elevation layers: `previous` again when it is
// such heights over the same layers (keeping its decoded and empty tiles),
// else new ones.
osg::ref_ptr<HeightSource> elevationLayerHeightsFor(Map* map, HeightSource* previous);

class LayerTextureCache;

// One image layer as the terrain binds it.
struct LayerBinding {
    osg::ref_ptr<ImageLayer> layer;
    int index = 0;            // in the map's image layers
    int unit = -1;            // texture image unit, -1 when none was free
    bool shared = false;      // bound under the layer's own sampler name
    bool fixedUnit = false;   // the layer's own unit (not reserved from the pool)
    std::string sampler;      // sampler uniform name
    std::string matrix;       // texture-matrix uniform name (per tile)
    int filterBase = 0;       // first element of "oe_layer_filter"
    int filterCount = 0;      // colour filters when bound
};

// The map's image layers as bound at one rebuild; tiles keep the one they
// were built with.
struct TileImagery {
    TileImagery();
    std::vector<LayerBinding> layers;
    std::shared_ptr<LayerTextureCache> cache;
    osg::ref_ptr<osg::Texture2D> empty;  // 1 x 1 transparent, where a layer has no tile
    std::vector<bool> drawn;  // per layer: in the composed imagery functions (bound, visible, not transparent)
};

// The bindings of the map's image layers in map order (no units yet).
std::vector<LayerBinding> layerBindings(Map& map);
std::vector<LayerBinding> layerBindings(const std::vector<osg::ref_ptr<ImageLayer>>& layers);
// Binds the map's image layers to units and uniforms on the engine's state,
// releasing the units of the previous binding (whose texture cache it keeps).
void bindImagery(std::shared_ptr<TileImagery>& imagery, const std::shared_ptr<TileImagery>& previous,
                 QuadtreeTerrainEngine& engine);
// Copies opacity, visibility and colour-filter offsets into the uniforms.
void syncImageryUniforms(TileImagery& imagery, QuadtreeTerrainEngine& engine);
// True when a layer's colour filters were added or removed since binding.
bool imageryLayoutChanged(const TileImagery& imagery);
// The size in metres of a texel of the tile's imagery when some image layer
// has tiles deeper than the tile's level (refining shows more of it), else 0.
double tileTexelSizeM(const TileImagery* imagery, const TileKey& key, double tileWidthM);
// Puts one tile's textures and texture matrices on its state set.
void applyTileImagery(const std::shared_ptr<TileImagery>& imagery, const TileKey& key, osg::StateSet& state);
// The generated colouring function of the layers marked drawn
// ("oe_terrain_imagery"), and the vertex function that hands it each layer's
// texture coordinates ("oe_terrain_imagery_vertex"). Layers not drawn cost
// the fragments nothing; their uniforms stay bound.
std::string imageryShaderSource(const std::vector<LayerBinding>& layers, const std::vector<bool>& drawn);
std::string imageryVertexSource(const std::vector<LayerBinding>& layers, const std::vector<bool>& drawn);
// Which layers the imagery functions should draw now.
std::vector<bool> drawnLayers(const std::vector<LayerBinding>& layers);
// Composes the imagery functions for the layers drawn now.
void installImageryFunctions(QuadtreeTerrainEngine& engine, TileImagery& imagery);
// The terrain's functions, library shader, colour and blending on the engine's state.
void installTerrainShaders(QuadtreeTerrainEngine& engine, TileImagery& imagery);
// A decoded tile as the picture of its texture: RGBA rows from the south, as
// OpenGL reads them, with the whole mipmap chain down to 1 x 1, each level
// the mean of 2 x 2 texels of the one above, rounded half up (a side one
// texel long pairs its texel with itself).
osg::ref_ptr<osg::Image> imageFromTile(const TileImage& tile);
// The picture of a tile of a source as the terrain's textures take it (the
// layer image size, global-geodetic); null where the source has none.
osg::ref_ptr<osg::Image> decodeSourceTile(TileSource* src, const TileKey& key);
// The root tile (level 0) of the source with this driver configuration read
// ahead (readRootImageryAhead), once; null when none was read ahead for it.
osg::ref_ptr<osg::Image> takeRootImageAhead(const Config& source, const TileKey& key);
// Notes that the textures on a tile's state set were replaced in this frame
// by those of the tile's children.
void markTileTexturesCovered(const osg::StateSet& state, unsigned frame);
// Releases, in the state's context, the texture objects of the cached tile
// textures whose tiles were replaced by their children in the context's last
// frame and which that frame did not draw; how many.
unsigned releaseCoveredTileTextures(TileImagery& imagery, osg::State& state);
// Tile coordinates of `key` -> texture coordinates of its ancestor's tile.
osg::Matrixf ancestorTextureMatrix(const TileKey& key, const TileKey& ancestor);

}  // namespace geo
