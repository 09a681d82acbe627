// object.h: KST::Object, the root of everything placed in the 3D scene
// (3D models, pictures, texts, routes), its node-mask bits, the appearance
// state shared by all objects, the hooks through which objects reach the
// globe, and the factories.
//
// Sections
//   1. Node-mask bits
//   2. The globe as the objects see it (hooks filled by the globe)
//   3. KST::Object
//   4. Process-wide appearance state
//   5. Factories
//
// Conventions: angles are degrees at every interface and radians inside; a
// static object (no globe, drawn under the HUD camera) keeps its position
// values unconverted (screen units). Every setter that moves or turns an
// object invalidates its cached bounding box; the next `update` places the
// object again. Objects are used by the thread that drives the frames only.
#pragma once

#include <cstdint>
#include <string>

#include <osg/BoundingBox>
#include <osg/Matrixd>
#include <osg/Node>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/ref_ptr>

namespace osg {
class Camera;
class EllipsoidModel;
class Uniform;
}  // namespace osg

namespace KST {

class Earth;
struct ObjectAtmosphere;
class ObjectClusterCullingCallback;

// ---- 1. Node-mask bits --------------------------------------------------------

// The bits the scene objects set and test on their nodes. The globe may add
// its own bits to this namespace.
namespace NodeMaskBits {
constexpr uint32_t kVisible = 0x2;             // drawn
constexpr uint32_t kPickable = 0x4;            // found by picking (traversal mask 0x4)
constexpr uint32_t kNoShadowReceive = 0x40;    // set while the object receives no shadows
constexpr uint32_t kDrawnMark = 0x80;          // passed culling in this frame's normal pass
constexpr uint32_t kShadowCastPass = 0x80;     // traversal mask of the shadow-casting pass
// Casts-shadow bits per kind.
constexpr uint32_t kCastsShadowObject = 0x100;         // KST::Object (base behaviour)
constexpr uint32_t kCastsShadowObject3D = 0x200;
constexpr uint32_t kCastsShadowImage = 0x400;
constexpr uint32_t kCastsShadowText = 0x800;
constexpr uint32_t kCastsShadowRouteLine = 0x1000;
constexpr uint32_t kCastsShadowControlPoints = 0x2000;
constexpr uint32_t kCastsShadowParticles = 0x4000;
// Receives-shadow bits, same order.
constexpr uint32_t kReceivesShadowObject = 0x10000;
constexpr uint32_t kReceivesShadowObject3D = 0x20000;
constexpr uint32_t kReceivesShadowImage = 0x40000;
constexpr uint32_t kReceivesShadowText = 0x80000;
constexpr uint32_t kReceivesShadowRouteLine = 0x100000;
constexpr uint32_t kReceivesShadowControlPoints = 0x200000;
constexpr uint32_t kReceivesShadowParticles = 0x400000;
// The shadow node mask the globe activates when it builds its scene.
constexpr uint32_t kActiveShadowNodeMask = 0x7E7E00;
// Default node mask of a fresh scene-graph node.
constexpr uint32_t kDefaultNodeMask = 0xFFFFFFFF;
}  // namespace NodeMaskBits

// ---- 2. The globe as the objects see it ------------------------------------------

// What scene objects need of KST::Earth. scene/ does not link the globe: the
// globe fills this table when it is created (setEarthHooks); tests fill it
// with fakes. A null entry gives the "no globe data" answer noted per line.
struct EarthHooks {
    osg::EllipsoidModel* (*ellipsoidModel)(Earth* earth);   // null before a map exists
    osg::Node* (*terrain)(Earth* earth);                    // null before a map exists
    float (*verticalScale)(Earth* earth);                   // null entry: 1
    // Adds offset to world, then puts the point on the terrain (height from the
    // terrain height lookup). Null entry: the point plus the offset.
    void (*clampToTerrain)(Earth* earth, osg::Vec3d& world, const osg::Vec3d& offset);
    int32_t (*frameCounter)(Earth* earth);                  // null entry: 0
    osg::Camera* (*mainViewCamera)(Earth* earth);           // camera of "MainView"; null: none
    // Distance and cosine of a position (degrees, metres) seen from the camera's
    // focal point at range height; false when unknown.
    bool (*distanceFromEarthCamera)(Earth* earth, double latDeg, double lonDeg, double altM,
                               double* distance, double* cosine);
    const ObjectAtmosphere* (*atmosphere)(Earth* earth);    // null: objects draw without atmosphere
    // Current viewpoint in degrees and metres; false when unknown.
    bool (*cameraViewpoint)(Earth* earth, double* latDeg, double* lonDeg, double* rangeM,
                            double* headingDeg, double* pitchDeg, double* rollDeg);
};

// Installs the hooks (copied); a default-constructed table removes them all.
void setEarthHooks(const EarthHooks& hooks);
const EarthHooks& earthHooks();

// Accessors through the hooks; null earth or null hook give null / 1.
osg::Node* getTerrain(Earth* earth);
float getVerticalScale(Earth* earth);

// world + offset put on the terrain through the hook (world + offset without one).
osg::Vec3d clampToTerrain(Earth* earth, const osg::Vec3d& world, const osg::Vec3d& offset);
// Horizon-culling deviation of an object whose bounds (scaled by scale) stand
// along up, lifted by altitudeM: -sqrt(E^2 + 2 E Rpolar) / (E + Requator).
double horizonDeviation(const osg::BoundingBox& bounds, double scale, const osg::Vec3d& up, double altitudeM);

// Degrees to radians and back.
inline double DegToRad(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }
inline double RadToDeg(double radians) { return radians * 180.0 / 3.14159265358979323846; }

// ---- 3. KST::Object ---------------------------------------------------------------

class Object {
public:
    explicit Object(Earth* earth);  // earth null: a static (screen-fixed) object

    virtual void setSelectionState(int32_t state);
    virtual ~Object();
    // Position, orientation, scale and colour (degrees, metres).
    virtual double getLongitude() const;
    virtual double getLatitude() const;
    virtual double getAltitude() const;
    virtual double getRotationX() const;
    virtual double getRotationY() const;
    virtual double getRotationZ() const;
    virtual double getScale() const;
    virtual double getRed() const;
    virtual double getGreen() const;
    virtual double getBlue() const;
    virtual double getAlpha() const;
    virtual void setLongitude(double degrees);
    virtual void setLatitude(double degrees);
    virtual void setAltitude(double metres);
    virtual void setRotationX(double degrees);
    virtual void setRotationY(double degrees);
    virtual void setRotationZ(double degrees);
    virtual void setScale(double scale);
    virtual void setAlpha(double alpha);
    // r, g, b clamped to -1..1, a to 0..1; placement stays valid.
    virtual void setColor(double r, double g, double b, double a);
    // Flags as node-mask bits.
    virtual void setPickable(bool on);
    virtual bool isPickable();
    virtual void setVisible(bool on);
    virtual bool isVisible();
    virtual void setCastsShadow(bool on);
    virtual bool castsShadow();
    virtual void setReceivesShadow(bool on);
    virtual bool receivesShadow();
    // Reference of the node's alpha function (0 when there is none).
    virtual void setAlphaReference(float reference);
    virtual float getAlphaReference();
    // Mode of an AutoRotateMatrixTransform main node: 0 off, 1 face the camera,
    // 2 face the camera upright.
    virtual void setAutoRotateMode(int32_t mode);
    virtual int32_t getAutoRotateMode();
    // GL depth test of the nodes; globe objects only.
    virtual void setDepthTest(bool on);
    virtual bool getDepthTest();
    // Inside the main view this frame.
    virtual bool isInView();
    virtual bool isBoundsDirty();
    virtual double getGroundHeight();
    // Per-frame placement and appearance, called once a frame by ObjectCallback.
    virtual void update() = 0;
    // Masks, callbacks and state of the built node; false without a node.
    virtual bool buildNode();
    // Called by the culling callback when the object passed culling.
    virtual void markDrawn(osg::Node* node);
    virtual void clearDrawnMark();
    // Bounds of the node; recomputed while invalid.
    virtual osg::BoundingBox getBoundingBox();
    virtual void setNodeMaskBits(uint32_t bits, bool on);
    virtual bool hasNodeMaskBits(uint32_t bits);

    bool isStatic() const { return earth == nullptr; }
    osg::EllipsoidModel* getEllipsoidModel() const;
    osg::Matrixd getReflectionMatrix() const { return reflectionMatrix; }
    osg::Matrixd getPlacementMatrix() const { return placementMatrix; }
    // Clamp to the terrain again at the next placement.
    void invalidatePosition();
    // Material of the node's state set; false without one.
    bool setSpecular(float r, float g, float b);
    bool setShininess(float shininess);
    void setBackfaceCulling(bool on);
    // Sets or clears a receives-shadow bit, with the no-shadow bit 0x40 opposite.
    void setReceivesShadowBit(uint32_t bit, bool on);
    // Marks the placement out of date.
    void invalidate() { boundingBox.init(); }
    // Ground point of the current position: cached while longitude, latitude
    // and the globe's vertical scale stay; else ellipsoidPoint put on the terrain.
    osg::Vec3d terrainGroundPoint(const osg::Vec3d& ellipsoidPoint);
    // Placement of pictures and texts with scale s: on the globe (upright on
    // the ellipsoid, lifted by the altitude; needsTerrain also asks for the
    // globe's terrain) or else at the stored values taken as x, y, z.
    // storesPlacement keeps the ground-level matrix in placementMatrix.
    void placeFlatObject(const osg::BoundingBox& bounds, double s, bool needsTerrain, bool storesPlacement);

    int32_t selectionState = 0;          // 0 none, 1 current, 2 highlighted
    bool hasPlacementMatrices = false;   // the last placement filled the two matrices
    int32_t drawnFrame = 0;              // globe frame stored by markDrawn
    Earth* earth;                        // not owned; null: static object
    osg::ref_ptr<osg::Node> node;        // main node (a transform)
    osg::ref_ptr<osg::Node> secondaryNode;  // particles of a model, line of a route
    double longitude = 0, latitude = 0, altitude = 0;  // radians (screen units on static), metres
    double clampLongitude = 0, clampLatitude = 0, clampVerticalScale = 0;
    double rotationX = 0, rotationY = 0, rotationZ = 0;  // radians
    double scale = 1.0;
    osg::Vec3d upVector, upVectorSource;
    osg::Vec3d geoSource;
    double geoLongitude = 0, geoLatitude = 0, geoHeight = 0;
    double red = -1, green = -1, blue = -1;
    double alpha = 1;
    bool groundPointValid = false;
    osg::Vec3d groundPoint;              // world position of the foot on the terrain
    osg::Matrixd reflectionMatrix;       // mirrored placement for the reflection pass
    osg::Matrixd placementMatrix;        // placement at ground level
    ObjectClusterCullingCallback* clusterCulling = nullptr;  // owned by node
    osg::BoundingBox boundingBox;        // invalid: placement out of date
    double groundHeight = 0;

private:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

// ---- 4. Process-wide appearance state -------------------------------------------

extern osg::Vec3f currentObjectColor;          // tint of selection state 1 (red)
extern osg::Vec3f highlightedObjectColor;      // tint of selection state 2 (yellow)
extern osg::Vec3f selectedControlPointColor;   // green
extern osg::Vec3f controlPointColor;           // red
extern osg::Vec3f objectSpecularColor;         // 1, 1, 0.8
extern osg::Vec3f objectEmissionColor;         // black
extern float objectShininess;                  // 100
extern float objectAtmoStrength, imageAtmoStrength, textAtmoStrength;  // 1 each

void setCurrentObjectColor(float r, float g, float b);
void setHighlightedObjectColor(float r, float g, float b);
void setSelectedControlPointColor(float r, float g, float b);
void setControlPointColor(float r, float g, float b);
uint32_t getShadowNodeMask();
void setShadowNodeMask(uint32_t mask);
// Store the strength and set the kind's shared uniform when it exists.
void setObjectAtmoStrength(float strength);
void setParticleAtmoStrength(float strength);
void setImageAtmoStrength(float strength);
void setTextAtmoStrength(float strength);
// The shared strength uniforms, created on first use with the stored strength
// ("u_objectAtmoStrength", "u_imageAtmoStrength", "u_textAtmoStrength").
osg::Uniform* objectAtmoStrengthUniform();
osg::Uniform* imageAtmoStrengthUniform();
osg::Uniform* textAtmoStrengthUniform();

// ---- 5. Factories -----------------------------------------------------------------
// Each builds the object and its node; null (the object deleted) when the node
// cannot be built. Paths are UTF-16; earth null makes a static object.

Object* createObject3D(Earth* earth, const char16_t* modelPath);
Object* createObject3DWithOptions(Earth* earth, const char16_t* modelPath, bool centrePivot,
                                  bool useModelCache);
Object* createRecoloredObject3D(Earth* earth, const char16_t* modelPath, bool centrePivot,
                                bool useModelCache, bool recolor, int sourceRed, int sourceGreen,
                                int sourceBlue, int targetRed, int targetGreen, int targetBlue);
// As createRecoloredObject3D, with the model's textures read from textureFolder (a style folder).
Object* createObject3DWithTextures(Earth* earth, const char16_t* modelPath, const char16_t* textureFolder,
                                   bool centrePivot, bool useModelCache, bool recolor, int sourceRed,
                                   int sourceGreen, int sourceBlue, int targetRed, int targetGreen, int targetBlue);
Object* createImage(Earth* earth, const char16_t* imagePath);
Object* createImageWithFlag(Earth* earth, const char16_t* imagePath, uint8_t flag);
Object* createText(Earth* earth);
Object* createScaledText(Earth* earth);
// The route object lives with the routes; they register its constructor here.
// Null (nothing registered) makes createItinerary return null.
void setItineraryConstructor(Object* (*construct)(Earth* earth));
Object* createItinerary(Earth* earth);

}  // namespace KST
