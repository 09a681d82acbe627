// The Earth on a real preview window under Xvfb: the context and its sample
// fallback, the context made ahead and when the first attempt takes it, and
// the terrain shader functions compiling and leaving the flat-map colour of
// the map layers as it is.
#include <atomic>
#include <cstring>

#include <osg/GLExtensions>
#include <osg/Texture2D>

#include "earth_scene_fixture.h"
#include "globe/gl_visual.h"
#include "maps/map_layers.h"
#include "x11_test_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using kst_test::EarthSceneTest;
using kst_test::kHeight;
using kst_test::kWidth;
using kst_test::renderSettled;
using kst_test::PreviewWindowScope;
using KST::Earth;

// The sample counts of the attempts, and which of them the fake refuses.
std::vector<int> attempts;
bool refuse4And2 = false, refuseMultisample = false;

osg::GraphicsContext* refusingAttempt(osg::GraphicsContext::Traits* traits) {
    attempts.push_back(traits->sampleBuffers ? int(traits->samples) : 0);
    if (refuse4And2 && traits->sampleBuffers && (traits->samples == 4 || traits->samples == 2)) return nullptr;
    if (refuseMultisample && traits->sampleBuffers) return nullptr;
    return KST::attemptPreviewContext(traits);
}

struct AttemptScope {
    AttemptScope() {
        attempts.clear();
        KST::contextAttempt = refusingAttempt;
    }
    ~AttemptScope() {
        KST::contextAttempt = KST::attemptPreviewContext;
        refuse4And2 = refuseMultisample = false;
    }
};

TEST(EarthGraphics, ContextOnTheChildWindowWithTheSampleFallback) {
    kst_test::GfxFolderScope gfx;
    const struct {
        const char* what;
        int mode;
        bool refuse4And2, refuseAll;
        std::vector<int> attempts;
        int result;   // -1: any renderer class, 0: refused
        int samples;  // -1: what the display offers
    } rows[] = {
        {"null window", 1, false, false, {}, 0, 0},
        {"mode 3 creates nothing", 3, false, false, {}, 0, 0},
        {"mode -1 creates nothing", -1, false, false, {}, 0, 0},
        {"mode 0 without samples", 0, false, false, {0}, -1, 0},
        {"4 and 2 refused", 1, true, false, {4, 2, 1}, -1, 1},
        {"all multisample refused", 2, false, true, {4, 2, 1, 0}, -1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        PreviewWindowScope window;
        ASSERT_TRUE(window.ok());
        AttemptScope scope;
        refuse4And2 = r.refuse4And2;
        refuseMultisample = r.refuseAll;
        Earth earth{geo::MapNodeOptions{}};
        NativeWindow* before = window.preview.window;
        const int result = earth.initGraphics(std::string(r.what) == "null window" ? nullptr : &window.preview, r.mode);
        EXPECT_EQ(attempts, r.attempts);
        if (r.result == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(earth.graphicsContext.valid());
            continue;
        }
        EXPECT_GE(result, 1);
        EXPECT_LE(result, 3);
        ASSERT_TRUE(earth.graphicsContext.valid());
        EXPECT_EQ(earth.numSamples, r.samples);
        EXPECT_EQ(earth.graphicsContext->getTraits()->samples, unsigned(r.samples));
        EXPECT_EQ(earth.graphicsContext->getTraits()->sampleBuffers, r.samples ? 1u : 0u);
        EXPECT_NE(window.preview.window, before);  // recreated with the chosen visual
        EXPECT_EQ(result, KST::rendererClassOf(KST::getRendererName()));
        EXPECT_TRUE(KST::isGlExtensionSupported("GL_ARB_vertex_program"));
        EXPECT_TRUE(KST::isGlExtensionSupported("GL_ARB_vert"));  // a plain substring
        EXPECT_FALSE(KST::isGlExtensionSupported("GL_KST_no_such_extension"));
        const std::string name = KST::getRendererName();
        EXPECT_FALSE(name.empty());
        for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z');
        earth.graphicsContext->releaseContext();
        earth.graphicsContext->close();
    }
}

// Whether an X window still exists.
bool windowExists(Display* d, unsigned long window) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, Window(window), &a) != 0;
}

// The pixel at the middle of a window (0xRRGGBB); 0 when it cannot be read.
uint32_t middlePixel(Display* d, unsigned long window) {
    XImage* image = XGetImage(d, Window(window), kWidth / 2, kHeight / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const uint32_t p = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// The preview's context made ahead (as while the start screen waits): the
// first attempt with its samples takes it, so the view's context is the one
// made and its window is the preview child, inside the parent at the child's
// place and size, shown, and what the context draws shows there; an attempt
// with other samples leaves it, and the next making lets it and its window
// go; a window made ahead that is gone by the attempt gives way to a context
// of the attempt's own. A texture given is uploaded in it: the view that
// takes the context finds the same texture object; a context let go takes
// its texture objects with it, the picture staying for the next context.
TEST(EarthGraphics, ContextMadeAheadIsTheViewsWhenItsSamplesAreAskedFor) {
    kst_test::GfxFolderScope gfx;
    const struct {
        const char* what;
        int mode;
        bool windowGone;
        KST::PreviewContextAhead after;
        bool taken;
    } rows[] = {
        {"mode 1 asks for 4 samples first", 1, false, KST::PreviewContextAhead::Taken, true},
        {"mode 0 asks for none", 0, false, KST::PreviewContextAhead::Made, false},
        {"the window made ahead is gone", 1, true, KST::PreviewContextAhead::Dropped, false},
        {"mode 1 again", 1, false, KST::PreviewContextAhead::Taken, true},
    };
    ASSERT_TRUE(openWindowSystem());   // its error handler takes the errors of windows gone
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    unsigned long untaken = 0;   // the window of the last context made and left
    osg::ref_ptr<osg::Texture2D> untakenTexture;   // and the texture uploaded in it
    unsigned untakenContextId = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        PreviewWindowScope window;
        ASSERT_TRUE(window.ok());
        osg::ref_ptr<osg::Image> texels = new osg::Image;
        texels->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::memset(texels->data(), 0x80, texels->getTotalSizeInBytes());
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(texels.get());
        KST::makePreviewContextAhead(kWidth, kHeight, {{texture, nullptr}});
        const KST::PreviewContextAheadInfo made = KST::previewContextAhead();
        ASSERT_EQ(made.state, KST::PreviewContextAhead::Made);
        ASSERT_NE(made.context, nullptr);
        ASSERT_TRUE(windowExists(d, made.window));
        ASSERT_EQ(made.uploaded.size(), 1u);
        EXPECT_EQ(made.uploaded[0].texture, texture.get());
        EXPECT_NE(made.uploaded[0].name, 0u);
        const unsigned aheadContextId = made.context->getState()->getContextID();
        if (untaken) {
            EXPECT_FALSE(windowExists(d, untaken)) << "the context left before still has its window";
            EXPECT_EQ(untakenTexture->getTextureObject(untakenContextId), nullptr)
                << "the texture keeps an object of the context let go";
            EXPECT_NE(untakenTexture->getImage(), nullptr);
        }
        untaken = 0;
        untakenTexture = nullptr;
        if (r.windowGone) {
            XDestroyWindow(d, Window(made.window));
            XSync(d, False);
        }
        Earth earth{geo::MapNodeOptions{}};
        ASSERT_GE(earth.initGraphics(&window.preview, r.mode), 1);
        ASSERT_TRUE(earth.graphicsContext.valid());
        EXPECT_EQ(KST::previewContextAhead().state, r.after);
        EXPECT_EQ(earth.graphicsContext.get() == made.context, r.taken);
        EXPECT_EQ(nativeWindowId(window.preview.window) == made.window, r.taken);
        if (r.after == KST::PreviewContextAhead::Made) {
            untaken = made.window;
            untakenTexture = texture;
            untakenContextId = aheadContextId;
        }
        if (r.after == KST::PreviewContextAhead::Dropped) {
            EXPECT_EQ(texture->getTextureObject(aheadContextId), nullptr)
                << "the texture keeps an object of the context let go";
        }
        if (r.taken) {
            const osg::Texture::TextureObject* object =
                texture->getTextureObject(earth.graphicsContext->getState()->getContextID());
            ASSERT_NE(object, nullptr) << "the view's context has no object of the texture uploaded ahead";
            EXPECT_EQ(object->id(), made.uploaded[0].name);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(d, Window(made.window), &root, &parent, &children, &count);
            if (children) XFree(children);
            EXPECT_EQ(parent, Window(nativeWindowId(window.preview.parent)));
            XWindowAttributes a{};
            ASSERT_TRUE(XGetWindowAttributes(d, Window(made.window), &a));
            EXPECT_EQ(a.x, 0);
            EXPECT_EQ(a.y, 0);
            EXPECT_EQ(a.width, kWidth);
            EXPECT_EQ(a.height, kHeight);
            ASSERT_TRUE(pumpUntil([] {}, [&] {
                XGetWindowAttributes(d, Window(made.window), &a);
                return a.map_state == IsViewable;
            }, 10000));
        }
        // What the view's context draws shows in the preview child.
        ASSERT_TRUE(earth.graphicsContext->makeCurrent());
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        earth.graphicsContext->swapBuffers();
        glFinish();
        const unsigned long child = nativeWindowId(window.preview.window);
        EXPECT_TRUE(pumpUntil([] {}, [&] { return middlePixel(d, child) == 0xFF0000; }, 10000))
            << std::hex << middlePixel(d, child);
        earth.graphicsContext->releaseContext();
        earth.graphicsContext->close();
    }
    XCloseDisplay(d);
}

// A texture whose picture is not ready when the view takes the context made
// ahead is left for the view's first frame: the attempt does not wait for it,
// and the textures after it are not uploaded either.
TEST(EarthGraphics, TexturesNotReadyWhenTheViewTakesTheContextAreLeft) {
    kst_test::GfxFolderScope gfx;
    ASSERT_TRUE(openWindowSystem());
    PreviewWindowScope window;
    ASSERT_TRUE(window.ok());
    osg::ref_ptr<osg::Texture2D> textures[3];
    for (osg::ref_ptr<osg::Texture2D>& t : textures) {
        osg::ref_ptr<osg::Image> texels = new osg::Image;
        texels->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::memset(texels->data(), 0x40, texels->getTotalSizeInBytes());
        t = new osg::Texture2D(texels.get());
    }
    std::atomic<int> asked{0};
    KST::makePreviewContextAhead(kWidth, kHeight,
                                 {{textures[0], nullptr},
                                  {textures[1], [&asked] { return ++asked, false; }},
                                  {textures[2], nullptr}});
    ASSERT_TRUE(pumpUntil([] {}, [&] { return asked.load() > 0; }, 60000)) << "the second texture is never asked for";
    EXPECT_EQ(KST::texturesUploadedAhead(), 1u);
    Earth earth{geo::MapNodeOptions{}};
    ASSERT_GE(earth.initGraphics(&window.preview, 1), 1);
    const KST::PreviewContextAheadInfo info = KST::previewContextAhead();
    EXPECT_EQ(info.state, KST::PreviewContextAhead::Taken);
    ASSERT_EQ(info.uploaded.size(), 1u);
    EXPECT_EQ(info.uploaded[0].texture, textures[0].get());
    const unsigned id = earth.graphicsContext->getState()->getContextID();
    EXPECT_NE(textures[0]->getTextureObject(id), nullptr);
    EXPECT_EQ(textures[1]->getTextureObject(id), nullptr);
    EXPECT_EQ(textures[2]->getTextureObject(id), nullptr);
    earth.graphicsContext->close();
}

TEST_F(EarthSceneTest, ShaderFunctionsCompileAndLeaveTheFlatMapColour) {
    // Every installed function compiles on its own stage.
    earth_->graphicsContext->makeCurrent();
    osg::GLExtensions* gl = osg::GLExtensions::Get(earth_->graphicsContext->getState()->getContextID(), true);
    std::map<std::string, geo::VirtualProgram::Entry> entries;
    geo::VirtualProgram::get(earth_->mapNode->getStateSet())->copyEntriesInto(entries);
    ASSERT_EQ(entries.size(), 7u);
    for (const auto& [name, e] : entries) {
        const bool vertex = e.location <= geo::ShaderComp::LOCATION_VERTEX_CLIP;
        GLuint shader = gl->glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* text = e.source.c_str();
        gl->glShaderSource(shader, 1, &text, nullptr);
        gl->glCompileShader(shader);
        GLint ok = 0;
        gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        char log[1024] = "";
        gl->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        EXPECT_EQ(ok, GL_TRUE) << name << ": " << log;
        gl->glDeleteShader(shader);
    }
    earth_->graphicsContext->releaseContext();

    // The flat map: the base map darkened to black, then tinted.
    copyText16(projectHeader.mapLayers[0].name, 32, u"World");
    copyText16(projectHeader.mapLayers[0].format, 8, u"jxl");
    projectHeader.mapLayers[0].option1156 = 1;
    projectHeader.flatMapMode = 1;
    projectHeader.colour3676 = 0x00336699;
    setupMapLayers();
    struct Cleanup {
        ~Cleanup() {
            removeMapLayers();
            mapLayerGlobe = MapLayerGlobe{};
            std::memset(&projectHeader, 0, sizeof projectHeader);
        }
    } cleanup;
    ASSERT_TRUE(mapLayerRefs.baseLayer.valid());
    EXPECT_EQ(earth_->mapNode->getMap()->getImageLayerIndex(mapLayerRefs.baseLayer.get()), 0);
    lookDown(10.0, 20.0, 3.0e7);  // the whole globe, space in the corners
    renderSettled(*viewer_);
    const uint8_t* c = pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c[0], 0x33, 1);
    EXPECT_NEAR(c[1], 0x66, 1);
    EXPECT_NEAR(c[2], 0x99, 1);
    const uint8_t* corner = pixel(1, 1);  // space around the globe
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

}  // namespace
