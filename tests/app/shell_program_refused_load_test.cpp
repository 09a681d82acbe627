// The program's own start-up, loop and Open command in this process, on the
// virtual display: a good project is opened, then each of a table of damaged
// project files (cut at several points, random bytes, a wrong version, huge
// counts). Every one is refused, and the open project stays as it was: its
// tables byte for byte, the drawing state of every scene object, and the
// picture of its waypoint markers. The refusal messages are answered by a
// click on their button, as a user would.
#include "tests/app/shell_program_fixture.h"

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/Uniform>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "dialogs/dialog_frame.h"
#include "editor/route_objects.h"
#include "files/files.h"
#include "files/project_file.h"
#include "globe/earth.h"
#include "gui/gui.h"
#include "project/project.h"

namespace {

using ShellProgramRefusedLoad = kst_program_test::ShellProgram;
using kst_program_test::answerOpenWith;

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Everything of the open project that a load reaches, as bytes in named
// parts: the header, the free elements, every slot's keys and records, the key
// pictures, and the values around them that the loader and the Open command set.
using ProjectState = std::vector<std::pair<std::string, std::string>>;
ProjectState projectState() {
    ProjectState state;
    auto add = [&](const std::string& part, const void* p, size_t n) {
        if (state.empty() || state.back().first != part) state.emplace_back(part, std::string());
        state.back().second.append(static_cast<const char*>(p), n);
    };
    add("header", &projectHeader, sizeof projectHeader);
    add("free objects", freeObjectRecords, sizeof freeObjectRecords);
    add("free texts", freeTextRecords, sizeof freeTextRecords);
    for (int slot = 0; slot < kTrackSlotCount; ++slot) {
        const std::string part = "slot " + std::to_string(slot);
        const int n = trackCount(slot);
        add(part, &n, sizeof n);
        for (const KeyChannel& ch : trackSlots[slot].channels) {
            add(part, &ch.count, sizeof ch.count);
            add(part, ch.keys, sizeof(Key) * size_t(std::max(ch.count, 0)));
        }
        for (int i = 0; i < n; ++i) {
            const WaypointRecord* r = trackRecord(slot, i);
            add(part, &r, sizeof r);
            if (r) add(part, r, sizeof *r);
        }
    }
    for (int k = 0; k < kMaxTrackPoints; ++k) {
        add("key pictures", &keyThumbnails[k], sizeof keyThumbnails[k]);
        if (keyThumbnails[k]) add("key pictures", keyThumbnails[k], sizeof(KeyThumbnail));
    }
    add("route objects", routeObjects, sizeof routeObjects);
    add("modified", &projectModified, sizeof projectModified);
    add("current frame", &currentFrame, sizeof currentFrame);
    add("project path", programSettings.projectPath, sizeof programSettings.projectPath);
    add("altitude scale", &altitudeScale, sizeof altitudeScale);
    add("undo depth", &undoDepth, sizeof undoDepth);
    return state;
}

// The first part and byte where two project states differ, for the failure message.
std::string firstDifference(const ProjectState& a, const ProjectState& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i]) continue;
        const std::string &x = a[i].second, &y = b[i].second;
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
        return a[i].first + " byte " + std::to_string(at);
    }
    return "part counts";
}

// The drawing state of a scene graph, one line per node, state set, attribute
// and uniform: what decides how each object is drawn.
class DrawingState : public osg::NodeVisitor {
public:
    DrawingState() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    std::vector<std::string> lines;

    void apply(osg::Node& node) override {
        std::ostringstream o;
        // Without the culling pass's mark, which each frame sets anew.
        o << std::string(depth_, ' ') << node.className() << " '" << node.getName() << "' mask " << std::hex
          << (node.getNodeMask() & ~0x80u) << std::dec;
        if (auto* g = node.asGroup()) o << " children " << g->getNumChildren();
        if (auto* m = dynamic_cast<osg::MatrixTransform*>(&node)) {
            const osg::Matrixd& x = m->getMatrix();
            for (int i = 0; i < 16; ++i) o << ' ' << x.ptr()[i];
        }
        lines.push_back(o.str());
        if (node.getStateSet()) state(*node.getStateSet());
        if (auto* geode = node.asGeode())
            for (unsigned i = 0; i < geode->getNumDrawables(); ++i)
                if (geode->getDrawable(i)->getStateSet()) state(*geode->getDrawable(i)->getStateSet());
        ++depth_;
        traverse(node);
        --depth_;
    }

private:
    int depth_ = 0;
    void state(const osg::StateSet& ss) {
        std::ostringstream o;
        o << std::string(depth_, ' ') << " state bin " << ss.getBinNumber() << " " << ss.getBinName();
        for (const auto& m : ss.getModeList()) o << " mode " << m.first << "=" << m.second;
        lines.push_back(o.str());
        for (const auto& a : ss.getAttributeList()) {
            std::ostringstream p;
            p << std::string(depth_, ' ') << "  " << a.second.first->className() << " " << a.second.second;
            if (auto* mat = dynamic_cast<const osg::Material*>(a.second.first.get())) {
                const osg::Vec4& d = mat->getDiffuse(osg::Material::FRONT);
                const osg::Vec4& amb = mat->getAmbient(osg::Material::FRONT);
                p << " diffuse " << d.r() << " " << d.g() << " " << d.b() << " " << d.a() << " ambient " << amb.a();
            }
            if (auto* b = dynamic_cast<const osg::BlendFunc*>(a.second.first.get()))
                p << " blend " << b->getSource() << " " << b->getDestination();
            lines.push_back(p.str());
        }
        for (const auto& u : ss.getUniformList()) {
            std::ostringstream p;
            const osg::Uniform* uniform = u.second.first.get();
            p << std::string(depth_, ' ') << "  uniform " << u.first << " " << u.second.second;
            if (const osg::FloatArray* f = uniform->getFloatArray())
                for (float v : *f) p << ' ' << v;
            if (const osg::IntArray* n = uniform->getIntArray())
                for (int v : *n) p << ' ' << v;
            lines.push_back(p.str());
        }
    }
};

// The drawing state of the globe's objects and routes.
std::vector<std::string> sceneState() {
    DrawingState v;
    if (!KST::theEarth) return v.lines;
    for (osg::Group* g : {KST::theEarth->objectsGroup.get(), KST::theEarth->routeGroup.get(),
                          KST::theEarth->routeSecondaryGroup.get()})
        if (g) g->accept(v);
    return v.lines;
}

// The first line where two states differ, for the failure message.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "line " + std::to_string(i) + ":\n  before " + a[i] + "\n  after  " + b[i];
    return "line counts " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Clicks the first button of every message box the program opens, through
// its own connection to the display, as a user answers it: once per box, when
// it has been shown (a box waits for its answer, so it stays while its button
// is read), and no more until that box has closed.
class MessageAnswerer {
public:
    explicit MessageAnswerer(Window main) : main_(main), thread_([this] { run(); }) {}
    ~MessageAnswerer() {
        stop_ = true;
        thread_.join();
    }
    int answered() const { return answered_; }

private:
    static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // The middle of the box's first push button; false when it has none yet.
    static bool firstButton(const DialogFrame* d, int* x, int* y) {
        const ControlList* list = d->controls();
        for (int32_t i = 0; list && i < list->count; ++i) {
            const Control& c = list->items[i];
            if (c.type != kControlPushButton || c.width <= 0) continue;
            *x = c.x + c.width / 2, *y = c.y + c.height / 2;
            return true;
        }
        return false;
    }
    void run() {
        TestDisplay td;
        while (!stop_) {
            pause(100);
            const DialogFrame* d = openDialogOfKind("message");
            if (!d) continue;
            pause(400);   // built and shown
            int x = 0, y = 0;
            if (openDialog() != d || !firstButton(d, &x, &y)) continue;
            const ControlList* box = d->controls();
            const GuiWindow* boxWindow = d->window();
            // One answer per box: a box still open 10 s after its click (a click lost,
            // or a loaded machine slow to close it) is clicked again without being
            // counted again. Closed when no box is open or another one is (a new box
            // may take the same place and, after a while, the same list).
            ++answered_;
            for (bool open = true; open && !stop_;) {
                td.moveTo(main_, x, y);
                pause(50);
                td.button(1, true);
                pause(50);
                td.button(1, false);
                open = false;
                for (int waited = 0; !stop_ && waited < 10000; waited += 50) {
                    pause(50);
                    const DialogFrame* now = openDialog();
                    if (!now || now != d || now->controls() != box || now->window() != boxWindow) break;
                    open = waited + 50 >= 10000;
                }
            }
        }
    }
    Window main_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

// Main-window pixels (R, G, B) at the given points.
std::vector<uint32_t> windowPixels(Display* d, Window w, const std::vector<std::pair<int, int>>& points) {
    std::vector<uint32_t> out;
    for (const auto& p : points) {
        XImage* im = XGetImage(d, w, p.first, p.second, 1, 1, AllPlanes, ZPixmap);
        out.push_back(im ? uint32_t(XGetPixel(im, 0, 0) & 0xFFFFFF) : 0);
        if (im) XDestroyImage(im);
    }
    return out;
}

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
}

struct DamagedFile {
    const char* what;
    std::string bytes;
};

// The table of damaged files, made from the good file's bytes.
std::vector<DamagedFile> damagedFiles(const std::string& good) {
    auto put32 = [](std::string s, size_t at, int32_t v) {
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    std::mt19937 random(75);
    std::string noise(good.size(), '\0');
    for (char& c : noise) c = char(random());
    std::string headedNoise = noise;
    std::memcpy(&headedNoise[0], good.data(), 8);   // magic and version kept
    const size_t slot0 = sizeof(ProjectHeader);      // no free elements: slot 0's count
    std::vector<DamagedFile> files = {
        {"cut after magic and version", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 1000)},
        {"cut after the header", good.substr(0, sizeof(ProjectHeader))},
        {"cut in the records", good.substr(0, sizeof(ProjectHeader) + 4 + 3000)},
        {"cut at 200,000 bytes", good.substr(0, std::min<size_t>(200000, good.size() - 100))},
        {"cut before the last byte", good.substr(0, good.size() - 1)},
        {"random bytes", noise},
        {"random bytes after magic and version", headedNoise},
        {"wrong version", put32(good, 4, 999)},
        {"another product's magic", put32(good, 0, int32_t(0x50574D35))},
        {"huge free-object count", put32(good, offsetof(ProjectHeader, freeObjectCount), 0x7FFFFFFF)},
        {"huge key-picture count", put32(good, offsetof(ProjectHeader, keyThumbnailCount), 0x7FFFFFFF)},
        {"huge waypoint count", put32(good, slot0, 0x7FFFFFFF)},
        {"negative waypoint count", put32(good, slot0, -5)},
        // The current route must name one of the ten routes: 10 is the camera track's slot.
        {"current route the camera track", put32(good, offsetof(ProjectHeader, currentSlot), 10)},
        {"negative current route", put32(good, offsetof(ProjectHeader, currentSlot), -1)},
    };
    return files;
}

TEST_F(ShellProgramRefusedLoad, RefusedProjectsLeaveTheOpenProjectAndItsPicture) {
    programSettings.suppressedQuestions |= 0x1;   // the Open command without its question

    // A project of 108 waypoints in a grid (447,852 bytes, as large as the
    // reported one), written and opened through the command.
    // The grid lies around the middle of the 3D view as the program starts.
    settle(300);
    int cx = 0, cy = 0;
    viewPoint(0.5, 0.5, &cx, &cy);
    const LayoutRect& v = screenLayout.previewViewport;
    double lat0 = 0, lon0 = 0;
    ASSERT_TRUE(shellServices.pickGlobePosition(cx - v.x, v.y + v.height - cy, &lat0, &lon0)) << "no globe in the view";
    freeAllTrackRecords();
    resetTracks();
    ProjectHeader& h = projectHeader;
    h.currentSlot = 0;
    h.routeInUse[0] = 0;
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    const double west = lon0 - 16.5, south = lat0 - 12.0;
    pushServices.addWaypointList(nullptr, 0, west, south, 0, 1);
    ASSERT_NE(currentRouteObject(), nullptr);
    for (int i = 1; i < 108; ++i) appendWaypoint(west + 3.0 * (i % 12), south + 3.0 * (i / 12), 0, 0, 0);
    ASSERT_EQ(trackCount(0), 108);
    const std::filesystem::path goodPath = home_ / "good.prj";
    ASSERT_EQ(writeProjectFile(utf8ToUtf16(goodPath.string()).c_str()), ProjectFileStatus::ok);
    const std::string good = fileBytes(goodPath);
    ASSERT_EQ(good.size(), 447852u);
    answerOpenWith(utf8ToUtf16(goodPath.string()));
    ASSERT_TRUE(runCommand(kControlPushButton, 451, 0));
    ASSERT_EQ(trackCount(0), 108);
    ASSERT_NE(currentRouteObject(), nullptr);

    // The markers' places in the main window.
    std::vector<std::pair<int, int>> markers;
    const KeyChannel* ch = trackSlots[0].channels;
    for (int i = 8; i < 108; i += 7) {   // waypoint markers (the start and end wear their own)
        double sx = 0, sy = 0;
        ASSERT_TRUE(panelCommandServices.geoToScreen(ch[kChLatitude].keys[i].value, ch[kChLongitude].keys[i].value,
                                                     0.0, &sx, &sy));
        int x = 0, y = 0;
        windowPoint(sx, sy, &x, &y);
        markers.emplace_back(x, y);
    }
    // The picture once it no longer changes (tiles arrive, the camera settles).
    auto steadyPicture = [&] {
        std::vector<uint32_t> last, now;
        int same = 0;
        turnUntil([&] {
            now = windowPixels(td_.d, xid_, markers);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        });
        return now;
    };
    settle(500);
    const std::vector<uint32_t> picture = steadyPicture();
    // The points are on the markers: their orange, not the globe's blues and greens.
    for (size_t m = 0; m < markers.size(); ++m) {
        const int r = int(picture[m] >> 16 & 255), g = int(picture[m] >> 8 & 255), b = int(picture[m] & 255);
        EXPECT_TRUE(r > g + 20 && r > b + 40) << "no marker at " << markers[m].first << "," << markers[m].second
                                              << ": " << std::hex << picture[m];
    }
    const ProjectState state = projectState();
    const std::vector<std::string> scene = sceneState();
    ASSERT_GT(scene.size(), 108u) << "the markers are in the scene";

    const MessageAnswerer answerer(xid_);
    for (const DamagedFile& f : damagedFiles(good)) {
        SCOPED_TRACE(f.what);
        const std::filesystem::path bad = home_ / "damaged.prj";
        writeBytes(bad, f.bytes);
        const int told = answerer.answered();
        answerOpenWith(utf8ToUtf16(bad.string()));
        ASSERT_TRUE(runCommand(kControlPushButton, 451, 0));
        const ProjectState now = projectState();
        EXPECT_TRUE(state == now) << "the open project changed: " << firstDifference(state, now);
        // A refused Open refreshes the editor view's copy from the header's view,
        // which follows the live camera: the copy is that view, the header unchanged.
        EXPECT_EQ(std::memcmp(editorViewCopy, projectHeader.editorView, sizeof projectHeader.editorView), 0);
        EXPECT_EQ(editorViewCopy[5], projectHeader.editorViewSixth);
        const std::vector<std::string> after = sceneState();
        EXPECT_TRUE(after == scene) << firstDifference(scene, after);
        const std::vector<uint32_t> seen = steadyPicture();
        for (size_t m = 0; m < markers.size(); ++m)
            EXPECT_LE(channelDistance(picture[m], seen[m]), 3)
                << "marker " << m << " at " << markers[m].first << "," << markers[m].second << ": " << std::hex
                << picture[m] << " became " << seen[m];
        EXPECT_EQ(answerer.answered(), told + 1) << "the refusal is told in one message";
    }
    programSettings.suppressedQuestions &= ~0x1;
}

}  // namespace
