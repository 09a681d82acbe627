// object3d.h: KST::Object3D, a ".clw" 3D model placed on the globe or fixed on
// the screen: loading, render state, model cache, particles, keyframe
// animation and the per-frame placement.
#pragma once

#include <string>

#include <osg/BoundingBox>
#include <osg/BoundingSphere>
#include <osg/Uniform>

#include "scene/object.h"

namespace osgAnimation {
class BasicAnimationManager;
}

namespace KST {

class Object3D : public Object {
public:
    // path: UTF-16 model file. centrePivot centres the model horizontally on
    // its bounding sphere (keeping its base); useModelCache shares static
    // models between objects; recolor replaces one stored polygon colour.
    // textureFolder (UTF-16, null or empty: the model's folder) is where the
    // model's texture files are read.
    Object3D(Earth* earth, const char16_t* path, bool centrePivot, bool useModelCache, bool recolor,
             int sourceRed, int sourceGreen, int sourceBlue, int targetRed, int targetGreen, int targetBlue,
             const char16_t* textureFolder = nullptr);
    ~Object3D() override;

    bool buildNode() override;
    void setScale(double scale) override;
    void setCastsShadow(bool on) override;
    bool castsShadow() override;
    void setReceivesShadow(bool on) override;
    bool receivesShadow() override;
    // Uniforms, particle mask and, while invalid, the placement.
    void update() override;

    double getRadius() const { return modelBound.radius(); }  // model units, unscaled
    void getModelBounds(double& xMin, double& xMax, double& yMin, double& yMax, double& zMin,
                        double& zMax) const;
    void showParticles(bool shown);
    void setupParticles(bool doublePass, Earth* earth);
    bool getParticleDoublePass() const { return particleDoublePass; }
    void resetParticles();
    // Speed of the keyframe animation; 0 or less stops it.
    void setAnimationSpeed(float speed);
    void playAnimation();
    void stopAnimation();
    bool isAnimationPlaying();
    void setAlignToTerrain(bool on) { alignToTerrain = on; }

    osg::BoundingSphere modelBound;      // of the loaded model
    osg::BoundingBox modelBox;           // of the loaded model
    bool particlesShown = true;
    bool particleDoublePass = true;
    float animationSpeed = 1.0f;
    osgAnimation::BasicAnimationManager* animationManager = nullptr;  // not owned
    float keyInterval = 0.0f;            // time between two keys at speed 1
    std::string modelPath;               // UTF-8 path; key of the model cache
    bool useModelCache;
    bool alignToTerrain = false;

private:
    void placeOnGlobe(const osg::BoundingBox& bounds);
    void placeStatic();
    osg::Vec3d alignedGroundPoint(const osg::Vec3d& ground, const osg::Quat& q);

    osg::ref_ptr<osg::Node> model;       // the model subgraph (shared through the cache)
    // The node's "alpha", "mult" and "add" uniforms, looked up once.
    osg::ref_ptr<osg::Uniform> alphaUniform, multUniform, addUniform;
    std::string baseDirectory;           // textures are read from it: the model's or the given folder
};

// Empties the model cache (when the globe is destroyed).
void clearModelCache();
// The cached subgraph of a model path, or null.
osg::Node* findCachedModel(const std::string& modelPath);

// Footprint tilt of the terrain alignment: asin of the quotient
// (high - low) / extent / scale, clamped to -1..1; false (angle left alone)
// when the extent or the scale is 0 or the result would not be finite.
bool terrainTiltAngle(float high, float low, float extent, double scale, double& angle);

}  // namespace KST
