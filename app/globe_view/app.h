// app.h: the globe scene the program opens (the Earth over the base map and
// the edition's heights), and `kst-globe`, the globe alone in a window: dragged
// to turn and wheeled to zoom, with a still of its last frame. kst-globe is the
// plain peer of the start-up benchmark and of the globe view tests.
//
// Sections
//   1. Types: command-line options, results, the orbit of the view
//   2. Command line
//   3. The globe scene (map, base map, heights)
//   4. The globe view (window, rendering, navigation, snapshot)
//   5. Orbit arithmetic
//
// Libraries write no sentences: the results are codes that main() turns
// into its own lines on standard error.
#pragma once

#include <cstdint>
#include <string>

#include <osg/Matrixd>
#include <osg/ref_ptr>

class MBTilesStore;
namespace osg {
class Image;
class Node;
}  // namespace osg
namespace geo {
class MapNode;
}
namespace KST {
class Earth;
}

// ---- 1. Types -----------------------------------------------------------------

struct GlobeViewOptions {
    int32_t width = 1024, height = 768;  // client size in pixels
    int32_t frames = 0;                  // > 0: renders this many frames, then ends
    std::string snapshotPath;            // the last frame goes here: ".png" as PNG, else binary PPM
};

enum class CommandLineStatus { Ok, BadArgument };

enum class BaseMapStatus { Loaded, NotRegistered, Unreadable };

// The globe of the view: the program's one globe (`theEarth`) with its map
// node over the base map and the heights of the edition's elevation store
// (read through the elevation tile cache).
struct GlobeScene {
    KST::Earth* earth = nullptr;             // owned; theEarth while the scene is open
    osg::ref_ptr<geo::MapNode> mapNode;      // the Earth's map node
    BaseMapStatus baseMap = BaseMapStatus::NotRegistered;
    std::string baseMapPath;                 // UTF-8 store path; "" when not registered
    // Set before opening when the project's map choices bring the layers
    // (the program): the scene then adds no base map of its own.
    bool layersFromProject = false;
    MBTilesStore* elevationStore = nullptr;  // owned; null without heights
};

enum class GlobeViewStatus { Ok, NoDisplay, NoOpenGL, SnapshotFailed, Count };

// Where the camera hangs above the globe, looking straight down (along the
// ellipsoid's normal) with north up.
struct GlobeOrbit {
    double lonDeg = 15.0;      // the point under the camera
    double latDeg = 20.0;
    double altitudeM = 2.4e7;  // above the ellipsoid: the whole globe in view
};

// ---- 2. Command line ----------------------------------------------------------

// Reads "--frames N", "--snapshot FILE" and "--size WxH"; anything else is
// BadArgument (options keep what was read before it).
CommandLineStatus parseGlobeViewArgs(int argc, const char* const* argv, GlobeViewOptions& options);

// ---- 3. The globe scene -------------------------------------------------------

// Builds the Earth at the quality level of the display adapter, with the
// terrain shaders of the data folder's gfx/ and the base map "BlueMarble"
// from the registry file when it opens; the globe is there even without it.
void openGlobeScene(GlobeScene& scene);
// Deletes the Earth and frees the heights; call after the view that showed the scene has ended.
void closeGlobeScene(GlobeScene& scene);

// ---- 4. The globe view ----------------------------------------------------------

// Shows the scene in a top-level window of the requested size until the
// window is closed, or renders options.frames frames (each after the tiles
// the previous one asked for are built, so a still does not depend on the
// machine's speed) and writes the last one to options.snapshotPath.
GlobeViewStatus runGlobeView(osg::Node* scene, const GlobeViewOptions& options);
// Writes RGB pixels (rows bottom up, as OpenGL reads them) as PNG or PPM by
// the file's extension, through a temporary file; false when not written.
bool writeSnapshot(const osg::Image& image, const std::string& path);

// ---- 5. Orbit arithmetic ----------------------------------------------------------

constexpr double kGlobeViewFovyDeg = 30.0;  // vertical field of view
constexpr double kGlobeMinAltitudeM = 2000.0;
constexpr double kGlobeMaxAltitudeM = 6.0e7;
constexpr double kGlobeMaxLatDeg = 85.0;  // north stays up: the camera never crosses a pole

osg::Matrixd globeViewMatrix(const GlobeOrbit& orbit);
// Perspective of the view with near and far planes around the visible globe.
osg::Matrixd globeProjectionMatrix(const GlobeOrbit& orbit, int32_t width, int32_t height);
// A drag of the pointer by (dx, dy) pixels turns the globe under it.
void dragGlobeOrbit(GlobeOrbit& orbit, int32_t dxPx, int32_t dyPx, int32_t viewHeightPx);
// Wheel steps (+120 away from the user) zoom in, -120 out, within the altitude limits.
void zoomGlobeOrbit(GlobeOrbit& orbit, int32_t wheelDelta);
// The window pixel (x right, y down from the top) of a point on the
// ellipsoid; false when the point faces away from the camera.
bool globeScreenPoint(const GlobeOrbit& orbit, int32_t width, int32_t height, double lonDeg, double latDeg,
                      double* x, double* y);
