// shadow_map_ex.h: the globe's shadow technique. Each frame it renders two
// maps from the sun light, one of the casters (node-mask bit 0x80) into a
// depth target alone, and one of the clouds (bit 0x8000, the front cloud
// shell) into an RGBA colour target alone (the colour texture of the one and
// the depth texture of the other stay one texel of a cleared map, bound for
// the receivers), and hands them to the receivers' shaders:
//   units 10 / 7  casters' colour / depth ("osgShadow_shadowTextureC" / "...D"),
//   units 8 / 9   clouds' colour / depth ("cloudsShadowTextureC" / "...D"),
//   "shadow_transform", "clouds_shadow_transform": eye space to map
//   coordinates (x, y in 0..1, depth in z), rewritten every cull;
//   "osgShadow_ambientBias", "step_w" / "step_h" (one texel), "shadow_pass"
//   (1 on receivers, -1 inside both shadow cameras).
// A map with nothing to fit (no caster, no cloud, no light; for the clouds'
// map also no receiver that samples it) is cleared and its transform sends
// every point outside it (lit); the receivers are drawn with a define for
// each map that holds something this frame (kCastersMapDefine,
// kCloudsMapDefine), so their programs leave out the reads of the others.
// A map takes its memory when
// something first casts into it: until then each target is a single texel.
// The clouds' pass clears only the part of its map it may write; the rest
// stays as its first clear left it.
// A map is drawn again only when its pass would draw something else: the
// light, the fit or any caster changed (see pass_signature.h). The clouds
// turning in the wind alone draw their map again only once they have moved
// by cloudDriftTexels; until then the receivers read the map as drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <osg/BoundingBox>
#include <osg/Camera>
#include <osg/Drawable>
#include <osg/Light>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Shader>
#include <osg/TexGen>
#include <osg/Texture2D>
#include <osg/Uniform>
#include <osgShadow/ShadowTechnique>

namespace osg {
class Program;
class Scissor;
}

namespace KST {
// Where createShaders reads from: the graphics folder ("<...>/gfx/"); null reads names relative to "".
extern std::string (*shadowGfxFolder)();
// Node-mask bits of the two passes.
constexpr unsigned kShadowCasterBit = 0x80;
constexpr unsigned kCloudShadowBit = 0x8000;
// Near plane of a fitted pass as a share of its far plane, at least.
constexpr double kShadowNearRatio = 0.001;
// Defines the receivers are drawn with while a map holds something: a
// receiver's program made without one reads nothing of that map (every
// point lit), which a software renderer would otherwise sample per pixel.
constexpr const char* kCastersMapDefine = "KST_CASTERS_MAP";
constexpr const char* kCloudsMapDefine = "KST_CLOUDS_MAP";
// The transform of a map with nothing drawn: every point to (-1, -1, -1), outside the map, lit.
osg::Matrixf outsideShadowTransform();
// Fits a pass to a box: directional (w 0) from c + L r 2 orthographic, point from the
// light position by a frustum; false (nothing set) for an invalid box.
bool fitShadowToBox(const osg::Vec4d& lightPosition, const osg::BoundingBox& box, osg::Matrixd& view,
                    osg::Matrixd& projection);
}  // namespace KST

namespace osgShadow {

class ShadowMapEx : public ShadowTechnique {
public:
    ShadowMapEx();
    // Copies the units, polygon offset, ambient bias and texture size; every reference stays empty.
    ShadowMapEx(const ShadowMapEx& other, const osg::CopyOp& copyop = osg::CopyOp::SHALLOW_COPY);
    osg::Object* cloneType() const override { return new ShadowMapEx(); }
    osg::Object* clone(const osg::CopyOp& copyop) const override { return new ShadowMapEx(*this, copyop); }
    bool isSameKindAs(const osg::Object* obj) const override { return dynamic_cast<const ShadowMapEx*>(obj) != nullptr; }
    const char* libraryName() const override { return "osgShadow"; }
    const char* className() const override { return "ShadowMapEx"; }

    // The light that casts the shadows; null: the last light culled.
    void setLight(osg::Light* light);
    void setLight(osg::LightSource* source);
    // Stored and set on "osgShadow_ambientBias" at once; no rebuild.
    void setAmbientBias(const osg::Vec2& bias);
    const osg::Vec2& getAmbientBias() const { return ambientBias; }
    // All four textures; the next traversal rebuilds. A side below 1 changes nothing.
    void setTextureSize(const osg::Vec2s& size);
    const osg::Vec2s& getTextureSize() const { return textureSize; }
    // Factor and units of the casters' polygon offset, taken at the next init.
    void setPolygonOffset(const osg::Vec2& offset) { polygonOffset = offset; }
    const osg::Vec2& getPolygonOffset() const { return polygonOffset; }

    void init() override;
    void update(osg::NodeVisitor& nv) override;
    void cull(osgUtil::CullVisitor& cv) override;
    void cleanSceneGraph() override {}
    void resizeGLObjectBuffers(unsigned) override {}
    void releaseGLObjects(osg::State* = nullptr) const override {}
    // Fills uniformList in the receivers' order (base textures .. "clouds_shadow_transform").
    virtual void createUniforms();
    // The five shader files of the shadow folder into `shaders`.
    virtual void createShaders();
    // A head-up camera showing the cloud colour map and the casters' depth map.
    osg::ref_ptr<osg::Camera> makeDebugHUD();
    bool isDirty() const { return _dirty; }

    // Draws its drawable with the depth texture's comparison off (for showing a depth map).
    class DrawableDrawWithDepthShadowComparisonOffCallback : public osg::Drawable::DrawCallback {
    public:
        explicit DrawableDrawWithDepthShadowComparisonOffCallback(osg::Texture2D* texture, unsigned unit = 0)
            : texture(texture), unit(unit) {}
        void drawImplementation(osg::RenderInfo& renderInfo, const osg::Drawable* drawable) const override;
        osg::ref_ptr<osg::Texture2D> texture;
        unsigned unit;
    };

    // Cull callback of both cameras: `first` (the clouds' clear of their
    // map), then the shadowed scene's children unless the pass is cleared only.
    class PassCullCallback : public CameraCullCallback {
    public:
        explicit PassCullCallback(ShadowTechnique* technique) : CameraCullCallback(technique) {}
        void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
        bool drawScene = true;
        osg::ref_ptr<osg::Node> first;
        // Children of the shadowed scene culled with these matrices in place
        // of their own (the clouds as their kept map holds them); set for one cull.
        std::vector<std::pair<osg::MatrixTransform*, osg::Matrixd>> seenAs;
    };

    osg::ref_ptr<osg::Camera> shadowCamera;
    osg::ref_ptr<osg::TexGen> texGen;
    osg::ref_ptr<osg::Texture2D> shadowColorTexture;
    osg::ref_ptr<osg::Texture2D> shadowDepthTexture;
    osg::ref_ptr<osg::StateSet> receiverStateSet;
    osg::ref_ptr<osg::Light> light;
    osg::ref_ptr<osg::LightSource> lightSource;
    osg::ref_ptr<osg::Uniform> ambientBiasUniform;
    osg::ref_ptr<osg::Uniform> stepWUniform;
    osg::ref_ptr<osg::Uniform> stepHUniform;
    osg::ref_ptr<osg::Uniform> shadowTransformUniform;
    osg::ref_ptr<osg::Uniform> cloudsShadowTransformUniform;
    std::vector<osg::ref_ptr<osg::Uniform>> uniformList;
    osg::ref_ptr<osg::Shader> shaders[5];
    uint32_t colorTextureUnit = 10;
    uint32_t depthTextureUnit = 7;
    osg::Vec2 polygonOffset{4.0f, 2.0f};
    osg::Vec2 ambientBias{0.5f, 0.5f};
    osg::Vec2s textureSize{4096, 4096};
    osg::ref_ptr<osg::Camera> cloudsShadowCamera;
    osg::ref_ptr<osg::Texture2D> cloudsShadowColorTexture;
    osg::ref_ptr<osg::Texture2D> cloudsShadowDepthTexture;
    // The casters' and the clouds' maps hold their cleared state: their passes
    // are not run until something casts again (or init makes new maps).
    bool casterMapCleared = false;
    bool cloudMapCleared = false;
    // While set, the maps drawn last serve again: no pass is drawn, only the
    // transforms from the eye to the maps follow the eye (the second field of
    // an interlaced frame). Until the maps have been drawn once it changes nothing.
    bool keepMaps = false;
    // While set, each map is drawn every frame, changed or not.
    bool redrawAlways = false;
    // How far the clouds may drift before their map is drawn again, in texels
    // of the map. While the transforms that
    // carry them (the shadowed scene's children with the cloud-shadow bit)
    // differ from those the map was drawn with only by a turn about the
    // globe's centre that moves none of their points this far, and nothing
    // else of the pass changed, the map is kept: the pass is culled with the
    // clouds as it drew them, and the receivers read the map with its own fit,
    // so the shadows lag the clouds by less than this and never shift against
    // the map. 0 draws the map at every drift.
    double cloudDriftTexels = 0.5;
    // Whether a receiver samples the clouds' map. While none does, the map is
    // neither fitted nor drawn: it stays a cleared texel and its transform
    // sends every point outside it, as with no cloud (a pass would change no
    // pixel, and at 4096 x 4096 it is the dearest pass of a frame).
    bool cloudMapRead = true;
    // The program the clouds' pass draws its casters with in place of their
    // own (null: their own), set on its camera by init. The receivers read
    // the map's cover alone, which such a program can give for less.
    osg::ref_ptr<osg::Program> cloudPassProgram;
    // Uniforms a changed pass is not told by: the atmosphere's view of the main
    // camera, set anew every frame. In a shadow pass they change only the
    // colour channels (the casters' haze, the clouds' light), and the
    // receivers read the casters' depth and the clouds' cover (alpha) alone.
    std::vector<std::string> colourOnlyUniforms{"cameraToWorld", "worldCameraPos", "screenToCamera", "origin",
                                                "Rg", "Rt", "RL"};
    // Whether the receivers culled last were given the map's define (see kCastersMapDefine).
    bool receiversReadCasters() const { return readCasters_; }
    bool receiversReadClouds() const { return readClouds_; }
    // Whether each map's targets have their size yet (something has cast into it).
    bool casterMapMade() const { return casterPass_.made; }
    bool cloudMapMade() const { return cloudPass_.made; }

protected:
    ~ShadowMapEx() override;

private:
    struct SelectedLight;
    // One map between frames: its targets' size, and what its last pass drew.
    struct MapPass {
        bool made = false;
        bool drawn = false;  // `signature`, `view` and `projection` are those of the map's content
        uint64_t signature = 0;
        osg::Matrixd view, projection;
    };
    enum class PassCull { Absent, Drawn, Kept };
    bool chooseLight(osgUtil::CullVisitor& cv, SelectedLight& out) const;
    void cullCasters(osgUtil::CullVisitor& cv, const SelectedLight& sun);
    void cullClouds(osgUtil::CullVisitor& cv, const SelectedLight* sun);
    void makeMap(osg::Texture2D* target, MapPass& pass);
    // Drawn: the pass is drawn this frame; Kept: the map serves as it is.
    // `keepOnly`: a pass that would draw something else is taken out of the
    // frame again, and `pass` stays as it was.
    PassCull cullPass(osgUtil::CullVisitor& cv, osg::Camera* camera, unsigned mask, const SelectedLight& sun,
                      const osg::Matrixd& view, const osg::Matrixd& projection, MapPass& pass, bool keepOnly = false);
    void clearMap(osgUtil::CullVisitor& cv, osg::Camera* camera, osg::Uniform* transform, bool& cleared,
                  MapPass& pass);
    MapPass casterPass_, cloudPass_;
    void chooseMapReads(bool casters, bool clouds);
    bool readCasters_ = false, readClouds_ = false;
    // Above the receivers: the defines of the maps they read this frame.
    osg::ref_ptr<osg::StateSet> mapReads_;
    void followEye(osgUtil::CullVisitor& cv);
    bool mapsDrawn_ = false;
    // The box of the nodes under the mask, in world space or in the space of `frame`.
    osg::BoundingBox castersBox(unsigned mask, const osg::Matrixd* frame = nullptr);
    osg::BoundingBox visibleCloudBox(osgUtil::CullVisitor& cv, const osg::BoundingBox& clouds) const;
    // The part of the clouds' map its pass clears (see clearCloudsArea), and
    // the texels its last drawn pass may have written (x0, y0, x1, y1); the
    // whole map is cleared until a pass has cleared a new one.
    osg::ref_ptr<osg::Scissor> cloudsClearArea_;
    bool cloudsMapFresh_ = true;
    int cloudsDrawnArea_[4] = {0, 0, 0, 0};
    void clearCloudsArea(const osg::Matrixd* view, const osg::Matrixd& projection);
    // The clouds' map as its pass drew it: the transforms that carry the
    // clouds with their matrices, the clouds' box, and how far the farthest
    // of their points lies from the centre.
    struct CloudTurn {
        osg::observer_ptr<osg::MatrixTransform> node;
        osg::Matrixd matrix;
    };
    std::vector<CloudTurn> cloudTurns_;
    osg::BoundingBox cloudsDrawnBox_;
    double cloudsReach_ = 0.0;
    void noteCloudTurns(const osg::BoundingBox& clouds);
    // True when the clouds only drifted within cloudDriftTexels since their
    // map was drawn and the map is kept this frame.
    bool keepDriftedClouds(osgUtil::CullVisitor& cv, const SelectedLight& sun);
};

}  // namespace osgShadow
