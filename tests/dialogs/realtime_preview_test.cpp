// The realtime preview dialog: its clock, geometry and in and out points, and
// playbacks against a recording frame road under scripted input.
#include "dialog_window.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "dialogs/realtime_preview.h"
#include "files/project_file.h"
#include "project/project.h"

namespace {

// One camera key of `frames` frames in the manual camera mode.
struct Animation {
    explicit Animation(int32_t frames) {
        if (frames <= 0) return;
        WaypointRecord* key = newWaypointRecord();
        key->legDuration = frames;
        waypointRecords[kCameraSlot * kMaxTrackPoints] = key;
        trackSlots[kCameraSlot].channels[kChLongitude].count = 1;
        projectHeader.cameraMode = 1;
    }
    ~Animation() {
        trackSlots[kCameraSlot].channels[kChLongitude].count = 0;
        freeWaypointRecord(waypointRecords[kCameraSlot * kMaxTrackPoints]);
        waypointRecords[kCameraSlot * kMaxTrackPoints] = nullptr;
    }
};

// The frame road as a recorder: the fields posed (and when), the renders, who held the context.
struct Road {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<int32_t> fields;
    std::vector<Clock::time_point> posedAt;
    int32_t renders = 0;
    std::vector<std::pair<int32_t, std::thread::id>> context;
    int32_t viewport[4] = {};

    std::vector<int32_t> takeFields() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int32_t> f;
        f.swap(fields);
        posedAt.clear();
        return f;
    }
    // The fields posed since the last take, each with the seconds since the first of them.
    std::vector<std::pair<int32_t, double>> takeTimedFields() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<int32_t, double>> f;
        for (size_t i = 0; i < fields.size(); ++i)
            f.emplace_back(fields[i], std::chrono::duration<double>(posedAt[i] - posedAt[0]).count());
        fields.clear();
        posedAt.clear();
        return f;
    }
    // Waits until a field of `frame` or a later one has been posed (two minutes at most: a
    // loaded machine may hold the worker back for a while).
    bool waitForFrame(int32_t frame) {
        const auto end = Clock::now() + std::chrono::minutes(2);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (std::any_of(fields.begin(), fields.end(), [&](int32_t f) { return f >= 2 * frame; })) return true;
            }
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};
Road* road = nullptr;

void installRoad() {
    RealtimePreviewHooks k{};
    k.renderPreviewField = [](int32_t field, int32_t) {
        std::lock_guard<std::mutex> lock(road->mutex);
        road->fields.push_back(field);
        road->posedAt.push_back(Road::Clock::now());
    };
    k.setRenderContextCurrent = [](int32_t on) {
        std::lock_guard<std::mutex> lock(road->mutex);
        road->context.emplace_back(on, std::this_thread::get_id());
    };
    realtimePreviewHooks = k;
    ProjectFileServices files = projectFileServices();
    files.renderFrame = [] {
        std::lock_guard<std::mutex> lock(road->mutex);
        ++road->renders;
    };
    setProjectFileServices(files);
    dialogHost.setPreviewViewport = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        const int32_t v[4] = {x, y, w, h};
        std::copy(v, v + 4, road->viewport);
    };
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct RealtimePreviewTest : DialogWindowFixture {
    Road recorder;
    void SetUp() override {
        DialogWindowFixture::SetUp();
        road = &recorder;
        installRoad();
        projectHeader.frameRate = 25;
        projectHeader.videoWidth = 640;
        projectHeader.videoHeight = 360;
        projectHeader.pixelAspect = 0;
        playbackInPoint = playbackOutPoint = -1;
    }
    void TearDown() override {
        realtimePreviewHooks = RealtimePreviewHooks{};
        dialogHost.setPreviewViewport = nullptr;
        road = nullptr;
        DialogWindowFixture::TearDown();
    }
};

// The fields of one playback against the wall clock at 25 frames a second from its own
// frame 0 (posed twice): each frame once and in order, none before its time and none more
// than four frames after the time it was posed at. A loaded machine may hold the worker
// back, and a worker held back skips the frames it missed; the clock is never early.
void expectFieldsFollowTheClock(const std::vector<std::pair<int32_t, double>>& f, const char* playback) {
    SCOPED_TRACE(playback);
    ASSERT_GE(f.size(), 3u);
    EXPECT_EQ(f[0].first, 0);
    EXPECT_EQ(f[1].first, 0);
    for (size_t i = 2; i < f.size(); ++i) {
        const double frame = f[i].first / 2.0, due = 25.0 * f[i].second;
        EXPECT_GT(f[i].first, f[i - 1].first) << "field " << i;
        EXPECT_LE(frame, due + 0.5) << "frame " << frame << " posed " << f[i].second << " s into the playback";
        EXPECT_GE(frame, due - 4.0) << "frame " << frame << " posed " << f[i].second << " s into the playback";
    }
}

}  // namespace

TEST(RealtimePreviewClock, FramesGeometryAndRange) {
    const double rate = projectHeader.frameRate;
    const struct { double rate, start, end, frames; } clock[] = {
        {25, 0, 1000, 25}, {25, 1000, 1040, 1}, {50, 0, 30, 1.5}, {29.97, 0, 1000, 29.97},
        {0, 0, 1000, 0}, {-25, 0, 1000, 0},
        {25, 4294967000.0, 4294967000.0 + 2000, 50},   // past the 32-bit millisecond wrap
    };
    for (const auto& c : clock) {
        projectHeader.frameRate = c.rate;
        EXPECT_NEAR(elapsedFrames(c.start, c.end), c.frames, 1e-9) << c.rate;
    }
    projectHeader.frameRate = rate;

    const struct { int32_t vw, vh; uint32_t kind; int32_t aw, ah; PreviewGeometry want; } geometry[] = {
        {1920, 1080, 0, 1000, 800, {0, 62, 1000, 675, 963, 541, 18, 963}},
        {720, 576, 1, 1920, 1080, {(1920 - 757) / 2, (1080 - 673) / 2, 757, 673, 720, 539, 18, 720}},   // 576 / 1.0666667 truncated
        {640, 480, 0, 1920, 1080, {(1920 - 677) / 2, (1080 - 614) / 2, 677, 614, 640, 480, 18, 640}},
        {0, 0, 0, 1920, 1080, {(1920 - 677) / 2, (1080 - 614) / 2, 677, 614, 640, 480, 18, 640}},   // damaged: 640 x 480
        {1920, 1080, 99, 1000, 800, {0, 62, 1000, 675, 963, 541, 18, 963}},                        // unknown kind: square
        // A small movie: the dialog as wide as its button row needs, the view centred over it.
        {320, 240, 0, 1280, 800, {(1280 - 545) / 2, (800 - 374) / 2, 545, 374, 320, 240, 18 + 94, 508}},
        {508, 200, 0, 1280, 800, {(1280 - 545) / 2, (800 - 334) / 2, 545, 334, 508, 200, 18, 508}},
        {320, 240, 0, 400, 800, {0, (800 - 374) / 2, 400, 374, 320, 240, 18 + 21, 363}},   // as wide as the area allows
    };
    for (const auto& g : geometry) {
        const PreviewGeometry p = previewGeometry(g.vw, g.vh, g.kind, g.aw, g.ah);
        EXPECT_EQ(p.viewWidth, g.want.viewWidth) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.viewHeight, g.want.viewHeight) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.width, g.want.width) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.height, g.want.height) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.x, g.want.x) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.y, g.want.y) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.viewX, g.want.viewX) << g.vw << "x" << g.vh;
        EXPECT_EQ(p.panelWidth, g.want.panelWidth) << g.vw << "x" << g.vh;
    }

    // in, out, key, frame, length -> in, out
    const struct { int32_t in, out; char key; int32_t frame, length, wantIn, wantOut; } range[] = {
        {40, 41, 'i', 60, 500, 60, 61}, {40, 41, 'i', 500, 500, 499, 500}, {20, 30, 'o', 10, 500, 11, 12},
        {500, 500, 'o', 500, 500, 500, 500}, {0, 100, 'i', 50, 500, 50, 100}, {0, 100, 'o', 200, 500, 0, 201},
    };
    for (const auto& r : range) {
        playbackInPoint = r.in, playbackOutPoint = r.out;
        if (r.key == 'i') setPreviewInPoint(r.frame, r.length);
        else setPreviewOutPoint(r.frame, r.length);
        EXPECT_EQ(playbackInPoint, r.wantIn) << r.key << " at " << r.frame;
        EXPECT_EQ(playbackOutPoint, r.wantOut) << r.key << " at " << r.frame;
    }
    playbackInPoint = playbackOutPoint = -1;
    EXPECT_EQ(previewProgressPercent(50, 0), 0.0f);
    EXPECT_EQ(previewProgressPercent(50, 200), 25.0f);
}

TEST_F(RealtimePreviewTest, PlaysAtWallClockSpeedRestartsAndStopsOnCancel) {
    Animation animation(1000);
    double cpuPerSecond = 0;
    std::chrono::steady_clock::time_point cancelAt;
    then([&] {
        EXPECT_NE(openDialogOfKind("realtime preview"), nullptr);
        recorder.takeFields();
        ScriptedInput::character(u'p');
        then([&] {
            // A second of playback, frame 25 reached, with the UI thread waiting.
            const double cpu0 = processCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_TRUE(recorder.waitForFrame(25)) << "the playback never reached its second second";
            cpuPerSecond = (processCpuSeconds() - cpu0) /
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ScriptedInput::character(u'p');   // stop
            then([&] {
                const std::vector<std::pair<int32_t, double>> f = recorder.takeTimedFields();
                expectFieldsFollowTheClock(f, "the first playback");
                // A worker on time draws the frames one after another, not every other one.
                bool oneAfterAnother = false;
                for (size_t i = 3; i < f.size(); ++i) oneAfterAnother |= f[i].first == f[i - 1].first + 2;
                EXPECT_TRUE(oneAfterAnother) << f.size() << " fields, none the frame after the one before";
                ScriptedInput::character(u'p');   // plays from frame 0 again
                then([&] {
                    EXPECT_TRUE(recorder.waitForFrame(1)) << "the second playback drew no frame";
                    expectFieldsFollowTheClock(recorder.takeTimedFields(), "the second playback");
                    clickControl(101);
                    cancelAt = std::chrono::steady_clock::now();
                });
            });
        });
    });
    EXPECT_EQ(RealtimePreviewDialog(0, kWidth, kHeight), 1);
    // Cancel ends the playback at once, not at the animation's end 40 s on (a loaded machine
    // may take a while to wake the worker and close the dialog).
    EXPECT_LT(std::chrono::steady_clock::now() - cancelAt, std::chrono::seconds(2));
    // Neither thread spins while playing.
    EXPECT_LT(cpuPerSecond, 0.1);
    // The context went to the worker for each playback and came back.
    ASSERT_GE(recorder.context.size(), 4u);
    const std::thread::id ui = std::this_thread::get_id();
    EXPECT_EQ(recorder.context[0], std::make_pair(0, ui));
    EXPECT_EQ(recorder.context[1].first, 1);
    EXPECT_NE(recorder.context[1].second, ui);
    EXPECT_EQ(recorder.context[2].first, 0);
    EXPECT_EQ(recorder.context[3], std::make_pair(1, ui));
    // The 3D view sat in the dialog's viewport.
    const PreviewGeometry g = previewGeometry(640, 360, 0, kWidth, kHeight);
    const int32_t want[4] = {g.x + 18, g.y + 49, 640, 360};
    EXPECT_TRUE(std::equal(want, want + 4, recorder.viewport));
}

TEST_F(RealtimePreviewTest, TheStartKeyPlaysAtOnceAndCancelEndsIt) {
    Animation animation(100);
    then([&] {
        EXPECT_TRUE(recorder.waitForFrame(1)) << "the start key started no playback";
        clickControl(101);
    });
    EXPECT_EQ(RealtimePreviewDialog(112, kWidth, kHeight), 1);
}

TEST_F(RealtimePreviewTest, StepsJumpsAndMarkersStayWithinTheAnimation) {
    Animation animation(100);
    const struct { int32_t act; int32_t frame; } steps[] = {
        {126, 100}, {124, 100}, {kVkLeft, 99}, {121, 89}, {'+', 99}, {125, 100}, {120, 0}, {122, 0},
        {kVkRight, 1}, {'-', 0},
    };
    then([&] {
        for (const auto& s : steps) {
            if (s.act >= 120 && s.act <= 129) clickControl(uint32_t(s.act));
            else if (s.act == kVkLeft || s.act == kVkRight) ScriptedInput::key(s.act);
            else ScriptedInput::character(char16_t(s.act));
            const int32_t want = s.frame;
            then([want] { EXPECT_EQ(previewCurrentFrame, want); });
        }
        // The last pixel of the scrub region, then a drag past its end.
        then([&] {
            const DialogFrame* d = openDialog();
            const PreviewGeometry g = previewGeometry(640, 360, 0, kWidth, kHeight);
            const int32_t x0 = d->x() + 14, y = d->y() + g.viewHeight + 83;
            ScriptedInput::leftDown(x0 + g.viewWidth - 1, y);
            then([this, d, x0, g] {
                EXPECT_EQ(previewCurrentFrame, int32_t(double(g.viewWidth - 1) / g.viewWidth * 100));
                ScriptedInput::move(x0 + g.viewWidth + 50, d->y() + 20);
                ScriptedInput::leftUp(x0 + g.viewWidth + 50, d->y() + 20);
                then([this] {
                    EXPECT_EQ(previewCurrentFrame, 100);
                    clickControl(101);
                });
            });
        });
    });
    EXPECT_EQ(RealtimePreviewDialog(0, kWidth, kHeight), 1);
}

// At every movie size the time field, the transport row and Cancel each have a place of their
// own inside the dialog, and a click in Cancel's middle closes it; the view sits centred.
TEST_F(RealtimePreviewTest, CancelHasItsOwnPlaceAtEveryMovieSize) {
    Animation animation(100);
    const struct { int32_t w, h; } sizes[] = {{160, 120}, {320, 240}, {480, 270}, {640, 360}, {1280, 720}};
    for (const auto& size : sizes) {
        projectHeader.videoWidth = size.w, projectHeader.videoHeight = size.h;
        const PreviewGeometry g = previewGeometry(size.w, size.h, 0, kWidth, kHeight);
        then([&] {
            const DialogFrame* d = openDialog();
            ASSERT_NE(d, nullptr);
            std::vector<const Control*> placed = {control(101), control(103)};
            for (uint32_t id = 120; id <= 129; ++id) placed.push_back(control(id));
            for (size_t i = 0; i < placed.size(); ++i) {
                ASSERT_NE(placed[i], nullptr) << i;
                const Control& a = *placed[i];
                EXPECT_TRUE(a.x >= d->x() && a.x + a.width <= d->x() + d->width()) << size.w << ": " << a.id;
                for (size_t j = i + 1; j < placed.size(); ++j) {
                    const Control& b = *placed[j];
                    const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                       b.y + b.height <= a.y;
                    EXPECT_TRUE(apart) << size.w << "x" << size.h << ": " << a.id << " and " << b.id << " overlap";
                }
            }
            clickControl(101);
        });
        EXPECT_EQ(RealtimePreviewDialog(0, kWidth, kHeight), 1) << size.w << "x" << size.h;
        EXPECT_EQ(recorder.viewport[0], g.x + g.viewX) << size.w;
        EXPECT_EQ(recorder.viewport[2], g.viewWidth) << size.w;
        EXPECT_EQ(2 * (g.viewX - 18) + g.viewWidth, g.panelWidth) << size.w;   // centred
    }
}

TEST_F(RealtimePreviewTest, AnEmptyAnimationOpensAtZero) {
    Animation none(0);
    then([&] {
        EXPECT_EQ(previewCurrentFrame, 0);
        EXPECT_EQ(playbackInPoint, 0);
        EXPECT_EQ(playbackOutPoint, 2);
        clickControl(101);
    });
    EXPECT_EQ(RealtimePreviewDialog(0, kWidth, kHeight), 1);
}
