// The cloud shells: a whole-globe osgTerrain tile with a flat height field
// and the cloud image, under a 1.01 scale, drawn blended by the cloud shader
// files with the atmosphere's texts joined as a second fragment object.
//
// Sections
//   1. The tile and its state (the front / back table)
//   2. Uniforms, in the order the shaders document them
//   3. The shells
#include "sky/clouds/cloud_shells.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <vector>

#include <osg/BlendFunc>
#include <osg/CoordinateSystemNode>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/GL>
#include <osg/Image>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/PrimitiveSet>
#include <osg/Program>
#include <osg/observer_ptr>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osg/TriangleFunctor>
#include <osg/TriangleIndexFunctor>
#include <osg/Vec4d>
#include <osg/Viewport>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgTerrain/GeometryTechnique>
#include <osgTerrain/Layer>
#include <osgTerrain/Locator>
#include <osgTerrain/TerrainTile>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/shader_text.h"
#include "globe/globe_disc_depth.h"
#include "sky/atmosphere/atmosphere_shaders.h"
#include "sky/clouds/cloud_shells_internal.h"

namespace KST {

unsigned long long backShellFaceSorts = 0;
bool backShellDrawnAsRing = true;

namespace {

constexpr double kPi = 3.14159265358979323846;
const auto kOnProtected = osg::StateAttribute::ON | osg::StateAttribute::PROTECTED;
const auto kOnOverride = osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE;

// ---- 1. The tile and its state --------------------------------------------------------------

// A shell tile's frame: its origin from the ellipsoid's centre and the
// ellipsoid's radii (m).
struct ShellFrame {
    osg::Vec3d origin;
    double equatorialM, polarM;
};

// The eye's least distance from the ellipsoid's centre, in equatorial radii,
// at which the main view draws the back shell as its ring.
constexpr double kRingLeastRadii = 1.05;

// Whether a draw of the back shell is the main view's, in a frame that drew
// the globe's disc, from outside the shell and under no clip plane
// (backShellDrawnAsRing on).
bool backShellSeenAsRing(osg::RenderInfo& info, const Earth& earth, const ShellFrame& shell) {
    const osg::State* state = info.getState();
    const osg::Camera* camera = info.getCurrentCamera();
    const osg::Camera* main = earth.mainView.valid() ? earth.mainView->getCamera() : nullptr;
    if (!backShellDrawnAsRing || !state || !camera || camera != main || !state->getCurrentViewport() ||
        state->getLastAppliedMode(GL_CLIP_PLANE0) || !(globeDiscBallIn(earth, *state) > 0.0))
        return false;
    const osg::Vec3d eye = osg::Vec3d() * osg::Matrixd::inverse(state->getModelViewMatrix());
    return (eye + shell.origin).length() > kRingLeastRadii * shell.equatorialM;
}

// The back shell's draws in the main view of the globe's disc from outside
// the shell: a ring of quads from a little inside the ground's outline to
// the shell's outline (clouds/ring_vs.glsl), whose pixels find their point
// of the shell's far side along their ray, where the shell's faces were
// drawn. Only that ring of the far side is seen; the faces there are long
// slivers along the outline, rows of them over the same few pixels, and the
// software renderer shades every block of 4 x 4 pixels an edge of a face
// runs through once for each face, the haze's aerial perspective with it
// (in the program's four-sample target, hidden or not). The ring shades a
// sixth of the fragments the faces did over the whole globe. The outline of
// the ring's outer side lies on the shell's own outline (128 corners: a
// tenth of a pixel inside it at 1280 x 720), where the faces' lay on their
// chords. Other cameras (the reflection), frames without the disc and the
// eye in or near the shell draw the faces.
class BackShellRingDraw : public osg::Drawable::DrawCallback {
public:
    // `faces`: the faces' own draw.
    BackShellRingDraw(const Earth& earth, const ShellFrame& shell, osg::Drawable::DrawCallback* faces)
        : earth_(&earth), shell_(shell), faces_(faces) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        if (backShellSeenAsRing(info, *earth_, shell_)) return;
        if (faces_.valid()) faces_->drawImplementation(info, drawable);
        else drawable->drawImplementation(info);
    }

private:
    const Earth* earth_;
    ShellFrame shell_;
    osg::ref_ptr<osg::Drawable::DrawCallback> faces_;
};

// The ring itself, which draws only where the faces do not (whatever draw callback it is given).
class BackShellRing : public osg::Geometry {
public:
    BackShellRing(const Earth& earth, const ShellFrame& shell) : earth_(&earth), shell_(shell) {}
    void drawImplementation(osg::RenderInfo& info) const override {
        if (backShellSeenAsRing(info, *earth_, shell_)) osg::Geometry::drawImplementation(info);
    }

private:
    const Earth* earth_;
    ShellFrame shell_;
};

osg::Program* newBackShellRingProgram();
osg::Geometry* newBackShellRing(const Earth& earth, const ShellFrame& shell, const osg::BoundingBox& bound,
                                osg::Program* program);

// The texture last made for a shell's image, held by the tiles that draw it.
std::mutex cloudTextureMutex;
osg::observer_ptr<osg::Texture2D> lastCloudTexture;

// A texture made for a shell's image, or the one already made for the same
// image with the same settings while a tile still draws it: the front and
// back shells then upload the image once.
osg::Texture2D* sharedCloudTexture(osg::Texture2D* made) {
    std::lock_guard<std::mutex> lock(cloudTextureMutex);
    osg::ref_ptr<osg::Texture2D> held;
    const bool same = lastCloudTexture.lock(held) && held->getImage() == made->getImage() && held->compare(*made) == 0;
    if (same) return held.get();
    lastCloudTexture = made;
    return made;
}

// How far the faces of a drawable reach about the world's origin, under the
// drawable's matrix to the world.
struct ReachFinder {
    osg::Matrixd toWorld;
    ShellReach reach{std::numeric_limits<double>::max(), 0.0, 0.0};
    void operator()(const osg::Vec3& a, const osg::Vec3& b, const osg::Vec3& c, bool = false) {
        const osg::Vec3d p[3] = {osg::Vec3d(a) * toWorld, osg::Vec3d(b) * toWorld, osg::Vec3d(c) * toWorld};
        double edge = 0.0;
        for (int i = 0; i < 3; ++i) {
            reach.outermost = std::max(reach.outermost, p[i].length());
            reach.innermost = std::min(reach.innermost, p[i].length());
            edge = std::max(edge, (p[i] - p[(i + 1) % 3]).length());
        }
        reach.longestEdge = std::max(reach.longestEdge, edge);
    }
};

// The back shell's draw in the main view, cut by a clip plane past which its
// far side lies behind the ball inside the globe's disc, drawn into depth in
// the same frame before it. The shell is drawn behind the disc with the depth
// test, so there every sample of it fails that test; but the program draws
// into a four-sample target, where the software renderer (llvmpipe) shades
// every block of fragments it rasterizes all the same, the haze's aerial
// perspective with them. A face the plane cuts covers only such samples, and
// every other face is drawn as before, so the picture is the same. The faces
// all of whose corners lie behind the ball, two pixels inside the disc's
// outline, are left out of the draw as well: the plane keeps a face's length
// of them before it (a face it cuts must lie behind the ball whole), and the
// faces of the shell are long. In other cameras, in a frame without the disc
// or under a clip plane already set, the shell is drawn whole.
class BackShellBehindDisc : public osg::Drawable::DrawCallback {
public:
    explicit BackShellBehindDisc(Earth& earth) : earth_(&earth) {}
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        osg::State* state = info.getState();
        double ball = 0.0;
        if (!state || !behindDisc(info, *state, ball)) {
            drawable->drawImplementation(info);
            return;
        }
        const osg::Drawable* faces = facesInSight(*state, *drawable, ball);
        osg::Vec4d plane;
        if (!cutPlane(info, *state, *drawable, ball, plane)) {
            draw(info, *drawable, faces);
            return;
        }
        // The plane in eye coordinates, the shell's clip vertex.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glClipPlane(GL_CLIP_PLANE0, plane.ptr());
        glPopMatrix();
        glEnable(GL_CLIP_PLANE0);
        draw(info, *drawable, faces);
        glDisable(GL_CLIP_PLANE0);
        // The clip plane's mode is off again, as the state has it; its plane is not.
        state->haveAppliedAttribute(osg::StateAttribute::CLIPPLANE, 0);
    }

private:
    static void draw(osg::RenderInfo& info, const osg::Drawable& drawable, const osg::Drawable* faces) {
        if (faces == &drawable) drawable.drawImplementation(info);
        else if (faces) faces->draw(info);
    }

    // The main view's draw in a frame that drew the disc, with the ball inside it.
    bool behindDisc(osg::RenderInfo& info, const osg::State& state, double& ball) const {
        const osg::Camera* camera = info.getCurrentCamera();
        const osg::Camera* main = earth_->mainView.valid() ? earth_->mainView->getCamera() : nullptr;
        if (!camera || camera != main || !state.getCurrentViewport() || state.getLastAppliedMode(GL_CLIP_PLANE0))
            return false;
        ball = globeDiscBallIn(*earth_, state);
        return ball > 0.0;
    }

    // The drawable itself, or a copy of it sharing its arrays that draws only
    // the faces not hidden behind the ball (null when the ball hides them all).
    // The faces are sorted again only when the shell's matrices, the viewport
    // or the ball changed since the last draw: a still view sorts them once.
    const osg::Drawable* facesInSight(const osg::State& state, const osg::Drawable& drawable, double ball) const {
        const auto* geometry = drawable.asGeometry();
        const auto* corners = geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
        const osg::Viewport* viewport = state.getCurrentViewport();
        const osg::Matrixd& view = earth_->mainView->getCamera()->getViewMatrix();
        const osg::Matrixd& toEye = state.getModelViewMatrix();
        const osg::Matrixd& projection = state.getProjectionMatrix();
        const unsigned cornersModified = corners ? corners->getModifiedCount() : 0;
        if (sorted_.of == &drawable && sorted_.geometry == geometry && sorted_.corners == corners &&
            sorted_.cornerCount == (corners ? corners->size() : 0) && sorted_.cornersModified == cornersModified &&
            sorted_.view == view &&
            sorted_.toEye == toEye && sorted_.projection == projection && sorted_.width == viewport->width() &&
            sorted_.height == viewport->height() && sorted_.ball == ball)
            return sorted_.result;
        sorted_ = {&drawable, geometry, corners, corners ? corners->size() : 0, cornersModified, view, toEye, projection,
                   viewport->width(), viewport->height(), ball,
                   sortFaces(view, toEye, projection, *viewport, drawable, ball)};
        return sorted_.result;
    }

    const osg::Drawable* sortFaces(const osg::Matrixd& view, const osg::Matrixd& toEye, const osg::Matrixd& projection,
                                   const osg::Viewport& viewport, const osg::Drawable& drawable, double ball) const {
        ++backShellFaceSorts;
        const auto* geometry = drawable.asGeometry();
        const auto* corners = geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
        PointsBehindSphere behind;
        if (!corners || !behind.of(view, projection, viewport.width(), viewport.height(), ball)) return &drawable;
        if (!inSight_ || inSightOf_ != geometry) {
            inSight_ = new osg::Geometry(*geometry, osg::CopyOp::SHALLOW_COPY);
            inSight_->setDrawCallback(nullptr);
            inSight_->setUseDisplayList(false);
            inSightFaces_ = new osg::DrawElementsUInt(GL_TRIANGLES);
            inSight_->setPrimitiveSetList({inSightFaces_});
            inSightOf_ = geometry;
            facesOf_.clear();
            osg::TriangleIndexFunctor<FaceCorners> faces;
            faces.out = &facesOf_;
            geometry->accept(faces);
        }
        hidden_.resize(corners->size());
        for (size_t i = 0; i < corners->size(); ++i) hidden_[i] = behind.hides(osg::Vec3d((*corners)[i]) * toEye);
        kept_.clear();
        kept_.reserve(facesOf_.size());
        for (size_t f = 0; f + 2 < facesOf_.size(); f += 3)
            if (!(hidden_[facesOf_[f]] && hidden_[facesOf_[f + 1]] && hidden_[facesOf_[f + 2]]))
                kept_.insert(kept_.end(), {facesOf_[f], facesOf_[f + 1], facesOf_[f + 2]});
        if (kept_.size() == facesOf_.size()) return &drawable;
        if (kept_.empty()) return nullptr;
        if (kept_.size() != inSightFaces_->size() || !std::equal(kept_.begin(), kept_.end(), inSightFaces_->begin())) {
            inSightFaces_->assign(kept_.begin(), kept_.end());
            inSightFaces_->dirty();
        }
        return inSight_.get();
    }

    bool cutPlane(osg::RenderInfo& info, const osg::State& state, const osg::Drawable& drawable, double ball,
                  osg::Vec4d& plane) const {
        const osg::Viewport* viewport = state.getCurrentViewport();
        const osg::Matrixd& view = info.getCurrentCamera()->getViewMatrix();
        const osg::Matrixd toWorld = state.getModelViewMatrix() * osg::Matrixd::inverse(view);
        if (!reachFound_ || !(toWorld == reachToWorld_)) {
            osg::TriangleFunctor<ReachFinder> finder;
            finder.toWorld = toWorld;
            drawable.accept(finder);
            reach_ = finder.reach;
            reachToWorld_ = toWorld;
            reachFound_ = true;
        }
        return cutBehindSphere(view, state.getProjectionMatrix(), viewport->width(), viewport->height(), ball, reach_,
                               plane);
    }

    // The corners of each face of a drawable, three a face in its winding.
    struct FaceCorners {
        std::vector<GLuint>* out = nullptr;
        void operator()(unsigned a, unsigned b, unsigned c) { out->insert(out->end(), {a, b, c}); }
    };

    Earth* earth_;
    // The faces' reach under the last matrix to the world (drawn by one thread).
    mutable bool reachFound_ = false;
    mutable osg::Matrixd reachToWorld_;
    mutable ShellReach reach_;
    // The copy drawing the faces in sight, of the geometry it was made for.
    mutable osg::ref_ptr<osg::Geometry> inSight_;
    mutable osg::ref_ptr<osg::DrawElementsUInt> inSightFaces_;
    mutable const osg::Geometry* inSightOf_ = nullptr;
    mutable std::vector<GLuint> facesOf_;
    // What the faces were last sorted for, and what that gave.
    struct Sorted {
        const osg::Drawable* of = nullptr;
        const osg::Geometry* geometry = nullptr;
        const osg::Vec3Array* corners = nullptr;
        size_t cornerCount = 0;
        unsigned cornersModified = 0;   // the corners changed in place count as other corners
        osg::Matrixd view, toEye, projection;
        double width = 0.0, height = 0.0, ball = 0.0;
        const osg::Drawable* result = nullptr;
    };
    mutable Sorted sorted_;
    mutable std::vector<char> hidden_;
    mutable std::vector<GLuint> kept_;
};

// The library's geometry technique whose colour layer 0 takes the texture of
// sharedCloudTexture in place of the one it made: the same image, filters and
// wrapping, one object for every tile showing that image. The texture is read
// isotropically (trilinear): the library asks for 16x anisotropic filtering,
// which the software rasterizer works out for every pixel and texel of the
// shells and of the clouds' shadow map whatever the footprint (about 40 ms of
// the front shell's 70 ms at 1280 x 720 and 250 ms of a 4096 x 4096 map of
// drifting clouds), while it sharpens only the clouds seen edge-on at the
// limb.
class CloudTileTechnique : public osgTerrain::GeometryTechnique {
public:
    // `cutBehindDisc`: the back shell's, whose geometry is drawn cut behind
    // the globe's disc, or as the ring about it (BackShellRingDraw).
    explicit CloudTileTechnique(Earth* cutBehindDisc = nullptr) : cutBehindDisc_(cutBehindDisc) {}
    CloudTileTechnique(const CloudTileTechnique& other, const osg::CopyOp& op)
        : GeometryTechnique(other, op), cutBehindDisc_(other.cutBehindDisc_), ringProgram_(other.ringProgram_) {}
    META_Object(KST, CloudTileTechnique);

protected:
    void applyColorLayers(BufferData& buffer) override {
        GeometryTechnique::applyColorLayers(buffer);
        if (cutBehindDisc_ && buffer._geometry.valid())
            buffer._geometry->setDrawCallback(new BackShellBehindDisc(*cutBehindDisc_));
        if (cutBehindDisc_) addRing(buffer);
        osg::StateSet* ss = buffer._geode.valid() ? buffer._geode->getStateSet() : nullptr;
        auto* made = ss ? dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
                        : nullptr;
        if (!made) return;
        made->setMaxAnisotropy(kCloudTextureAnisotropy);
        osg::Texture2D* shared = sharedCloudTexture(made);
        if (shared != made) ss->setTextureAttributeAndModes(0, shared, osg::StateAttribute::ON);
    }

private:
    // The ring beside the tile's faces in its drawable group, the faces'
    // draw left to BackShellRingDraw; none where the tile's frame is not the
    // ellipsoid's moved (its faces are then drawn in every view).
    void addRing(BufferData& buffer) {
        const osgTerrain::Locator* locator = getTerrainTile() ? getTerrainTile()->getLocator() : nullptr;
        const osg::EllipsoidModel* ellipsoid = locator ? locator->getEllipsoidModel() : nullptr;
        if (!ellipsoid || !buffer._transform.valid() || !buffer._geode.valid() || !buffer._geometry.valid()) return;
        const osg::Matrixd& frame = buffer._transform->getMatrix();
        if (!(osg::Matrixd::translate(frame.getTrans()) == frame)) return;
        if (!ringProgram_.valid()) ringProgram_ = newBackShellRingProgram();
        for (unsigned i = buffer._geode->getNumDrawables(); i-- > 0;)  // a group whose colours alone were made again
            if (dynamic_cast<BackShellRing*>(buffer._geode->getDrawable(i))) buffer._geode->removeDrawables(i);
        const ShellFrame shell{frame.getTrans(), ellipsoid->getRadiusEquator(), ellipsoid->getRadiusPolar()};
        buffer._geometry->setDrawCallback(
            new BackShellRingDraw(*cutBehindDisc_, shell, buffer._geometry->getDrawCallback()));
        buffer._geode->addDrawable(
            newBackShellRing(*cutBehindDisc_, shell, buffer._geometry->getBoundingBox(), ringProgram_.get()));
    }

    Earth* cutBehindDisc_;
    osg::ref_ptr<osg::Program> ringProgram_;  // one program for every build of the tile
};

// The colour texture of the first drawable group under a node.
class DrawnTextureFinder : public osg::NodeVisitor {
public:
    DrawnTextureFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override {
        osg::StateSet* ss = geode.getStateSet();
        if (!found && ss) found = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    }
    osg::Texture2D* found = nullptr;
};

osgTerrain::TerrainTile* newCloudTile(osg::Image* image, Earth* cutBehindDisc = nullptr) {
    auto* tile = new osgTerrain::TerrainTile;
    osg::ref_ptr<osgTerrain::Locator> locator = new osgTerrain::Locator;
    locator->setCoordinateSystemType(osgTerrain::Locator::GEOCENTRIC);
    locator->setTransformAsExtents(osg::DegreesToRadians(-180.0), osg::DegreesToRadians(-90.0),
                                   osg::DegreesToRadians(180.0), osg::DegreesToRadians(90.0));
    osg::ref_ptr<osg::HeightField> field = new osg::HeightField;
    field->allocate(kCloudHeightFieldSide, kCloudHeightFieldSide);
    for (int r = 0; r < kCloudHeightFieldSide; ++r)
        for (int c = 0; c < kCloudHeightFieldSide; ++c) field->setHeight(c, r, 0.0f);
    field->setOrigin(osg::Vec3(-180.0f, -90.0f, 0.0f));
    field->setXInterval(360.0f / float(kCloudHeightFieldSide - 1));
    field->setYInterval(180.0f / float(kCloudHeightFieldSide - 1));
    field->setBorderWidth(0);
    osg::ref_ptr<osgTerrain::HeightFieldLayer> heights = new osgTerrain::HeightFieldLayer(field.get());
    heights->setLocator(locator.get());
    osg::ref_ptr<osgTerrain::ImageLayer> colour = new osgTerrain::ImageLayer(image);
    colour->setLocator(locator.get());
    tile->setColorLayer(0, colour.get());
    tile->setLocator(locator.get());
    tile->setTerrainTechnique(new CloudTileTechnique(cutBehindDisc));
    tile->setElevationLayer(heights.get());
    tile->setRequiresNormals(true);
    return tile;
}

// The atmosphere's texts as one fragment object of the shell programs, whose
// inscatter table the shells name "skyinscatterSampler".
osg::Shader* atmosphereFragmentObject() {
    std::string text = "#version 120\n#define inscatterSampler skyinscatterSampler\n";
    text += atmosphereHeadSource;
    text += atmosphereModelSource;
    text += atmosphereScatteringSource;
    return new osg::Shader(osg::Shader::FRAGMENT, text);
}

// A shader file of the shells; the defines, when given, follow its version line.
void addCloudShaderFile(osg::Program* program, osg::Shader::Type type, const char* name,
                        std::initializer_list<const char*> defines = {}) {
    osg::ref_ptr<osg::Shader> shader =
        osgDB::readRefShaderFile(type, getGfxFolder() + name, osgDB::Registry::instance()->getOptions());
    if (!shader.valid()) return;
    if (defines.size()) {
        std::string lines;
        for (const char* define : defines) lines += std::string("#define ") + define + "\n";
        const std::string text = withLinesAfterVersion(shader->getShaderSource(), lines);
        // A shader of its own: the file's object may be shared through a cache.
        osg::ref_ptr<osg::Shader> defined = new osg::Shader(type, text);
        defined->setFileName(shader->getFileName());
        shader = defined;
    }
    program->addShader(shader.get());
}

// The back shell's program along its pixels' rays: the shell's own rule (the haze, no glare).
osg::Program* newBackShellRingProgram() {
    osg::ref_ptr<osg::Program> program = new osg::Program;
    addCloudShaderFile(program.get(), osg::Shader::VERTEX, "clouds/ring_vs.glsl");
    addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/main_back_fs.glsl",
                       {"CLOUDS_WITHOUT_GLARE", "CLOUDS_FROM_VIEW"});
    addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/view_ray.glsl");
    program->addShader(atmosphereFragmentObject());
    return program.release();
}

// The ring of clouds/ring_vs.glsl as one strip, inner and outer corner in
// turn, its corners about the ellipsoid's centre in the tile's frame (where
// no pick reaches them), bounded as the faces are so that it is culled,
// sorted and fitted as they are.
osg::Geometry* newBackShellRing(const Earth& earth, const ShellFrame& shell, const osg::BoundingBox& bound,
                                osg::Program* program) {
    constexpr int kCorners = 128;
    constexpr double kRingCornerM = 1.0e5;  // as ring_vs.glsl reads them: float keeps them to a centimetre
    auto* ring = new BackShellRing(earth, shell);
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (int k = 0; k <= kCorners; ++k) {
        const double angle = 2.0 * kPi * (k % kCorners) / kCorners;
        for (double side : {0.0, 1.0})
            corners->push_back(osg::Vec3(osg::Vec3d(std::cos(angle), std::sin(angle), side) * kRingCornerM - shell.origin));
    }
    ring->setVertexArray(corners.get());
    ring->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(corners->size())));
    ring->setUseDisplayList(false);
    ring->setUseVertexBufferObjects(true);
    ring->setInitialBound(bound);
    osg::StateSet* ss = ring->getOrCreateStateSet();
    ss->setAttributeAndModes(program, kOnProtected);
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->addUniform(new osg::Uniform("cloudShellCentre", osg::Vec3f(shell.origin)));
    ss->addUniform(new osg::Uniform("cloudShellRadii", osg::Vec2f(float(shell.equatorialM), float(shell.polarM))));
    return ring;
}

void setShellState(osg::StateSet* ss, bool back) {
    ss->setAttributeAndModes(new osg::CullFace(back ? osg::CullFace::FRONT : osg::CullFace::BACK), kOnProtected);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), kOnOverride);
    ss->setRenderBinDetails(back ? 300 : 950, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    if (back) {
        ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false), kOnProtected);
    } else {
        ss->setMode(GL_FOG, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
    }
    osg::ref_ptr<osg::Program> program = new osg::Program;
    addCloudShaderFile(program.get(), osg::Shader::VERTEX, "clouds/main_vs.glsl");
    // The front shell is never hazed ("fog" false): its program is made without
    // the haze. Each shell's glare unit holds its own black texture (nothing
    // binds a glare): both are made without its read.
    if (back)
        addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/main_back_fs.glsl", {"CLOUDS_WITHOUT_GLARE"});
    else
        addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/main_fs.glsl",
                           {"CLOUDS_WITHOUT_HAZE", "CLOUDS_WITHOUT_GLARE"});
    program->addShader(atmosphereFragmentObject());
    ss->setAttributeAndModes(program.get(), kOnOverride);
}

}  // namespace

osg::Program* createCloudCoverProgram() {
    osg::ref_ptr<osg::Program> program = new osg::Program;
    addCloudShaderFile(program.get(), osg::Shader::VERTEX, "clouds/main_vs.glsl");
    addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/main_fs.glsl", {"CLOUDS_COVER_ONLY"});
    return program.release();  // the haze is not called: no atmosphere texts
}

namespace {

// ---- 2. Uniforms ------------------------------------------------------------------------------

// The Earth's object where it has one; else a neutral one of the shell's own.
template <class T>
osg::Uniform* shared(const osg::ref_ptr<osg::Uniform>& earthUniform, const char* name, const T& neutral) {
    return earthUniform.valid() ? earthUniform.get() : new osg::Uniform(name, neutral);
}

bool unitFree(int unit, const Earth& earth) {
    return unit >= 1 && (unit < kFirstSceneUnit || unit > kLastSceneUnit) && unit != earth.glareUnit;
}

// The unit of an atmosphere table on the shell: the Earth's reserved unit
// with its table where it has both, else a neutral 1 x 1 table of the shell.
int bindTable(osg::StateSet* ss, const Earth& earth, int earthUnit, osg::Texture* earthTable, int fallbackUnit,
              osg::Texture* (*neutral)()) {
    const bool own = earthTable && unitFree(earthUnit, earth);
    const int unit = own ? earthUnit : fallbackUnit;
    ss->setTextureAttribute(unit, own ? earthTable : neutral(), osg::StateAttribute::ON);
    return unit;
}

osg::Image* oneTexelImage(GLenum format, int depth, unsigned char value) {
    auto* image = new osg::Image;
    image->allocateImage(1, 1, depth, format, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), value);
    return image;
}

osg::Texture* neutralTransmittance() { return new osg::Texture2D(oneTexelImage(GL_RGB, 1, 255)); }
osg::Texture* neutralInscatter() {
    auto* t = new osg::Texture3D;
    t->setImage(oneTexelImage(GL_RGBA, 1, 0));
    return t;
}
osg::Texture* blackGlare() { return new osg::Texture2D(oneTexelImage(GL_RGB, 1, 0)); }

}  // namespace

const CloudUniformRow kCloudUniformRows[kCloudUniformCount] = {
    {"trans", CloudUniformKind::Own},
    {"rgb_texture", CloudUniformKind::Own},
    {"alpha", CloudUniformKind::Own},
    {"fog", CloudUniformKind::Own},
    {"hdrExposure", CloudUniformKind::Own},
    {"cameraToWorld", CloudUniformKind::Shared},
    {"worldCameraPos", CloudUniformKind::Shared},
    {"worldSunDir", CloudUniformKind::Shared},
    {"fOuterRadius", CloudUniformKind::Own},
    {"fOuterRadius2", CloudUniformKind::Own},
    {"fInnerRadius", CloudUniformKind::Own},
    {"u_groundAtmoStrength", CloudUniformKind::Shared},
    {"transmittanceSampler", CloudUniformKind::Own},
    {"skyinscatterSampler", CloudUniformKind::Own},
    {"Rg", CloudUniformKind::Shared},
    {"Rt", CloudUniformKind::Shared},
    {"origin", CloudUniformKind::Shared},
    {"glareSampler", CloudUniformKind::Own},
};

std::vector<osg::ref_ptr<osg::Uniform>> cloudShellUniforms(Earth& earth, osg::StateSet* ss, osg::Image* image,
                                                           bool fog) {
    const float outer = float(6378137.0 * 1.025);
    const int transmittanceUnit = bindTable(ss, earth, earth.transmittanceUnit, earth.transmittanceTexture.get(),
                                            kCloudTransmittanceUnit, neutralTransmittance);
    const int inscatterUnit = bindTable(ss, earth, earth.inscatterUnit, earth.inscatterTexture.get(),
                                        kCloudInscatterUnit, neutralInscatter);
    ss->setTextureAttribute(earth.glareUnit, blackGlare(), osg::StateAttribute::ON);
    osg::Uniform* values[kCloudUniformCount] = {
        new osg::Uniform("trans", image != nullptr && image->isImageTranslucent()),
        new osg::Uniform("rgb_texture", 0),
        new osg::Uniform("alpha", 1.0f),
        new osg::Uniform("fog", fog),
        new osg::Uniform("hdrExposure", kCloudHdrExposure),
        shared(earth.cameraToWorldUniform, "cameraToWorld", osg::Matrixf()),
        shared(earth.worldCameraPosUniform, "worldCameraPos", osg::Vec3f(0.0f, 0.0f, 0.0f)),
        shared(earth.worldSunDirUniform, "worldSunDir", osg::Vec3f(0.0f, 0.0f, 0.0f)),
        new osg::Uniform("fOuterRadius", outer),
        new osg::Uniform("fOuterRadius2", outer * outer),
        new osg::Uniform("fInnerRadius", 6378137.0f),
        shared(earth.groundAtmoStrengthUniform, "u_groundAtmoStrength", 0.0f),
        new osg::Uniform("transmittanceSampler", transmittanceUnit),
        new osg::Uniform("skyinscatterSampler", inscatterUnit),
        shared(earth.rgUniform, "Rg", 6360000.0f),
        shared(earth.rtUniform, "Rt", 6420000.0f),
        shared(earth.originUniform, "origin", osg::Vec3f(0.0f, 0.0f, 0.0f)),
        new osg::Uniform("glareSampler", int(earth.glareUnit)),
    };
    std::vector<osg::ref_ptr<osg::Uniform>> list;
    for (osg::Uniform* u : values) {
        ss->addUniform(u, osg::StateAttribute::ON);
        list.push_back(u);
    }
    return list;
}

// ---- 3. The shells -------------------------------------------------------------------------------

namespace {

osg::MatrixTransform* newShellTransform() {
    auto* transform = new osg::MatrixTransform(osg::Matrixd::scale(kCloudShellScale, kCloudShellScale, kCloudShellScale));
    return transform;
}

void finishShellTransform(osg::MatrixTransform* transform) {
    osg::StateSet* ss = transform->getOrCreateStateSet();
    ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    ss->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
}

osg::MatrixTransform* createShell(Earth& earth, osg::Image* image, bool back) {
    osg::ref_ptr<osg::MatrixTransform> transform = newShellTransform();
    osg::ref_ptr<osgTerrain::TerrainTile> tile = newCloudTile(image, back ? &earth : nullptr);
    osg::StateSet* ss = tile->getOrCreateStateSet();
    setShellState(ss, back);
    cloudShellUniforms(earth, ss, image, back);
    transform->addChild(tile.get());
    finishShellTransform(transform.get());
    return transform.release();
}

}  // namespace

osg::MatrixTransform* createClouds(Earth& earth, osg::Image* image) { return createShell(earth, image, false); }

osg::MatrixTransform* createCloudBackFaces(Earth& earth, osg::Image* image) {
    return createShell(earth, image, true);
}

osg::MatrixTransform* createCloudShellPair(osg::Image* image) {
    osg::ref_ptr<osg::MatrixTransform> transform = newShellTransform();
    for (bool inner : {false, true}) {
        osg::ref_ptr<osgTerrain::TerrainTile> tile = newCloudTile(image);
        osg::StateSet* ss = tile->getOrCreateStateSet();
        ss->setAttributeAndModes(new osg::CullFace(inner ? osg::CullFace::FRONT : osg::CullFace::BACK), kOnProtected);
        ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), kOnOverride);
        ss->setRenderBinDetails(inner ? 200 : 500, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
        if (inner) {
            ss->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false), kOnProtected);
            tile->setNodeMask(0);
        } else {
            ss->setMode(GL_FOG, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
            ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        }
        osg::ref_ptr<osg::Program> program = new osg::Program;
        addCloudShaderFile(program.get(), osg::Shader::FRAGMENT, "clouds/main_fs.glsl");
        ss->setAttributeAndModes(program.get(), kOnOverride);
        ss->addUniform(new osg::Uniform("trans", image != nullptr && image->isImageTranslucent()));
        ss->addUniform(new osg::Uniform("rgb_texture", 0));
        ss->addUniform(new osg::Uniform("alpha", 1.0f));
        ss->addUniform(new osg::Uniform("fog", inner));
        transform->addChild(tile.get());
    }
    finishShellTransform(transform.get());
    return transform.release();
}

osg::Texture2D* cloudShellTexture(osg::Node* shell) {
    if (!shell) return nullptr;
    DrawnTextureFinder finder;
    shell->traverse(finder);  // a hidden shell's tile too
    return finder.found;
}

}  // namespace KST
