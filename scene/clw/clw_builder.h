// clw_builder.h: the steps of CLWSceneBuilder, shared by the static model,
// the morph animation and the particle emitters (private to scene/clw and its
// tests).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Texture2D>

#include "scene/clw/clw.h"

// Texture caches: key -> texture. The model texture cache's keys are
// base directory + "*" + file name; a build-local cache's keys the file name.
using CLWTextureCache = std::map<std::string, osg::ref_ptr<osg::Texture2D>>;

// Polygon indices of one build, grouped by colour and by diffuse texture.
struct CLWPolygonGroups {
    struct TextureGroup {
        std::string normalKey, specularKey;
        std::vector<int32_t> polygons;
    };
    std::map<std::array<float, 4>, std::vector<int32_t>> colour;  // by red, green, blue, alpha
    std::map<std::string, TextureGroup> texture;                  // by diffuse key
};

// The colour a polygon is drawn with when untextured, from its inverted channels.
std::array<float, 4> clwPolygonColour(const CLWPolygon& p);
// The drawables of one frame (row -1: the model's points; row k: frame k of
// animation slot 0), in the same group order for every row.
osg::ref_ptr<osg::Geode> buildModelGeode(const CLWModel& model, int row, const CLWPolygonGroups& groups,
                                         const CLWTextureCache& snapshot);
// One geometry for a list of polygons; null when no polygon could be added.
osg::ref_ptr<osg::Geometry> buildPolygonGeometry(const CLWModel& model, const std::vector<int32_t>& polygons,
                                                 int row, osg::Texture2D* diffuse, osg::Texture2D* normalMap,
                                                 osg::Texture2D* specularMap);
// Appends the three vertices of polygon i; false (nothing appended) when the
// geometry has no vertex array or an index addresses no point.
bool addPolygonVertices(osg::Geometry* geometry, const CLWModel& model, int32_t i, int row);
// The morph geode of animation slot 0, with its animation manager installed
// as update callback of root.
osg::ref_ptr<osg::Geode> buildMorphGeode(const CLWModel& model, const CLWPolygonGroups& groups,
                                         const CLWTextureCache& snapshot, osg::MatrixTransform* root);
// The emitters of the model under root, the particle drawable under
// particleParent. Returns the number of emitters made.
int buildParticleEmitters(const CLWModel& model, osg::MatrixTransform* root, osg::Group* particleParent);
