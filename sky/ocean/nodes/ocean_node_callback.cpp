// ocean_node_callback.cpp: the ocean geode's update: the ocean frame below the
// camera, its matrices, horizon, sun direction and grid size, every frame.
#include <algorithm>
#include <cmath>

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Matrixf>
#include <osg/StateSet>

#include "globe/earth.h"
#include "globe/scene.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {
namespace {

constexpr unsigned kElevationLevel = 1;  // level of detail of the height below the camera
// The texels a side by which the water's shader measures a patch's texels
// against the pixel (it fades a patch out by its side over 256).
constexpr int kFadedTexels = 256;

osg::Matrixf toMatrixf(const float m[16]) { return osg::Matrixf(m); }

// The heights the map node's terrain is drawn with (its height source, else
// its map's elevation layers; the vertical scale applied), for the pool's
// worker: the program's terrain takes its heights from the elevation cache,
// not from elevation layers of the map.
geo::HeightFunction terrainHeights(geo::MapNode* mapNode) {
    osg::ref_ptr<geo::Terrain> terrain = mapNode->getTerrain();
    if (!terrain) return geo::mapHeightFunction(mapNode->getMap());
    return [terrain](double lonDeg, double latDeg, unsigned, float& heightM) {
        double h = 0.0;
        if (!terrain->getHeight(lonDeg, latDeg, h)) return false;
        heightM = float(h);
        return true;
    };
}

}  // namespace

OceanNodeCallback::OceanNodeCallback(Earth* earth, osg::Camera* mainCamera, Ocean* ocean, osg::StateSet* stateSet,
                                     int width, int height)
    : earth(earth), mainCamera(mainCamera), ocean(ocean), screenWidth(width), screenHeight(height) {
    cameraToOcean = new osg::Uniform("cameraToOcean", osg::Matrixf());
    screenToCamera = new osg::Uniform("screenToCamera", osg::Matrixf());
    cameraToScreen = new osg::Uniform("cameraToScreen", osg::Matrixf());
    oceanToCamera = new osg::Uniform("oceanToCamera", osg::Matrixf());
    oceanCameraPos = new osg::Uniform("oceanCameraPos", osg::Vec3f());
    horizon1 = new osg::Uniform("horizon1", osg::Vec3f());
    horizon2 = new osg::Uniform("horizon2", osg::Vec3f());
    flipHorizon = new osg::Uniform("flipHorizon", 0.0f);
    radius = new osg::Uniform("radius", 0.0f);
    heightOffset = new osg::Uniform("heightOffset", 0.0f);
    gridSize = new osg::Uniform("gridSize", osg::Vec2f());
    oceanSunDir = new osg::Uniform("oceanSunDir", osg::Vec3f());
    oceanPolarAxis = new osg::Uniform("oceanPolarAxis", osg::Vec3f());
    oceanPolarStretch = new osg::Uniform("oceanPolarStretch", 1.0f);
    oceanToWorld = new osg::Uniform("oceanToWorld", osg::Matrixf());
    if (!stateSet) return;
    for (osg::Uniform* u : {cameraToOcean.get(), screenToCamera.get(), cameraToScreen.get(), oceanToCamera.get(),
                            oceanCameraPos.get(), horizon1.get(), horizon2.get(), flipHorizon.get(), radius.get(),
                            heightOffset.get(), gridSize.get()})
        stateSet->addUniform(u);
    const float n = ocean ? float(ocean->fftSize) : 256.0f;
    stateSet->addUniform(new osg::Uniform("mapSize", osg::Vec2f(n, n)));
    const float* g = ocean ? ocean->gridSizes : nullptr;
    stateSet->addUniform(new osg::Uniform("GRID_SIZES", g ? osg::Vec4f(g[0], g[1], g[2], g[3]) : osg::Vec4f()));
    stateSet->addUniform(oceanSunDir.get());
    stateSet->addUniform(oceanPolarAxis.get());
    stateSet->addUniform(oceanPolarStretch.get());
    stateSet->addUniform(oceanToWorld.get());
}

void OceanNodeCallback::setMapNode(geo::MapNode* node) {
    if (node != mapNode) {
        elevationPool = nullptr;
        elevationPending = false;
    }
    mapNode = node;
}

void OceanNodeCallback::setWaveDirection(double degrees) { resetOceanFrame(frameState, degrees); }

void OceanNodeCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    // The geode's cull comes after the sea's (which takes the land mask's
    // distances to the water's texture) and after a resize.
    if (nv && nv->getVisitorType() == osg::NodeVisitor::CULL_VISITOR)
        cutGridToTheWater();
    else
        update();
    traverse(node, nv);
}

void OceanNodeCallback::update() {
    osg::ref_ptr<osg::Camera> camera;
    if (!mainCamera.lock(camera)) return;
    osg::ref_ptr<osgGA::CameraManipulator> m;
    const osg::Matrixd cameraToWorld = manipulator.lock(m) ? m->getMatrix() : camera->getInverseViewMatrix();
    if (cameraToWorld.isIdentity()) return;
    const osg::Vec3d eye = cameraToWorld.getTrans();

    double ground = earth ? earth->getGroundRadiusBelowCamera() : 0.0;
    float r = ground > 0.0 ? oceanSurfaceRadius(ground, eye.length()) : 0.0f;
    const osg::EllipsoidModel* ellipsoid = mapNode ? mapNode->getEllipsoidModel() : nullptr;
    if (ellipsoid && mapNode->getMap()) {
        double lat = 0, lon = 0, altitude = 0;
        ellipsoid->convertXYZToLatLongHeight(eye.x(), eye.y(), eye.z(), lat, lon, altitude);
        if (elevationPending) {
            if (elevationRequest.isAvailable()) {
                groundElevation = acceptOceanGroundElevation(elevationRequest.get().elevation, altitude);
                elevationPending = false;
            } else if (elevationRequest.isAbandoned()) {
                elevationPending = false;
            }
        } else {
            if (!elevationPool) elevationPool = new geo::ElevationPool(terrainHeights(mapNode));
            elevationRequest =
                elevationPool->getElevation(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat), kElevationLevel);
            elevationPending = true;
        }
        if (r != 0.0f) r += groundElevation;
    }

    OceanFrameInput in;
    in.cameraToWorld = toOceanMatrix(cameraToWorld);
    in.projection = toOceanMatrix(camera->getProjectionMatrix());
    in.radius = r;
    // The water takes the shape of the globe's ellipsoid, as the terrain's tiles do.
    const osg::EllipsoidModel* shape = earth && earth->ellipsoid ? earth->ellipsoid.get() : ellipsoid;
    if (shape && shape->getRadiusPolar() > 0.0) in.polarStretch = shape->getRadiusEquator() / shape->getRadiusPolar();
    // The sun of this frame (the atmosphere's uniform still holds the last
    // frame's: the very first frame's water was lit by its initial value).
    const osg::Vec3d sun = earth ? worldSunDirection(*earth) : osg::Vec3d(0.0, 0.0, 1.0);
    for (int i = 0; i < 3; ++i) in.worldSunDir[i] = sun[i];
    OceanFrameUniforms out;
    if (!computeOceanFrame(in, frameState, out)) return;
    lastFrame = out;
    lastProjection = in.projection;

    cameraToOcean->set(toMatrixf(out.cameraToOcean));
    screenToCamera->set(toMatrixf(out.screenToCamera));
    cameraToScreen->set(toMatrixf(out.cameraToScreen));
    oceanToCamera->set(toMatrixf(out.oceanToCamera));
    oceanCameraPos->set(osg::Vec3f(out.oceanCameraPos[0], out.oceanCameraPos[1], out.oceanCameraPos[2]));
    oceanSunDir->set(osg::Vec3f(out.oceanSunDir[0], out.oceanSunDir[1], out.oceanSunDir[2]));
    horizon1->set(osg::Vec3f(out.horizon1[0], out.horizon1[1], out.horizon1[2]));
    horizon2->set(osg::Vec3f(out.horizon2[0], out.horizon2[1], out.horizon2[2]));
    flipHorizon->set(out.flipHorizon);
    radius->set(out.radius);
    heightOffset->set(out.heightOffset);
    oceanPolarAxis->set(osg::Vec3f(out.polarAxis[0], out.polarAxis[1], out.polarAxis[2]));
    oceanPolarStretch->set(out.polarStretch);
    osg::Matrixd axes = osg::Matrixd(toMatrixf(out.oceanToCamera)) * cameraToWorld;
    axes.setTrans(0.0, 0.0, 0.0);
    oceanToWorld->set(osg::Matrixf(axes));
    float size[2];
    if (screenGridSize(screenWidth, screenHeight, size)) {
        lastGridSize[0] = size[0];
        lastGridSize[1] = size[1];
    }
    gridSize->set(osg::Vec2f(lastGridSize[0], lastGridSize[1]));
    mirrorEmpty = false;
    chooseWaveProgram();
}

namespace {

// The triangles of a geometry's first set of elements, or null.
osg::DrawElementsUInt* gridTriangles(osg::Geometry* grid) {
    return grid && grid->getNumPrimitiveSets() ? dynamic_cast<osg::DrawElementsUInt*>(grid->getPrimitiveSet(0))
                                               : nullptr;
}

void drawTriangles(osg::DrawElementsUInt& drawn, const std::vector<uint32_t>& indices) {
    if (indices.size() == drawn.size() && std::equal(indices.begin(), indices.end(), drawn.begin())) return;
    drawn.assign(indices.begin(), indices.end());
    drawn.dirty();
}

}  // namespace

void OceanNodeCallback::cutGridToTheWater() {
    osg::Geometry* grid = ocean ? screenGridOf(*ocean) : nullptr;
    const auto* vertices = grid ? dynamic_cast<const osg::Vec3Array*>(grid->getVertexArray()) : nullptr;
    auto* drawn = gridTriangles(grid);
    // The cells away from the limb, drawn apart; none on a grid just rebuilt
    // for another size, whose points may be fewer.
    osg::DrawElementsUInt* away = ocean ? gridTriangles(skyAtVerticesGridOf(*ocean)) : nullptr;
    const size_t points = vertices ? vertices->size() : 0;
    if (away && std::any_of(away->begin(), away->end(), [&](uint32_t i) { return i >= points; }))
        drawTriangles(*away, {});
    if (!vertices || vertices->empty() || !drawn) return;
    // The grid's first row is its vertices up to the first of another row.
    const float firstRow = (*vertices)[0].y();
    int nx = 0;
    while (nx < int(vertices->size()) && (*vertices)[size_t(nx)].y() == firstRow) ++nx;
    const int ny = int(vertices->size()) / nx;
    if (nx * ny != int(vertices->size())) return;
    OceanFrameUniforms frame = lastFrame;
    if (!cutGridToWater) frame.radius = 0.0f;  // every cell
    // The land mask's distances, while the water's texture holds them and
    // its vertices read them ("inlandUsed").
    const SeaInView* sea = seaInView(*ocean);
    const std::shared_ptr<const SeaCells> cells = sea ? sea->cells() : nullptr;
    const osg::StateSet* ss = ocean->oceanGeode->getStateSet();
    const osg::Uniform* used = ss ? ss->getUniform("inlandUsed") : nullptr;
    float inlandUsed = 0.0f;
    if (used) used->get(inlandUsed);
    WaterInland inland;
    if (inlandUsed >= 0.5f && cells &&
        cells->inlandDistance().size() == size_t(SeaCells::kInlandColumns) * SeaCells::kInlandRows) {
        inland.distances = cells->inlandDistance().data();
        inland.columns = SeaCells::kInlandColumns;
        inland.rows = SeaCells::kInlandRows;
        osg::Matrixf axes;
        oceanToWorld->get(axes);
        std::copy(axes.ptr(), axes.ptr() + 16, inland.oceanToWorld);
        inland.gridSize[0] = lastGridSize[0];
        inland.gridSize[1] = lastGridSize[1];
    }
    if (!(lastGridSize[0] > 0.0f && lastGridSize[1] > 0.0f)) return;
    waterGridOnPixelBlocks(lastFrame, (*vertices)[0].ptr(), vertices->size(), lastGridSize, blockGrid_);
    waterGridCells(frame, blockGrid_.data(), nx, ny, keptCells_, inland.distances ? &inland : nullptr);
    osg::Program* apart = away && skyAtVertices ? skyAtVerticesProgram() : nullptr;
    if (!apart) {
        drawTriangles(*drawn, keptCells_);
        if (away) drawTriangles(*away, {});
        return;
    }
    // The triangles all of whose corners lie away from the limb, and the rest.
    waterGridAwayFromTheLimb(lastFrame, blockGrid_.data(), vertices->size(), lastGridSize, awayPoints_);
    nearCells_.clear();
    awayCells_.clear();
    for (size_t i = 0; i + 2 < keptCells_.size(); i += 3) {
        const uint32_t* t = &keptCells_[i];
        const bool isAway = awayPoints_[t[0]] && awayPoints_[t[1]] && awayPoints_[t[2]];
        (isAway ? awayCells_ : nearCells_).insert((isAway ? awayCells_ : nearCells_).end(), t, t + 3);
    }
    drawTriangles(*drawn, nearCells_);
    drawTriangles(*away, awayCells_);
    osg::StateSet* awaySet = skyAtVerticesGridOf(*ocean)->getOrCreateStateSet();
    if (awaySet->getAttribute(osg::StateAttribute::PROGRAM) != apart)
        awaySet->setAttributeAndModes(apart, osg::StateAttribute::ON);
}

osg::Program* OceanNodeCallback::skyAtVerticesProgram() {
    const osg::StateSet* ss = ocean && ocean->oceanGeode ? ocean->oceanGeode->getStateSet() : nullptr;
    const auto* current = ss ? dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM))
                             : nullptr;
    if (!current) return nullptr;
    // The twin follows its program's texts, should they change.
    const auto sameTexts = [&](const SkyAtVertices& made) {
        if (made.texts.size() != current->getNumShaders()) return false;
        for (unsigned i = 0; i < current->getNumShaders(); ++i)
            if (made.texts[i] != current->getShader(i)->getShaderSource()) return false;
        return true;
    };
    for (auto made = skyAtVerticesPrograms_.begin(); made != skyAtVerticesPrograms_.end(); ++made) {
        if (made->of != current) continue;
        if (sameTexts(*made)) return made->program.get();
        skyAtVerticesPrograms_.erase(made);
        break;
    }
    // The programs the set-up made, and a few others set on the geode.
    if (skyAtVerticesPrograms_.size() >= kMostSkyAtVerticesPrograms)
        skyAtVerticesPrograms_.erase(skyAtVerticesPrograms_.begin());
    SkyAtVertices made{current, skyAtVerticesProgramOf(*current), {}};
    for (unsigned i = 0; i < current->getNumShaders(); ++i)
        made.texts.push_back(current->getShader(i)->getShaderSource());
    skyAtVerticesPrograms_.push_back(std::move(made));
    return skyAtVerticesPrograms_.back().program.get();
}

void OceanNodeCallback::chooseWaveProgram() {
    osg::StateSet* ss = ocean && ocean->oceanGeode ? ocean->oceanGeode->getStateSet() : nullptr;
    const osg::StateAttribute* current = ss ? ss->getAttribute(osg::StateAttribute::PROGRAM) : nullptr;
    if (!current || !ocean->waveProgram) return;
    bool ours = current == ocean->waveProgram.get();
    for (const osg::ref_ptr<osg::Program>& p : fewerPatchPrograms) ours = ours || current == p.get();
    for (const osg::ref_ptr<osg::Program>& p : unmirroredPrograms) ours = ours || current == p.get();
    if (!ours) return;
    // Before a frame over the globe's water the last frame's radius is 0, and so is the footprint.
    const double footprint = leastWaterFootprintM(lastFrame, lastProjection, screenWidth, screenHeight);
    const int shown = std::max(wavePatchesShown(footprint, ocean->gridSizes, kFadedTexels), leastWavePatches);
    const bool mirror = !mirrorEmpty || leastWavePatches >= 4;
    const int n = std::min(shown, 4);
    osg::Program* chosen = !mirror ? unmirroredPrograms[n].get()
                           : n < 4 ? fewerPatchPrograms[n].get()
                                   : ocean->waveProgram.get();
    wavePatches = n;
    mirrorRead = mirror;
    if (!chosen) {  // a variant that could not be made: the full program
        chosen = ocean->waveProgram.get();
        wavePatches = 4;
        mirrorRead = true;
    }
    if (chosen != current) ss->setAttributeAndModes(chosen, osg::StateAttribute::ON);
}

bool OceanNodeCallback::wavesRead() const {
    const osg::StateSet* ss = ocean && ocean->oceanGeode ? ocean->oceanGeode->getStateSet() : nullptr;
    const osg::StateAttribute* current = ss ? ss->getAttribute(osg::StateAttribute::PROGRAM) : nullptr;
    if (!current) return true;
    return current != ocean->flatProgram.get() && current != fewerPatchPrograms[0].get() &&
           current != unmirroredPrograms[0].get();
}

}  // namespace KST
