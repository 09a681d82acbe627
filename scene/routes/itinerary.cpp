// itinerary.cpp: the route object: nodes and their masks, control points and
// their markers, selection, line width by camera range and the curve points.
#include "scene/routes/itinerary.h"

#include "scene/object_callbacks.h"
#include "scene/routes/route_shapes.h"
#include "scene/scene.h"

#include <osg/BlendFunc>
#include <osg/ClusterCullingCallback>
#include <osg/ComputeBoundsVisitor>
#include <osg/CoordinateSystemNode>
#include <osg/Depth>
#include <osg/Material>
#include <osgDB/ReadFile>

#include <algorithm>
#include <cmath>

namespace KST {

namespace {

// Both icon tables are shared by all routes and own their textures. Registering an id again
// affects later lookups; markers already made keep the old texture through their state set.
std::map<int32_t, osg::ref_ptr<osg::Texture2D>> normalControlPointIcons;
std::map<int32_t, osg::ref_ptr<osg::Texture2D>> selectedControlPointIcons;

void registerIcon(std::map<int32_t, osg::ref_ptr<osg::Texture2D>>& icons, int32_t iconId,
                  const std::string& fileName) {
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(fileName);
    // An unreadable file leaves an icon registered earlier under this id in place.
    if (!image) return;
    image->setDataVariance(osg::Object::STATIC);
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    // Keeps OSG from rescaling icons whose sides aren't powers of two.
    texture->setResizeNonPowerOfTwoHint(false);
    icons[iconId] = texture;
}

// A cache with a single entry, valid for one pair of atmosphere and folder. The atmosphere pointer
// is just a key to compare and is not owned.
struct MarkerProgram {
    const ObjectAtmosphere* atmosphere = nullptr;
    std::string folder;
    osg::ref_ptr<osg::Program> program;
};
MarkerProgram markerProgram;

// Touches the given bits alone: mask 0101 with bits 0011 becomes 0111 when on and 0100 when off.
void setMaskBits(osg::Node* n, uint32_t bits, bool on) {
    const uint32_t mask = n->getNodeMask();
    n->setNodeMask(on ? (mask | bits) : (mask & ~bits));
}

}  // namespace

// Needed when an atmosphere is destroyed or its sources change, because the cache compares its
// address and not its content. Markers that use the old program keep it alive.
void releaseControlPointMarkerProgram() { markerProgram = MarkerProgram{}; }

// Markers share one program, so the shader files are read again only when the atmosphere or the
// folder differs from the last call. The cache holds the reference; the returned pointer is
// borrowed.
osg::Program* controlPointMarkerProgram(const ObjectAtmosphere* a) {
    const std::string folder = itineraryDataFolder();
    MarkerProgram& m = markerProgram;
    if (m.program && m.atmosphere == a && m.folder == folder) return m.program.get();
    m = {a, folder, new osg::Program};
    m.program->setName("ControlPointMarker");
    std::string vertex = "#define ATMO\n", fragment = "#define ATMO\n";
    if (a) {
        fragment += a->commonSource + a->modelSource + a->transmittanceSource +
                    readShaderText(a->gfxFolder + "/object/atmo_frag.glsl");
        vertex += a->commonSource + readShaderText(a->gfxFolder + "/object/atmo_vert.glsl");
    } else {
        // Without an atmosphere the ATMO define has to go too, since the functions it would call
        // are not in the source.
        vertex.clear();
        fragment.clear();
    }
    // The marker's own shader comes last so that it can use what was joined before it. The folder
    // is joined without a separator and must therefore end in one.
    fragment += readShaderText(folder + "wp_object_frag.glsl");
    vertex += readShaderText(folder + "wp_object_vert.glsl");
    m.program->addShader(new osg::Shader(osg::Shader::FRAGMENT, fragment));
    m.program->addShader(new osg::Shader(osg::Shader::VERTEX, vertex));
    return m.program.get();
}

// Empty bounds act as the dirty flag of a marker: placeMarkers computes its position again at the
// next update. Accepts a null node, a count above the number of children, and children of other
// types.
void invalidateMarkerBounds(osg::Node* node, uint32_t count) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    if (!group) return;
    for (uint32_t i = 0; i < count && i < group->getNumChildren(); ++i)
        if (auto* marker = dynamic_cast<ItineraryControlPointMatrixTransform*>(group->getChild(i)))
            marker->markerBounds.init();
}

Itinerary::Itinerary(Earth* earth) : Object(earth), nightVisibility(new osg::Uniform("nightVisibility", 1.0f)) {}

Itinerary::~Itinerary() = default;

void Itinerary::setSelectionState(int32_t) {}

void Itinerary::invalidateAllMarkerBounds() { invalidateMarkerBounds(node.get(), uint32_t(controlPoints.size())); }

// Moving the object also marks the line for rebuilding. Rotation and scale enter the marker
// matrices alone, so their setters leave lineDirty as it is.
void Itinerary::setLongitude(double degrees) {
    Object::setLongitude(degrees);
    invalidateAllMarkerBounds();
    lineDirty = true;
}
void Itinerary::setLatitude(double degrees) {
    Object::setLatitude(degrees);
    invalidateAllMarkerBounds();
    lineDirty = true;
}
void Itinerary::setAltitude(double metres) {
    Object::setAltitude(metres);
    invalidateAllMarkerBounds();
    lineDirty = true;
}
void Itinerary::setRotationX(double degrees) {
    Object::setRotationX(degrees);
    invalidateAllMarkerBounds();
}
void Itinerary::setRotationY(double degrees) {
    Object::setRotationY(degrees);
    invalidateAllMarkerBounds();
}
void Itinerary::setRotationZ(double degrees) {
    Object::setRotationZ(degrees);
    invalidateAllMarkerBounds();
}
void Itinerary::setScale(double s) {
    Object::setScale(s);
    invalidateAllMarkerBounds();
}

// Gives all curve points one colour, replacing those passed when they were added. The markers keep
// their own colours and take over just the alpha.
void Itinerary::setColor(double r, double g, double b, double a) {
    Object::setColor(r, g, b, a);
    for (auto& c : colours) c.set(float(r), float(g), float(b), float(a));
    for (uint32_t i = 0; i < controlPoints.size(); ++i) setControlPointAlpha(i, float(a));
}

// Control points and line have separate cast bits, so they can be switched apart through the mask
// functions; this sets both.
void Itinerary::setCastsShadow(bool on) {
    setControlPointMaskBits(NodeMaskBits::kCastsShadowControlPoints, on);
    setLineMaskBits(NodeMaskBits::kCastsShadowRouteLine, on);
}
bool Itinerary::castsShadow() {
    return hasNodeMaskBits(NodeMaskBits::kCastsShadowControlPoints | NodeMaskBits::kCastsShadowRouteLine);
}
void Itinerary::setReceivesShadow(bool on) {
    setControlPointMaskBits(NodeMaskBits::kReceivesShadowControlPoints, on);
    setLineMaskBits(NodeMaskBits::kReceivesShadowRouteLine, on);
    // This bit has the opposite sense: it is set on markers and line when shadows are not
    // received.
    setNodeMaskBits(NodeMaskBits::kNoShadowReceive, !on);
}
bool Itinerary::receivesShadow() {
    return hasNodeMaskBits(NodeMaskBits::kReceivesShadowControlPoints | NodeMaskBits::kReceivesShadowRouteLine);
}

void Itinerary::setNodeMaskBits(uint32_t bits, bool on) {
    setControlPointMaskBits(bits, on);
    setLineMaskBits(bits, on);
}
// True when either part has at least one of the bits, so a route whose line alone casts a shadow
// still counts as casting.
bool Itinerary::hasNodeMaskBits(uint32_t bits) { return hasControlPointMaskBits(bits) || hasLineMaskBits(bits); }

// The group is changed first, then its whole mask is copied to the children. That keeps the rule
// that markers and group have equal masks, and overwrites a mask set on a single marker.
void Itinerary::setControlPointMaskBits(uint32_t bits, bool on) {
    osg::Group* group = controlPointGroup();
    if (!group) return;
    setMaskBits(group, bits, on);
    for (unsigned i = 0; i < group->getNumChildren(); ++i) group->getChild(i)->setNodeMask(group->getNodeMask());
}
// Reading the group is enough, as the markers carry the same mask.
bool Itinerary::hasControlPointMaskBits(uint32_t bits) { return node && (node->getNodeMask() & bits) != 0; }
void Itinerary::setLineMaskBits(uint32_t bits, bool on) {
    if (secondaryNode) setMaskBits(secondaryNode.get(), bits, on);
}
bool Itinerary::hasLineMaskBits(uint32_t bits) { return secondaryNode && (secondaryNode->getNodeMask() & bits) != 0; }

// Sets up two separate groups: node holds the markers, secondaryNode the line. Both start empty;
// markers come with the control points and the line with update(). A second call returns at once
// and keeps what is there.
bool Itinerary::buildNode() {
    if (node) return true;
    // Width factor 1 at both ranges. This overwrites values set before the first build.
    setWidthByRange(0, 1, 1, 1.0, false);
    osg::ref_ptr<osg::Group> line = new osg::Group;
    osg::StateSet* ss = line->getOrCreateStateSet();
    // Bins are drawn in ascending order, so the markers in bin 300 blend over the line in bin 290.
    ss->setRenderBinDetails(290, "DepthSortedBin");
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 0.0, 1.0, true),
                             osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->setAttributeAndModes(new osg::BlendFunc, osg::StateAttribute::ON);
    secondaryNode = line;
    node = new osg::Group;
    return Object::buildNode();
}

// Without terrain, ellipsoid or nodes nothing is touched, so dirty flags survive until an update
// can handle them.
void Itinerary::update() {
    if (!getTerrain(earth) || !getEllipsoidModel() || !node || !secondaryNode) return;
    rebuildLine();
    // Derived anew at each update: the line joins the cast pass only if it has the cast bit and
    // the current shadow mask allows it. If that mask lacks the bit, the argument is 0 and the
    // pass bit is cleared.
    setLineMaskBits(NodeMaskBits::kShadowCastPass,
                    hasLineMaskBits(getShadowNodeMask() & NodeMaskBits::kCastsShadowRouteLine));
    placeMarkers();
}

// Builds the matrix of the markers whose bounds were reset and leaves the others alone. Child i of
// the group must belong to controlPoints[i], since the two are matched by index.
void Itinerary::placeMarkers() {
    osg::Group* group = controlPointGroup();
    osg::EllipsoidModel* ellipsoid = getEllipsoidModel();
    if (!group || !ellipsoid) return;
    for (uint32_t i = 0; i < controlPoints.size() && i < group->getNumChildren(); ++i) {
        auto* marker = dynamic_cast<ItineraryControlPointMatrixTransform*>(group->getChild(i));
        // Valid bounds mean that the marker has been placed since the last change.
        if (!marker || marker->markerBounds.valid()) continue;
        osg::ComputeBoundsVisitor bounds;
        marker->accept(bounds);
        marker->markerBounds = bounds.getBoundingBox();
        const double lat = DegToRad(controlPoints[i].first), lon = DegToRad(controlPoints[i].second);
        osg::Vec3d w;
        ellipsoid->convertLatLongHeightToXYZ(lat, lon, 0, w.x(), w.y(), w.z());
        // m takes the local frame at the point, with x east, y north and z up, to world
        // coordinates.
        osg::Matrixd m;
        ellipsoid->computeLocalToWorldTransformFromXYZ(w.x(), w.y(), w.z(), m);
        const osg::Vec3d g = clampToTerrain(earth, w, osg::Vec3d());
        osg::Vec3d up = g;
        up.normalize();
        const osg::Matrixd turn = osg::Matrixd::rotate(rotationX, osg::X_AXIS) *
                                  osg::Matrixd::rotate(rotationY, osg::Y_AXIS) *
                                  osg::Matrixd::rotate(rotationZ, osg::Z_AXIS);
        // OSG applies the leftmost matrix first: scale and turn about the marker's own origin,
        // then into the world, then the shift from the ellipsoid to the ground. Another order
        // would turn or scale the marker about the earth's centre.
        m = osg::Matrixd::scale(scale, scale, scale) * turn * m * osg::Matrixd::translate(g - w);
        marker->setMatrix(m);
        if (auto* culling = dynamic_cast<osg::ClusterCullingCallback*>(marker->getCullCallback())) {
            const osg::BoundingBox& b = marker->markerBounds;
            const osg::Vec3d d(b.xMax() - b.xMin(), b.yMax() - b.yMin(), b.zMax() - b.zMin());
            // The extent of the bounds along up, plus the altitude: roughly how far the marker
            // rises above the ground.
            const double h = std::fabs(d * up) + altitude;
            // Distance to the horizon seen from height h, divided by the distance to the earth's
            // centre, as a negative cosine limit. Height 20 gives about 15946 / 6378157, so
            // -0.0025: the marker is culled only once the eye is that far below its horizontal
            // plane. Height 0 gives 0. The numerator uses the polar radius, the denominator the
            // equatorial one.
            const float deviation = float(-std::sqrt(h * h + 2 * h * 6356752.3142) / (h + 6378137.0));
            // With radius -1 no distance counts as too near for the test.
            culling->set(osg::Vec3f(w), osg::Vec3f(up), deviation, -1.0f);
            // The values were set in world coordinates; the inverse matrix takes them into the
            // marker's local frame.
            culling->transform(osg::Matrixd::inverse(m));
        }
    }
}

// Resets the bounds of a marker drawn in a new frame, so the next update clamps it to the terrain
// again, while markers out of view cost nothing. The frame comparison limits this to once per
// frame. Without a frame counter the frame is 0, and a marker with drawnFrame 0 is not refreshed.
void Itinerary::markDrawn(osg::Node* n) {
    Object::markDrawn(n);
    if (!earth) return;
    auto* marker = dynamic_cast<ItineraryControlPointMatrixTransform*>(n);
    const int32_t frame = earthHooks().frameCounter ? earthHooks().frameCounter(earth) : 0;
    if (marker && marker->drawnFrame < frame) {
        marker->drawnFrame = frame;
        marker->markerBounds.init();
    }
}

void Itinerary::clearDrawnMark() {
    Object::clearDrawnMark();
    osg::Group* group = controlPointGroup();
    if (!group) return;
    for (unsigned i = 0; i < group->getNumChildren(); ++i)
        if (auto* marker = dynamic_cast<ItineraryControlPointMatrixTransform*>(group->getChild(i)))
            marker->drawnFrame = 0;
}

// Null for an unregistered id. Marker creation then falls back to white, while the functions that
// change an existing marker leave its texture alone.
osg::Texture2D* Itinerary::iconTexture(int32_t iconId, bool selected) const {
    auto& icons = selected ? selectedControlPointIcons : normalControlPointIcons;
    auto it = icons.find(iconId);
    return it == icons.end() ? nullptr : it->second.get();
}

// Returns null for icon id 0, which the callers treat as a refusal to add the point. With selected
// set, the marker uses the selected icon and colour.
osg::ref_ptr<ItineraryControlPointMatrixTransform> Itinerary::createControlPointMarker(int32_t iconId, float a,
                                                                                      bool selected) {
    if (iconId == 0) return nullptr;
    osg::ref_ptr<ItineraryControlPointMatrixTransform> marker = new ItineraryControlPointMatrixTransform;
    marker->addChild(createCylinderGeode(36, 10, 20, false, true));
    osg::StateSet* ss = marker->getOrCreateStateSet();
    // Without a registered icon the marker shows its plain colour.
    osg::Texture2D* texture = iconTexture(iconId, selected);
    ss->setTextureAttributeAndModes(0, texture ? texture : getWhiteTexture(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Material> material = new osg::Material;
    const osg::Vec3f& diffuse = selected ? selectedControlPointColor : controlPointColor;
    material->setAmbient(osg::Material::FRONT_AND_BACK, osg::Vec4(0.01f, 0.01f, 0.01f, a));
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(diffuse, a));
    material->setAlpha(osg::Material::FRONT_AND_BACK, a);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(objectSpecularColor, 1));
    material->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(objectEmissionColor, 1));
    ss->setAttribute(material.get());
    const ObjectAtmosphere* atmosphere = earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr;
    // OVERRIDE makes this program win over one set further down in the marker's subgraph.
    ss->setAttributeAndModes(controlPointMarkerProgram(atmosphere),
                             osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    if (atmosphere)
        addObjectAtmosphereState(ss, *atmosphere, 1, 2, itineraryAtmoStrengthUniform());
    else
        ss->addUniform(itineraryAtmoStrengthUniform());
    ss->addUniform(new osg::Uniform("diffuseTexture", 0));
    ss->addUniform(new osg::Uniform("alpha", a));
    ss->addUniform(new osg::Uniform("mult", osg::Vec3f(1, 1, 1)));
    ss->addUniform(new osg::Uniform("add", osg::Vec3f(0, 0, 0)));
    ss->setAttributeAndModes(new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA, osg::BlendFunc::ONE_MINUS_SRC_ALPHA),
                             osg::StateAttribute::ON);
    ss->setRenderBinDetails(300, "DepthSortedBin");
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    // Leads from the marker node back to this route through the node's user data.
    osg::ref_ptr<ObjectAdapter> adapter = new ObjectAdapter;
    adapter->object = this;
    marker->setUserData(adapter.get());
    marker->setDataVariance(osg::Object::STATIC);
    marker->setCullCallback(new ObjectClusterCullingCallback);
    // A new marker takes over the group's mask, so shadow and visibility settings made earlier
    // apply to it too.
    if (node) marker->setNodeMask(node->getNodeMask());
    return marker;
}

// The first point also gives the object its position, and its marker is created with the selected
// look. The marker has no place yet; the next update sets it.
void Itinerary::appendControlPoint(double lat, double lon, int32_t iconId) {
    osg::Group* group = controlPointGroup();
    if (!group) return;
    const bool first = controlPoints.empty();
    if (first) {
        setLongitude(lon);
        setLatitude(lat);
    }
    osg::ref_ptr<ItineraryControlPointMatrixTransform> marker = createControlPointMarker(iconId, float(alpha), first);
    // Checked before anything is stored: children, controlPoints and controlPointIcons are
    // parallel and must grow together.
    if (!marker) return;
    group->addChild(marker.get());
    controlPoints.emplace_back(lat, lon);
    controlPointIcons.push_back(iconId);
}

// An index at or past the end appends instead. Inserting at 0 moves the object to the new first
// point.
void Itinerary::insertControlPoint(uint32_t index, double lat, double lon, int32_t iconId) {
    if (index >= controlPoints.size()) {
        appendControlPoint(lat, lon, iconId);
        return;
    }
    osg::Group* group = controlPointGroup();
    if (!group) return;
    if (index == 0) {
        setLongitude(lon);
        setLatitude(lat);
    }
    osg::ref_ptr<ItineraryControlPointMatrixTransform> marker = createControlPointMarker(iconId, float(alpha), false);
    if (!marker) return;
    group->insertChild(index, marker.get());
    // Keeps the selection on the same point: with 2 selected, inserting at 1 or 2 makes it 3,
    // inserting at 3 leaves it.
    if (selectedControlPoint >= int32_t(index)) ++selectedControlPoint;
    controlPoints.insert(controlPoints.begin() + index, {lat, lon});
    controlPointIcons.insert(controlPointIcons.begin() + index, iconId);
}

bool Itinerary::removeControlPoint(uint32_t index) {
    if (index >= controlPoints.size()) return false;
    controlPoints.erase(controlPoints.begin() + index);
    controlPointIcons.erase(controlPointIcons.begin() + index);
    // With 2 selected, removing 0, 1 or 2 gives 1. Removing point 0 while it is selected gives -1,
    // so no point is selected.
    if (selectedControlPoint >= int32_t(index)) --selectedControlPoint;
    osg::Group* group = controlPointGroup();
    if (!group) return false;
    group->removeChild(index);
    return true;
}

// The marker moves at the next update, once its reset bounds are found. Point 0 also carries the
// object's position, and those setters mark the line as dirty.
void Itinerary::moveControlPoint(uint32_t index, double lat, double lon) {
    if (index >= controlPoints.size()) return;
    controlPoints[index] = {lat, lon};
    invalidateAllMarkerBounds();
    if (index == 0) {
        setLongitude(lon);
        setLatitude(lat);
    }
}

// Replaces position, icon and alpha of an existing point. An index past the end appends, and the
// new marker then takes the object's alpha instead of a.
void Itinerary::setControlPoint(uint32_t index, double lat, double lon, int32_t iconId, float a) {
    if (index >= controlPoints.size()) {
        appendControlPoint(lat, lon, iconId);
        return;
    }
    controlPoints[index] = {lat, lon};
    controlPointIcons[index] = iconId;
    invalidateAllMarkerBounds();
    setControlPointAlpha(index, a);
    setControlPointIcon(index, iconId);
    if (index == 0) {
        setLongitude(lon);
        setLatitude(lat);
    }
}

void Itinerary::setControlPointIcon(uint32_t index, int32_t iconId) {
    if (index < controlPointIcons.size()) controlPointIcons[index] = iconId;
    osg::Group* group = controlPointGroup();
    if (!group || index >= group->getNumChildren()) return;
    // The id is stored even if no texture is registered for it; the marker then keeps its present
    // texture. The selection decides which of the two tables is used.
    if (osg::Texture2D* t = iconTexture(iconId, int32_t(index) == selectedControlPoint))
        group->getChild(index)->getOrCreateStateSet()->setTextureAttributeAndModes(0, t, osg::StateAttribute::ON);
}

void Itinerary::setControlPointAlpha(uint32_t index, float a) {
    osg::Group* group = controlPointGroup();
    if (index >= controlPoints.size() || !group || index >= group->getNumChildren()) return;
    osg::StateSet* ss = group->getChild(index)->getStateSet();
    auto* material = ss ? dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL)) : nullptr;
    if (!material) return;
    // The alpha of every colour of the material, taken as given (not clamped).
    const auto F = osg::Material::FRONT_AND_BACK, front = osg::Material::FRONT;
    // Reading the front face is enough, because the colours are written to both faces alike.
    osg::Vec4 c = material->getAmbient(front);
    material->setAmbient(F, osg::Vec4(c.r(), c.g(), c.b(), a));
    c = material->getDiffuse(front);
    material->setDiffuse(F, osg::Vec4(c.r(), c.g(), c.b(), a));
    c = material->getSpecular(front);
    material->setSpecular(F, osg::Vec4(c.r(), c.g(), c.b(), a));
    c = material->getEmission(front);
    material->setEmission(F, osg::Vec4(c.r(), c.g(), c.b(), a));
}

// Switches icon and diffuse colour together; without a registered icon neither changes. The caller
// must pass the index of an existing child, as the group is not checked here.
void Itinerary::applyMarkerLook(uint32_t index, int32_t iconId, bool selected) {
    osg::Group* group = controlPointGroup();
    osg::Texture2D* t = iconTexture(iconId, selected);
    if (!t) return;
    osg::StateSet* ss = group->getChild(index)->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, t, osg::StateAttribute::ON);
    if (auto* material = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL))) {
        const osg::Vec3f& c = selected ? selectedControlPointColor : controlPointColor;
        // Carries over the present alpha, so a value set by setControlPointAlpha survives a change
        // of selection.
        const float a = material->getDiffuse(osg::Material::FRONT).a();
        material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(c, a));
    }
}

// The old marker is reset before the new one is marked, so selecting the same index again ends
// with the selected look. A negative index clears the selection.
void Itinerary::selectControlPoint(int32_t index) {
    osg::Group* group = controlPointGroup();
    if (!group) return;
    const int32_t children = int32_t(group->getNumChildren());
    const int32_t old = selectedControlPoint;
    if (old >= 0 && old < children) applyMarkerLook(uint32_t(old), getControlPointIcon(uint32_t(old)), false);
    selectedControlPoint = index;
    if (index >= 0 && index < children) applyMarkerLook(uint32_t(index), getControlPointIcon(uint32_t(index)), true);
}

// lat and lon must not be null; they stay unchanged when the result is false.
bool Itinerary::getControlPoint(uint32_t index, double* lat, double* lon) const {
    if (index >= controlPoints.size()) return false;
    *lat = controlPoints[index].first;
    *lon = controlPoints[index].second;
    return true;
}

// Returns 0 for an index past the end. No marker can be created with that id, so it can't be
// mistaken for a point's icon.
int Itinerary::getControlPointIcon(uint32_t index) const {
    return index < controlPointIcons.size() ? controlPointIcons[index] : 0;
}

void Itinerary::registerControlPointIcon(int32_t iconId, const std::string& fileName) {
    registerIcon(normalControlPointIcons, iconId, fileName);
}
void Itinerary::registerSelectedControlPointIcon(int32_t iconId, const std::string& fileName) {
    registerIcon(selectedControlPointIcons, iconId, fileName);
}

// Stored as two pairs of range and factor followed by the clamp flag as 1 or 0, the layout that
// routeLineRadius receives.
void Itinerary::setWidthByRange(double range1, double factor1, double range2, double factor2, bool clamp) {
    widthByRange[0] = range1;
    widthByRange[1] = factor1;
    widthByRange[2] = range2;
    widthByRange[3] = factor2;
    widthByRange[4] = clamp ? 1.0 : 0.0;
}

// Computed at each call from the current cameraRange, so a stored result goes stale when the
// camera moves.
double Itinerary::getLineRadius() const { return routeLineRadius(lineWidth, cameraRange, widthByRange); }

// Takes the style that is current at the time of the call; a later change of currentStyle doesn't
// affect points already added.
void Itinerary::addCurvePoint(double lat, double lon, double altitude, double wx, double wy, double wz, double ux,
                              double uy, double uz, double textureDistance, float r, float g, float b, float a) {
    addStyledCurvePoint(lat, lon, altitude, wx, wy, wz, ux, uy, uz, textureDistance, r, g, b, a, currentStyle);
}

// Appends one entry to each of the seven parallel arrays, so index i means the same point in all
// of them. A new per-point value has to be added here and in clearCurve as well. The first point
// also moves the object to its position.
void Itinerary::addStyledCurvePoint(double lat, double lon, double altitude, double wx, double wy, double wz,
                                    double ux, double uy, double uz, double textureDistance, float r, float g,
                                    float b, float a, StyleImplementation* style) {
    if (geoPoints.empty()) {
        setLongitude(lon);
        setLatitude(lat);
        setAltitude(altitude);
    }
    colours.emplace_back(r, g, b, a);
    styles.push_back(style);
    // Id 0 stands for a point without style.
    styleIds.push_back(style ? style->styleId : 0);
    geoPoints.emplace_back(lat, lon, altitude);
    worldPoints.emplace_back(wx, wy, wz);
    upVectors.emplace_back(ux, uy, uz);
    textureDistances.push_back(textureDistance);
}

// Empties the curve alone: control points, markers and the object's position stay. The dirty flag
// makes the next update rebuild the line, and the next point added counts as the first again.
void Itinerary::clearCurve() {
    colours.clear();
    styles.clear();
    styleIds.clear();
    geoPoints.clear();
    worldPoints.clear();
    upVectors.clear();
    textureDistances.clear();
    lineDirty = true;
}

}  // namespace KST
