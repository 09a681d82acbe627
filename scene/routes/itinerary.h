// itinerary.h: the route object. It owns a control-point group (one marker
// per control point, child i = control point i) and a route-line node under
// which the instanced line is built from the curve points the per-frame
// route-line code adds.
#pragma once

#include "scene/object.h"
#include "scene/routes/itinerary_style.h"

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Uniform>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KST {

// A control-point marker: a small cylinder on the terrain point.
class ItineraryControlPointMatrixTransform : public osg::MatrixTransform {
public:
    int32_t drawnFrame = 0;
    osg::BoundingBox markerBounds;  // invalid: place again
};

class Itinerary : public Object {
public:
    using Style = ItineraryStyle;
    // A built style: the piece's geometry with the style's state.
    class StyleImplementation : public osg::Geode, public ItineraryStyle {
    public:
        int32_t styleId = 0;
    };

    explicit Itinerary(Earth* earth);
    ~Itinerary() override;

    // Object operations with route behaviour.
    void setSelectionState(int32_t state) override;
    void setLongitude(double degrees) override;
    void setLatitude(double degrees) override;
    void setAltitude(double metres) override;
    void setRotationX(double degrees) override;
    void setRotationY(double degrees) override;
    void setRotationZ(double degrees) override;
    void setScale(double scale) override;
    void setColor(double r, double g, double b, double a) override;
    void setCastsShadow(bool on) override;
    bool castsShadow() override;
    void setReceivesShadow(bool on) override;
    bool receivesShadow() override;
    void update() override;
    bool buildNode() override;
    void markDrawn(osg::Node* node) override;
    void clearDrawnMark() override;
    // Places every marker whose bounds are invalid on its terrain point.
    void placeMarkers();
    void setNodeMaskBits(uint32_t bits, bool on) override;
    bool hasNodeMaskBits(uint32_t bits) override;
    virtual void setControlPointMaskBits(uint32_t bits, bool on);
    virtual bool hasControlPointMaskBits(uint32_t bits);
    virtual void setLineMaskBits(uint32_t bits, bool on);
    virtual bool hasLineMaskBits(uint32_t bits);

    // Control points (degrees; indexes compare unsigned).
    void appendControlPoint(double lat, double lon, int32_t iconId);
    void insertControlPoint(uint32_t index, double lat, double lon, int32_t iconId);
    bool removeControlPoint(uint32_t index);
    void moveControlPoint(uint32_t index, double lat, double lon);
    void setControlPoint(uint32_t index, double lat, double lon, int32_t iconId, float alpha);
    void setControlPointIcon(uint32_t index, int32_t iconId);
    void setControlPointAlpha(uint32_t index, float alpha);
    void selectControlPoint(int32_t index);
    int getControlPointCount() const { return int(controlPoints.size()); }
    bool getControlPoint(uint32_t index, double* lat, double* lon) const;
    int getControlPointIcon(uint32_t index) const;
    int32_t getSelectedControlPoint() const { return selectedControlPoint; }
    void setControlPointsVisible(bool visible) { setControlPointMaskBits(NodeMaskBits::kVisible, visible); }
    static void registerControlPointIcon(int32_t iconId, const std::string& fileName);
    static void registerSelectedControlPointIcon(int32_t iconId, const std::string& fileName);
    // null for icon id 0; placed by update.
    osg::ref_ptr<ItineraryControlPointMatrixTransform> createControlPointMarker(int32_t iconId, float alpha,
                                                                               bool selected);

    // Line width.
    void setLineWidth(double width) { lineWidth = width; }
    void setCameraRange(double range) { cameraRange = range; }
    void setWidthByRange(double range1, double factor1, double range2, double factor2, bool clamp);
    double getLineRadius() const;

    // Curve points.
    void setCurrentStyle(StyleImplementation* style) { currentStyle = style; }
    void addCurvePoint(double lat, double lon, double altitude, double wx, double wy, double wz, double ux, double uy,
                       double uz, double textureDistance, float r, float g, float b, float a);
    void addStyledCurvePoint(double lat, double lon, double altitude, double wx, double wy, double wz, double ux,
                             double uy, double uz, double textureDistance, float r, float g, float b, float a,
                             StyleImplementation* style);
    void clearCurve();
    int getCurvePointCount() const { return int(geoPoints.size()); }
    bool isLineDirty() const { return lineDirty; }
    // Earth-centred places the line was last built at (its points lifted by altitude and vertical scale).
    const std::vector<osg::Vec3d>& drawnCurvePoints() const { return lifted; }
    const osg::Vec4f& curveColour(int i) const { return colours[size_t(i)]; }
    StyleImplementation* curveStyle(int i) const { return styles[size_t(i)]; }

    osg::Group* controlPointGroup() const { return node ? node->asGroup() : nullptr; }
    osg::Group* routeLineNode() const { return secondaryNode ? secondaryNode->asGroup() : nullptr; }

    // Rebuilds the instanced line when the curve changed (called by update).
    void rebuildLine();
    float getVerticalScaleForLine() const;

    // One instanced node per style met in the curve.
    struct StyleInstanceGroup {
        std::vector<uint32_t> runStarts;
        std::vector<uint32_t> indices;
        osg::ref_ptr<osg::Geode> instanceGeode;
        osg::ref_ptr<osg::MatrixTransform> instanceTransform;
        int32_t renderOrder = 0;
    };
    const std::map<StyleImplementation*, StyleInstanceGroup>& styleInstanceGroups() const { return instanceGroups; }

private:
    void updateStyleInstances(StyleImplementation* style, StyleInstanceGroup& group);
    void invalidateAllMarkerBounds();
    osg::Texture2D* iconTexture(int32_t iconId, bool selected) const;
    void applyMarkerLook(uint32_t index, int32_t iconId, bool selected);

    bool lineDirty = true;
    std::vector<std::pair<double, double>> controlPoints;  // (lat, lon)
    std::vector<int32_t> controlPointIcons;
    double lineWidth = 10.0;
    double cameraRange = 0;
    int32_t selectedControlPoint = 0;
    double widthByRange[5] = {0, 1, 1, 1, 0};
    StyleImplementation* currentStyle = nullptr;
    std::vector<osg::Vec3d> geoPoints, worldPoints, upVectors;
    std::vector<osg::Vec4f> colours;
    std::vector<int32_t> styleIds;
    std::vector<StyleImplementation*> styles;
    std::vector<double> textureDistances;
    osg::ref_ptr<osg::Uniform> nightVisibility;
    struct Snapshot {
        std::vector<osg::Vec3d> geoPoints, worldPoints, upVectors;
        std::vector<osg::Vec4f> colours;
        std::vector<int32_t> styleIds;
        std::vector<double> textureDistances;
    } snapshot;
    std::vector<osg::Vec3d> lifted;
    std::vector<osg::Vec3f> upFloats, tangents;
    std::map<StyleImplementation*, StyleInstanceGroup> instanceGroups;
};

// Invalidates the marker bounds of the first `count` children of a group.
void invalidateMarkerBounds(osg::Node* node, uint32_t count);

}  // namespace KST

namespace KST {

// The shared style node of a style, built with its model, program and
// textures on first use; null for a model style without a model file. index
// is the caller's style table index (keys of the generated textures).
Itinerary::StyleImplementation* buildItineraryStyle(const ItineraryStyle& style, int index);
// buildItineraryStyle in the style's own colours: the cache hands back one node
// for styles that differ only in their pattern fields (a route-line slot given
// other colours), so the node found takes those fields, and its generated
// colour textures, lines drawn with it included, are painted again with them.
Itinerary::StyleImplementation* buildItineraryStyleInColours(const ItineraryStyle& style, int index);
// Drops one use of the node's model, program and textures; false for a null
// node or one whose style was never built.
bool releaseItineraryStyle(Itinerary::StyleImplementation* node);
// Strength of the haze on route lines and markers; false until the shared
// uniform exists.
bool setItineraryAtmoStrength(float strength);
// The shared "u_itineraryAtmoStrength" uniform (created with the stored strength).
osg::Uniform* itineraryAtmoStrengthUniform();
// Folder of the route shaders, textures and models ("<gfx>/itinerary/"); an
// empty name goes back to the graphics folder of the globe's atmosphere.
void setItineraryDataFolder(const std::string& gfxFolder);
// That folder, with its trailing slash (empty when neither is known).
std::string itineraryDataFolder();
// The shader program of the control-point markers ("wp_object_vert.glsl",
// "wp_object_frag.glsl" after the atmosphere parts when the globe has an
// atmosphere), shared by every marker made while the atmosphere and the folder
// stay the same.
osg::Program* controlPointMarkerProgram(const ObjectAtmosphere* atmosphere);
// Lets that program go. Its GL objects belong to the globe's context: the
// globe lets it go while that context is still there (a program kept past
// it would delete, in the next globe's context of the same number, whatever
// had taken its old GL names).
void releaseControlPointMarkerProgram();
// false when the driver draws no instances: shaders take the instance from the fog coordinate.
extern bool hardwareInstancing;
// Use counts of the shared caches (model key, texture key); -1 when absent.
int itineraryModelUses(const std::string& key);
int itineraryTextureUses(const std::string& key);

}  // namespace KST
