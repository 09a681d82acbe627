// Terrain geometry on the ellipsoid, the quadtree under the map node, rays
// that the manipulator and picking send down onto it, and the tile pictures
// with their mipmaps.
#include "geo/imagery_ahead.h"
#include "geo/terrain_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "tests/geo/terrain_fixtures.h"

namespace {

// A decoded tile's texture picture: rows from the south, then every mipmap
// level down to 1 x 1, each the mean of 2 x 2 texels above rounded half up.
TEST(TileImagery, PictureCarriesItsWholeMipmapChain) {
    struct Case {
        int w, h;
        std::vector<uint8_t> rgba;               // rows from the north
        std::vector<std::vector<uint8_t>> levels;  // from level 0, rows from the south
    };
    const Case cases[] = {
        {2, 2, {10, 0, 255, 7, 20, 0, 255, 7, 30, 0, 255, 7, 41, 2, 253, 9},
         {{30, 0, 255, 7, 41, 2, 253, 9, 10, 0, 255, 7, 20, 0, 255, 7}, {25, 1, 255, 8}}},
        {1, 4, {4, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
         {{2, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0}, {2, 0, 0, 0, 6, 0, 0, 0}, {4, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Image> image = geo::imageFromTile(geo::TileImage{c.w, c.h, c.rgba});
        ASSERT_TRUE(image.valid());
        ASSERT_EQ(image->getNumMipmapLevels(), c.levels.size()) << c.w << " x " << c.h;
        for (unsigned k = 0; k < c.levels.size(); ++k) {
            const uint8_t* level = image->getMipmapData(k);
            EXPECT_EQ(std::vector<uint8_t>(level, level + c.levels[k].size()), c.levels[k]) << "level " << k;
        }
    }
    // A tile of the maps: nine levels of 512 x 512 to 1 x 1, one after the other.
    osg::ref_ptr<osg::Image> tile = geo::imageFromTile(geo::TileImage{512, 512, std::vector<uint8_t>(512 * 512 * 4, 9)});
    ASSERT_EQ(tile->getNumMipmapLevels(), 10u);
    EXPECT_EQ(tile->getTotalSizeInBytesIncludingMipmaps(), size_t(4) * (512 * 512 * 4 - 1) / 3);
    EXPECT_EQ(tile->getMipmapData(9)[3], 9);
    EXPECT_EQ(geo::imageFromTile(geo::TileImage{}), nullptr);
}

TEST(TerrainGeometry, VerticesOnTheEllipsoidAtScaledHeightsWithSkirts) {
    osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    geo::TileBuildInputs in;
    in.vertices = 17;
    in.skirtRatio = 0.0;
    in.verticalScale = 2.0f;
    in.ellipsoid = e.get();
    in.heights = new kst_test::WaveHeights;
    const geo::TileKey key{5, 33, 10};
    const geo::Extent ext = geo::tileExtent(geo::profileOf(geo::ProfileKind::GlobalGeodetic), key);
    geo::TileGeometry tg = geo::buildTileGeometry(key, in);
    ASSERT_TRUE(tg.geometry.valid());
    const auto* v = static_cast<const osg::Vec3Array*>(tg.geometry->getVertexArray());
    const auto* n = static_cast<const osg::Vec3Array*>(tg.geometry->getNormalArray());
    const auto* tc = static_cast<const osg::Vec3Array*>(tg.geometry->getTexCoordArray(0));
    ASSERT_EQ(v->size(), 17u * 17u + 4u * 17u);  // grid, then four skirts
    ASSERT_EQ(tc->size(), v->size());
    for (unsigned i = 0; i < 17u * 17u; ++i) {
        osg::Vec3d w = osg::Vec3d((*v)[i]) + tg.origin;
        double lat, lon, h;
        e->convertXYZToLatLongHeight(w.x(), w.y(), w.z(), lat, lon, h);
        const double lonDeg = osg::RadiansToDegrees(lon), latDeg = osg::RadiansToDegrees(lat);
        ASSERT_NEAR(lonDeg, ext.xMin + (*tc)[i].x() * (ext.xMax - ext.xMin), 1e-6);
        ASSERT_NEAR(latDeg, ext.yMin + (*tc)[i].y() * (ext.yMax - ext.yMin), 1e-6);
        ASSERT_NEAR(h, 2.0 * kst_test::waveHeightM(lonDeg, latDeg), 0.05) << i;
        ASSERT_NEAR((*tc)[i].z(), kst_test::waveHeightM(lonDeg, latDeg), 0.01);  // unscaled for the shaders
        osg::Vec3d up = e->computeLocalUpVector(w.x(), w.y(), w.z());
        ASSERT_NEAR((*n)[i].length(), 1.0, 1e-5);
        ASSERT_GT(osg::Vec3d((*n)[i]) * up, 0.9) << i;  // gentle slopes: normals near the vertical
    }
    // Skirt vertices hang below their edge vertex by at least the minimum depth.
    const double widthM = (ext.yMax - ext.yMin) * e->getRadiusEquator() * M_PI / 180.0;
    for (unsigned i = 17u * 17u; i < v->size(); ++i) {
        osg::Vec3d w = osg::Vec3d((*v)[i]) + tg.origin;
        double lat, lon, h;
        e->convertXYZToLatLongHeight(w.x(), w.y(), w.z(), lat, lon, h);
        ASSERT_NEAR(h, 2.0 * (*tc)[i].z() - geo::tileSkirtDepthM(widthM, 0.0), 1.0) << i;
    }
}

// Every triangle of a tile winds counter-clockwise seen from outside the
// ground, as the opaque ground's culling of back faces needs: the grid's
// faces look up, each skirt's away from its own tile, towards the neighbour
// beyond that edge whose crack it fills. Root tiles half a world wide (their
// skirts at the poles one point each), tiles at either pole and one at the
// antimeridian.
TEST(TerrainGeometry, EveryTriangleFacesAwayFromTheGround) {
    osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    struct Case {
        geo::TileKey key;
        int vertices;
    } const cases[] = {{{0, 0, 0}, 17}, {{0, 1, 0}, 9}, {{5, 33, 10}, 17}, {{4, 3, 0}, 5}, {{6, 127, 50}, 9}, {{3, 0, 7}, 17}};
    const char* const kSides[] = {"grid", "south skirt", "north skirt", "west skirt", "east skirt"};
    for (const Case& c : cases) {
        geo::TileBuildInputs in;
        in.vertices = c.vertices;
        in.skirtRatio = 0.05;
        in.ellipsoid = e.get();
        in.heights = new kst_test::WaveHeights;
        const geo::TileGeometry tg = geo::buildTileGeometry(c.key, in);
        ASSERT_TRUE(tg.geometry.valid());
        const auto* v = static_cast<const osg::Vec3Array*>(tg.geometry->getVertexArray());
        ASSERT_EQ(tg.geometry->getNumPrimitiveSets(), 1u);
        const osg::PrimitiveSet* tri = tg.geometry->getPrimitiveSet(0);
        ASSERT_EQ(tri->getMode(), GLenum(GL_TRIANGLES));
        const unsigned n = unsigned(c.vertices), gridTriangles = 2 * (n - 1) * (n - 1), skirtTriangles = 2 * (n - 1);
        ASSERT_EQ(tri->getNumIndices(), 3 * (gridTriangles + 4 * skirtTriangles));
        int faced[5] = {0, 0, 0, 0, 0}, away[5] = {0, 0, 0, 0, 0};
        for (unsigned t = 0; t * 3 < tri->getNumIndices(); ++t) {
            const int side = t < gridTriangles ? 0 : 1 + int((t - gridTriangles) / skirtTriangles);
            const osg::Vec3d a = osg::Vec3d((*v)[tri->index(3 * t)]) + tg.origin;
            const osg::Vec3d b = osg::Vec3d((*v)[tri->index(3 * t + 1)]) + tg.origin;
            const osg::Vec3d d = osg::Vec3d((*v)[tri->index(3 * t + 2)]) + tg.origin;
            osg::Vec3d face = (b - a) ^ (d - a);
            if (face.length() < 1.0) continue;  // collapsed onto the pole
            face.normalize();
            // The way out of the ground at the triangle: up, or the way out
            // of the tile across the skirt's edge.
            const osg::Vec3d centre = (a + b + d) / 3.0;
            double lat, lon, h;
            e->convertXYZToLatLongHeight(centre.x(), centre.y(), centre.z(), lat, lon, h);
            const osg::Vec3d up = e->computeLocalUpVector(centre.x(), centre.y(), centre.z());
            const osg::Vec3d east(-std::sin(lon), std::cos(lon), 0.0);
            const osg::Vec3d north = up ^ east;
            const osg::Vec3d out[5] = {up, -north, north, -east, east};
            ++faced[side];
            away[side] += face * out[side] > 0.5;
        }
        const geo::Extent ext = geo::tileExtent(geo::profileOf(geo::ProfileKind::GlobalGeodetic), c.key);
        const bool atPole[5] = {false, ext.yMin <= -90.0, ext.yMax >= 90.0, false, false};
        for (int side = 0; side < 5; ++side) {
            if (!atPole[side]) {
                EXPECT_GT(faced[side], 0) << c.key.level << "/" << c.key.x << "/" << c.key.y << " " << kSides[side];
            }
            EXPECT_EQ(away[side], faced[side]) << c.key.level << "/" << c.key.x << "/" << c.key.y << " "
                                               << kSides[side] << ": triangles facing the ground";
        }
    }
}

// A tile's patches, which the cull may draw apart under states of their
// own, draw its triangles once each between them, grid and skirts, with the
// same winding and over the same arrays as the whole tile; each patch's grid
// lies within its square of cells (rows from the south) and its farthest
// vertex is its own.
TEST(TerrainGeometry, PatchesDrawTheTilesTrianglesOnceEach) {
    osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    struct Case {
        int vertices, patches;  // per edge
        geo::TileKey key;
    } const cases[] = {{5, 4, {3, 2, 1}}, {9, 4, {0, 1, 0}}, {11, 2, {4, 7, 3}}, {17, 4, {5, 33, 10}},
                       {31, 6, {2, 5, 3}}, {33, 4, {1, 3, 0}}};
    using Triangle = std::array<unsigned, 3>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        ASSERT_EQ(geo::tilePatches(c.vertices), c.patches);
        geo::TileBuildInputs in;
        in.vertices = c.vertices;
        in.skirtRatio = 0.05;
        in.ellipsoid = e.get();
        in.heights = new kst_test::WaveHeights;
        const geo::TileGeometry tg = geo::buildTileGeometry(c.key, in);
        const size_t count = size_t(c.patches) * c.patches;
        ASSERT_EQ(tg.patches.size(), count);
        ASSERT_EQ(tg.patchMaxRadiusM.size(), count);
        const auto* v = static_cast<const osg::Vec3Array*>(tg.geometry->getVertexArray());
        auto triangles = [](const osg::Geometry& g) {
            std::vector<Triangle> all;
            const osg::PrimitiveSet* tri = g.getPrimitiveSet(0);
            for (unsigned t = 0; t * 3 < tri->getNumIndices(); ++t)
                all.push_back({tri->index(3 * t), tri->index(3 * t + 1), tri->index(3 * t + 2)});
            return all;
        };
        std::vector<Triangle> whole = triangles(*tg.geometry), pieces;
        const unsigned n = unsigned(c.vertices), cells = (n - 1) / unsigned(c.patches);
        for (size_t k = 0; k < count; ++k) {
            const osg::Geometry& patch = *tg.patches[k];
            ASSERT_EQ(patch.getNumPrimitiveSets(), 1u);
            EXPECT_EQ(patch.getVertexArray(), tg.geometry->getVertexArray());
            EXPECT_EQ(patch.getTexCoordArray(0), tg.geometry->getTexCoordArray(0));
            const unsigned px = unsigned(k) % unsigned(c.patches), py = unsigned(k) / unsigned(c.patches);
            double farthest = 0.0;
            for (const Triangle& t : triangles(patch)) {
                pieces.push_back(t);
                for (unsigned index : t) {
                    if (index >= n * n) continue;  // a skirt's vertex hangs below an edge's
                    EXPECT_GE(index % n, px * cells) << k;
                    EXPECT_LE(index % n, (px + 1) * cells) << k;
                    EXPECT_GE(index / n, py * cells) << k;
                    EXPECT_LE(index / n, (py + 1) * cells) << k;
                    farthest = std::max(farthest, (osg::Vec3d((*v)[index]) + tg.origin).length());
                }
            }
            EXPECT_NEAR(tg.patchMaxRadiusM[k], farthest, 1.0) << k;  // the vertices are floats
        }
        EXPECT_EQ(pieces.size(), whole.size());
        std::sort(whole.begin(), whole.end());
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(pieces, whole);
    }
}

TEST(MapNode, WGS84CoordinateSystemOverTwoRootTiles) {
    osg::ref_ptr<geo::MapNode> mapNode = new geo::MapNode(new geo::Map);
    ASSERT_NE(mapNode->getEllipsoidModel(), nullptr);
    EXPECT_TRUE(mapNode->getEllipsoidModel()->isWGS84());
    ASSERT_NE(mapNode->getTerrain(), nullptr);
    geo::QuadtreeTerrainEngine* engine = mapNode->getTerrainEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getOptions().driver().get(), "mp");
    EXPECT_EQ(engine->tilesBuilt(), 2u);  // 2 x 1 at level 0
    EXPECT_GE(mapNode->getBound().radius(), osg::WGS_84_RADIUS_EQUATOR);
    EXPECT_NE(kst_test::tileDatabaseOptions(*mapNode), nullptr);
}

TEST(MapNode, ImageLayersTakeUnitsOutsideTheOffLimitsOnes) {
    geo::MBTilesTileSourceOptions store;
    store.url() = (kst_test::testStores() / "image_geodetic.mbtiles").string();
    osg::ref_ptr<geo::Map> map = new geo::Map;
    osg::ref_ptr<geo::ImageLayer> base = new geo::ImageLayer("base", store);
    osg::ref_ptr<geo::ImageLayer> overlay = new geo::ImageLayer("overlay", store);
    map->addImageLayer(base.get());
    map->addImageLayer(overlay.get());
    osg::ref_ptr<geo::MapNode> mapNode = new geo::MapNode(map.get());
    geo::QuadtreeTerrainEngine* engine = mapNode->getTerrainEngine();
    auto unitOf = [engine](const char* sampler) {
        int unit = -1;
        if (const osg::Uniform* u = engine->getOrCreateStateSet()->getUniform(sampler)) u->get(unit);
        return unit;
    };
    EXPECT_EQ(unitOf("oe_layer_tex0"), 0);
    EXPECT_EQ(unitOf("oe_layer_tex1"), 1);
    // The scene declares units before its first frame; the engine binds again then.
    engine->setTextureImageUnitOffLimits(0);
    engine->setTextureImageUnitOffLimits(2);
    engine->update();
    EXPECT_EQ(unitOf("oe_layer_tex0"), 1);
    EXPECT_EQ(unitOf("oe_layer_tex1"), 3);
    EXPECT_EQ(engine->getTextureImageUnitRequestor(0), "");
    // A layer added later takes the next free unit; removing one frees its unit.
    osg::ref_ptr<geo::ImageLayer> third = new geo::ImageLayer("third", store);
    map->addImageLayer(third.get());
    engine->update();
    EXPECT_EQ(unitOf("oe_layer_tex2"), 4);
    map->removeImageLayer(base.get());
    engine->update();
    EXPECT_EQ(unitOf("oe_layer_tex0"), 1);
    EXPECT_EQ(unitOf("oe_layer_tex1"), 3);
    EXPECT_EQ(engine->getOrCreateStateSet()->getUniform("oe_layer_tex2"), nullptr);
    EXPECT_EQ(engine->getTextureImageUnitRequestor(4), "");
}

// Root tiles read ahead for a map to come: the first map's terrain takes
// each tile of a layer over the same source once, the very picture the layer
// would decode (every mipmap level); a layer over the same store with another
// driver configuration, or a later map, decodes its own; the first map's end
// lets the untaken ones go. A store that cannot be opened reads nothing.
TEST(RootImageryAhead, TheFirstMapTakesEachTileOfItsSourceOnce) {
    const auto store = [](const char* file, const char* format) {
        geo::MBTilesTileSourceOptions o;
        o.url() = (kst_test::testStores() / file).string();
        if (format) o.format() = std::string(format);
        return o;
    };
    osg::ref_ptr<geo::ImageLayer> geodetic = new geo::ImageLayer("g", store("image_geodetic.mbtiles", nullptr));
    osg::ref_ptr<geo::ImageLayer> mercator = new geo::ImageLayer("m", store("image_mercator.mbtiles", nullptr));
    osg::ref_ptr<geo::ImageLayer> broken = new geo::ImageLayer("b", store("broken.mbtiles", nullptr));
    // Tiles of their own from the same store: what the other layers took is not theirs.
    osg::ref_ptr<geo::ImageLayer> own = new geo::ImageLayer("o", store("image_mercator.mbtiles", "png"));
    EXPECT_FALSE(geo::rootImageryAheadCounts().read);
    geo::readRootImageryAhead({geodetic->driverConfig(), mercator->driverConfig(), broken->driverConfig()});
    geo::RootImageryAheadCounts counts = geo::rootImageryAheadCounts();
    EXPECT_TRUE(counts.read);
    ASSERT_EQ(counts.decoded, 4u) << "two root tiles of each store that opens";

    const auto bytes = [](const osg::Image* image) {
        return image ? std::vector<uint8_t>(image->data(), image->data() + image->getTotalSizeInBytesIncludingMipmaps())
                     : std::vector<uint8_t>();
    };
    const geo::TileKey east{0, 1, 0};
    const osg::ref_ptr<osg::Image> mine = geo::decodeSourceTile(mercator->tileSource(), east);
    ASSERT_TRUE(mine.valid());
    const osg::ref_ptr<osg::Image> taken = geo::takeRootImageAhead(mercator->driverConfig(), east);
    ASSERT_TRUE(taken.valid());
    EXPECT_EQ(taken->getMipmapLevels(), mine->getMipmapLevels());
    EXPECT_EQ(bytes(taken.get()), bytes(mine.get())) << "the layer's own picture of the tile";
    EXPECT_EQ(geo::takeRootImageAhead(mercator->driverConfig(), east), nullptr) << "taken once";
    EXPECT_EQ(geo::takeRootImageAhead(own->driverConfig(), {0, 0, 0}), nullptr) << "another driver configuration";

    // The first map: its terrain's two root tiles of the geodetic layer come from the read ahead.
    osg::ref_ptr<geo::Map> map = new geo::Map;
    map->addImageLayer(geodetic.get());
    osg::ref_ptr<geo::MapNode> mapNode = new geo::MapNode(map.get());
    counts = geo::rootImageryAheadCounts();
    EXPECT_EQ(counts.taken, 3u);
    geo::endRootImageryAhead();
    counts = geo::rootImageryAheadCounts();
    EXPECT_EQ(counts.dropped, 1u) << "the mercator store's western tile, untaken";
    EXPECT_EQ(geo::takeRootImageAhead(mercator->driverConfig(), {0, 0, 0}), nullptr);
    geo::readRootImageryAhead({geodetic->driverConfig()});
    EXPECT_EQ(geo::rootImageryAheadCounts().decoded, 4u) << "read once per process";
}

TEST(MapNode, RayDownMeetsTheElevationCacheHeightTimesTheVerticalScale) {
    kst_test::ElevationStoreScope scope;
    ASSERT_TRUE(scope.ok());
    geo::RexTerrainEngineOptions rex;
    rex.tileSize() = 17;
    rex.maxLOD() = 9u;  // cells of 0.022 degrees: chords within 0.2 m of the ellipsoid
    geo::MapNodeOptions options;
    options.setTerrainOptions(rex);
    osg::ref_ptr<geo::MapNode> mapNode = new geo::MapNode(new geo::Map, options);
    geo::QuadtreeTerrainEngine* engine = mapNode->getTerrainEngine();
    engine->setHeightSource(new kst_test::ElevationCacheHeights);
    struct Point { double lon, lat; } points[] = {{0.1, 0.05}, {0.03, -0.12}, {40.0, 10.0}};
    for (float scale : {1.0f, 2.5f}) {
        engine->setVerticalScale(scale);
        osg::ref_ptr<kst_test::TileLoadingReadCallback> loader = new kst_test::TileLoadingReadCallback;
        for (const Point& p : points) {
            const double want = terrainHeightAt(p.lon, p.lat) * scale;
            double terrainH = 0;
            ASSERT_TRUE(mapNode->getTerrain()->getHeight(p.lon, p.lat, terrainH));
            EXPECT_NEAR(terrainH, want, 1e-6);
            // The manipulator's mask (all bits) and picking's (0x4) both meet the tiles.
            for (unsigned mask : {0xFFFFFFFFu, 0x4u}) {
                double h = kst_test::rayDownHeightM(*mapNode, p.lon, p.lat, mask, loader.get());
                EXPECT_NEAR(h, want, 0.5) << p.lon << "," << p.lat << " scale " << scale;
            }
        }
    }
    EXPECT_GT(terrainHeightAt(0.1, 0.05), 50.0);  // the points above really have relief
    // Without loading, the ray still meets the coarse level-0 tiles.
    EXPECT_FALSE(std::isnan(kst_test::rayDownHeightM(*mapNode, 120.0, -30.0, 0xFFFFFFFFu, nullptr)));
}

}  // namespace
