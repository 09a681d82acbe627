// route_shapes.h: the pieces route lines and control-point markers are made
// of (prisms, the flat double quad), the collector that gathers a loaded
// model's geometries into one geode, and the key a style's model is cached by.
#pragma once

#include <osg/Geode>
#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>

namespace KST {

struct ItineraryStyle;

// A prism of `sides` sides (side strip, top and bottom fans) of the given
// radius and height, centred on the origin along Z; two sides or fewer give a
// flat double quad in the XZ plane. ringMapping maps the texture around the
// side; halfStepNormals gives the faceted normals between rim points.
osg::ref_ptr<osg::Geode> createCylinderGeode(uint32_t sides, float radius, float height, bool ringMapping,
                                             bool halfStepNormals);

// Every geometry under `node` (shared, transforms not applied) in one new
// geode; null for a null node or when there is no geometry.
osg::ref_ptr<osg::Geode> collectDrawablesIntoGeode(osg::Node* node);

// "[#]" (faceted) or "{#}" with the third character 'A' + sides for a shape
// style; the model file name for a model style.
std::string styleModelKey(const ItineraryStyle& style);

// A model file name as the wide path the model reader takes; false (and an
// empty path) when it does not fit 259 characters.
bool toWidePath(const std::string& name, std::u16string* out);

}  // namespace KST
