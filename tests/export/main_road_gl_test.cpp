// The main road end to end under Xvfb: a project with one route of four
// towns (two stopovers with stays and fading pauses), a head model, a route
// line of its own, compass rose, navigation ball, elevation profile and an
// automatic camera track is saved, loaded back and exported through the real
// globe over the demo base map into an H.264 MP4, a DV AVI and a PNG
// sequence, which are read back; the head model and the line show in them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/movie_check.h"
#include "export/overlay_layout.h"
#include "files/message_boxes.h"
#include "files/project_file.h"
#include "project/globe_objects.h"
#include "project/header_fields.h"
#include "maps/routeline/routeline.h"
#include "main_road_scene.h"
#include "scene/catalogue/catalogue_scene.h"
#include "scene/image.h"
#include "globe/routes/routes_program.h"
#include "scene/scene_object_services.h"

namespace {

using main_road::earth;

constexpr double kRouteLineWidth = 5000.0;   // metres at every camera range
constexpr double kHeadModelBase = 60.0;      // the plane's base scale: about five times its radius

// Spread of the luma of a B,G,R or R,G,B picture.
double lumaSpread(const std::vector<uint8_t>& pixels) {
    double sum = 0, sum2 = 0;
    const size_t n = pixels.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        const double y = (pixels[3 * i] + 2.0 * pixels[3 * i + 1] + pixels[3 * i + 2]) / 4.0;
        sum += y, sum2 += y * y;
    }
    const double mean = sum / double(n);
    return std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
}

// What the program's start-up joins for a project's scene objects: the route
// objects with the route line's curve, the catalogue's models built on the
// globe by the project loader, and the posing's operations on them.
void joinSceneObjects(KST::Earth* globe) {
    ProjectServices p = projectServices();
    KST::installRoutes(p);
    setProjectServices(p);
    CatalogueGlobe g{};
    g.earth = globe;
    g.addObjectToGlobe = [](KST::Earth* e, KST::Object* o) { e->addObject(o); };
    g.removeObjectFromGlobe = [](KST::Earth* e, KST::Object* o) { return e->removeObject(o); };
    setCatalogueGlobe(g);
    GlobeObjectServices objects = globeObjectServices();
    objects.loadPoolObject = &loadProjectPoolObject;
    objects.addObject = [](KST::Object* o) { earth()->addObject(o); };
    setGlobeObjectServices(objects);
    SceneObjectServices o{};
    KST::fillSceneObjectServices(o, globe);
    setSceneObjectServices(o);
}

void leaveSceneObjects() {
    setSceneObjectServices(SceneObjectServices{});
    setProjectFileServices(ProjectFileServices{});
    setGlobeObjectServices(GlobeObjectServices{});
    setCatalogueGlobe(CatalogueGlobe{});
    setProjectServices(ProjectServices{});
    // The globe took its registered models with it.
    for (KST::Object*& o : headObjectNodes) o = nullptr;
}

// Pixels of an R,G,B picture (`width` wide) inside [x0, x1) x [y0, y1) that `match`.
template <typename Match>
int countPixels(const std::vector<uint8_t>& rgb, int width, int x0, int y0, int x1, int y1, Match match) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            n += match(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}
// The route line's yellow (the fresh slot's first colour) and the plane's red wings.
bool lineYellow(int r, int g, int b) { return r > 200 && g > 200 && b < 90; }
bool wingRed(int r, int g, int b) { return r > 70 && 2 * g < r && 2 * b < r; }

// The project is saved and loaded back into the globe opened at the video
// size, which builds the head model; the route object is made as the program makes it.
class MainRoadTest : public ::testing::Test {
protected:
    MainRoadTest(int width, int height) : width_(width), height_(height) {}
    void SetUp() override {
        folder_ = scratchFolder("export_main_road");
        main_road::makeProject(width_, height_, 1);
        main_road::addHeadModelAndLine(kHeadModelBase);
        const std::u16string projectFile = programPath(folder_ / u8"Reise \u00fcber Land.prj");
        ASSERT_EQ(writeProjectFile(projectFile.c_str()), ProjectFileStatus::ok);
        ASSERT_TRUE(scene_.open(width_, height_)) << scene_.failure();
        joinSceneObjects(earth());
        std::memset(&projectHeader, 0, sizeof projectHeader);
        ASSERT_EQ(loadProject(projectFile.c_str(), 0), 0) << "the saved project loads back";
        ASSERT_EQ(trackCount(0), 4);
        ASSERT_NE(headObjectNodes[0], nullptr) << "the head model loads from the build's object packages";
        // As the program opens a project: its route object, then the line's styles.
        route_ = dynamic_cast<KST::Itinerary*>(KST::createItinerary(earth()));
        ASSERT_NE(route_, nullptr);
        routeObjects[0] = route_;
        earth()->addObject(route_);
        rebuildAllRouteLineVisuals();
        // The width the program's frame settings give a route line.
        route_->setLineWidth(kRouteLineWidth);
        MessageBoxServices boxes = messageBoxServices();
        boxes.messageRequester = [](const char16_t* text, int) {
            ADD_FAILURE() << utf16ToUtf8(text);
            return 0;
        };
        setMessageBoxServices(boxes);
        ASSERT_EQ(totalAnimationFrames(), frames_);
        scene_.warmUp();
    }
    void TearDown() override {
        if (route_) {
            routeObjects[0] = nullptr;
            earth()->removeObject(route_);
            delete route_;
        }
        scene_.close();
        leaveSceneObjects();
        std::filesystem::remove_all(folder_);
    }

    int width_, height_;
    std::filesystem::path folder_;
    main_road::Scene scene_;
    KST::Itinerary* route_ = nullptr;
    const int frames_ = main_road::projectFrames(1);
};

class MainRoadHd : public MainRoadTest {
protected:
    MainRoadHd() : MainRoadTest(640, 360) {}
};
class MainRoadPal : public MainRoadTest {
protected:
    MainRoadPal() : MainRoadTest(720, 576) {}
};

TEST_F(MainRoadHd, Mp4AndPicturesAndTheCompassRose) {
    // (a) H.264 MP4 at 640 x 360.
    programSettings.mp4Codec = 0;
    programSettings.mp4Quality = 3;
    uint64_t renders = earth()->renderFrameCalls, captures = KST::frameCapturesTaken;
    exportMp4(programPath(folder_ / "trip.mp4").c_str());
    EXPECT_EQ(lastExportRunReport().framesWritten, frames_);
    EXPECT_EQ(earth()->renderFrameCalls - renders, uint64_t(frames_)) << "one render per progressive frame";
    EXPECT_EQ(KST::frameCapturesTaken - captures, uint64_t(frames_)) << "one read-back per progressive frame";
    MovieProbe probe = probeMovie(folder_ / "trip.mp4");
    const auto* video = probe.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("codec_name"), "h264");
    EXPECT_EQ(video->at("width"), "640");
    EXPECT_EQ(video->at("height"), "360");
    EXPECT_EQ(video->at("r_frame_rate"), "25/1");
    EXPECT_EQ(video->at("nb_read_packets"), std::to_string(frames_));
    const auto mp4 = decodeFrames(folder_ / "trip.mp4", "rgb24", 640, 360);
    ASSERT_EQ(int(mp4.size()), frames_);
    const int picks[3] = {0, frames_ / 2, frames_ - 1};
    for (int k : picks) EXPECT_GT(lumaSpread(mp4[k]), 12.0) << "frame " << k << " is not blank";
    EXPECT_LT(psnr(mp4[picks[0]], mp4[picks[1]]), 60.0) << "first and middle frames differ";
    EXPECT_LT(psnr(mp4[picks[1]], mp4[picks[2]]), 60.0) << "middle and last frames differ";
    EXPECT_LT(psnr(mp4[picks[0]], mp4[picks[2]]), 60.0) << "first and last frames differ";

    // (c) PNG full frames: the same pictures.
    programSettings.imageSequenceType = int(ExportImageType::Png);
    programSettings.imageSequenceFullFrames = 1;
    exportImageSequence(programPath(folder_ / "trip").c_str());
    for (int n = 1; n <= frames_; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "trip_%05d.png", n);
        ASSERT_TRUE(std::filesystem::exists(folder_ / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "trip_00008.png"));
    for (int k : picks) {
        char name[32];
        std::snprintf(name, sizeof name, "trip_%05d.png", k + 1);
        const auto png = decodeFrames(folder_ / name, "rgb24", 640, 360);
        EXPECT_EQ(png.size(), 1u);
        if (png.empty()) continue;
        EXPECT_GE(psnr(png[0], mp4[k]), 30.0) << "picture " << k + 1 << " is movie frame " << k;
    }

    // Upper field first: two renders a frame, one per field; the field of the
    // frame's own time (rows 1, 3, ...) is the progressive picture's rows.
    projectHeader.fieldOrder = 2;
    std::filesystem::create_directory(folder_ / "laced");
    renders = earth()->renderFrameCalls, captures = KST::frameCapturesTaken;
    exportImageSequence(programPath(folder_ / "laced" / "trip").c_str());
    projectHeader.fieldOrder = 0;
    EXPECT_EQ(lastExportRunReport().framesWritten, frames_);
    EXPECT_EQ(earth()->renderFrameCalls - renders, uint64_t(2 * frames_)) << "one render per field";
    EXPECT_EQ(KST::frameCapturesTaken - captures, uint64_t(2 * frames_)) << "one read-back per field";
    for (int k : picks) {
        char name[32];
        std::snprintf(name, sizeof name, "trip_%05d.png", k + 1);
        const auto laced = decodeFrames(folder_ / "laced" / name, "rgb24", 640, 360);
        const auto whole = decodeFrames(folder_ / name, "rgb24", 640, 360);
        ASSERT_EQ(laced.size(), 1u);
        ASSERT_EQ(whole.size(), 1u);
        std::vector<uint8_t> lacedOdd, wholeOdd, lacedEven, wholeEven;
        for (int y = 0; y < 360; ++y) {
            const auto row = [y](const std::vector<uint8_t>& p) { return p.begin() + size_t(y) * 640 * 3; };
            auto& a = y % 2 ? lacedOdd : lacedEven;
            auto& b = y % 2 ? wholeOdd : wholeEven;
            a.insert(a.end(), row(laced[0]), row(laced[0]) + 640 * 3);
            b.insert(b.end(), row(whole[0]), row(whole[0]) + 640 * 3);
        }
        EXPECT_GE(psnr(lacedOdd, wholeOdd), 35.0) << "frame " << k << ": its first field";
        // The second field is the same view half a frame later, so it keeps most of the
        // frame's detail (0.86 to 1.0 of its spread here); a blank field has none, and its
        // likeness below alone would pass one of the frame's mean colour (25 dB).
        EXPECT_GT(lumaSpread(lacedEven), 0.7 * lumaSpread(wholeEven)) << "frame " << k << ": its second field is drawn";
        EXPECT_GE(psnr(lacedEven, wholeEven), 20.0) << "frame " << k << ": half a frame later, the same view";
    }


    // The head model and the route line in the exported pictures: the last one
    // (the whole line) and one while the plane flies the first leg (its part of the line);
    // below the profile, between the ball and the rose.
    for (int n : {2, frames_}) {
        char name[32];
        std::snprintf(name, sizeof name, "trip_%05d.png", n);
        const auto png = decodeFrames(folder_ / name, "rgb24", 640, 360);
        ASSERT_EQ(png.size(), 1u);
        const int yellow = countPixels(png[0], 640, 120, 90, 520, 360, lineYellow);
        const int red = countPixels(png[0], 640, 120, 90, 520, 360, wingRed);
        EXPECT_GT(yellow, 400) << name << ": the route line";
        EXPECT_GT(red, 100) << name << ": the head model";
    }

    // One render of a newly posed field is already the settled picture: a second
    // render of the same pose (as exports made before) changes no byte (the camera's depth range is
    // fitted to the new eye before the frame, not one frame late).
    sequenceRenderActive() = 1;
    cameraViewRendering = 1;
    for (int field : {3, 11, 13}) {
        std::vector<uint8_t> once(size_t(640) * 360 * 3), again(once.size());
        renderFrameAt(field, 0);
        KST::renderFrameWithCamera(once.data(), 640, 360, 0, 0, true);
        earth()->renderFrame(again.data(), 640, 360, 0, 0, false);
        size_t differing = 0;
        for (size_t i = 0; i < once.size(); ++i) differing += once[i] != again[i];
        EXPECT_EQ(differing, 0u) << "field " << field;
    }
    cameraViewRendering = 0;
    sequenceRenderActive() = 0;

    // The compass rose on and off.
    auto render = [&] {
        std::vector<uint8_t> frame(size_t(640) * 360 * 3);
        renderFrameAt(4, 0);
        earth()->renderFrame(frame.data(), 640, 360, 0, 0, true);
        earth()->renderFrame(frame.data(), 640, 360, 0, 0, false);
        return frame;
    };
    const std::vector<uint8_t> with = render();
    ASSERT_NE(overlayModel(0), nullptr) << "the rose model loads from the data folder";
    ASSERT_NE(overlayModel(1), nullptr);
    ASSERT_NE(overlayModel(2), nullptr);
    projectHeader.compassRoseKind = 0;
    const std::vector<uint8_t> without = render();
    EXPECT_EQ(overlayModel(0), nullptr);
    // Around the rose at 85 % across, 80 % down.
    int changed = 0;
    for (int y = 288 - 40; y < 288 + 40; ++y)
        for (int x = 544 - 40; x < 544 + 40; ++x)
            changed += with[(size_t(y) * 640 + x) * 3 + 1] != without[(size_t(y) * 640 + x) * 3 + 1];
    EXPECT_GT(changed, 200);
}

// The elevation profile as the export's frames refresh it, for each chart
// type: the chart's columns before the head's column are the travelled ones
// (those of the last frame, where the whole route lies behind the head) and
// the columns from it on the ahead ones (those of the first frame), and
// outside the chart the picture never changes (its base). The picture goes
// to the globe again only when it changed: in the frames of a stay, where
// the head stands on one column, it is not uploaded again.
TEST_F(MainRoadHd, ProfileFramesShowTheTravelledColumnsAndUploadOnlyChanges) {
    projectHeader.profileOption2482 = 0;   // no current height and no coordinates: the chart alone
    projectHeader.profileOption2484 = 0;
    const auto columnBytes = [](const uint8_t* picture, int x0, int x1, int y0, int y1) {
        std::vector<uint8_t> bytes;
        for (int y = y0; y < y1; ++y)
            if (x1 > x0) bytes.insert(bytes.end(), picture + (size_t(y) * kProfileWidth + x0) * 4,
                                      picture + (size_t(y) * kProfileWidth + x1) * 4);
        return bytes;
    };
    const int chartTop = kProfileChartY, chartBottom = kProfileChartY + kProfileRows;
    const int chartLeft = kProfileChartX, chartRight = kProfileChartX + kProfileColumns;
    // Heights that rise and fall along the route, so that the chart has its fill.
    const OverlayServices overlaysBefore = overlayServices();
    OverlayServices hilly = overlaysBefore;
    hilly.trueTerrainHeightAt = [](double lon, double lat) { return 600.0 + 500.0 * std::sin(9.0 * (lon + lat)); };
    setOverlayServices(hilly);
    // The route's sampled path, as the program's wiring hands it to the profile.
    const AnimationServices animationBefore = animationServices();
    AnimationServices animation = animationBefore;
    animation.routePathSamples = [](int route, RoutePathSamples* out) {
        if (route < 0 || route >= kRouteCount || !routePathSampled[route]) return false;
        const RouteSampledPath& p = routeSampledPaths[route];
        const size_t n = std::min({p.headPath.size(), p.heading.size(), p.stepLength.size()});
        if (n == 0) return false;
        out->position = &p.headPath[0].longitude;
        out->heading = p.heading.data();
        out->stepLength = p.stepLength.data();
        out->count = int32_t(n);
        return true;
    };
    setAnimationServices(animation);
    sequenceRenderActive() = 1;
    cameraViewRendering = 1;
    for (const int type : {1, 2, 3}) {
        SCOPED_TRACE("chart type " + std::to_string(type));
        elevationProfileType(projectHeader) = int16_t(type);
        elevationProfileDirty = 1;
        renderFrameAt(0, 0);
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<int> columns;
        std::vector<unsigned> uploads;
        // The overlays of a frame are refreshed as it is posed, with the head
        // where the frame before left it; the pose one frame past the run puts
        // the head at the route's end.
        for (int f = 0; f <= frames_ + 1; ++f) {
            const int column = profileColumnAt(trackPositionState.routeDrawPos[0]);
            renderFrameAt(2 * f, 0);
            const uint8_t* pixels = elevationProfilePixels();
            ASSERT_NE(pixels, nullptr);
            const KST::Image* image = nullptr;
            for (KST::Object* o : earth()->objects)
                if (auto* i = dynamic_cast<KST::Image*>(o); i && i->getPixels() == pixels) image = i;
            ASSERT_NE(image, nullptr) << "the profile's picture is on the globe";
            pictures.emplace_back(pixels, pixels + size_t(kProfileWidth) * kProfileHeight * 4);
            columns.push_back(column);
            uploads.push_back(image->image->getModifiedCount());
        }
        ASSERT_EQ(columns.front(), 0) << "the first frame: the whole route ahead";
        ASSERT_EQ(columns.back(), kProfileColumns - 1) << "the last frame: the whole route travelled";
        const std::vector<uint8_t>& ahead = pictures.front();
        const std::vector<uint8_t>& travelled = pictures.back();
        bool stayed = false;
        for (size_t f = 0; f < pictures.size(); ++f) {
            SCOPED_TRACE("refresh " + std::to_string(f) + ", column " + std::to_string(columns[f]));
            const uint8_t* p = pictures[f].data();
            const int k = columns[f];
            for (const auto& [y0, y1] : {std::pair{0, chartTop}, {chartBottom, kProfileHeight}})
                EXPECT_TRUE(columnBytes(p, 0, kProfileWidth, y0, y1) ==
                            columnBytes(ahead.data(), 0, kProfileWidth, y0, y1)) << "the base above and below";
            if (type == 2) {
                // The ahead colours everywhere but at the two marker columns.
                const int marker = k >= kProfileColumns - 1 ? 928 : chartLeft + k;
                const int first = chartLeft + 2;   // past the first frame's own marker
                for (const auto& [x0, x1] : {std::pair{first, std::max(first, marker)}, {marker + 2, chartRight}})
                    EXPECT_TRUE(columnBytes(p, x0, x1, chartTop, chartBottom) ==
                                columnBytes(ahead.data(), x0, x1, chartTop, chartBottom)) << x0 << "-" << x1;
                if (marker > first) {
                    EXPECT_FALSE(columnBytes(p, marker, marker + 2, chartTop, chartBottom) ==
                                 columnBytes(ahead.data(), marker, marker + 2, chartTop, chartBottom))
                        << "the marker is drawn";
                }
            } else {
                EXPECT_TRUE(columnBytes(p, chartLeft, chartLeft + k, chartTop, chartBottom) ==
                            columnBytes(travelled.data(), chartLeft, chartLeft + k, chartTop, chartBottom))
                    << "travelled up to the head";
                EXPECT_TRUE(columnBytes(p, chartLeft + k, chartRight, chartTop, chartBottom) ==
                            columnBytes(ahead.data(), chartLeft + k, chartRight, chartTop, chartBottom))
                    << "ahead from the head on";
            }
            if (f == 0) continue;
            stayed = stayed || columns[f] == columns[f - 1];
            EXPECT_EQ(uploads[f] - uploads[f - 1], columns[f] == columns[f - 1] ? 0u : 1u)
                << "uploaded when the column moved, and only then";
        }
        EXPECT_TRUE(stayed) << "the stays keep the head on one column";
        EXPECT_FALSE(ahead == travelled);
    }
    cameraViewRendering = 0;
    sequenceRenderActive() = 0;
    setOverlayServices(overlaysBefore);
    setAnimationServices(animationBefore);
}

TEST_F(MainRoadPal, DvAviType2WithItsSound) {
    // (b) DV AVI type 2 at 720 x 576, PAL 4:3.
    // Type 1 is read back beside every other format in export_run_test; here type 2 with its sound.
    for (int format : {int(VideoOutputFormat::DvAviType2)}) {
        programSettings.videoOutputFormat = format;
        const auto file = folder_ / (format == 2 ? "trip2.avi" : "trip1.avi");
        exportDvAvi(programPath(file).c_str());
        const MovieProbe probe = probeMovie(file);
        ASSERT_NE(probe.stream("video"), nullptr) << format;
        EXPECT_EQ(probe.stream("video")->at("codec_name"), "dvvideo");
        EXPECT_EQ(probe.stream("video")->at("width"), "720");
        EXPECT_EQ(probe.stream("video")->at("height"), "576");
        EXPECT_EQ(probe.stream("video")->at("r_frame_rate"), "25/1");
        EXPECT_EQ(probe.stream("video")->at("nb_read_packets"), std::to_string(frames_));
        if (format == 2) {
            ASSERT_NE(probe.stream("audio"), nullptr);
            EXPECT_EQ(probe.stream("audio")->at("codec_name"), "pcm_s16le");
            EXPECT_EQ(probe.stream("audio")->at("sample_rate"), "48000");
            EXPECT_EQ(probe.stream("audio")->at("channels"), "2");
        }
        const auto dv = decodeFrames(file, "rgb24", 720, 576);
        ASSERT_EQ(int(dv.size()), frames_);
        EXPECT_GT(lumaSpread(dv[frames_ / 2]), 12.0);
    }
}

}  // namespace
