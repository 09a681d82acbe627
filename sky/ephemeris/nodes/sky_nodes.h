// sky_nodes.h: the ephemeris sky model as scene-graph nodes.
//
// Sections
//   1. Sphere: the tessellated sphere of the dome, the moon and the planets
//   2. EphemerisModel: the sky group that builds and poses its parts
//   3. The parts: StarField, SkyDome, GroundPlane, MoonModel, Planets
//   4. Data files: where "SolarSystem/..." and "Images/lz.rgb" are found
//
// Every node can hang below any group. The model's axes are the observer's
// horizon: x east, y north, z up. The maths lives in sky/ephemeris/sky_parts.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/NodeCallback>
#include <osg/Transform>
#include <osg/Uniform>

#include "sky/ephemeris/ephemeris.h"
#include "sky/ephemeris/sky_parts.h"

namespace osg {
class Geometry;
class Image;
class TexGen;
class Texture2D;
}  // namespace osg

namespace osgEphemeris {

// ---- 1. Sphere -----------------------------------------------------------------------
// One or two hemisphere geodes of four quadrant drawables each, built at construction.
class Sphere : public osg::Group {
public:
    using SphereStep = osgEphemeris::SphereStep;
    using SphereFacing = osgEphemeris::SphereFacing;
    using SphereHalves = osgEphemeris::SphereHalves;

    // step: SmallSteps, MidSteps, LargeSteps (other values: MidSteps); facing: FacingIn
    // or any other value for facing out; halves: bit mask of UpperHalf and LowerHalf.
    Sphere(double radius, int step, int facing, unsigned halves, bool texCoordsPerHalf);
    osg::Vec2 computeTexCoord(const osg::Vec3& normal, int quadrant) const;
    osg::Geode* getNorthernGeode() { return northernGeode.get(); }
    osg::Geode* getSouthernGeode() { return southernGeode.get(); }

protected:
    ~Sphere() override;
    bool texCoordsPerHalf;
    osg::ref_ptr<osg::Geode> northernGeode;
    osg::ref_ptr<osg::Geode> southernGeode;
};

class StarField;
class SkyDome;
class GroundPlane;
class MoonModel;
class Planets;

// ---- 2. EphemerisModel ------------------------------------------------------------------
class EphemerisModel : public osg::Group {
public:
    // Bits of the parts mask.
    enum Part : unsigned {
        SunLightPart = 1, MoonLightPart = 2, SkyDomePart = 4, GroundPlanePart = 8,
        MoonPart = 16, PlanetsPart = 32, StarFieldPart = 64, DefaultParts = 85, AllParts = 127
    };

    EphemerisModel();
    EphemerisModel(const EphemerisModel& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
    META_Node(osgEphemerisModel, EphemerisModel)

    void setParts(unsigned mask);  // low seven bits; only before the first traversal
    unsigned getParts() const { return unsigned(partsMask); }
    void setFollowEyePoint(bool on);
    bool getFollowEyePoint() const;
    void setTime(const EphemerisTime& time);  // into the shared block
    EphemerisTime getTime() const;             // unfilled without a block
    // Observer latitude and longitude (degrees) and altitude (m); unchanged without a block.
    void getObserverPosition(double& latitude, double& longitude, double& altitude) const;
    EphemerisData* getEphemerisData() const { return ephemerisData; }

    void traverse(osg::NodeVisitor& nv) override;  // builds the parts first; keeps the optimizer out
    void updateFrame();                            // the per-frame update of the block and the parts

    // The sky's pieces, null where the parts mask did not ask for them.
    osg::LightSource* getSunLightSource() const { return sunLightSource.get(); }
    osg::LightSource* getMoonLightSource() const { return moonLightSource.get(); }
    osg::MatrixTransform* getSkyTransform() const { return skyTransform.get(); }
    osg::Group* getSkyGroup() const { return skyGroup.get(); }
    osg::MatrixTransform* getMoonTransform() const { return moonTransform.get(); }
    osg::MatrixTransform* getStarTransform() const { return starTransform.get(); }
    osg::Transform* getEyePointTransform() const;
    SkyDome* getSkyDome() const;
    GroundPlane* getGroundPlane() const;
    MoonModel* getMoonModel() const;
    Planets* getPlanets() const;
    StarField* getStarField() const;
    osg::Vec3d getSunVector() const { return sunVector; }
    bool arePartsBuilt() const { return partsBuilt; }

    // Runs the model's per-frame update, then the traversal of its children.
    class UpdateCallback : public osg::NodeCallback {
    public:
        explicit UpdateCallback(EphemerisModel* model) : model(model) {}
        void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    protected:
        ~UpdateCallback() override = default;
        EphemerisModel* model;
    };

    // Keeps the sky centred on the eye horizontally in the cull traversal.
    class MoveWithEyePointTransform : public osg::Transform {
    public:
        bool computeLocalToWorldMatrix(osg::Matrix& matrix, osg::NodeVisitor* nv) const override;
        bool enabled = true;
        osg::Vec3f centre{0, 0, 0};
    protected:
        ~MoveWithEyePointTransform() override = default;
    };

protected:
    ~EphemerisModel() override;

private:
    void buildParts();
    void updateSun();
    void updateMoon();

    bool partsBuilt = false;
    int32_t partsMask = DefaultParts;
    int32_t sunLightNumber = 0;
    int32_t moonLightNumber = 1;
    osg::ref_ptr<osg::LightSource> sunLightSource;
    osg::ref_ptr<osg::LightSource> moonLightSource;
    osg::ref_ptr<MoveWithEyePointTransform> eyePointTransform;
    osg::ref_ptr<osg::MatrixTransform> skyTransform;
    osg::ref_ptr<SkyDome> skyDome;
    osg::ref_ptr<GroundPlane> groundPlane;
    osg::ref_ptr<osg::MatrixTransform> moonTransform;
    osg::ref_ptr<Planets> planets;
    osg::ref_ptr<MoonModel> moonModel;
    osg::ref_ptr<osg::MatrixTransform> starTransform;
    osg::ref_ptr<StarField> starField;
    osg::ref_ptr<osg::Group> skyGroup;
    osg::Vec3d sunVector{0, 0, 0};
    EphemerisData* ephemerisData = nullptr;  // shared, never unmapped
    std::unique_ptr<EphemerisEngine> ephemerisEngine;
};

// ---- 3. The parts -------------------------------------------------------------------------

// Stars as points on a sphere, fading in as the sun goes down.
class StarField : public osg::MatrixTransform {
public:
    // An empty file name, or one that cannot be opened, uses the built-in catalogue.
    StarField(const std::string& fileName, double radius);
    void setSunElevation(double elevationDeg);  // sets "starAlpha"
    const std::vector<StarRecord>& getStars() const { return stars; }
    osg::Uniform* getStarAlphaUniform() const { return starAlphaUniform.get(); }
    osg::Uniform* getPointSizeUniform() const { return pointSizeUniform.get(); }

protected:
    ~StarField() override;

private:
    void buildGeometry();
    std::vector<StarRecord> stars;
    double radius;
    osg::ref_ptr<osg::Geode> starGeode;
    osg::ref_ptr<osg::Uniform> starAlphaUniform;
    osg::ref_ptr<osg::Uniform> pointSizeUniform;
};

// The daylight sky on an inward sphere, its texture refreshed four rows a call.
class SkyDome : public Sphere {
public:
    SkyDome();
    void setSunPosition(double azimuthDeg, double elevationDeg);
    void setTurbidity(float turbidity);
    void traverse(osg::NodeVisitor& nv) override;
    const SkyDomeColours& getColours() const { return colours; }
    osg::Image* getSkyImage() const;
    osg::Texture2D* getSunTexture() const { return sunTexture.get(); }

    // Switches the sun disc texture of one quarter on when the sun stands in its sector.
    class SectorUpdateCallback : public osg::DrawableUpdateCallback {
    public:
        SectorUpdateCallback(const double* azimuth, double start, double end, int32_t textureUnit);
        void update(osg::NodeVisitor* nv, osg::Drawable* drawable) override;
        const SkySector& getSector() const { return sector; }
    private:
        const double* azimuthSource;
        SkySector sector;
        int32_t textureUnit;
    };

protected:
    ~SkyDome() override;

private:
    void buildStateSet();
    void updateSunProjection();

    double sunAzimuth = 0, sunElevation = 0;
    int32_t skyTextureUnit = 0;
    osg::ref_ptr<osg::Texture2D> skyTexture;
    int32_t sunTextureUnit = 1;
    osg::ref_ptr<osg::Texture2D> sunTexture;
    osg::ref_ptr<osg::Image> sunImage;
    osg::ref_ptr<osg::TexGen> northernTexGen;
    osg::ref_ptr<osg::TexGen> southernTexGen;
    SkyDomeColours colours;
};

// A square terrain lifted by a height image in a vertex program.
class GroundPlane : public osg::Geode {
public:
    explicit GroundPlane(double size);
    bool loadTerrain(const std::string& fileName);
    void buildTerrainShader();
    void buildTerrainGrid(unsigned columns, unsigned rows);
    osg::Geometry* getGeometry() const { return geometry.get(); }
    osg::StateSet* getTerrainStateSet() const;

protected:
    ~GroundPlane() override;

private:
    void buildFallbackSquare();
    std::map<std::string, osg::ref_ptr<osg::StateSet>> stateSets;
    osg::ref_ptr<osg::Image> terrainImage;
    std::map<std::string, osg::ref_ptr<osg::Texture2D>> textures;
    double size;
    osg::ref_ptr<osg::Geometry> geometry;
    GroundFrame frame;
};

// The moon: lunar surface and normal maps, lit by light source 0 in its own program.
class MoonModel : public Sphere {
public:
    MoonModel();
    void setLightDirection(const osg::Vec3f& direction);
    osg::Uniform* getLightUniform() const { return lightUniform.get(); }

protected:
    ~MoonModel() override;

private:
    void buildStateSet();
    int32_t baseMapUnit = 0;
    int32_t normalMapUnit = 1;
    osg::ref_ptr<osg::Uniform> lightUniform;
};

// The seven planets as small labelled spheres at their azimuth and elevation.
class Planets : public osg::Group {
public:
    Planets();
    void update(const EphemerisData* data);
    static osg::Matrixd planetMatrix(const EphemerisData* data, int index);
    static osg::Group* makePlanet(const std::string& name, const std::string& textureFile, double radius);
    osg::MatrixTransform* getTransform(PlanetIndex p) const { return transforms[int(p)].get(); }

protected:
    ~Planets() override;

private:
    // mercuryTransform .. neptuneTransform, in table order.
    osg::ref_ptr<osg::MatrixTransform> transforms[int(PlanetIndex::Count)];
};

// ---- 4. Data files --------------------------------------------------------------------------
// Adds a folder (the build's or installation's data folder) to the scene graph's
// data search path once, so that "SolarSystem/..." and "Images/lz.rgb" resolve.
void addSkyDataFolder(const std::string& folder);
// The same for the installation's data folder named by the registry file (the model does this).
void addInstalledSkyDataFolder();
// A font file for a name such as "fonts/arial.ttf", found through fontconfig; empty when none.
std::string findSkyFontFile(const std::string& name);

}  // namespace osgEphemeris
