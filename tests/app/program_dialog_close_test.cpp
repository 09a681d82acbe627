// Closing a dialog in the built program: the main window's area under it
// shows the main window again in one step (its controls and the 3D view's
// picture), never a mix of the dialog's remains and a black 3D view.
// The program runs under the virtual display, driven by XTest; every picture
// of the dialog's area taken from the Ok click until it has settled is judged
// against the dialog as it stood and the main window as it ends up.
#include "main_road_walk.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/controls/main_controls.h"
#include "dialogs/realtime_preview.h"
#include "editor/control_layout.h"
#include "editor/minimap.h"
#include "gui/gui.h"
#include "platform/edition.h"
#include "project/project.h"
#include "skins/skin_test_support.h"

namespace {

namespace fs = std::filesystem;
using kst_road::channelDistance;
using kst_road::grab;
using kst_road::Rect;
using kst_road::Shot;
using kst_road::waitUntil;

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

bool inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The running program and what the test knows of its main window.
struct Program : kst_road::ProgramWindow {
    // The picture once it holds still for two looks in a row (`moving` aside).
    Shot settled(const Rect& r, const Rect& moving = {}) const {
        Shot last = shot(r), now;
        waitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            now = shot(r);
            const bool still = kst_road::changedPixelsIn(last, now, r, 8) ==
                               (moving.w ? kst_road::changedPixelsIn(last, now, moving, 8) : 0);
            last = now;
            return still;
        });
        return last;
    }
    // Rectangles of the display's other viewable top-level windows (a file chooser).
    std::vector<Rect> otherWindows() const {
        std::vector<Rect> found;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count)) return found;
        int mx = 0, my = 0;
        td.clientOrigin(main, &mx, &my);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (children[i] == main || !XGetWindowAttributes(td.d, children[i], &a) || a.map_state != IsViewable)
                continue;
            found.push_back({a.x - mx, a.y - my, a.width, a.height});
        }
        if (children) XFree(children);
        return found;
    }
};

Program* program = nullptr;

// A globe in the 3D view: many colours, a good part of the view lit.
bool globeShown(const Shot& view) {
    size_t lit = 0;
    for (uint32_t p : view.px) lit += channelDistance(p, 0) > 60;
    return kst_road::distinctColours(view) >= 64 && lit * 6 >= view.px.size();
}

bool nearBlack(uint32_t p) { return channelDistance(p, 0) <= 12; }

// The easy-assist stage's picture box (96 x 71, 103 pixels left of its Select
// object button) shows a picture, not the empty one that the waypoint
// object's box, 168 rows lower, shows while no waypoint object is chosen.
bool showsAPicture(const Program& p, uint32_t selectButton) {
    const Rect b = p.controlRect(selectButton);
    const Rect box{b.x - 103 + 4, b.y + 4, 88, 63}, empty{box.x, box.y + 168, box.w, box.h};
    return kst_road::changedPixels(p.shot(box), p.shot(empty)) * 5 > box.w * box.h;
}

// What the program's frame log tells of the 3D frames of the main window's view so far:
// those begun and those ended (drawn or not), and whether the last one drawn left the
// scene wanting another (tiles still read or waiting to be merged).
struct FrameLog {
    size_t begun = 0, ended = 0;
    bool moreToCome = false;
};
FrameLog frameLog(const Program& p) {
    const std::string err = kst_test::readText(p.folder / "stderr.txt");
    FrameLog log;
    for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = err.substr(at, end - at);
        if (line == "kst: drawing a 3D frame") {
            ++log.begun;
        } else if (line == "kst: no 3D frame drawn") {
            ++log.ended;
        } else if (line.rfind("kst: 3D frame ", 0) == 0) {
            ++log.ended;
            log.moreToCome = line.find(", more to come") != std::string::npos;
        }
    }
    return log;
}

// True once the frame log has stood still for three seconds, no frame begun or ended, and
// `done` holds for what it tells.
bool frameLogStill(const Program& p, bool (*done)(const FrameLog&), int ms) {
    FrameLog last = frameLog(p);
    auto since = std::chrono::steady_clock::now();
    return waitUntil([&] {
        const FrameLog now = frameLog(p);
        const auto t = std::chrono::steady_clock::now();
        if (now.begun != last.begun || now.ended != last.ended) last = now, since = t;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done(last) && t - since > std::chrono::seconds(3);
    }, ms);
}

// True once no 3D frame has come for three seconds: the view is drawn on
// demand, also under an open dialog, not on each of its timer ticks (the
// object picker turns its object in the view: it draws while it is open).
bool framesStop(const Program& p) {
    return frameLogStill(p, [](const FrameLog&) { return true; }, 120000);
}

// True once the editor's view is complete: every 3D frame begun has ended, the last one
// drawn left the scene wanting no other and none has begun for three seconds. On a loaded
// machine one frame can take seconds and tiles can come in seconds after it: the
// picture seen meanwhile is not the view the program ends up with.
bool viewComplete(const Program& p) {
    return frameLogStill(p, [](const FrameLog& l) { return l.begun == l.ended && !l.moreToCome; }, 300000);
}

// One dialog of the table: how it is opened, where it stands, where its Ok is.
struct DialogCase {
    const char* name;
    int width, height;           // centred in the main window
    Rect live;                   // a part of the dialog that moves by itself (its own 3D view), dialog coordinates
    int okX, okY;                // dialog coordinates
    void (*open)(const Program& p);
    bool picture;                // the stage's picture box: empty before, the object chosen after
};

constexpr uint32_t kTransportSwitch = 5200, kExportTab = 416, kTransportSelect = 5201;

const DialogCase kDialogs[] = {
    {"object picker", 881, 586, {10, 41, 520, 360}, 675 + 46, 547 + 12,
     [](const Program& p) { p.clickControl(kTransportSwitch); }, true},
    {"video output settings", 436, 448, {0, 0, 0, 0}, 230 + 46, 409 + 12,
     [](const Program& p) { p.clickControl(kExportTab); }, false},
};

Rect dialogRect(const Program& p, const DialogCase& c) {
    return {(p.layout.windowWidth - c.width) / 2, (p.layout.windowHeight - c.height) / 2, c.width, c.height};
}

// A picture of the dialog's area kept after Ok: every second pixel of every
// second row (the judging needs no more), with the other windows over it then.
constexpr int kStep = 2;
struct Look {
    std::vector<uint32_t> px;
    std::vector<Rect> covers;
};
Look lookOf(const Shot& s, std::vector<Rect> covers) {
    Look l;
    for (int y = 0; y < s.r.h; y += kStep)
        for (int x = 0; x < s.r.w; x += kStep) l.px.push_back(s.px[size_t(y) * s.r.w + x]);
    l.covers = std::move(covers);
    return l;
}

// What one look shows, judged against the main window before the dialog
// opened, the dialog before Ok and the main window at the end.
struct Verdict {
    int remains = 0;        // pixels still the dialog's where the main window differs
    int counted = 0;        // pixels judged for remains
    Rect where{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};   // bounds of the remains (x0, y0, x1, y1)
    double blackGain = 0;   // share of the 3D view (under the dialog) black now but not at the end
};

Verdict judge(const Program& p, const DialogCase& c, const Rect& d, const Look& opened, const Look& dialog,
              const Look& now, const Look& end) {
    Verdict v;
    const Rect view = p.view();
    const Rect live{d.x + c.live.x, d.y + c.live.y, c.live.w, c.live.h};
    int viewPixels = 0, blackNow = 0, blackEnd = 0;
    size_t i = 0;
    for (int y = d.y; y < d.y + d.h; y += kStep)
        for (int x = d.x; x < d.x + d.w; x += kStep, ++i) {
            bool covered = false;
            for (const auto* look : {&now, &end})
                for (const Rect& o : look->covers) covered |= inside(o, x, y);
            if (covered) continue;
            if (inside(view, x, y)) {
                ++viewPixels;
                blackNow += nearBlack(now.px[i]);
                blackEnd += nearBlack(end.px[i]);
                continue;
            }
            if (inside(live, x, y) || channelDistance(dialog.px[i], end.px[i]) <= 40) continue;
            ++v.counted;
            // The dialog's own pixel, not the main window's as it stood before (a panel's plain ground).
            if (channelDistance(now.px[i], dialog.px[i]) > 8 || channelDistance(now.px[i], opened.px[i]) <= 8) continue;
            ++v.remains;
            v.where = {std::min(v.where.x, x), std::min(v.where.y, y), std::max(v.where.w, x), std::max(v.where.h, y)};
        }
    if (viewPixels) v.blackGain = double(blackNow - blackEnd) / viewPixels;
    return v;
}

// Each test starts the program afresh.
class ProgramDialogClose : public ::testing::Test {
protected:
    void SetUp() override {
        program = new Program;
        program->folder = fs::temp_directory_path() / ("kst_dialog_close_" + std::to_string(getpid()));
        fs::remove_all(program->folder);
        fs::create_directories(program->folder / "home");
        setenv("XDG_DATA_HOME", (program->folder / "home").c_str(), 1);
        setenv("KST_FRAME_LOG", "1", 1);   // the program tells each 3D frame it draws
    }
    void TearDown() override {
        kst_test::stopProgram(&program->pid, &program->controls, program->folder);
        delete program;
        program = nullptr;
    }
    // The program's standard error, and the main window's picture saved beside the test for a look.
    std::string programErrors() const {
        const Program& p = *program;
        const Shot s = p.shot({0, 0, p.layout.windowWidth, p.layout.windowHeight});
        const fs::path file = fs::path(std::getenv("KST_BINARY_DIR")) / "program_dialog_close.ppm";
        if (!s.empty()) {
            std::ofstream f(file, std::ios::binary);
            f << "P6\n" << s.r.w << " " << s.r.h << "\n255\n";
            for (uint32_t px : s.px) f.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
        }
        return "(picture: " + file.string() + ")\n" + kst_test::readText(p.folder / "stderr.txt").substr(0, 4000);
    }
};

// The built program started on the default project (Easy Assist), its controls placed as the
// program places them, until its 3D view shows the globe.
void startOnTheDefaultProject(Program& p) {
    p.pid = kst_test::startProgram({}, fs::path(std::getenv("KST_BINARY_DIR")) / "registry.ini", p.folder, "kst");
    ASSERT_GT(p.pid, 0);
    ASSERT_TRUE(waitUntil([&] { return (p.main = kst_test::findProgramWindow(p.td)) != 0; }, 300000))
        << "no main window";
    loadTestSkin();
    XWindowAttributes a{};
    XGetWindowAttributes(p.td.d, p.main, &a);
    resetProjectDefaults();
    projectHeader.easyAssist = 1;
    computeScreenLayout(a.width, a.height);
    p.layout = screenLayout;
    p.controls = createControlList(1500);
    createMainControls(p.controls, mainControlOriginsOf(screenLayout));
    layoutControlsIn(p.controls);
    ASSERT_TRUE(waitUntil([&] { return globeShown(p.shot(p.view())); }, 300000)) << "no globe in the 3D view";
}

// Where the route's two waypoints are clicked in the 3D view.
std::pair<int, int> waypointClick(const Rect& view, int k) {
    constexpr double kAt[2][2] = {{0.45, 0.42}, {0.56, 0.55}};
    return {view.x + int(view.w * kAt[k][0]), view.y + int(view.h * kAt[k][1])};
}

// The default project with two waypoints on the globe: the transport's switch then opens the
// object picker.
void startWithARoute(Program& p) {
    startOnTheDefaultProject(p);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_GT(p.controlRect(kTransportSwitch).w, 0);
    const Rect v = p.view();
    for (int k = 0; k < 2; ++k) {
        const auto [x, y] = waypointClick(v, k);
        const Shot before = p.settled(v);
        p.clickAt(x, y);
        ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixelsIn(before, p.shot(v), {x - 12, y - 12, 24, 24}) >= 10; }))
            << "no waypoint marker at the click";
    }
}

TEST_F(ProgramDialogClose, OkShowsTheMainWindowAtOnceWithoutTheDialogsRemains) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    const Rect window{0, 0, p.layout.windowWidth, p.layout.windowHeight};
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        const Rect d = dialogRect(p, c);
        const Shot main = p.settled(window);
        const Look opened = lookOf(p.shot(d), {});
        const Rect ok{d.x + c.okX - 40, d.y + c.okY - 10, 80, 20};
        if (c.picture) { ASSERT_FALSE(showsAPicture(p, kTransportSelect)) << "a picture before the choice"; }
        c.open(p);
        ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixelsIn(main, p.shot(window), ok) > ok.w * ok.h / 4; }))
            << c.name << " did not open\n" << programErrors();
        const Rect live{d.x + c.live.x, d.y + c.live.y, c.live.w, c.live.h};
        const Shot before = p.settled(d, live);   // its live part may move: the rest holds still
        const Look dialog = lookOf(before, {});
        // A dialog with no 3D view of its own draws none while it stands.
        if (!c.live.w) {
            EXPECT_TRUE(framesStop(p)) << "the 3D view is drawn again and again under the " << c.name;
        }
        // Ok, then every new picture of the area until it has held still for
        // three seconds with the dialog gone: each must be the dialog as it
        // stood or the main window, never a mix of the two or a black 3D view.
        p.clickAt(d.x + c.okX, d.y + c.okY);
        std::vector<Look> after;
        Shot last;
        auto stillSince = std::chrono::steady_clock::now();
        bool settled = false;
        waitUntil([&] {
            Shot now = p.shot(d);
            std::vector<Rect> covers = p.otherWindows();
            const auto t = std::chrono::steady_clock::now();
            if (last.empty() || kst_road::changedPixels(last, now, 8) > 0) {
                after.push_back(lookOf(now, std::move(covers)));
                last = std::move(now);
                stillSince = t;
                return false;
            }
            const bool gone = kst_road::changedPixelsIn(before, last, ok) > ok.w * ok.h / 4;
            settled = gone && t - stillSince > std::chrono::seconds(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            return settled;
        }, 300000);
        ASSERT_TRUE(settled) << "the area under the " << c.name << " never settled after Ok\n" << programErrors();
        const Look& end = after.back();
        for (size_t i = 0; i < after.size(); ++i) {
            const Verdict v = judge(p, c, d, opened, dialog, after[i], end);
            const bool whole = v.counted > 0 && v.remains * 100 >= v.counted * 97;
            if (whole && v.blackGain < 0.25) continue;   // the dialog as it stood
            EXPECT_LE(v.remains * 100, v.counted) << "picture " << i << " of " << after.size() << " after Ok shows "
                                                   << v.remains << " of " << v.counted << " of the dialog's pixels, within ("
                                                   << v.where.x << ", " << v.where.y << ") - (" << v.where.w << ", "
                                                   << v.where.h << ")";
            EXPECT_LT(v.blackGain, 0.25) << "picture " << i << " of " << after.size()
                                         << " after Ok shows a black 3D view";
        }
        // The object chosen shows in the stage's picture box.
        if (c.picture) {
            EXPECT_TRUE(waitUntil([&] { return showsAPicture(p, kTransportSelect); }))
                << "the stage's picture box still shows the empty picture\n" << programErrors();
        }
        // A file chooser that follows Ok (the movie's name) is cancelled.
        if (!p.otherWindows().empty()) {
            p.td.tap(XK_Escape);
            ASSERT_TRUE(waitUntil([&] { return p.otherWindows().empty(); })) << "the file chooser stayed";
        }
    }
}

// ---- The realtime preview ---------------------------------------------------------------------

// The editor's view after the realtime preview against the view before it (the editor's time
// and camera are put back): the pixels that differ, the rows mostly changed (a band of the
// dialog's last picture over the editor's globe), and the route line's light pixels along the
// leg between the two waypoints (at the time 0:00 the whole route lies ahead).
struct ViewAgain {
    int changed = 0, changedRows = 0, line = 0, legLength = 0;
    bool same(const Shot& s) const {
        return changed * 50 <= int(s.px.size()) && changedRows == 0 && line >= legLength;
    }
};
ViewAgain viewAgain(const Shot& before, const Shot& now, const std::pair<int, int> (&leg)[2]) {
    auto light = [](uint32_t p) { return int(p >> 16 & 255) > 190 && int(p >> 8 & 255) > 190 && int(p & 255) > 190; };
    const double x0 = leg[0].first, y0 = leg[0].second, dx = leg[1].first - x0, dy = leg[1].second - y0;
    const double length = std::hypot(dx, dy);
    ViewAgain v;
    v.legLength = int(length);
    for (int y = 0; y < before.r.h; ++y) {
        int row = 0;
        for (int x = 0; x < before.r.w; ++x) {
            const uint32_t a = before.px[size_t(y) * before.r.w + x], b = now.px[size_t(y) * before.r.w + x];
            row += channelDistance(a, b) > 24;
            // Within 6 px of the leg, the markers (12 px round its ends) left out.
            const double wx = now.r.x + x - x0, wy = now.r.y + y - y0, along = (wx * dx + wy * dy) / length;
            if (along > 12 && along < length - 12 && std::abs(wx * dy - wy * dx) / length <= 6) v.line += light(b);
        }
        v.changed += row;
        v.changedRows += row * 4 > before.r.w;
    }
    return v;
}

// The realtime preview dialog over the program's main window, where the program lays it out.
struct PreviewDialog {
    PreviewGeometry g;
    Rect box, view, cancel;
};
PreviewDialog previewDialog(const Program& p) {
    PreviewDialog dlg;
    dlg.g = previewGeometry(projectHeader.videoWidth, projectHeader.videoHeight, projectHeader.pixelAspect,
                            p.layout.windowWidth, p.layout.windowHeight);
    const Rect d{dlg.g.x + p.layout.layoutOriginX, dlg.g.y, dlg.g.width, dlg.g.height};
    dlg.box = d;
    dlg.view = {d.x + dlg.g.viewX, d.y + 49, dlg.g.viewWidth, dlg.g.viewHeight};
    dlg.cancel = {d.x + d.w - 115, d.y + d.h - 40, kDialogButtonWidth, kDialogButtonHeight};
    return dlg;
}
// The toolbar's preview button pressed: whether the dialog's Cancel button came where it belongs.
bool openPreview(const Program& p, const PreviewDialog& dlg) {
    constexpr uint32_t kPreviewButton = 460;
    const Rect& cancel = dlg.cancel;
    const Shot under = p.settled(cancel);
    p.clickControl(kPreviewButton);
    return waitUntil([&] { return kst_road::changedPixels(under, p.shot(cancel)) > cancel.w * cancel.h / 4; });
}

// Where the dialog's view covers the editor's side panel: the editor is shown again once this
// looks as before the preview (Cancel's own area is no sign: its pressed look alone changes a
// quarter of it, and on a loaded machine the dialog stands for seconds after the click while
// the playback's last frame is drawn).
Rect panelUnderPreview(const Program& p, const PreviewDialog& dlg) {
    const int x0 = std::max(dlg.view.x, p.layout.windowWidth - 330);
    const int x1 = std::min(dlg.view.x + dlg.view.w, p.layout.windowWidth - 30);
    return {x0, dlg.view.y + 40, x1 - x0, std::min(200, dlg.view.h - 80)};
}
// Cancel clicked in the open preview: whether the editor was then shown again, that part of its
// side panel as `panel`, taken before the preview opened (at most one pixel in 50 differing).
// The preview's view must first cover that part (more than half its pixels differing), so
// that an empty part or a preview not yet shown never passes for one closed.
bool cancelPreview(const Program& p, const PreviewDialog& dlg, const Shot& panel) {
    if (panel.px.empty()) return false;
    if (!waitUntil([&] { return kst_road::changedPixels(panel, p.shot(panel.r)) * 2 > int(panel.px.size()); }))
        return false;
    p.clickAt(dlg.cancel.x + dlg.cancel.w / 2, dlg.cancel.y + dlg.cancel.h / 2);
    return waitUntil([&] { return kst_road::changedPixels(panel, p.shot(panel.r)) * 50 <= int(panel.px.size()); });
}

// Whether the preview's view showed three pictures one after another, each differing from
// `last`, which becomes the last of them; `pictures` counts them.
bool threePictures(const Program& p, const PreviewDialog& dlg, Shot& last, int& pictures, int ms = 120000) {
    pictures = 1;
    return waitUntil([&] {
        Shot now = p.shot(dlg.view);
        if (kst_road::changedPixels(last, now) >= 50) ++pictures, last = std::move(now);
        return pictures >= 3;
    }, ms);
}

// P pressed in the open preview: whether its view showed three pictures one after another.
bool playPreview(const Program& p, const PreviewDialog& dlg) {
    Shot last = p.settled(dlg.view);
    p.td.tap(XK_p);
    int pictures = 1;
    return threePictures(p, dlg, last, pictures);
}

// Cancel in the realtime preview, at once or while it plays: the editor's view comes back at
// its own size as it stood before, the globe whole with the route line ahead of the time 0:00
// (not the playback's last picture in a band over a shifted globe, nor the markers without
// their line), drawn by the program's own frames on demand.
TEST_F(ProgramDialogClose, RealtimePreviewCancelGivesTheEditorsViewBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    const PreviewDialog dlg = previewDialog(p);
    const Rect &dialogView = dlg.view, &cancel = dlg.cancel;
    const Rect view = p.view();
    const std::pair<int, int> leg[2] = {waypointClick(view, 0), waypointClick(view, 1)};
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "Cancel while it plays" : "Cancel at once");
        const Shot before = p.settled(view);
        ASSERT_TRUE(openPreview(p, dlg)) << "no realtime preview\n" << programErrors();
        if (play) {
            ASSERT_TRUE(playPreview(p, dlg)) << "the preview did not play\n" << programErrors();
        } else {
            p.settled(dialogView);   // its first picture drawn
        }
        p.clickAt(cancel.x + cancel.w / 2, cancel.y + cancel.h / 2);
        ViewAgain v;
        Shot now;
        EXPECT_TRUE(waitUntil([&] { return v = viewAgain(before, now = p.settled(view), leg), v.same(now); }, 60000))
            << "after the preview the editor's view differs from the one before it in " << v.changed << " of "
            << now.px.size() << " pixels (" << v.changedRows << " of its " << now.r.h << " rows mostly), and "
            << v.line << " light pixels lie along the route's leg of " << v.legLength << " px\n" << programErrors();
        std::printf("%s: %d of %zu pixels differ, %d rows mostly, %d light pixels along the leg of %d px\n",
                    play ? "played" : "at once", v.changed, now.px.size(), v.changedRows, v.line, v.legLength);
    }
}

// The first picture of the editor after Cancel in the realtime preview shows the editor's own
// camera, not the playback's: the zoom field's text, the mini-map with its marker of the view's
// place, and the route's markers on the globe read as before the preview. They are read as
// soon as the dialog has gone, before the editor has drawn any later frame.
TEST_F(ProgramDialogClose, RealtimePreviewCancelShowsTheEditorsCameraInTheFirstPicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    constexpr uint32_t kZoomField = 814;
    const PreviewDialog dlg = previewDialog(p);
    const Rect view = p.view();
    struct Part {
        const char* name;
        Rect r;
        Shot before;
    };
    std::vector<Part> parts = {{"the zoom field", p.controlRect(kZoomField), {}},
                               {"the mini-map", p.controlRect(kMiniMapAreaId), {}}};
    for (int k = 0; k < 2; ++k) {
        const auto [x, y] = waypointClick(view, k);
        parts.push_back({k ? "the second waypoint's marker" : "the first waypoint's marker", {x - 10, y - 10, 20, 20}, {}});
    }
    for (const Part& part : parts) ASSERT_GT(part.r.w, 0) << part.name << " is not placed";
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play ? "Cancel while it plays" : "Cancel at once");
        // The editor's picture once its view is complete: on a loaded machine the editor can
        // still draw frames for seconds after the route's last click (the route's line, tiles),
        // and a picture read between them is not the view the preview must give back.
        ASSERT_TRUE(viewComplete(p)) << "the editor's view kept drawing frames\n" << programErrors();
        for (Part& part : parts) part.before = p.settled(part.r);
        const Shot panel = p.settled(panelUnderPreview(p, dlg));
        ASSERT_TRUE(openPreview(p, dlg)) << "no realtime preview\n" << programErrors();
        ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(panel, p.shot(panel.r)) * 2 > int(panel.px.size()); }))
            << "the preview's view never covered the side panel there\n" << programErrors();
        if (play) { ASSERT_TRUE(playPreview(p, dlg)) << "the preview did not play\n" << programErrors(); }
        ASSERT_TRUE(cancelPreview(p, dlg, panel)) << "the preview did not close\n" << programErrors();
        std::vector<const Part*> differing;
        for (const Part& part : parts) {
            const int changed = kst_road::changedPixels(part.before, p.shot(part.r));
            std::printf("%s, %s: %d of %zu pixels differ as the preview closes\n", play ? "played" : "at once", part.name,
                        changed, part.before.px.size());
            EXPECT_LE(changed * 50, int(part.before.px.size()))
                << part.name << " differs from the editor's in " << changed << " of " << part.before.px.size()
                << " pixels as the preview closes";
            if (changed * 50 > int(part.before.px.size())) differing.push_back(&part);
        }
        for (const Part* part : differing)   // whether the first picture alone was wrong
            std::printf("%s, once the editor's view has settled again: %d pixels differ\n", part->name,
                        kst_road::changedPixels(part->before, p.settled(part->r)));
    }
}

// P held down past the keyboard's repeat delay in the open preview plays it, as a short
// press does: the repeats of a held key neither stop the playback it started nor start it
// again. The display's repeat is set to one repeat 50 ms after the press and the next 3 s
// later; the key is released once the test's own connection has seen the repeat.
TEST_F(ProgramDialogClose, RealtimePreviewPlaysWithPHeldDown) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    const PreviewDialog dlg = previewDialog(p);
    ASSERT_TRUE(openPreview(p, dlg)) << "no realtime preview\n" << programErrors();
    Shot last = p.settled(dlg.view);
    KeyRepeatRate rate(p.td.d);
    ASSERT_TRUE(rate.kept());
    ASSERT_TRUE(rate.set(50, 3000));
    XSelectInput(p.td.d, p.main, KeyPressMask);   // beside the program's own selection
    XSync(p.td.d, False);
    const KeyCode pKey = XKeysymToKeycode(p.td.d, XK_p);
    int presses = 0;
    p.td.key(XK_p, true);
    const bool repeated = waitUntil([&] {
        XEvent ev;
        while (XCheckTypedWindowEvent(p.td.d, p.main, KeyPress, &ev)) presses += ev.xkey.keycode == pKey;
        return presses >= 2;
    }, 30000);
    p.td.key(XK_p, false);
    XSelectInput(p.td.d, p.main, NoEventMask);
    rate.restore();
    ASSERT_TRUE(repeated) << "the held key did not repeat (" << presses << " presses seen)";
    // Three pictures one after another, and three more: a repeat taken as a new press would
    // have stopped it within its first frames.
    for (const char* when : {"started", "went on"}) {
        int pictures = 1;
        EXPECT_TRUE(threePictures(p, dlg, last, pictures, 60000))
            << "with P held down the playback never " << when << ": " << pictures << " pictures\n" << programErrors();
    }
    p.clickAt(dlg.cancel.x + dlg.cancel.w / 2, dlg.cancel.y + dlg.cancel.h / 2);
}

// The preview's "p" answers to its capital, typed with Shift held or with Caps Lock on, as to
// the small letter: in the open preview it plays, and in the main window it opens the preview
// playing. Playing is six pictures one after another in the preview's view; the preview is
// closed with Cancel after each.
TEST_F(ProgramDialogClose, RealtimePreviewPlaysWithACapitalP) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    const PreviewDialog dlg = previewDialog(p);
    const Rect& cancel = dlg.cancel;
    struct CapsLockOff {   // Caps Lock is put off again whatever the case's end
        const Program& p;
        bool on = false;
        void set(bool wanted) {
            if (wanted == on) return;
            p.td.tap(XK_Caps_Lock);
            on = wanted;
        }
        ~CapsLockOff() { set(false); }
    } capsLock{p};
    for (const bool withCapsLock : {false, true})
        for (const bool inPreview : {true, false}) {
            SCOPED_TRACE(std::string(withCapsLock ? "Caps Lock on" : "Shift held") +
                         (inPreview ? ", in the open preview" : ", in the main window"));
            const Shot under = p.settled(cancel), panel = p.settled(panelUnderPreview(p, dlg));
            if (inPreview) { ASSERT_TRUE(openPreview(p, dlg)) << "no realtime preview\n" << programErrors(); }
            Shot last = p.settled(dlg.view);
            capsLock.set(withCapsLock);
            if (!withCapsLock) p.td.key(XK_Shift_L, true);
            p.td.tap(XK_p);
            if (!withCapsLock) p.td.key(XK_Shift_L, false);
            capsLock.set(false);
            if (!inPreview) {
                ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(under, p.shot(cancel)) > cancel.w * cancel.h / 4; }))
                    << "the capital P opened no preview\n" << programErrors();
            }
            for (const char* when : {"started", "went on"}) {
                int pictures = 1;
                EXPECT_TRUE(threePictures(p, dlg, last, pictures))
                    << "the playback never " << when << ": " << pictures << " pictures\n" << programErrors();
            }
            ASSERT_TRUE(cancelPreview(p, dlg, panel)) << "the preview did not close\n" << programErrors();
        }
}

// The realtime preview's transport row as the user sees it: every button shows an icon of
// its own, and the row reads as pairs, each backward button the mirror of its forward
// partner (go to start and go to end, ten back and ten forward, one back and one forward, the
// in and the out point), while play and the range play point one way.
TEST_F(ProgramDialogClose, RealtimePreviewTransportButtonsWearTheirOwnIcons) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startWithARoute(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    const PreviewDialog dlg = previewDialog(p);
    const Rect& cancel = dlg.cancel;
    const Rect row{dlg.box.x + dlg.g.panelWidth / 2 - 140, dlg.box.y + dlg.box.h - 40, 280 + 28, 24};
    ASSERT_TRUE(openPreview(p, dlg)) << "no realtime preview\n" << programErrors();
    const Shot shown = p.settled(row);
    // A button's icon: its light ink (the faces are dark in both schemes) inside the frame's edge.
    constexpr int kX0 = 3, kX1 = 25, kY0 = 3, kY1 = 21;
    using Ink = std::array<bool, 28 * 24>;
    const auto inkOf = [&](int offset) {
        Ink ink{};
        for (int y = kY0; y < kY1; ++y)
            for (int x = kX0; x < kX1; ++x) {
                const uint32_t c = shown.at(row.x + 140 + offset + x, row.y + y);
                ink[size_t(y * 28 + x)] = std::min({c >> 16 & 255, c >> 8 & 255, c & 255}) >= 160;
            }
        return ink;
    };
    const auto mirrored = [](const Ink& a) {
        Ink m{};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 28; ++x) m[size_t(y * 28 + x)] = a[size_t(y * 28 + 27 - x)];
        return m;
    };
    const auto differ = [](const Ink& a, const Ink& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    struct Button { const char* name; int offset; };
    const Button kButtons[10] = {{"go to start", -140}, {"back 10", -112}, {"back 1", -84}, {"play", -56},
                                 {"forward 1", -28},    {"forward 10", 0},  {"go to end", 28}, {"in point", 84},
                                 {"play range", 112},   {"out point", 140}};
    Ink ink[10];
    for (int i = 0; i < 10; ++i) {
        ink[i] = inkOf(kButtons[i].offset);
        EXPECT_GE(std::count(ink[i].begin(), ink[i].end(), true), 20) << kButtons[i].name << " shows no icon";
    }
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b)
            EXPECT_GE(differ(ink[a], ink[b]), 12) << kButtons[a].name << " and " << kButtons[b].name << " look alike";
    const std::pair<int, int> kPairs[] = {{0, 6}, {1, 5}, {2, 4}, {7, 9}};
    for (const auto& [back, forward] : kPairs)
        EXPECT_LE(differ(mirrored(ink[back]), ink[forward]), 4)
            << kButtons[back].name << " is not " << kButtons[forward].name << " mirrored";
    for (const int oneWay : {3, 8})
        EXPECT_GE(differ(mirrored(ink[oneWay]), ink[oneWay]), 12) << kButtons[oneWay].name << " points no way";
    p.clickAt(cancel.x + cancel.w / 2, cancel.y + cancel.h / 2);
    EXPECT_TRUE(waitUntil([&] { return kst_road::changedPixels(shown, p.shot(row)) > row.w * row.h / 4; }))
        << "the preview did not close\n" << programErrors();
}

// The bars' buttons under the user's pointer: each one hovered and left, and Export pressed (the
// default project has no route: a message box says so) and its message answered: the top and
// bottom bars then show the pixels of the fresh start, every one. A button's rounded corners
// are blended over its bar; a redraw that blends them over the button's own earlier picture
// darkens or lightens them. A toolbar button's hint goes when the pointer leaves for the top
// bar or for the 3D view, and leaves the bar as it was.
enum class Away { TopBar, View };
struct BarVisit {
    uint32_t button;
    bool press;   // pressed: the message box it brings is answered
    Away away;    // where the pointer goes afterwards
};
constexpr uint32_t kProjectButton = 407, kMapsButton = 408, kExpertModeButton = 417;
constexpr uint32_t kNewProjectTool = 450, kSaveTool = 452, kProgramSettingsTool = 461, kExitTool = 457;
constexpr int kMessageW = 460, kMessageH = 223, kMessageOkX = 348 + 46, kMessageOkY = 184 + 12;
const BarVisit kBarVisits[] = {
    {kProjectButton, false, Away::TopBar},       {kMapsButton, false, Away::TopBar},
    {kExportTab, false, Away::TopBar},           {kExpertModeButton, false, Away::TopBar},
    {kNewProjectTool, false, Away::TopBar},      {kSaveTool, false, Away::TopBar},
    {kProgramSettingsTool, false, Away::TopBar}, {kExitTool, false, Away::TopBar},
    {kNewProjectTool, false, Away::View},        {kExitTool, false, Away::View},
    {kExportTab, true, Away::TopBar},            {kExportTab, false, Away::TopBar},
};

// The pixels of the bars that differ from the fresh start's, and the worst of them.
std::string barsDiffer(const std::vector<Shot>& fresh, const std::vector<Shot>& now) {
    int differ = 0, worst = 0, wx = 0, wy = 0;
    uint32_t then = 0, after = 0;
    for (size_t k = 0; k < fresh.size(); ++k)
        for (int y = fresh[k].r.y; y < fresh[k].r.y + fresh[k].r.h; ++y)
            for (int x = 0; x < fresh[k].r.w; ++x) {
                const int d = channelDistance(fresh[k].at(x, y), now[k].at(x, y));
                differ += d > 0;
                if (d > worst) worst = d, wx = x, wy = y, then = fresh[k].at(x, y), after = now[k].at(x, y);
            }
    if (!differ) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%d pixels of the bars differ from the fresh start's, the most at (%d, %d): "
                  "%06x then, %06x now", differ, wx, wy, then, after);
    return line;
}

TEST_F(ProgramDialogClose, BarButtonsHoveredPressedAndLeftShowTheBarsOfAFreshStart) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = *program;
    ASSERT_NE(p.td.d, nullptr);
    startOnTheDefaultProject(p);
    if (HasFatalFailure()) FAIL() << programErrors();
    // The bottom bar with the four rows above it, where the timeline row's ground lies over the
    // bar and a toolbar button's hint draws its bar.
    const LayoutRect& toolbar = p.layout.bottomBar;
    const std::vector<Rect> bars{{0, 0, p.layout.windowWidth, 29},
                                 {0, toolbar.y - 4, p.layout.windowWidth, toolbar.height + 4}};
    auto settledBars = [&] {
        std::vector<Shot> s;
        for (const Rect& r : bars) s.push_back(p.settled(r));
        return s;
    };
    // Away: the top bar's free stretch between Export and "Expert mode" (a move over the main
    // window also takes away the hint a toolbar button shows on the bottom bar).
    const Rect exportButton = p.controlRect(kExportTab), expert = p.controlRect(kExpertModeButton);
    const Rect view = p.view();
    auto pointerAway = [&](Away away) {
        if (away == Away::TopBar)
            p.td.moveTo(p.main, (exportButton.x + exportButton.w + expert.x) / 2, 14);
        else
            p.td.moveTo(p.main, view.x + view.w / 2, view.y + view.h / 2);
    };
    pointerAway(Away::TopBar);
    const std::vector<Shot> fresh = settledBars();
    const Rect m{(p.layout.windowWidth - kMessageW) / 2, (p.layout.windowHeight - kMessageH) / 2, kMessageW, kMessageH};
    const Rect ok{m.x + kMessageOkX - 40, m.y + kMessageOkY - 10, 80, 20};
    for (const BarVisit& visit : kBarVisits) {
        SCOPED_TRACE(std::to_string(visit.button) + (visit.press ? " pressed" : " hovered"));
        const Rect b = p.controlRect(visit.button);
        ASSERT_GT(b.w, 0);
        const Shot unlit = p.shot(b);
        p.td.moveTo(p.main, b.x + b.w / 2, b.y + b.h / 2);
        ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(unlit, p.shot(b), 4) > 20; }))
            << "the button did not light up under the pointer";
        if (visit.press) {
            const Shot before = p.settled(ok);
            p.td.button(1, true);
            p.td.button(1, false);
            ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(before, p.shot(ok)) > ok.w * ok.h / 4; }))
                << "Export brought no message\n" << programErrors();
            // The message's Ok hovered and left shows the picture it had before, pixel for pixel.
            const Rect okButton{m.x + kMessageOkX - kDialogButtonWidth / 2, m.y + kMessageOkY - kDialogButtonHeight / 2,
                                kDialogButtonWidth, kDialogButtonHeight};
            p.td.moveTo(p.main, m.x + 40, m.y + kMessageOkY);
            const Shot okFirst = p.settled(okButton);
            for (int pass = 0; pass < 3; ++pass) {
                p.td.moveTo(p.main, m.x + kMessageOkX, m.y + kMessageOkY);
                EXPECT_TRUE(waitUntil([&] { return kst_road::changedPixels(okFirst, p.shot(okButton), 4) > 20; }))
                    << "the message's Ok did not light up under the pointer";
                p.settled(okButton);   // lit all the way
                p.td.moveTo(p.main, m.x + 40, m.y + kMessageOkY);
                int okDiffer = 0;
                EXPECT_TRUE(waitUntil(
                    [&] { return (okDiffer = kst_road::changedPixels(okFirst, p.settled(okButton), 0)) == 0; }, 20000))
                    << okDiffer << " pixels of the message's Ok differ from its first picture after the pointer left it";
            }
            p.clickAt(m.x + kMessageOkX, m.y + kMessageOkY);
            ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(before, p.shot(ok)) < ok.w * ok.h / 4; }))
                << "Ok did not close the message\n" << programErrors();
        }
        pointerAway(visit.away);
        std::string differ;
        if (!waitUntil([&] { return (differ = barsDiffer(fresh, settledBars())).empty(); }, 20000))
            ADD_FAILURE() << differ;
    }
}

}  // namespace
