// atmosphere_nodes.h: the precomputed atmosphere on the globe's scene graph:
// the program builder, the set-up of the tables, uniforms and sky pass on the
// Earth's map node, the resize of its colour target, the Milky Way sphere,
// the alternative sky and water set-ups, and the one call that hands all of
// them to the globe's hooks. UI thread.
//
// Sections
//   1. Program builder and set-up
//   2. Milky Way
//   3. Alternative set-ups (built for completeness; nothing calls them)
//   4. Hooks
#pragma once

#include <string>
#include <vector>

#include <osg/Drawable>
#include <osg/ref_ptr>

#include "globe/gl_visual.h"

namespace osg {
class Geode;
class Image;
class Group;
class MatrixTransform;
class Program;
class StateSet;
class Uniform;
}  // namespace osg

namespace KST {

class Earth;

// ---- 1. Program builder and set-up ----------------------------------------------------

// A program of a vertex and a fragment shader made from one source (see
// buildShaderTexts); the second flag has no effect.
void buildShaderProgram(Earth& earth, osg::ref_ptr<osg::Program>& program, std::string source, bool ignored,
                        bool noHeader, std::string prefix);
// Textures (first run only), the table files (while a texture has no image),
// uniforms and the sky pass for the Earth's current map node; the pass group
// is left in earth.atmosphereNode, which the Earth hangs under the map node.
// A table file of the wrong size or missing: one line on standard error, the
// sky pass stays hidden and neutral 1 x 1 tables are bound instead.
void PrecomputedAtmosphere(Earth& earth);
// Resizes the atmosphere's colour target (and the target camera's viewport when there is one).
void resizeAtmosphereTarget(Earth& earth, int width, int height);
// Adds the model's uniforms of the record (table sizes, constants, fixed radii, exposure).
void addAtmosphereModelUniforms(osg::StateSet* stateSet);
// True when the tables in use came from their files (not the neutral fallbacks).
bool atmosphereTablesLoaded(const Earth& earth);
// Whether the main view's sky pass leaves out the globe's disc drawn in depth
// (on unless turned off; drawn over it the pass gives the same picture).
void setSkyPassAroundGlobeDisc(Earth& earth, bool on);
// How often the sky pass has worked out its triangles around the disc's
// outline (once for each new outline or viewport it is drawn with).
unsigned long long skyPassTrianglesMade(const Earth& earth);

// ---- 2. Milky Way ----------------------------------------------------------------------

constexpr double kMilkyWayRadiusM = 32687952.0;
constexpr const char* kMilkyWayImageName = "MilkyWayPanorama8KFlip.jpg";  // in the graphics folder
// The sphere seen from inside with the panorama, worked out per pixel over one
// quad covering the view; without the image the sky behind stays black and
// "Error: Couldn't find texture!" goes to standard output.
// A panorama being read ahead (startMilkyWayRead) is not waited for here: the
// texture takes it at its first draw (and reports a missing one then).
void createMilkyWay(Earth& earth, osg::ref_ptr<osg::MatrixTransform>& node);
// Whether the main view keeps the Milky Way's picture of a view held still
// (from its second frame on), where its frames read it back; on unless
// turned off, and the pictures are those the panorama draws.
void setMilkyWayKeptWhileStill(Earth& earth, bool on);
// How often the Milky Way's picture of a still view has been kept.
unsigned long long milkyWayPicturesKept(const Earth& earth);
// Starts reading the graphics folder's panorama on a worker thread, once per
// process, for createMilkyWay to take (the folder must be set).
void startMilkyWayRead();
// The textures of the sky the first frame draws that exist before the scene
// is given its context: the atmosphere's tables once read, and the panorama's
// texture started by startMilkyWayRead (ready once its read has ended), for
// the context made ahead to upload.
std::vector<TextureAhead> skyTexturesAhead(const Earth& earth);
// A panorama file as BC1 blocks with every mip level (another layout than
// 8-bit RGB as read); null when it cannot be read. The blocks are mapped from
// the chain file beside it (milkyWayBlocksPath) when that was made from this
// picture; otherwise the picture is decoded and compressed, which
// milkyWayPanoramaEncodes counts.
osg::ref_ptr<osg::Image> readMilkyWayPanorama(const std::string& path);
std::string milkyWayBlocksPath(const std::string& panoramaPath);   // ".bc1" for the picture's extension
unsigned milkyWayPanoramaEncodes();

// ---- 3. Alternative set-ups ----------------------------------------------------------------

// A screen grid of the wave ocean: 700 x 400 pixels, ((700 / 8) x 2 + 4) x (400 / 8)
// vertices drawn as one strip without arrays, depth test off while drawing.
class OceanDrawable : public osg::Drawable {
public:
    OceanDrawable();
    OceanDrawable(const OceanDrawable& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
    META_Object(KST, OceanDrawable)
    osg::BoundingBox computeBoundingBox() const override;
    void drawImplementation(osg::RenderInfo& renderInfo) const override;
    int vertexCount() const { return (width / 8 * 2 + 4) * (height / 8); }
    int32_t width = 700;
    int32_t height = 400;
};
constexpr int kWaveCount = 60;
// The wave table's four columns (wavelength-like rise, amplitude-like fall, two signed columns).
struct WaveTable {
    float columns[4][kWaveCount];
};
const WaveTable& waveTable();
// A wave-ocean pass into the atmosphere's colour target (a pre-render camera kept by the Earth).
void createWaveOcean(Earth& earth);
// The uniforms r, dhdH and layer of one radius layer of a precomputation, on the holder's state set.
void setPrecomputeLayer(osg::Node* holder, int layer, float Rt, float Rg, int resR);
// The uniforms of a single-scattering sky model; null for a null state set.
osg::StateSet* setSkyScatteringUniforms(osg::StateSet* stateSet);
// A sphere at the outer atmosphere radius drawn with the sky program.
osg::ref_ptr<osg::MatrixTransform> createSkyDome(Earth& earth);

// ---- 4. Hooks ----------------------------------------------------------------------------------

// Fills the globe's hooks (earthServices, sceneEffectServices) with the above.
void installAtmosphereServices();

}  // namespace KST
