// The 3D view drawn on demand, through the program's own start-up and loop
// in this process: once start-up has settled no frame is drawn while nothing
// changes; a burst of pointer moves that comes during a slow frame gives one
// more frame, not one per move; each kind of change (camera, scene object,
// time, settings, map layers, tiles arriving, exposure, window size) draws
// the frames it needs, and then the view is still again; what the frames
// freed goes back to the system once the view is still, and start-up leaves
// the pages of the fixed tables that nothing wrote unbacked; passes that draw
// one quad over their target (the resolve and the blur of the
// post-processing) hold no depth buffer, and the sea's waves draw no pass at
// all; the view draws in the context made while the start screen waited.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Camera>
#include <osg/FrameBufferObject>
#include <osg/GLExtensions>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Texture>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgViewer/Renderer>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "geo/geo.h"
#include "geo/tile_cull_state.h"
#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/scene.h"
#include "sky/atmosphere/horizon_band.h"
#include "sky/ocean/nodes/ocean_nodes.h"

#include "catalogue/catalogue.h"
#include "files/project_file.h"
#include "project/altitude.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "tests/platform/resident_pages.h"
#include "tests/app/shell_program_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "platform/keys.h"
#include "project/project.h"
#include "x11_test_input.h"
#include "tests/app/view_window_picture.h"

namespace {

using kst_program_test::ShellProgram;

// A program's GL objects per context, read where OpenSceneGraph keeps them.
struct ProgramObjectsPeek : osg::Program {
    static constexpr auto kObjects = &ProgramObjectsPeek::_pcpList;
};

class ShellProgramFrames : public ShellProgram {
protected:
    // A program linked in a context: one per variant of its defines.
    struct Linked {
        const osg::Program* program;
        unsigned name;
        osg::ref_ptr<const osg::Program> kept;   // a program let go after the choice stays readable
        std::string defines;                     // the variant's defines, as OpenSceneGraph puts them in
        bool composed = false;                   // the ground's, composed from the programs above its tiles
        bool operator<(const Linked& o) const { return program < o.program || (program == o.program && name < o.name); }
    };
    // A program's name, else its first shader's first line.
    static std::string describe(const osg::Program& p) {
        if (!p.getName().empty()) return p.getName();
        const std::string source = p.getNumShaders() > 0 ? p.getShader(0)->getShaderSource() : std::string();
        return source.substr(0, source.find('\n'));
    }
    // The programs linked in a context under the Earth's views' cameras; read
    // without touching the driver.
    static std::set<Linked> linkedPrograms(unsigned contextId) {
        KST::Earth* earth = KST::theEarth;
        if (!earth || !earth->viewer) return {};
        osgViewer::ViewerBase::Cameras cameras;
        earth->viewer->getCameras(cameras, false);
        std::set<Linked> found;
        for (osg::Camera* camera : cameras) {
            const std::set<Linked> under = linkedUnder(camera, contextId);
            found.insert(under.begin(), under.end());
        }
        return found;
    }
    // The variants of a program linked in a context.
    static void addLinked(std::set<Linked>& found, const osg::Program* program, unsigned contextId, bool composed) {
        if (!program) return;
        const auto& perContext = program->*ProgramObjectsPeek::kObjects;
        const osg::ref_ptr<osg::Program::ProgramObjects> objects = perContext[contextId];
        if (!objects) return;
        for (const auto& pcp : objects->_perContextPrograms)
            if (pcp && pcp->isLinked())
                found.insert({program, pcp->getHandle(), program, pcp->getDefineString(), composed});
    }
    static std::set<Linked> linkedUnder(osg::Node* node, unsigned contextId) {
        struct Finder : osg::NodeVisitor {
            explicit Finder(unsigned id) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), id(id) {}
            unsigned id;
            std::set<Linked> found;
            void take(const osg::StateSet* ss) {
                take(ss ? dynamic_cast<const osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM)) : nullptr,
                     false);
            }
            void take(const osg::Program* program, bool composed) { addLinked(found, program, id, composed); }
            void apply(osg::Node& n) override {
                take(n.getStateSet());
                traverse(n);
            }
            // A drawable under the ground's composed programs draws the program of their chain.
            void apply(osg::Drawable& d) override {
                take(d.getStateSet());
                const osg::NodePath& path = getNodePath();
                if (std::any_of(path.begin(), path.end(), [](const osg::Node* n) {
                        return n && geo::VirtualProgram::get(n->getStateSet()) != nullptr;
                    }))
                    take(geo::VirtualProgram::programForPath(path).get(), true);
            }
        } finder(contextId);
        if (node) node->accept(finder);
        return finder.found;
    }
    // The loop sleeps with nothing moving by itself and the frame asked for drawn.
    static bool settled() {
        return eventLoopIdle() && previewFrameDrawn == 1 && !shellServices.sceneNeedsFrames();
    }
    static bool turnUntilSettled() { return turnUntil(settled, 120000); }
    // Frames drawn for a change made since the count stood at `before`: it
    // must draw one, then the view settles.
    static unsigned long framesSince(unsigned long before, const char* change) {
        EXPECT_TRUE(turnUntil([&] { return previewFramesDrawn() > before; })) << change << ": no frame";
        EXPECT_TRUE(turnUntilSettled()) << change << ": the view does not settle";
        return previewFramesDrawn() - before;
    }
    // No frame while nothing changes for `ms` (the loop wakes and sleeps meanwhile).
    static void expectStill(const char* after, int ms) {
        const unsigned long before = previewFramesDrawn();
        turnUntil([] { return false; }, ms);
        EXPECT_EQ(previewFramesDrawn(), before) << "a frame while nothing changed, after " << after;
    }
    // A left click at the middle of a control, as the user gives it.
    void clickControl(uint32_t id) {
        const int32_t k = findControl(mainControls, id);
        ASSERT_GE(k, 0) << id;
        const Control& c = mainControls->items[k];
        td_.moveTo(xid_, c.x + c.width / 2, c.y + c.height / 2);
        td_.button(1, true);
        td_.button(1, false);
    }
    // Covers part of the 3D view with another client's window and takes it away again.
    void exposeView() {
        int ox = 0, oy = 0;
        td_.clientOrigin(xid_, &ox, &oy);
        const LayoutRect& v = screenLayout.previewViewport;
        XSetWindowAttributes a{};
        a.override_redirect = True;
        const Window cover = XCreateWindow(td_.d, DefaultRootWindow(td_.d), ox + v.x + 20, oy + v.y + 20, 120, 90, 0,
                                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        XMapRaised(td_.d, cover);
        XSync(td_.d, False);
        ASSERT_TRUE(pumpUntil([] {}, [&] { return td_.viewable(cover); }, 10000));
        XDestroyWindow(td_.d, cover);
        XSync(td_.d, False);
    }
};

TEST_F(ShellProgramFrames, IdleProgramDrawsNoFrameAndEachChangeDrawsWhatItNeeds) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_GT(previewFramesDrawn(), 0ul);
    expectStill("start-up", 3000);

    int x = 0, y = 0;
    viewPoint(0.5, 0.5, &x, &y);
    td_.moveTo(xid_, x, y);
    td_.focus(xid_);
    ASSERT_TRUE(turnUntilSettled());

    struct Case {
        const char* change;
        std::function<void()> make;
        unsigned long exactly;   // 0: at least one
    };
    const Case cases[] = {
        {"camera: a wheel notch over the view", [this] { td_.button(5, true), td_.button(5, false); }, 0},
        {"scene object: a click on the globe starts a route",
         [this] {
             int px = 0, py = 0;
             viewPoint(0.5, 0.5, &px, &py);
             click(px, py);
         }, 0},
        {"scene object: a second click appends a waypoint",
         [this] {
             int px = 0, py = 0;
             viewPoint(0.6, 0.55, &px, &py);
             click(px, py);
         }, 0},
        {"time: the Right key steps one frame", [this] { td_.tap(XK_Right); }, 1},
        {"settings: the starry-sky toggle",
         [] {
             const int32_t k = findControl(mainControls, 2710);
             ASSERT_GE(k, 0);
             // The toolkit flips a toggle before its click reaches the loop.
             mainControls->items[k].checked = !mainControls->items[k].checked;
             runEventLoopTurnWith(GuiEvent{kGuiEventLeftUp, k, -1, -1, 0, 0, 0});
         }, 1},
        {"map layers: the project's layers set up again",
         [] {
             projectFileServices().removeMapLayers();
             projectFileServices().setupMapLayers();
         }, 0},
        {"exposure: another window over the view goes away", [this] { exposeView(); }, 1},
        {"window size: the main window grows",
         [this] {
             XWindowAttributes a{};
             XGetWindowAttributes(td_.d, xid_, &a);
             XResizeWindow(td_.d, xid_, unsigned(a.width + 64), unsigned(a.height + 32));
             XSync(td_.d, False);
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const int32_t frameBefore = currentFrame;
        const unsigned long before = previewFramesDrawn();
        c.make();
        const unsigned long n = framesSince(before, c.change);
        if (c.exactly)
            EXPECT_EQ(n, c.exactly);
        else
            EXPECT_GE(n, 1ul);
        if (std::string(c.change).rfind("time", 0) == 0) { EXPECT_EQ(currentFrame, frameBefore + 1); }
        expectStill(c.change, 1500);
    }

    // Tiles arriving: the camera set far in over new ground, as a camera command
    // sets it; the tiles its first frame asks for are merged by further frames.
    const double near[6] = {46.5, 8.0, 20000.0, 0.0, -60.0, 0.0};
    const unsigned long before = previewFramesDrawn();
    globeViewServices().setCameraViewpoint(near, 1);
    projectServices().invalidatePreview();
    EXPECT_GE(framesSince(before, "tiles arriving"), 2ul);
    expectStill("tiles arriving", 1500);
}

// The real start-up makes the preview's context while the start screen waits
// and the view takes it: the Earth's context is the one made, its window is
// the 3D view's, inside the main window, and it shows the globe the frames drew.
TEST_F(ShellProgramFrames, TheViewDrawsInTheContextMadeWhileTheStartScreenWaited) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_GT(previewFramesDrawn(), 0ul);
    const KST::PreviewContextAheadInfo ahead = KST::previewContextAhead();
    EXPECT_EQ(ahead.state, KST::PreviewContextAhead::Taken);
    ASSERT_NE(ahead.context, nullptr);
    ASSERT_TRUE(KST::theEarth->mainView);
    EXPECT_EQ(ahead.context, KST::theEarth->mainView->getCamera()->getGraphicsContext());
    EXPECT_EQ(ahead.window, nativeWindowId(previewWindow));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(td_.d, Window(ahead.window), &root, &parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(parent, xid_);
    const kst_program_test::WindowPicture picture = kst_program_test::viewWindowPicture(td_.d);
    ASSERT_FALSE(picture.px.empty());
    size_t lit = 0;
    for (int y = 0; y < picture.h; ++y)
        for (int x = 0; x < picture.w; ++x) lit += !picture.spaceBlack(x, y);
    EXPECT_GT(lit * 10, picture.px.size()) << "the view shows no globe: " << lit << " of " << picture.px.size();
}

// On a first start the software renderer compiles each program at its first
// draw, with the states it is drawn in: most of the time from the click to
// the first 3D frame goes there. The start-up's frames (the default project
// opened at once, the whole globe) link each program they draw in one
// variant of its defines and no program twice: one of the water's programs,
// and the ground's without its variant that leaves out the horizon band (at
// the whole globe every tile keeps the band). With the ground's haze on
// (the default project has none), that variant is linked by the frames that
// draw tiles with it, farther down.
TEST_F(ShellProgramFrames, StartUpLinksEachProgramItDrawsOnce) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_GT(previewFramesDrawn(), 0ul);
    KST::Earth* earth = KST::theEarth;
    ASSERT_TRUE(earth && earth->mainView && earth->mapNode && earth->ocean);
    const unsigned id = earth->mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
    const std::set<Linked> linked = linkedPrograms(id);
    ASSERT_FALSE(linked.empty());
    // A variant's shaders and defines: two programs linked with the same are one compiled twice.
    const auto variantOf = [](const Linked& l) {
        std::string text = l.defines;
        for (unsigned i = 0; i < l.program->getNumShaders(); ++i) text += "\n--\n" + l.program->getShader(i)->getShaderSource();
        return text;
    };
    std::map<const osg::Program*, std::string> variants;
    std::map<std::string, const Linked*> seen;
    for (const Linked& l : linked) {
        std::printf("linked at start-up: GL program %u, %s [%s]\n", l.name, describe(*l.program).c_str(), l.defines.c_str());
        const auto kept = variants.emplace(l.program, l.defines);
        EXPECT_TRUE(kept.second) << describe(*l.program) << " linked in two variants: [" << kept.first->second
                                 << "] and [" << l.defines << "]";
        const auto first = seen.emplace(variantOf(l), &l);
        EXPECT_TRUE(first.second) << "one program linked twice: GL programs " << first.first->second->name << " and "
                                  << l.name << " (" << describe(*l.program) << ")";
    }
    const auto withoutBand = [](const std::set<Linked>& programs) {
        return std::count_if(programs.begin(), programs.end(), [](const Linked& l) {
            return l.defines.find(KST::kNoHorizonBandDefine) != std::string::npos;
        });
    };
    EXPECT_EQ(withoutBand(linked), 0) << "the ground's variant without the horizon band linked at the whole globe";
    // The water's programs, the one it draws and those it may change to.
    auto* ocean = dynamic_cast<KST::Ocean*>(earth->ocean.get());
    ASSERT_TRUE(ocean && ocean->oceanGeode);
    auto* water = dynamic_cast<KST::OceanNodeCallback*>(ocean->oceanGeode->getUpdateCallback());
    ASSERT_NE(water, nullptr);
    std::set<Linked> waterLinked;
    for (const osg::Program* p : {ocean->waveProgram.get(), ocean->flatProgram.get()}) addLinked(waterLinked, p, id, false);
    for (const auto& p : water->fewerPatchPrograms) addLinked(waterLinked, p.get(), id, false);
    for (const auto& p : water->unmirroredPrograms) addLinked(waterLinked, p.get(), id, false);
    EXPECT_EQ(waterLinked.size(), 1u) << "water programs linked";

    // From 200 km straight down, with the ground's haze on, the tiles lie clear of the band.
    geo::QuadtreeTerrainEngine& engine = *earth->mapNode->getTerrainEngine();
    const geo::TileCullState chosen = geo::tileCullState(engine);
    ASSERT_TRUE(chosen) << "the ground chooses no state per tile";
    auto without = std::make_shared<std::atomic<int>>(0);
    geo::setTileCullState(engine, [chosen, without](osgUtil::CullVisitor& cv, const geo::TileCullInfo& t) {
        osg::StateSet* state = chosen(cv, t);
        if (state) ++*without;
        return state;
    });
    projectHeader.easyAssist = 0;   // an expert's project with the atmosphere on
    atmosphereEffect(projectHeader) = 1;
    KST::setCameraViewpoint(39.3, -9.3, KST::sceneToEditorRange(2.0e5), 0.0, -90.0, 0.0, true);
    projectServices().invalidatePreview();
    const bool lowerSettled = turnUntilSettled();
    geo::setTileCullState(engine, chosen);
    ASSERT_TRUE(lowerSettled) << "the view from 200 km does not settle";
    EXPECT_GT(without->load(), 0) << "no tile drawn without the band from 200 km";
    EXPECT_EQ(withoutBand(linkedPrograms(id)), 1) << "the ground's variant without the horizon band not linked from 200 km";
}

// The user takes a moment at the start screen: its stand-in chooses "Open
// last project" (a fresh data folder has none: the default project) once the
// context made ahead has uploaded the sky's tables and the Milky Way's
// panorama, or after a minute.
class ShellProgramFramesAfterAPause : public ShellProgramFrames {
protected:
    static constexpr unsigned kSkyTexturesAhead = 4;   // three atmosphere tables, the panorama
    void installed() override {
        madeAtTheChoice().clear();
        drawnBefore() = KST::scenesDrawnAhead();
        shellDialogs.startStartScreen = choosingOnceUploaded;
    }
    // Scenes drawn ahead by the start-ups before this one in the process.
    static unsigned& drawnBefore() {
        static unsigned drawn = 0;
        return drawn;
    }
    static bool sceneDrawnAhead() { return KST::scenesDrawnAhead() > drawnBefore(); }
    // The texture objects of the context made ahead when the choice came:
    // those its worker uploaded, and, once the scene was drawn there, those
    // of the sky's textures (the frame drawn ahead uploads the panorama
    // when the worker left it waiting for its picture).
    static std::map<const osg::Texture*, unsigned>& madeAtTheChoice() {
        static std::map<const osg::Texture*, unsigned> made;
        return made;
    }
    static void noteTexturesMade() {
        const KST::PreviewContextAheadInfo ahead = KST::previewContextAhead();
        for (const KST::UploadedAhead& u : ahead.uploaded) madeAtTheChoice()[u.texture] = u.name;
        KST::Earth* earth = KST::theEarth;
        if (!sceneDrawnAhead() || !ahead.context || !earth || !earth->milkyWay) return;
        const unsigned id = ahead.context->getState()->getContextID();
        for (const osg::Texture* t : skyTextures(*earth))
            if (const osg::Texture::TextureObject* object = t ? t->getTextureObject(id) : nullptr)
                madeAtTheChoice()[t] = object->id();
    }
    // The start screen chooses once the worker has uploaded the sky's
    // textures, or once the scene is drawn ahead; the program waits for the
    // choice and touches no scene meanwhile.
    static void choosingOnceUploaded(StartScreenHandshake* h) {
        std::thread([h] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (h->showButtons.load() != 1 ||
                   (KST::texturesUploadedAhead() < kSkyTexturesAhead && !sceneDrawnAhead() &&
                    std::chrono::steady_clock::now() < end)) {
                if (h->textChanged.load() == 1) h->textChanged = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            noteTexturesMade();
            h->choice = kStartLastProject;
        }).detach();
    }
    // The inscatter, transmittance and irradiance tables, the Milky Way's panorama.
    static std::vector<const osg::Texture*> skyTextures(const KST::Earth& earth) {
        const std::vector<const osg::Texture*> milkyWay = texturesUnder(earth.milkyWay.get());
        return {earth.inscatterTexture.get(), earth.transmittanceTexture.get(), earth.irradianceTexture.get(),
                milkyWay.size() == 1 ? milkyWay[0] : nullptr};
    }
    // The textures of the drawables under a node, each once, but those a
    // camera under it draws into (a still view's kept Milky Way).
    static std::vector<const osg::Texture*> texturesUnder(osg::Node* node) {
        struct Finder : osg::NodeVisitor {
            Finder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
            std::vector<const osg::Texture*> found;
            std::set<const osg::Texture*> drawnInto;
            void take(const osg::StateSet* ss) {
                if (!ss) return;
                for (unsigned unit = 0; unit < ss->getTextureAttributeList().size(); ++unit)
                    if (auto* t = dynamic_cast<const osg::Texture*>(
                            ss->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
                        t && std::find(found.begin(), found.end(), t) == found.end())
                        found.push_back(t);
            }
            void apply(osg::Node& n) override {
                if (const osg::Camera* c = n.asCamera())
                    for (const auto& a : c->getBufferAttachmentMap())
                        if (a.second._texture.valid()) drawnInto.insert(a.second._texture.get());
                take(n.getStateSet());
                traverse(n);
            }
            void apply(osg::Drawable& d) override { take(d.getStateSet()); }
        } finder;
        if (node) node->accept(finder);
        finder.found.erase(std::remove_if(finder.found.begin(), finder.found.end(),
                                          [&](const osg::Texture* t) { return finder.drawnInto.count(t) != 0; }),
                           finder.found.end());
        return finder.found;
    }
    // The textures the first frame draws that exist before the choice are
    // uploaded in the context made ahead, and the view's first frame draws them
    // from there: each keeps the texture object made ahead, and the pictures
    // kept for it are let go once the view has drawn them.
    static void expectSkyTexturesFromTheContextMadeAhead() {
        const KST::PreviewContextAheadInfo ahead = KST::previewContextAhead();
        ASSERT_EQ(ahead.state, KST::PreviewContextAhead::Taken);
        KST::Earth* earth = KST::theEarth;
        ASSERT_TRUE(earth && earth->mainView);
        ASSERT_EQ(texturesUnder(earth->milkyWay.get()).size(), 1u) << "the Milky Way draws one texture";
        const std::vector<const osg::Texture*> sky = skyTextures(*earth);
        const struct {
            const char* what;
            const osg::Texture* texture;
            bool picturesLetGo;
        } rows[] = {
            {"the atmosphere's inscatter table", sky[0], true},
            {"the atmosphere's transmittance table", sky[1], false},   // read on the CPU too
            {"the atmosphere's irradiance table", sky[2], false},
            {"the Milky Way's panorama", sky[3], true},
        };
        const unsigned id = earth->mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            ASSERT_NE(r.texture, nullptr);
            const auto made = madeAtTheChoice().find(r.texture);
            ASSERT_NE(made, madeAtTheChoice().end()) << "not uploaded in the context made ahead before the choice";
            const osg::Texture::TextureObject* object = r.texture->getTextureObject(id);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->id(), made->second) << "the first frame made the texture again";
            if (r.picturesLetGo) {
                EXPECT_EQ(r.texture->getImage(0), nullptr) << "the picture stays after the view drew it";
            }
        }
    }
};

TEST_F(ShellProgramFramesAfterAPause, TheFirstFrameDrawsTheSkyTexturesUploadedAhead) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_GT(previewFramesDrawn(), 0ul);
    expectSkyTexturesFromTheContextMadeAhead();
}

// The start screen chooses once the view's scene has been drawn in the
// context made ahead (a user who reads the choices a while), and notes then
// which of the scene's programs are linked, and as which GL program.
class ShellProgramFramesAfterTheSceneAhead : public ShellProgramFramesAfterAPause {
protected:
    static std::set<Linked>& linkedAtTheChoice() {
        static std::set<Linked> linked;
        return linked;
    }
    void installed() override {
        ShellProgramFramesAfterAPause::installed();
        linkedAtTheChoice().clear();
        shellDialogs.startStartScreen = choosingOnceTheSceneIsDrawn;
    }
    void TearDown() override {
        linkedAtTheChoice().clear();   // before the program's views and contexts go
        ShellProgramFramesAfterAPause::TearDown();
    }
    static void choosingOnceTheSceneIsDrawn(StartScreenHandshake* h) {
        std::thread([h] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (h->showButtons.load() != 1 ||
                   (!sceneDrawnAhead() && std::chrono::steady_clock::now() < end)) {
                if (h->textChanged.load() == 1) h->textChanged = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The program waits for this choice and touches no scene meanwhile.
            const KST::PreviewContextAheadInfo ahead = KST::previewContextAhead();
            if (sceneDrawnAhead() && ahead.context)
                linkedAtTheChoice() = linkedPrograms(ahead.context->getState()->getContextID());
            noteTexturesMade();
            h->choice = kStartLastProject;
        }).detach();
    }
};

// With the scene drawn ahead, the view's first frame links none of the
// sky's, the water's, the Milky Way's or the passes' programs again: each
// program linked in the scene drawn ahead keeps its GL program, and the
// only programs linked after the choice are the ground's, whose program
// comes with the project's layers. The sky's textures come from the context
// made ahead as before, their pictures let go once the view drew them.
TEST_F(ShellProgramFramesAfterTheSceneAhead, TheFirstFrameLinksNoProgramOfTheSceneDrawnAhead) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_GT(previewFramesDrawn(), 0ul);
    KST::Earth* earth = KST::theEarth;
    ASSERT_TRUE(earth && earth->mainView && earth->mapNode);
    const std::set<Linked>& ahead = linkedAtTheChoice();
    ASSERT_FALSE(ahead.empty()) << "no program was linked before the choice";
    const unsigned id = earth->mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
    const std::set<Linked> now = linkedPrograms(id);
    const struct {
        const char* what;
        osg::Node* node;
    } drawn[] = {{"the Milky Way", earth->milkyWay.get()}, {"the water", earth->ocean.get()}};
    for (const auto& d : drawn) {
        SCOPED_TRACE(d.what);
        ASSERT_NE(d.node, nullptr);
        const std::set<Linked> under = linkedUnder(d.node, id);
        ASSERT_FALSE(under.empty()) << "no program linked";
        for (const Linked& l : under) EXPECT_EQ(ahead.count(l), 1u) << "not linked before the choice";
    }
    // The map is made again with the project's layers, and the sky over it
    // with it: a program of the same shaders as one linked ahead finds its
    // compiled forms in the driver's cache.
    const auto sameShaders = [](const osg::Program& a, const osg::Program& b) {
        if (a.getNumShaders() != b.getNumShaders()) return false;
        for (unsigned i = 0; i < a.getNumShaders(); ++i)
            if (a.getShader(i)->getShaderSource() != b.getShader(i)->getShaderSource()) return false;
        return true;
    };
    for (const Linked& l : now) {
        if (ahead.count(l) || l.composed) continue;
        EXPECT_TRUE(std::any_of(ahead.begin(), ahead.end(), [&](const Linked& a) { return sameShaders(*a.program, *l.program); }))
            << "a program linked after the choice (GL program " << l.name << ", " << describe(*l.program) << ")";
    }
    expectSkyTexturesFromTheContextMadeAhead();
}

// The scene drawn ahead draws the post-processing's passes as the first
// frame does. With the depth of field off (as in a new project), the last
// pass resolves the main image into the window, and the blur program, which
// only the depth of field draws, is not linked before the choice: a
// software renderer compiles each pass for its target at its first draw,
// and the blur passes and the mipmaps of the resolved picture cost a first
// start a quarter of a second for a frame that never showed them, while
// the first frame then compiled the resolve into the window itself.
TEST_F(ShellProgramFramesAfterTheSceneAhead, TheSceneDrawnAheadDrawsThePassesTheFirstFrameDraws) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    KST::Earth* earth = KST::theEarth;
    ASSERT_TRUE(earth && earth->postView && earth->blurCamera && earth->postView->getSceneData());
    ASSERT_EQ(earth->getDofEnabled(), 0) << "the default project has the depth of field on";
    osg::Group* passes = earth->postView->getSceneData()->asGroup();
    ASSERT_NE(passes, nullptr);
    const unsigned last = passes->getChildIndex(earth->blurCamera.get()) + 1;
    ASSERT_LT(last, passes->getNumChildren());
    const auto programOf = [](osg::Node* quad) {
        return quad && quad->getStateSet()
                   ? dynamic_cast<const osg::Program*>(quad->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM))
                   : nullptr;
    };
    osg::Camera* finalPass = passes->getChild(last)->asCamera();
    ASSERT_TRUE(finalPass && finalPass->getNumChildren() > 0 && earth->blurCamera->getNumChildren() > 0);
    const osg::Program* blur = programOf(earth->blurCamera->getChild(0));
    const osg::Program* drawn = programOf(finalPass->getChild(0));
    ASSERT_TRUE(blur && drawn);
    ASSERT_NE(drawn, blur) << "the first frame blurs";
    const std::set<Linked>& ahead = linkedAtTheChoice();
    ASSERT_FALSE(ahead.empty()) << "no program was linked before the choice";
    const auto linkedAhead = [&](const osg::Program* p) {
        return std::any_of(ahead.begin(), ahead.end(), [&](const Linked& l) { return l.program == p; });
    };
    EXPECT_TRUE(linkedAhead(drawn)) << "the last pass's program was not drawn ahead";
    EXPECT_FALSE(linkedAhead(blur)) << "the blur was drawn ahead";
}

TEST_F(ShellProgramFrames, PointerMovesDuringASlowFrameDrawOneFrame) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    int x = 0, y = 0;
    viewPoint(0.3, 0.3, &x, &y);
    td_.moveTo(xid_, x, y);
    ASSERT_TRUE(turnUntilSettled());

    setenv("KST_TEST_FRAME_DELAY_MS", "1000", 1);
    const unsigned long before = previewFramesDrawn();
    // Another client moves the pointer 100 times while the frame the first move asked for is drawn.
    std::atomic<bool> burstSent{false};
    const LayoutRect v = screenLayout.previewViewport;
    std::thread burst([&] {
        TestDisplay other;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (previewFramesDrawn() == before && std::chrono::steady_clock::now() < end) std::this_thread::yield();
        int ox = 0, oy = 0;
        other.clientOrigin(xid_, &ox, &oy);
        for (int i = 0; i < 100; ++i)
            XTestFakeMotionEvent(other.d, DefaultScreen(other.d), ox + v.x + 40 + 3 * i, oy + v.y + 40 + 2 * (i % 50),
                                 CurrentTime);
        XSync(other.d, False);
        burstSent = true;
    });
    viewPoint(0.35, 0.3, &x, &y);
    td_.moveTo(xid_, x, y);
    const bool done = turnUntil([&] { return burstSent && settled(); }, 120000);
    burst.join();
    unsetenv("KST_TEST_FRAME_DELAY_MS");
    ASSERT_TRUE(done);
    EXPECT_EQ(previewFramesDrawn() - before, 2ul) << "the frame of the first move and one for the burst";
}

// What a spell of frames freed goes back to the system once the view has
// been still a while: after start-up and after the frames of a change, and
// not again while the view stays still.
TEST_F(ShellProgramFrames, FreedMemoryGoesBackOnceTheViewIsStill) {
    const unsigned long before = freedMemoryReturns();   // earlier start-ups in this process count too
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_TRUE(turnUntil([&] { return freedMemoryReturns() > before; }, 30000)) << "nothing handed back after start-up";
    const unsigned long afterStart = freedMemoryReturns();
    turnUntil([] { return false; }, 2500);
    EXPECT_EQ(freedMemoryReturns(), afterStart) << "handed back again while the view stood still";

    int x = 0, y = 0;
    viewPoint(0.5, 0.5, &x, &y);
    td_.moveTo(xid_, x, y);
    td_.focus(xid_);
    const unsigned long frames = previewFramesDrawn();
    td_.button(5, true), td_.button(5, false);
    EXPECT_GE(framesSince(frames, "a wheel notch over the view"), 1ul);
    ASSERT_TRUE(turnUntil([&] { return freedMemoryReturns() > afterStart; }, 30000)) << "nothing handed back after the change";
    const unsigned long afterChange = freedMemoryReturns();
    turnUntil([] { return false; }, 2500);
    EXPECT_EQ(freedMemoryReturns(), afterChange) << "handed back again while the view stood still";
}

// The program's fixed-capacity tables are set to zero at start-up (the
// catalogue's type rows, the project's free objects and texts, a new user's
// favourites and last used objects): the pages nothing has written stay
// unbacked, where a memset over them made every page resident (24 MB of type
// rows alone).
TEST_F(ShellProgramFrames, StartUpLeavesTheFixedTablesUnwrittenPagesUnbacked) {
    const struct {
        const char* table;
        const void* data;
        size_t bytes;
    } kTables[] = {{"typeRowTable", typeRowTable, sizeof typeRowTable},
                   {"freeObjectRecords", freeObjectRecords, sizeof freeObjectRecords},
                   {"freeTextRecords", freeTextRecords, sizeof freeTextRecords},
                   {"favouritesList", favouritesList, sizeof favouritesList},
                   {"lastUsedList", lastUsedList, sizeof lastUsedList}};
    for (const auto& t : kTables) {
        const long pages = long((t.bytes + 4095) / 4096), resident = ownResidentPages(t.data, t.bytes);
        ASSERT_GE(resident, 0) << t.table;
        EXPECT_LT(resident, pages / 4) << t.table << ": " << resident << " of " << pages << " pages resident";
    }
}

// The root tiles of the map (level 0) and their textures: a tile whose
// children are loaded, and the tile textures on its own state set that none
// of the tiles under it draws.
struct RootTileTextures {
    int covered = 0;                                // root tiles with their children loaded
    std::vector<const osg::Texture2D*> own;         // their textures no tile below shares
    int uploadedOwn(unsigned context) const {
        return int(std::count_if(own.begin(), own.end(), [&](const osg::Texture2D* t) { return t->getTextureObject(context); }));
    }
};
RootTileTextures rootTileTextures(osg::Group* engine) {
    struct Textures : osg::NodeVisitor {
        Textures() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Node& node) override {
            if (const osg::StateSet* ss = node.getStateSet())
                for (unsigned unit = 0; unit < ss->getTextureAttributeList().size(); ++unit)
                    if (auto* t = dynamic_cast<const osg::Texture2D*>(ss->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
                        if (t->getTextureWidth() > 1) found.insert(t);
            traverse(node);
        }
        std::set<const osg::Texture2D*> found;
    };
    RootTileTextures r;
    for (unsigned i = 0; i < engine->getNumChildren(); ++i) {
        osg::Group* tiles = engine->getChild(i)->asGroup();
        for (unsigned k = 0; tiles && k < tiles->getNumChildren(); ++k) {
            auto* root = dynamic_cast<osg::PagedLOD*>(tiles->getChild(k));
            if (!root || root->getNumChildren() < 2) continue;
            ++r.covered;
            Textures own, below;
            root->getChild(0)->accept(own);
            root->getChild(1)->accept(below);
            for (const osg::Texture2D* t : own.found)
                if (!below.found.count(t)) r.own.push_back(t);
        }
    }
    return r;
}

// The view's root tiles, replaced by their children at start-up, keep no
// texture in the driver once the view is still (a tile of 512 x 512 texels
// and its mipmaps is 1.4 MB); once a view draws the root tiles again, its
// first frame makes their textures again from the map and shows the same
// picture as the frames after it.
TEST_F(ShellProgramFrames, CoveredRootTilesLetTheirTexturesGoUntilAViewDrawsThemAgain) {
    const unsigned long returns = freedMemoryReturns();
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_TRUE(turnUntil([&] { return freedMemoryReturns() > returns; }, 30000)) << "the view never went quiet";
    ASSERT_TRUE(KST::theEarth && KST::theEarth->mapNode.valid());
    osg::Group* engine = KST::theEarth->mapNode->getTerrainEngine();
    const unsigned context = KST::theEarth->mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
    const RootTileTextures quiet = rootTileTextures(engine);
    ASSERT_GT(quiet.covered, 0) << "no root tile replaced by its children in the start-up view";
    ASSERT_FALSE(quiet.own.empty()) << "no root tile texture of its own";
    EXPECT_EQ(quiet.uploadedOwn(context), 0)
        << quiet.uploadedOwn(context) << " of " << quiet.own.size() << " covered root tile textures kept in the driver";

    // The camera at its farthest still shows the root tiles' children in a
    // view of this size; a view eight times smaller draws the root tiles, as
    // a small key picture or export would.
    osg::Camera* camera = KST::theEarth->mainView->getCamera();
    const float lodScale = camera->getLODScale();
    camera->setLODScale(8.0f * lodScale);
    const unsigned long before = previewFramesDrawn();
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([&] { return previewFramesDrawn() > before; })) << "no frame";
    const kst_program_test::WindowPicture first = kst_program_test::viewWindowPicture(td_.d);
    EXPECT_EQ(quiet.uploadedOwn(context), int(quiet.own.size())) << "root tile textures not made again";
    ASSERT_TRUE(turnUntilSettled());
    const unsigned long settledFrames = previewFramesDrawn();
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([&] { return previewFramesDrawn() > settledFrames; })) << "no frame drawn again";
    ASSERT_TRUE(turnUntilSettled());
    const kst_program_test::WindowPicture again = kst_program_test::viewWindowPicture(td_.d);
    camera->setLODScale(lodScale);
    ASSERT_EQ(first.px.size(), again.px.size());
    size_t differing = 0, ground = 0;
    for (size_t k = 0; k < first.px.size(); ++k) differing += first.px[k] != again.px[k];
    for (int y = 0; y < again.h; ++y)
        for (int x = 0; x < again.w; ++x) ground += !again.spaceBlack(x, y);
    EXPECT_EQ(differing, 0u) << "pixels the first frame with the root tiles drew otherwise";
    EXPECT_GT(ground, size_t(again.w) * size_t(again.h) / 10) << "no globe in the view";
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntilSettled());
}

// A held knob's step shows its value at once; the slow 3D frame it asks for
// follows. Another client holds the zoom knob and steps it while this thread
// turns the loop (the knob's own loop runs inside the loop's wait), and
// watches the value field beside the knob on the screen.
TEST_F(ShellProgramFrames, AHeldKnobShowsItsValueBeforeItsSlowFrame) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    constexpr uint32_t kZoomKnob = 229, kZoomField = 814;
    const int32_t knob = findControl(mainControls, kZoomKnob), field = findControl(mainControls, kZoomField);
    ASSERT_GE(knob, 0);
    ASSERT_GE(field, 0);
    const Control k = mainControls->items[knob], f = mainControls->items[field];
    ASSERT_TRUE(k.visible && f.visible);

    using Clock = std::chrono::steady_clock;
    constexpr int kDelayMs = 2000;
    setenv("KST_TEST_FRAME_DELAY_MS", std::to_string(kDelayMs).c_str(), 1);
    const unsigned long before = previewFramesDrawn();
    const int middleX = mainWindow->width / 2, middleY = mainWindow->height / 2;
    std::atomic<bool> released{false};
    double fieldShownMs = -1, frameDrawnMs = -1;
    bool wasParked = false;
    std::thread user([&] {
        TestDisplay other;
        auto grab = [&](const Control& c) {
            std::string pixels;
            if (XImage* img = XGetImage(other.d, xid_, c.x, c.y, unsigned(c.width), unsigned(c.height), AllPlanes,
                                        ZPixmap)) {
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) pixels += std::to_string(XGetPixel(img, x, y)) + ',';
                XDestroyImage(img);
            }
            return pixels;
        };
        // The knob's loop parks the pointer at the middle of the window.
        auto parked = [&] {
            const auto end = Clock::now() + std::chrono::minutes(2);
            for (;;) {
                Window root = 0, child = 0;
                int rx = 0, ry = 0, x = 0, y = 0;
                unsigned mask = 0;
                if (XQueryPointer(other.d, xid_, &root, &child, &rx, &ry, &x, &y, &mask) && x == middleX &&
                    y == middleY)
                    return true;
                if (Clock::now() > end) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        other.moveTo(xid_, k.x + k.width / 2, k.y + k.height / 2);
        other.button(1, true);
        if ((wasParked = parked())) {
            const std::string value = grab(f);
            const auto t0 = Clock::now();
            // Down and right turn the knob away from the default view's limit.
            XTestFakeRelativeMotionEvent(other.d, 6, 6, CurrentTime);
            XSync(other.d, False);
            const auto end = t0 + std::chrono::minutes(2);
            while ((fieldShownMs < 0 || frameDrawnMs < 0) && Clock::now() < end) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (frameDrawnMs < 0 && previewFramesDrawn() != before) frameDrawnMs = ms;
                if (fieldShownMs < 0 && grab(f) != value) fieldShownMs = ms;
            }
        }
        other.button(1, false);
        released = true;
    });
    const bool done = turnUntil([&] { return released && settled(); }, 240000);
    user.join();
    unsetenv("KST_TEST_FRAME_DELAY_MS");
    ASSERT_TRUE(done);
    ASSERT_TRUE(wasParked) << "the knob's loop did not take the press";
    ASSERT_GE(fieldShownMs, 0) << "the value field does not show the step";
    ASSERT_GE(frameDrawnMs, 0) << "the step draws no frame";
    // The frame is counted once drawn, before its delay: a value shown only
    // after the frame comes a whole delay later.
    std::printf("the value shown %.0f ms, the frame counted %.0f ms after the step (its delay %d ms)\n", fieldShownMs,
                frameDrawnMs, kDelayMs);
    EXPECT_LT(fieldShownMs, frameDrawnMs + kDelayMs / 2) << "the value waited for the 3D frame";
}


// ---- The passes' framebuffers ----------------------------------------------------------

// The render stages of both views' last frame: each view's own and those of
// the cameras under it, with the framebuffer each drew into.
void collectStages(osgUtil::RenderStage* stage, std::vector<osgUtil::RenderStage*>& out) {
    if (!stage) return;
    out.push_back(stage);
    for (auto& s : stage->getPreRenderList()) collectStages(s.second.get(), out);
    for (auto& s : stage->getPostRenderList()) collectStages(s.second.get(), out);
}
std::vector<osgUtil::RenderStage*> lastFrameStages() {
    std::vector<osgUtil::RenderStage*> out;
    for (osgViewer::View* view : {KST::theEarth->mainView.get(), KST::theEarth->postView.get()}) {
        auto* renderer = dynamic_cast<osgViewer::Renderer*>(view->getCamera()->getRenderer());
        for (unsigned i = 0; renderer && i < 2; ++i)
            if (osgUtil::SceneView* sv = renderer->getSceneView(i)) collectStages(sv->getRenderStage(), out);
    }
    return out;
}
bool drewWithDepth(const osgUtil::RenderStage* stage) {
    const osg::FrameBufferObject* fbo = stage->getFrameBufferObject();
    return fbo && (fbo->hasAttachment(osg::Camera::DEPTH_BUFFER) ||
                   fbo->hasAttachment(osg::Camera::PACKED_DEPTH_STENCIL_BUFFER));
}
// Each camera among `cameras` that drew in the last frame, and whether any of its stages had a depth buffer.
std::vector<std::pair<const osg::Camera*, bool>> stagesOf(const std::vector<osg::Camera*>& cameras) {
    std::vector<std::pair<const osg::Camera*, bool>> found;
    for (const osgUtil::RenderStage* stage : lastFrameStages()) {
        if (std::find(cameras.begin(), cameras.end(), stage->getCamera()) == cameras.end()) continue;
        auto it = std::find_if(found.begin(), found.end(), [&](auto& f) { return f.first == stage->getCamera(); });
        if (it == found.end()) it = found.insert(found.end(), {stage->getCamera(), false});
        it->second = it->second || drewWithDepth(stage);
    }
    return found;
}
std::vector<uint8_t> drawnView() {
    std::vector<uint8_t> bgr(size_t(renderWidth) * size_t(renderHeight) * 3, 0);
    EXPECT_EQ(KST::renderFrameWithCamera(bgr.data(), renderWidth, renderHeight, 0, 0, true), 1);
    return bgr;
}
// Two drawings of the view are byte for byte the same, and show the globe.
void expectSameView(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const char* differingBytes) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_EQ(differing, 0u) << differingBytes;
    EXPECT_GT(std::set<uint8_t>(b.begin(), b.end()).size(), 64u) << "the view shows the globe";
}
// The passes draw the view again with their depth buffer put back: they have
// it, and the view is byte for byte the one drawn without it.
void expectSameViewWithDepth(const std::vector<osg::Camera*>& passes, const std::vector<uint8_t>& without) {
    const std::vector<uint8_t> with = drawnView();
    for (const auto& [camera, depth] : stagesOf(passes)) EXPECT_TRUE(depth) << "the depth buffer was not put back";
    expectSameView(with, without, "bytes of the view that a depth buffer on the passes changes");
}

// The sea's wave heights as the water samples them, and how many of their
// half floats (four layers of fftSize²) are not zero.
const osg::Texture* waveHeights(const KST::Ocean& ocean) {
    return dynamic_cast<const osg::Texture*>(
        ocean.oceanGeode->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
}
size_t nonZeroHalves(const osg::Image& image, int fftSize) {
    const auto* halves = reinterpret_cast<const uint16_t*>(image.data());
    size_t nonZero = 0;
    for (size_t i = 0; i < size_t(4) * fftSize * fftSize; ++i) nonZero += (halves[i] & 0x7fff) != 0;
    return nonZero;
}

// The sea's waves are made on the processor and uploaded: in the view's
// frames no camera under the ocean but its own draws (no pass of the FFT's
// size, nor its framebuffers), while the 3D views keep their depth buffers;
// a frame at another time of the sea whose water reads the waves (here the
// first patch throughout) makes them once, and the wave textures hold heights.
TEST_F(ShellProgramFrames, TheSeasWavesDrawNoPasses) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_NE(ocean, nullptr);
    KST::OceanWaveMaker* maker = KST::oceanWaveMaker(*ocean);
    ASSERT_NE(maker, nullptr);
    KST::OceanNodeCallback* water = KST::oceanNodeCallback(*ocean);
    ASSERT_NE(water, nullptr);
    water->leastWavePatches = 1;
    const int before = maker->made;
    KST::theEarth->setSimulationTime(12.5);
    drawnView();
    water->leastWavePatches = 0;
    EXPECT_EQ(maker->made - before, 1) << "waves made for the frame at 12.5 s";
    for (const osgUtil::RenderStage* stage : lastFrameStages()) {
        const osg::Camera* camera = stage->getCamera();
        const osg::Viewport* viewport = stage->getViewport();
        EXPECT_FALSE(viewport && int(viewport->width()) == ocean->fftSize && int(viewport->height()) == ocean->fftSize)
            << "a pass of the FFT's size drew: " << (camera ? camera->getName() : "");
        if (camera && camera != ocean->oceanCamera.get()) {
            EXPECT_FALSE(camera->getNumParents() && camera->getParent(0) == ocean) << "a camera under the ocean drew";
        }
    }
    osg::Camera* mainCamera = KST::theEarth->mainView->getCamera();
    const auto views = stagesOf({mainCamera, ocean->oceanCamera.get()});
    ASSERT_EQ(views.size(), 2u);
    for (const auto& [camera, depth] : views) EXPECT_TRUE(depth) << "a 3D view drew without its depth buffer";
    const osg::Texture* heights = waveHeights(*ocean);
    ASSERT_TRUE(heights && heights->getImage(0));
    EXPECT_GT(nonZeroHalves(*heights->getImage(0), ocean->fftSize), size_t(ocean->fftSize) * ocean->fftSize)
        << "the wave textures hold no waves";
}

// While the sea stands still the wave field keeps no working buffers nor
// wavenumber tables (11 MB for the program's sea): the start-up's whole
// globe, whose water reads no waves, never makes them; once the water reads
// them (here the first patch throughout) they come for the frame whose sea
// time moves, which draws its waves, and go once the view is quiet after it.
TEST_F(ShellProgramFrames, TheStillSeaLetsItsWaveBuffersGo) {
    const unsigned long returns = freedMemoryReturns();
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    ASSERT_TRUE(turnUntil([&] { return freedMemoryReturns() > returns; }, 30000)) << "the view never went quiet";
    auto* ocean = dynamic_cast<KST::Ocean*>(KST::theEarth->ocean.get());
    ASSERT_NE(ocean, nullptr);
    KST::OceanWaveMaker* maker = KST::oceanWaveMaker(*ocean);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->made, 0) << "waves made at start-up for a water that reads none";
    EXPECT_EQ(maker->scratchBytes(), 0u) << "the wave field's buffers kept while the sea stands still";
    KST::OceanNodeCallback* water = KST::oceanNodeCallback(*ocean);
    ASSERT_NE(water, nullptr);
    water->leastWavePatches = 1;

    const int made = maker->made;
    const unsigned long quiet = freedMemoryReturns(), frames = previewFramesDrawn();
    KST::theEarth->setSimulationTime(KST::theEarth->getSimulationTime() + 12.5);
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([&] { return previewFramesDrawn() > frames; })) << "no frame";
    EXPECT_EQ(maker->made, made + 1) << "no waves made for the frame whose sea time moved";
    EXPECT_GT(maker->scratchBytes(), size_t(4) * ocean->fftSize * ocean->fftSize) << "the waves made without their buffers";
    const osg::Texture* heights = waveHeights(*ocean);
    ASSERT_TRUE(heights && heights->getImage(0));
    EXPECT_GT(nonZeroHalves(*heights->getImage(0), ocean->fftSize), size_t(ocean->fftSize) * ocean->fftSize)
        << "the wave textures hold no waves";
    ASSERT_TRUE(turnUntil([&] { return freedMemoryReturns() > quiet; }, 30000)) << "the view never went quiet again";
    EXPECT_EQ(maker->scratchBytes(), 0u) << "the buffers kept once the view was quiet again";
    water->leastWavePatches = 0;
}

// The resolve pass and the blur pass of the post-processing each draw one quad
// over a target of the view's size: with depth of field they draw without a
// depth buffer, and the view is byte for byte the picture they draw with one
// put back. Without it (the new project's view) neither draws, and the post
// view's own camera draws into no framebuffer of its own (nor holds the
// resolve's texture); the view is the same with the depth buffers asked for.
TEST_F(ShellProgramFrames, PostProcessingPassesDrawWithoutADepthBuffer) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    KST::Earth& earth = *KST::theEarth;
    const std::vector<osg::Camera*> passes{earth.postCamera.get(), earth.blurCamera.get()};
    // The masks the program gave them, put back after each case.
    std::vector<std::pair<int, int>> masks;
    for (osg::Camera* p : passes)
        masks.emplace_back(p->getImplicitBufferAttachmentRenderMask(false), p->getImplicitBufferAttachmentResolveMask(false));
    const struct { int16_t dof; size_t drawing; bool framebuffers; } cases[] = {{0, 1, false}, {1, 2, true}};
    // Whether every stage of the passes drew into a framebuffer of its own (none did: false).
    const auto intoFramebuffers = [&] {
        int own = 0, all = 0;
        for (const osgUtil::RenderStage* stage : lastFrameStages())
            if (std::find(passes.begin(), passes.end(), stage->getCamera()) != passes.end())
                ++all, own += stage->getFrameBufferObject() != nullptr;
        EXPECT_TRUE(own == 0 || own == all) << own << " of " << all << " stages drew into a framebuffer";
        return own > 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dof ? "depth of field on" : "depth of field off");
        earth.setDofEnabled(c.dof);
        earth.setDofStrength(100);
        earth.setSimulationTime(12.5);
        const std::vector<uint8_t> without = drawnView();
        const auto drawn = stagesOf(passes);
        EXPECT_EQ(drawn.size(), c.drawing) << "passes that drew";
        for (const auto& [camera, depth] : drawn) EXPECT_FALSE(depth) << "a pass drew with a depth buffer";
        EXPECT_EQ(intoFramebuffers(), c.framebuffers);
        for (osg::Camera* p : passes) {
            p->setImplicitBufferAttachmentMask(osg::Camera::IMPLICIT_DEPTH_BUFFER_ATTACHMENT,
                                               osg::Camera::IMPLICIT_DEPTH_BUFFER_ATTACHMENT);
            p->dirtyAttachmentMap();
        }
        earth.setSimulationTime(12.5);
        if (c.framebuffers) {
            expectSameViewWithDepth(passes, without);
        } else {
            expectSameView(drawnView(), without, "bytes of the view that asking for depth buffers changes");
            EXPECT_FALSE(intoFramebuffers()) << "a framebuffer made for the depth buffer asked for";
        }
        for (size_t i = 0; i < passes.size(); ++i) {
            passes[i]->setImplicitBufferAttachmentMask(masks[i].first, masks[i].second);
            passes[i]->dirtyAttachmentMap();
        }
    }
    earth.setDofEnabled(0);
}

// Fills the window's colour and depth before the pass that draws into it, as
// a window holding another picture's pixels (and the overlays' depths of the
// frame before, here the nearest depth) would hold them.
struct WindowFill : osg::Camera::DrawCallback {
    WindowFill(const osg::Vec4& colour, double depth) : colour(colour), depth(depth) {}
    void operator()(osg::RenderInfo& renderInfo) const override {
        if (osg::GLExtensions* ext = renderInfo.getState()->get<osg::GLExtensions>())
            ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(colour.r(), colour.g(), colour.b(), colour.a());
        glClearDepth(depth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        ++fills;
    }
    osg::Vec4 colour;
    double depth;
    mutable std::atomic<int> fills{0};
};

// The pass that draws into the window covers every pixel: the view is byte
// for byte the same whether the window held a clear black with the farthest
// depth or magenta with the nearest before it, without depth of field (that
// pass alone) and with it (after the two blur passes). What the blur passes'
// own targets held before is not filled here.
TEST_F(ShellProgramFrames, PostProcessingPassesCoverWhatTheWindowHeld) {
    ASSERT_TRUE(turnUntilSettled()) << "start-up does not settle";
    KST::Earth& earth = *KST::theEarth;
    osg::Group* passes = earth.postView->getSceneData()->asGroup();
    ASSERT_TRUE(passes && earth.blurCamera.valid());
    const unsigned last = passes->getChildIndex(earth.blurCamera.get()) + 1;
    ASSERT_LT(last, passes->getNumChildren());
    osg::Camera* intoWindow = passes->getChild(last)->asCamera();
    ASSERT_TRUE(intoWindow && intoWindow->getBufferAttachmentMap().empty());
    const osg::ref_ptr<WindowFill> fills[] = {new WindowFill(osg::Vec4(0, 0, 0, 0), 1.0),
                                              new WindowFill(osg::Vec4(1, 0, 1, 1), 0.0)};
    for (int16_t dof : {0, 1}) {
        SCOPED_TRACE(dof ? "depth of field on" : "depth of field off");
        earth.setDofEnabled(dof);
        earth.setDofStrength(100);
        std::vector<std::vector<uint8_t>> views;
        for (const auto& fill : fills) {
            intoWindow->setInitialDrawCallback(fill.get());
            earth.setSimulationTime(12.5);
            const int filledBefore = fill->fills;
            views.push_back(drawnView());
            EXPECT_GT(fill->fills, filledBefore) << "the window was not filled before its pass";
        }
        intoWindow->setInitialDrawCallback(nullptr);
        expectSameView(views[1], views[0], "bytes of the window's former picture left in the view");
    }
    earth.setDofEnabled(0);
}

}  // namespace
