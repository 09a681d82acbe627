// overlays.cpp: the screen overlays as scene objects on the globe's screen
// layer: elevation profile, compass rose, navigation ball with its pointer,
// the safe-area mask and the map-preview picture.
//
// Sections
//   1. Shared: the globe, the viewport, placement
//   2. Elevation profile
//   3. Compass rose and navigation ball
//   4. Safe area and map preview
//   5. The overlays as rows
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <osg/GL>

#include "animation/animation.h"
#include "export/frame_composition.h"
#include "export/freeimage_calls.h"
#include "export/overlay_layout.h"
#include "export/scene/export_scene.h"
#include "files/files.h"
#include "globe/earth.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "platform/platform.h"
#include "project/frame_view.h"
#include "scene/image.h"
#include "scene/object.h"
#include "scene/object3d.h"

// Starts at 1 so that the first draw builds the layers, and drawElevationProfile clears it. Layers
// are rebuilt only when it is set, so a change of route, terrain or profile colours has to set it.
int32_t elevationProfileDirty = 1;

namespace {

// ---- 1. Shared -------------------------------------------------------------------------------

OverlayServices gOverlayServices;

// The project's video size is the default; the render service, where installed, may replace both
// values.
void viewportSize(int* w, int* h) {
    *w = projectHeader.videoWidth, *h = projectHeader.videoHeight;
    if (exportServices().renderViewportSize) exportServices().renderViewportSize(w, h);
}

// While an export or a thumbnail renders, vertical positions follow the video's pixel aspect.
bool exportingFrames() { return sequenceRenderActive() == 1 && animationRenderBusy == 1; }

void addToGlobe(KST::Object* object) {
    if (KST::theEarth && object) KST::theEarth->addObject(object);
}

// Takes the object off the globe and deletes it; the pointer is cleared.
template <typename T>
void removeOverlayObject(T*& object) {
    // The globe lets go of the object before it is deleted, so it holds no dangling pointer.
    // Clearing the caller's pointer makes a repeated call do nothing.
    if (!object) return;
    if (KST::theEarth) KST::theEarth->removeObject(object);
    delete object;
    object = nullptr;
}

// On the screen layer longitude and latitude carry pixels: x from the left and y from the bottom.
void placeObject(KST::Object* object, const OverlayPlacement& p) {
    object->setLongitude(p.x);
    object->setLatitude(p.y);
    object->setScale(p.scale);
}

// The colour is packed as 0xAARRGGBB: 0x80FF4000 gives alpha 128, red 255, green 64, blue 0.
void splitColour(uint32_t argb, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    *a = uint8_t(argb >> 24), *r = uint8_t(argb >> 16), *g = uint8_t(argb >> 8), *b = uint8_t(argb);
}

// ---- 2. Elevation profile ----------------------------------------------------------------------

constexpr size_t kProfileBytes = size_t(kProfileWidth) * kProfileHeight * 4;
// The mask covers the chart alone, not the whole picture, so its rows are 820 pixels wide and its
// coordinates start at the chart's corner.
constexpr size_t kMaskBytes = size_t(kProfileColumns) * kProfileRows * 4;
constexpr int kProfileFontHeight = -19;

// Settings of the profile in the project header, under their meaning.
struct ProfileSettings {
    // 0 shows no profile, 2 marks the position with a narrow strip and 3 gives the travelled part
    // a rim; other values fill the travelled part plainly.
    int type;
    uint32_t font, outline, background, box, lines, ahead, travelled;
    bool scaleShown, currentShown, coordinatesShown, shadow;
    int coordinateFormat, posX, posY, size;
};

ProfileSettings profileSettings() {
    const ProjectHeader& h = projectHeader;
    ProfileSettings s{};
    s.type = uint16_t(h.profileOption2450);
    s.font = h.profileColours[0], s.outline = h.profileColours[1], s.background = h.profileColours[2];
    s.box = h.profileColours[3], s.lines = h.profileColours[4], s.ahead = h.profileColours[5];
    s.travelled = h.profileColours[6];
    s.scaleShown = uint16_t(h.profileOption2480) == 1, s.currentShown = uint16_t(h.profileOption2482) == 1;
    s.coordinatesShown = h.profileOption2484 == 1, s.coordinateFormat = h.pad2485;
    s.posX = uint16_t(h.elevationProfileX), s.posY = uint16_t(h.elevationProfileY);
    s.size = h.elevationProfileSize, s.shadow = h.profileOption2491 != 0;
    return s;
}

// Every setting takes part in the comparison. A field added to ProfileSettings must be added here
// too, or a change to it would leave the old picture standing.
bool sameProfileSettings(const ProfileSettings& a, const ProfileSettings& b) {
    const auto fields = [](const ProfileSettings& s) {
        return std::tie(s.type, s.font, s.outline, s.background, s.box, s.lines, s.ahead, s.travelled, s.scaleShown,
                        s.currentShown, s.coordinatesShown, s.shadow, s.coordinateFormat, s.posX, s.posY, s.size);
    };
    return fields(a) == fields(b);
}

// What a frame's picture of the profile is drawn from besides its layers:
// the picture stays as it is while these stay.
struct ProfileFrameKey {
    ProfileSettings settings{};
    // profileColumnAt returns 0 to 819, so -1 matches no real column and forces a redraw.
    int column = -1;
    double lon = 0, lat = 0;   // the route's position under the column, for the coordinates
};

// The layers are drawn on a route change and composed over the base there:
// each of the chart's columns shows the base with the ahead or the travelled
// layer over it (or, for the marker, the travelled over the ahead), so that
// a frame copies columns instead of blending the layers again.
struct ProfileOverlay {
    KST::Image* image = nullptr;
    // Handed to the image once, when it is created. Later frames change the content and call
    // markDirty, so the picture has to stay in this buffer at the same size.
    std::vector<uint8_t> pixels;                 // what the image shows
    std::vector<uint8_t> base, travelled, ahead; // built on a route change; the layers then composed over the base
    std::vector<uint8_t> travelledOverAhead;     // the travelled layer over the composed ahead
    std::vector<uint8_t> mask;
    float heights[kProfileColumns] = {};
    ProfileScale scale;
    bool pathEmpty = true;
    GuiFont font{};
    bool fontOpen = false;
    ProfileFrameKey drawn;                       // the picture's inputs; column -1: to be drawn
};
ProfileOverlay profile;

ImageView viewOf(std::vector<uint8_t>& rgba) { return {rgba.data(), kProfileWidth, kProfileHeight, kProfileWidth}; }

// Opened on first use and then kept, also when the overlay is removed and built again.
GuiFont* profileFont() {
    if (!profile.fontOpen) {
        initFontSystem();
        GuiFontSpec spec{kProfileFontHeight, 400, 0, {}};
        std::memcpy(spec.faceName, u"Tahoma", sizeof(u"Tahoma"));
        createGuiFont(&profile.font, spec);
        profile.fontOpen = true;
    }
    return &profile.font;
}

void drawProfileText(ImageView view, const char16_t* text, int x, int y, uint32_t flags, const ProfileSettings& s) {
    // The alpha of both colours lands in a and is not used; text and outline take only red, green
    // and blue.
    uint8_t r, g, b, a, orr, og, ob;
    splitColour(s.font, &r, &g, &b, &a);
    splitColour(s.outline, &orr, &og, &ob, &a);
    drawTextIntoRgba(view, text, profileFont(), x, y, r, g, b, orr, og, ob, 1, 2, flags);
}

std::u16string metresText(int metres) {
    char text[24];
    std::snprintf(text, sizeof text, "%dm", metres);
    return utf8ToUtf16(text);
}

// True height of the terrain at a position: the terrain's own height where
// the program gives it, else the exaggerated height divided back (nothing to
// divide back at an exaggeration of 0).
double profileHeightAt(double lon, double lat) {
    if (gOverlayServices.trueTerrainHeightAt) return gOverlayServices.trueTerrainHeightAt(lon, lat);
    const int exaggeration = uint16_t(projectHeader.terrainOption3000);
    if (exaggeration > 0 && animationServices().terrainHeightAt)
        return trueTerrainHeight(animationServices().terrainHeightAt(lon, lat), exaggeration);
    return 0.0;
}

// True guarantees at least one sample and a non-null position array, so callers may index it
// without further tests. The profile follows route 0 alone.
bool routeZeroPath(RoutePathSamples* path) {
    return animationServices().routePathSamples && animationServices().routePathSamples(0, path) &&
           path->count > 0 && path->position;
}

void sampleProfileHeights() {
    RoutePathSamples path;
    profile.pathEmpty = !routeZeroPath(&path);
    // The start values bound the result: the minimum cannot exceed 10000 and the maximum cannot
    // fall below 0, even when all the ground lies below sea level.
    double minimum = 10000.0, maximum = 0.0;
    for (int j = 0; j < kProfileColumns; ++j) {
        double h = 0;
        if (!profile.pathEmpty) {
            const int sample = profileSampleOfColumn(j, path.count);
            // A sample takes three values in the array, longitude first and latitude second.
            h = profileHeightAt(path.position[3 * sample], path.position[3 * sample + 1]);
            minimum = std::min(minimum, h), maximum = std::max(maximum, h);
        }
        profile.heights[j] = float(h);
    }
    // Without a path the range is 0 to 99. Its span passes at 99 + 40 < 200, so the empty chart is
    // labelled 0, 50, 100, 150 and 200 m.
    if (profile.pathEmpty) minimum = 0, maximum = 99;
    profile.scale = profileScaleFor(minimum, maximum);
}

void drawGridLines(std::vector<uint8_t>& layer, uint32_t colour, bool halfAlpha) {
    uint8_t r, g, b, a;
    splitColour(colour, &r, &g, &b, &a);
    // The base carries the lines at full alpha, the layers at half, so that the grid still shows
    // across the fills but more faintly.
    if (halfAlpha) a /= 2;
    for (int y : kProfileGridY) drawLineRgba(viewOf(layer), kProfileChartX, y, kProfileColumns, 1, r, g, b, a);
}

void tintMask(std::vector<uint8_t>& layer, uint32_t colour, int y, int shift) {
    uint8_t r, g, b, a;
    splitColour(colour, &r, &g, &b, &a);
    compositeTintedMaskRgba(profile.mask.data(), viewOf(layer), kProfileChartX, y, kProfileColumns, kProfileRows, r,
                            g, b, a, shift);
}

// The chart's rectangle of `layer` over `under`, a copy of it.
std::vector<uint8_t> chartOver(const std::vector<uint8_t>& under, const std::vector<uint8_t>& layer) {
    // A copy is changed, so `under` stays usable for the next composition. Outside the chart the
    // result equals `under`, which is why whole rows of labels and background survive.
    std::vector<uint8_t> composed = under;
    compositeRgbaOver(layer.data(), viewOf(composed), kProfileChartX, kProfileChartY, kProfileColumns, kProfileRows);
    return composed;
}

// The layers become the base with each over the chart (the over law per pixel,
// as a frame composed them column by column before).
void composeProfileLayers() {
    // The order matters because the members are overwritten. travelledOverAhead needs the raw
    // travelled layer, so it is made before travelled is replaced, and the composed ahead is
    // stored last. Afterwards the members hold finished pictures, no longer bare layers.
    std::vector<uint8_t> ahead = chartOver(profile.base, profile.ahead);
    profile.travelledOverAhead = chartOver(ahead, profile.travelled);
    profile.travelled = chartOver(profile.base, profile.travelled);
    profile.ahead = std::move(ahead);
}

// Columns [x, x + w) of the chart's rows from `from` into the picture.
void copyChartColumns(const std::vector<uint8_t>& from, int x, int w) {
    // w is clipped against the already corrected x, so the copy cannot run past the picture's
    // right edge. A width of 0, as at column 0 of the travelled part, copies nothing.
    x = std::max(x, 0), w = std::min(w, kProfileWidth - x);
    if (w <= 0) return;
    for (int y = kProfileChartY; y < kProfileChartY + kProfileRows; ++y) {
        const size_t at = (size_t(y) * kProfileWidth + size_t(x)) * 4;
        std::memcpy(profile.pixels.data() + at, from.data() + at, size_t(w) * 4);
    }
}

void buildProfileLayers(const ProfileSettings& s) {
    // Sampling comes first, because the labels need the scale and the mask needs both scale and
    // heights.
    sampleProfileHeights();
    uint8_t r, g, b, a;
    std::fill(profile.base.begin(), profile.base.end(), 0);
    splitColour(s.background, &r, &g, &b, &a);
    fillRectRgba(viewOf(profile.base), 0, 0, kProfileWidth, kProfileHeight, r, g, b, a);
    splitColour(s.box, &r, &g, &b, &a);
    fillRectRgba(viewOf(profile.base), kProfileChartX, kProfileChartY, kProfileColumns, kProfileRows, r, g, b, a);
    drawGridLines(profile.base, s.lines, false);
    // Step 0 is the bottom label: base 110 and step 25 give 110, 135, 160, 185 and 210 m.
    if (s.scaleShown)
        for (int k = 0; k < 5; ++k)
            drawProfileText(viewOf(profile.base), metresText(profile.scale.base + k * profile.scale.step).c_str(),
                            kProfileLabelX, kProfileLabelY[k], 0x1000, s);
    std::fill(profile.mask.begin(), profile.mask.end(), 0);
    const ImageView maskView{profile.mask.data(), kProfileColumns, kProfileRows, kProfileColumns};
    // Each column becomes a white line rising from the mask's bottom row by its fill height. The
    // mask holds only the terrain's shape; tintMask gives it a colour for each layer.
    for (int j = 0; j < kProfileColumns; ++j)
        drawFractionalLineRgba(maskView, j, kProfileRows - 1, 1.0f,
                               float(profileFillHeight(profile.heights[j], profile.scale)), 255, 255, 255, 255);
    // Both still hold the pictures composed by the previous build, so they must be emptied before
    // new fills are drawn.
    std::fill(profile.travelled.begin(), profile.travelled.end(), 0);
    std::fill(profile.ahead.begin(), profile.ahead.end(), 0);
    if (s.type == 3) {
        // The travelled colour is laid down five times, two rows higher and shifted to both sides.
        // The ahead colour then covers the shape at its true place, leaving the first colour as a
        // rim; swapping the two steps would hide the fill.
        for (int shift : {-2, 2, -1, 1, 0}) tintMask(profile.travelled, s.travelled, kProfileChartY - 2, shift);
        tintMask(profile.travelled, s.ahead, kProfileChartY, 0);
    } else {
        tintMask(profile.travelled, s.travelled, kProfileChartY, 0);
    }
    tintMask(profile.ahead, s.ahead, kProfileChartY, 0);
    drawGridLines(profile.travelled, s.lines, true);
    drawGridLines(profile.ahead, s.lines, true);
    composeProfileLayers();
}

// Draws the frame's picture of the profile; false when it is the one drawn
// last (nothing to hand to the globe again).
bool drawElevationProfile(const ProfileSettings& s) {
    if (s.type == 0) return false;
    if (elevationProfileDirty) {
        buildProfileLayers(s);
        elevationProfileDirty = 0;
        // New layers need a new picture even if the column and settings are unchanged, so the
        // remembered key is invalidated.
        profile.drawn.column = -1;
    }
    const int k = profileColumnAt(trackPositionState.routeDrawPos[0]);
    RoutePathSamples path;
    // The path is filled only when coordinates are shown, so each later use of it depends on this
    // flag.
    const bool coordinates = s.coordinatesShown && routeZeroPath(&path);
    const int sample = coordinates ? profileSampleOfColumn(k, path.count) : 0;
    // With coordinates off, the position stays 0 in the key, so it cannot cause a redraw by
    // itself.
    const ProfileFrameKey key{s, k, coordinates ? path.position[3 * sample] : 0.0,
                              coordinates ? path.position[3 * sample + 1] : 0.0};
    // Exact comparison of the doubles is intended: the same sample yields the same values, and a
    // difference means other text.
    if (key.column == profile.drawn.column && sameProfileSettings(key.settings, profile.drawn.settings) &&
        key.lon == profile.drawn.lon && key.lat == profile.drawn.lat)
        return false;
    profile.drawn = key;
    // Ahead over the whole chart; the travelled part (or the marker) over it.
    profile.pixels = profile.ahead;
    const ImageView view = viewOf(profile.pixels);
    // The marker is two columns wide and the chart ends at x 930, so the last column is pinned to
    // 928; 110 + 819 would put half of it outside. In the other types columns 0 to k - 1 show the
    // travelled layer.
    if (s.type == 2)
        copyChartColumns(profile.travelledOverAhead, k >= kProfileColumns - 1 ? 928 : kProfileChartX + k, 2);
    else
        copyChartColumns(profile.travelled, kProfileChartX, k);
    const double h = profile.heights[k];
    if (s.currentShown) {
        // The same law as profileFillHeight but without its clamp; the max guards against dividing
        // by 0.
        const int v = int((h - profile.scale.base) * 199.0 / std::max(profile.scale.range, 1));
        // The label moves more slowly than the column so that it stays inside the picture: x is
        // 145 at column 0 and 819 - 69 + 145 = 895 at column 819. It rises with the terrain, from
        // y 200 at the base height.
        drawProfileText(view, metresText(int(h)).c_str(), k - k * 70 / kProfileColumns + 145, 200 - v, 0x800, s);
    }
    if (coordinates) {
        // One buffer serves both texts, so the longitude is drawn before the latitude overwrites
        // it. Row 228 is the first below the chart.
        char16_t text[64];
        formatLongitudeTextAs(text, key.lon, int16_t(s.coordinateFormat));
        drawProfileText(view, text, 755, 228, 0x1000, s);
        formatLatitudeTextAs(text, key.lat, int16_t(s.coordinateFormat));
        drawProfileText(view, text, 930, 228, 0x1000, s);
    }
    return true;
}

void placeProfile(const ProfileSettings& s) {
    int w = 0, h = 0;
    viewportSize(&w, &h);
    placeObject(profile.image,
                profilePlacement(s.posX, s.posY, s.size, w, h, exportingFrames(), int(projectHeader.pixelAspect)));
    profile.image->setCastsShadow(s.shadow);
}

}  // namespace

void removeElevationProfileOverlay() {
    removeOverlayObject(profile.image);
    // Empty pixels tell updateElevationProfileOverlay to build everything again, and they are
    // dropped after the image that shows them.
    profile.pixels.clear();
    profile.drawn.column = -1;
}

void updateElevationProfileOverlay() {
    const ProfileSettings s = profileSettings();
    if (s.type == 0) {
        removeElevationProfileOverlay();
        return;
    }
    if (profile.image && !profile.pixels.empty()) {
        // Placement is renewed on every update, since the viewport and the export state can change
        // while the picture stays the same.
        placeProfile(s);
        if (drawElevationProfile(s)) profile.image->markDirty();
        return;
    }
    removeElevationProfileOverlay();
    // buildProfileLayers fills these buffers in place and does not size them, so they are
    // allocated before the first draw.
    profile.base.assign(kProfileBytes, 0), profile.travelled.assign(kProfileBytes, 0);
    profile.ahead.assign(kProfileBytes, 0), profile.mask.assign(kMaskBytes, 0);
    elevationProfileDirty = 1;
    profile.image = static_cast<KST::Image*>(KST::createImageWithFlag(nullptr, u"", 0));
    if (!profile.image) return;
    // Must run before setPixels, because pixels is empty until the first draw. The dirty flag set
    // above ensures that it does draw.
    drawElevationProfile(s);
    if (!profile.image->setPixels(profile.pixels.data(), kProfileWidth, kProfileHeight, GL_RGBA, GL_RGBA,
                                  GL_UNSIGNED_BYTE)) {
        removeElevationProfileOverlay();
        return;
    }
    profile.image->setReceivesShadow(false);
    placeProfile(s);
    // The profile, safe area and map preview take -1000, -1001 and -1002, so no two of them share
    // a plane.
    profile.image->setAltitude(-1000);
    // The profile is drawn with row 0 at the top, so it is turned over. The map preview keeps
    // FreeImage's bottom-up rows and needs no turn.
    profile.image->setRotationX(180);
    profile.image->setAlpha(1.0);
    profile.image->setPickable(false);
    addToGlobe(profile.image);
}

const float* elevationProfileHeights() { return profile.image ? profile.heights : nullptr; }
const uint8_t* elevationProfilePixels() { return profile.pixels.empty() ? nullptr : profile.pixels.data(); }

// ---- 3. Compass rose and navigation ball -----------------------------------------------------

namespace {

constexpr double kOverlayModelAltitude = -2500;

struct ModelOverlays {
    KST::Object3D* rose = nullptr;
    // The kind the rose was last built for; a different kind in the project forces a reload.
    int roseMode = 0;
    KST::Object3D* ball = nullptr;
    KST::Object3D* pointer = nullptr;
};
ModelOverlays models;

std::u16string systemObjectFolder() {
    std::u16string folder = gOverlayServices.dataFolder ? gOverlayServices.dataFolder() : u"";
    return folder + u"3dpool/objects/system/";
}

// A model whose textures lie in its style folder: the copy of the model kept
// there is loaded when it exists (textures are read beside the model), else
// the model itself.
KST::Object3D* loadStyledModel(const std::u16string& modelFolder, const std::u16string& styleFolder,
                               const std::u16string& fileName) {
    std::u16string path = modelFolder + styleFolder + fileName;
    std::error_code ec;
    // The error code overload does not throw: a missing folder simply counts as no file and leads
    // to the plain model.
    if (!std::filesystem::is_regular_file(nativePath(path), ec)) path = modelFolder + fileName;
    return static_cast<KST::Object3D*>(KST::createObject3D(nullptr, path.c_str()));
}

void prepareModel(KST::Object3D* model) {
    model->setCastsShadow(false);
    model->setReceivesShadow(false);
    model->setAltitude(kOverlayModelAltitude);
    model->setBackfaceCulling(true);
    model->setCastsShadow(true);
    model->setReceivesShadow(true);
}

void placeModel(KST::Object* model, int posX, int posY, int size, double radius) {
    int w = 0, h = 0;
    viewportSize(&w, &h);
    placeObject(model,
                modelPlacement(posX, posY, size, radius, w, h, exportingFrames(), int(projectHeader.pixelAspect)));
}

void placeRose() {
    const ProjectHeader& h = projectHeader;
    placeModel(models.rose, h.compassRoseX, h.compassRoseY, h.compassRoseSize, models.rose->getRadius());
    // The opacity is stored in percent: 50 becomes an alpha of 0.5.
    models.rose->setAlpha(h.compassRoseOpacity / 100.0);
}

void orientRose() {
    double lat = 0, lon = 0, range = 0, heading = 0, pitch = 0, roll = 0;
    KST::getCameraViewpointClamped(&lat, &lon, &range, &heading, &pitch, &roll);
    const RoseOrientation o = compassRoseOrientation(heading, pitch);
    models.rose->setRotationX(o.x);
    models.rose->setRotationY(o.y);
    models.rose->setRotationZ(o.z);
}

void placeBall() {
    const ProjectHeader& h = projectHeader;
    const double radius = models.ball->getRadius();
    placeModel(models.ball, h.navigationBallX, h.navigationBallY, h.navigationBallSize, radius);
    // The pointer takes the ball's radius, not its own, so that both get the same scale and keep
    // fitting together.
    if (models.pointer) placeModel(models.pointer, h.navigationBallX, h.navigationBallY, h.navigationBallSize, radius);
}

}  // namespace

void removeCompassRose() { removeOverlayObject(models.rose); }

void updateCompassRose() {
    const int mode = projectHeader.compassRoseKind;
    if (mode == 0) {
        removeCompassRose();
        return;
    }
    // Drops the model of the former kind so that the block below loads the new one.
    if (mode != models.roseMode) {
        models.roseMode = mode;
        removeCompassRose();
    }
    if (!models.rose) {
        const std::u16string name = mode == 2 ? u"kompassrose_eng" : u"kompassrose";
        models.rose = loadStyledModel(systemObjectFolder() + name + u"/", u"style1/", name + u".clw");
        // The pointer stays null after a failed load, so the next update tries again.
        if (!models.rose) return;
        prepareModel(models.rose);
        placeRose();
        models.rose->setPickable(false);
        models.rose->setDepthTest(true);
        addToGlobe(models.rose);
    }
    // Repeated on every refresh, so changes of position, size, opacity and camera show without
    // reloading the model.
    placeRose();
    orientRose();
}

void removeNavigationBall() {
    removeOverlayObject(models.pointer);
    removeOverlayObject(models.ball);
}

void updateNavigationBall() {
    const ProjectHeader& h = projectHeader;
    if (h.navigationBallKind < 1) {
        removeNavigationBall();
        return;
    }
    // Kind and mark are read only while the models are built, so a change of either shows after
    // removeNavigationBall and the next update.
    if (!models.ball) {
        const std::u16string folder = systemObjectFolder() + u"naviearthball/";
        const std::u16string style = u"style" + utf8ToUtf16(std::to_string(h.navigationBallKind)) + u"/";
        // The mark choice counts from 0 ("Point"); its models from 1.
        const std::u16string pointer =
            u"naviearthball_pointer" + utf8ToUtf16(std::to_string(h.navigationBallStyle + 1)) + u".clw";
        models.ball = loadStyledModel(folder, style, u"naviearthball.clw");
        models.pointer = static_cast<KST::Object3D*>(KST::createObject3D(nullptr, (folder + pointer).c_str()));
        // The two exist together or not at all. Neither is on the globe yet, so a plain delete is
        // enough, and deleting a null pointer does nothing.
        if (!models.ball || !models.pointer) {
            delete models.ball, delete models.pointer;
            models.ball = models.pointer = nullptr;
            return;
        }
        for (KST::Object3D* m : {models.ball, models.pointer}) prepareModel(m);
        placeBall();
        models.pointer->setAlpha(h.navigationBallOpacity / 100.0);
        for (KST::Object3D* m : {models.ball, models.pointer}) {
            m->setPickable(false);
            m->setDepthTest(true);
            addToGlobe(m);
        }
    }
    placeBall();
    double lat = 0, lon = 0, range = 0, heading = 0, pitch = 0, roll = 0;
    KST::getCameraViewpoint(&lat, &lon, &range, &heading, &pitch, &roll);
    flatMapToGeo(&lon, &lat);
    // The camera position is split over the two models: the ball turns by the longitude and the
    // pointer by the latitude. At longitude 10 and latitude 50 the ball gets Y -10 and the pointer
    // X -50.
    models.ball->setRotationX(0), models.ball->setRotationY(-lon), models.ball->setRotationZ(0);
    if (models.pointer) models.pointer->setRotationX(-lat), models.pointer->setRotationY(0), models.pointer->setRotationZ(0);
}

KST::Object* overlayModel(int which) {
    switch (which) {
        case 0: return models.rose;
        case 1: return models.ball;
        case 2: return models.pointer;
        default: return nullptr;
    }
}

// ---- 4. Safe area and map preview ------------------------------------------------------------

namespace {

struct PictureOverlay {
    KST::Image* image = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};
PictureOverlay safeArea;
PictureOverlay mapPreview;

constexpr int kPreviewWidth = 384, kPreviewHeight = 192;

bool safeAreaWanted() {
    // The mask is an editing aid: it shows in the camera track view while no sequence renders, or
    // during the realtime preview whatever the view.
    if (programSettings.showSafeArea != 1) return false;
    return (frameShowsCameraTrack() && sequenceRenderActive() == 0) || realtimePreviewPlaying == 1;
}

void removePicture(PictureOverlay& o) {
    removeOverlayObject(o.image);
    o.pixels.clear();
    o.width = o.height = 0;
}

// Builds a screen-fixed picture of the overlay's pixels; false (nothing kept) on failure.
bool showPicture(PictureOverlay& o) {
    // The caller fills pixels, width and height first. On failure removePicture clears them all,
    // so the next update starts afresh.
    o.image = static_cast<KST::Image*>(KST::createImageWithFlag(nullptr, u"", 0));
    if (!o.image ||
        !o.image->setPixels(o.pixels.data(), o.width, o.height, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE)) {
        removePicture(o);
        return false;
    }
    o.image->setCastsShadow(false);
    o.image->setReceivesShadow(false);
    return true;
}

}  // namespace

void removeSafeAreaOverlay() { removePicture(safeArea); }

void updateSafeAreaOverlay() {
    if (!safeAreaWanted()) {
        removeSafeAreaOverlay();
        return;
    }
    int w = 0, h = 0;
    viewportSize(&w, &h);
    // Only the size is compared, so a new band percentage appears once the overlay has been
    // removed and drawn again.
    if (safeArea.image && !safeArea.pixels.empty() && safeArea.width == w && safeArea.height == h) return;
    removeSafeAreaOverlay();
    if (w <= 0 || h <= 0) return;
    safeArea.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    safeArea.width = w, safeArea.height = h;
    drawSafeAreaMask(safeArea.pixels.data(), w, h, programSettings.safeAreaPercent);
    if (!showPicture(safeArea)) return;
    safeArea.image->setLongitude(w / 2.0);
    safeArea.image->setLatitude(h / 2.0);
    safeArea.image->setAltitude(-1001);
    // One percent larger than the viewport and centred on it, so the mask's outer edge falls
    // outside the frame.
    safeArea.image->setScale(1.01);
    safeArea.image->setPickable(false);
    addToGlobe(safeArea.image);
}

const uint8_t* safeAreaPixels(int* width, int* height) {
    if (width) *width = safeArea.width;
    if (height) *height = safeArea.height;
    return safeArea.pixels.empty() ? nullptr : safeArea.pixels.data();
}

void removeMapPreviewOverlay() { removePicture(mapPreview); }

void updateMapPreviewOverlay() {
    int w = 0, h = 0;
    viewportSize(&w, &h);
    // The picture is loaded once and kept; later updates only place it again.
    if (!mapPreview.image) {
        char16_t path[1024] = {};
        if (!gOverlayServices.mapPreviewPath ||
            !gOverlayServices.mapPreviewPath(projectHeader.mapLayers[0].name, path, 1024))
            return;
        const FreeImageCalls* fi = freeImageCalls();
        if (!fi) return;
        const std::string file = nativePath(path).string();
        FIBITMAP* loaded = fi->FreeImage_Load(fi->FreeImage_GetFileType(file.c_str(), 0), file.c_str(), 0);
        // Each step runs only if the one before gave a bitmap, so a failure at any point ends with
        // a null `sized` and no pixels.
        FIBITMAP* rgb = loaded ? fi->FreeImage_ConvertTo24Bits(loaded) : nullptr;
        FIBITMAP* sized =
            rgb ? fi->FreeImage_Rescale(rgb, kPreviewWidth, kPreviewHeight, FILTER_BILINEAR) : nullptr;
        if (sized) {
            mapPreview.width = kPreviewWidth, mapPreview.height = kPreviewHeight;
            mapPreview.pixels.assign(size_t(kPreviewWidth) * kPreviewHeight * 4, 255);
            for (int i = 0; i < kPreviewHeight; ++i) {
                // FreeImage stores pixels as blue, green, red, so red and blue change places here.
                // Alpha keeps the 255 given by assign.
                const uint8_t* line = fi->FreeImage_GetScanLine(sized, i);
                uint8_t* out = &mapPreview.pixels[size_t(i) * kPreviewWidth * 4];
                for (int x = 0; x < kPreviewWidth; ++x)
                    out[4 * x] = line[3 * x + 2], out[4 * x + 1] = line[3 * x + 1], out[4 * x + 2] = line[3 * x];
            }
        }
        // All three are separate bitmaps, so each one that was made is released, also after a
        // partial failure.
        for (FIBITMAP* b : {sized, rgb, loaded})
            if (b) fi->FreeImage_Unload(b);
        if (mapPreview.pixels.empty() || !showPicture(mapPreview)) return;
        mapPreview.image->setAltitude(-1002);
        mapPreview.image->setAlpha(1.0);
        mapPreview.image->setPickable(false);
        addToGlobe(mapPreview.image);
    }
    OverlayPlacement p = overlayPosition(85, 85, w, h, exportingFrames(), int(projectHeader.pixelAspect));
    // The same law as modelPlacement with size 50 and radius 100: a viewport 1440 wide gives 2 x
    // 10000 / 20000 = 1.
    p.scale = (w / 720.0) * 100 * 100 / 20000.0;
    placeObject(mapPreview.image, p);
}

void setOverlayServices(const OverlayServices& services) { gOverlayServices = services; }
const OverlayServices& overlayServices() { return gOverlayServices; }

// ---- 5. The overlays as rows -------------------------------------------------------------------

namespace {

// In the order each frame refreshes them. The map preview has no row: nothing shows it.
constexpr uint8_t kFramesStillsOutOfPicker = kOverlayInFrames | kOverlayInStills | kOverlayHiddenByPicker;
// The safe area carries only the frames flag, so unlike its neighbours it is not marked for stills
// or for hiding by the picker.
const ExportOverlay kGlobeOverlays[] = {
    {"elevation profile", updateElevationProfileOverlay, removeElevationProfileOverlay, kFramesStillsOutOfPicker},
    {"safe area", updateSafeAreaOverlay, removeSafeAreaOverlay, kOverlayInFrames},
    {"navigation ball", updateNavigationBall, removeNavigationBall, kFramesStillsOutOfPicker},
    {"compass rose", updateCompassRose, removeCompassRose, kFramesStillsOutOfPicker},
};

}  // namespace

// The rows point into a static table, so they stay valid for the whole run and the receiver must
// not free them.
ExportOverlayRows globeExportOverlays() { return {kGlobeOverlays, int(std::size(kGlobeOverlays))}; }
