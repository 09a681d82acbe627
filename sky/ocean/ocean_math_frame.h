// ocean_math_frame.h: the per-frame ocean frame and horizon of the projected grid,
// without OpenSceneGraph.
//
// Matrices follow the scene graph's layout (osg::Matrixd): row-major
// m[row][col], points are row vectors multiplied on the left (p' = p * M), the
// translation in row 3; so a Matrixd's ptr() copies straight into `m`.
//
// The water is the globe's ellipsoid through the point R above its centre
// below the camera (a sphere of radius R where the globe is one), described in
// an ocean frame whose z axis points from the centre to the camera and whose
// origin is that point. Each frame the x axis is carried over
// from the previous frame's y axis, so the frame turns smoothly as the camera
// moves; the wave direction sets it only at the first frame after a reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KST {

struct OceanMatrix {
    double m[4][4];
    static OceanMatrix identity();
    bool isIdentity() const;
};
OceanMatrix oceanMatrixProduct(const OceanMatrix& first, const OceanMatrix& then);  // first * then
bool oceanMatrixInverse(const OceanMatrix& a, OceanMatrix& out);  // false when singular
// Applies the matrix to (x, y, z, w) as a row vector.
void oceanTransform(const OceanMatrix& a, const double in[4], double out[4]);

// What the ocean's update carries from one frame to the next.
struct OceanFrameState {
    OceanMatrix localToOcean = OceanMatrix::identity();  // previous frame's world-to-ocean; identity: none yet
    double oceanOffset[3] = {0.0, 0.0, 0.0};             // accumulated shift of the frame's origin
    double waveDirectionDeg = 0.0;                       // reference direction of the first frame
    float flipHorizon = 0.0f;                            // last usable horizon coefficients
    float horizon1[3] = {0.0f, 0.0f, 0.0f};
    float horizon2[3] = {0.0f, 0.0f, 0.0f};
};
// Sets the wave direction and drops the cached frame, so the next frame is
// built from the direction again (also for the same angle).
void resetOceanFrame(OceanFrameState& state, double waveDirectionDeg);

// Radius of the water below the camera: the ground radius, but at most 100 m
// under the camera.
float oceanSurfaceRadius(double groundRadius, double eyeDistance);
// A terrain elevation answer as the water accepts it: at most 1,000 m under
// the camera's altitude, never negative.
float acceptOceanGroundElevation(double answer, double cameraAltitude);

struct OceanFrameInput {
    OceanMatrix cameraToWorld;  // inverse view matrix (or the manipulator's)
    OceanMatrix projection;     // the main camera's projection
    float radius = 0.0f;        // R, with the accepted ground elevation added
    double worldSunDir[3] = {0.0, 0.0, 1.0};
    double polarStretch = 1.0;  // the ellipsoid's equatorial over its polar radius (world z is its axis)
};

// The ocean's uniforms of one frame, single precision as drawn.
struct OceanFrameUniforms {
    float cameraToOcean[16], screenToCamera[16], cameraToScreen[16], oceanToCamera[16];
    float oceanCameraPos[3], oceanSunDir[3];
    float horizon1[3], horizon2[3];
    float flipHorizon, radius, heightOffset;
    // The water's shape: the polar axis in the ocean frame (zero where the
    // water is a sphere or a plane) and the stretch along it that makes the
    // ellipsoid a sphere of radius R through the frame's origin.
    float polarAxis[3], polarStretch;
};

// Computes one frame: the ocean frame (carried in state), the matrices, the sun
// direction and the horizon. An identity cameraToWorld (no view yet) or a
// singular matrix returns false and changes nothing. Where the horizon is not
// defined for this camera (a zero denominator), the previous values stay.
bool computeOceanFrame(const OceanFrameInput& in, OceanFrameState& state, OceanFrameUniforms& out);

// The least distance (m) on the wave field between the places two
// neighbouring pixels show of the globe's water, as the water's fragment
// shader measures it (its "footprint": the longer of the wave-field
// position's steps to the next pixel across and down), for a frame of the
// given uniforms drawn with `projection` into a width x height view; 0 where
// nothing is known (no globe's water, a camera at or under it, a projection
// that is not a perspective one). The bound holds for every pixel the water
// draws, the limb's too: a ray turned by a pixel's least angle about the
// axis at right angles to both it and the normal of the triangle it meets
// moves its point on that triangle by its distance times the angle, the
// point's step along the wave field is at least the vertical drop from the
// camera to it times that angle, and the longer of the steps across and down
// is at least that step over the square root of two. The drop is at least
// the camera's height less the lift of the limb's points and the waves.
double leastWaterFootprintM(const OceanFrameUniforms& frame, const OceanMatrix& projection, int width, int height);

// The triangles of the water's screen grid that can draw anything in a frame
// of these uniforms, as the grid's indices (two triangles a cell, as
// buildScreenGrid orders them): the cells within one cell of a cell with a
// corner whose ray meets the globe's water. The water's vertex shader takes
// a ray that misses the water onto the limb, lifted by a pixel's margin: a
// cell all of whose corners miss becomes a sliver along that lifted limb,
// beyond the ground's outline, where the water is never shown. `vertices`
// holds the grid's nx x ny screen points, 3 floats each, rows outer. Every
// cell is kept for a flat sea, a camera at or under the water, a grid whose
// corners all miss (a globe smaller than a cell) or a grid too small.
//
// With the land mask's distances (`inland`) the cells well inside land are
// left out too: those all of whose corners the vertex shader turns away
// (its inlandBeyond above 0, by a margin for its rounding and its filter),
// which the clipper would drop whole.
struct WaterInland {
    const uint8_t* distances = nullptr;  // to the nearest water, in texels; rows from the south
    int columns = 0, rows = 0;
    float oceanToWorld[16];  // the ocean frame's axes in the world's ("oceanToWorld")
    float gridSize[2];       // the shader's step to a vertex's neighbours ("gridSize")
};
void waterGridCells(const OceanFrameUniforms& frame, const float* vertices, int nx, int ny,
                    std::vector<uint32_t>& indices, const WaterInland* inland = nullptr);

// The water's screen grid's `count` points (3 floats each) as its vertex
// program moves them onto the software renderer's 4 x 4 pixel blocks
// (screenGridOnPixelBlocks) in a frame of these uniforms: all but those
// within about a cell of the limb, which stay where the grid has them.
void waterGridOnPixelBlocks(const OceanFrameUniforms& frame, const float* vertices, size_t count, const float cell[2],
                            std::vector<float>& out);

// Which of the water's screen grid's `count` points (3 floats each) lie away
// from the limb in a frame of these uniforms (1) and which near it or beyond
// (0): a point lies away when the rays through the four points
// kSkyAwayFromTheLimbCells cells (of `cell`, half a cell's size in screen
// units) away along the diagonals all meet the water. Over the plane none.
constexpr double kSkyAwayFromTheLimbCells = 1.5;
void waterGridAwayFromTheLimb(const OceanFrameUniforms& frame, const float* vertices, size_t count,
                              const float cell[2], std::vector<uint8_t>& away);

// How many of the four wave patches, from the first, the water's shader
// draws slopes of where every pixel's footprint is at least `footprintM`:
// it fades a patch out as its texels (side / fftTexels) grow finer than the
// pixel, to nothing at a third of a pixel. The patches after the count are
// faded out in every pixel.
int wavePatchesShown(double footprintM, const float gridSizesM[4], int fftTexels);

}  // namespace KST
