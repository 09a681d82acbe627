// The one corner of the globe that knows X11 and GLX: the preview window's
// context traits and one attempt at a context with a given sample count.
// An X11 window's visual is fixed when the window is made, so each attempt
// recreates the preview child window before OpenSceneGraph makes the context
// on it. The window holds one sample a pixel whatever the traits ask: the
// scene draws its samples into targets of its own and resolves them into the
// window (post_processing.cpp). An attempt with samples still needs a visual
// with them on the display, as the traits' record of what was asked.
#include "globe/earth.h"
#include "globe/gl_visual.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <osg/Texture>

#include <osgViewer/api/X11/GraphicsWindowX11>

#include "platform/x11/window_system.h"

namespace KST {

namespace {

// The inherited window data, with the preview window the attempts recreate.
struct PreviewWindowData : osgViewer::GraphicsWindowX11::WindowData {
    explicit PreviewWindowData(PreviewWindow* p)
        : osgViewer::GraphicsWindowX11::WindowData(Window(nativeWindowId(p->window))), preview(p) {}
    PreviewWindow* preview;
};

}  // namespace

unsigned long chooseGlVisual(void* nativeDisplay, int sampleBuffers, int samples) {
    auto* display = static_cast<Display*>(nativeDisplay);
    for (int depthBits : {24, 16}) {
        int attributes[] = {GLX_RGBA,       GLX_DOUBLEBUFFER, GLX_RED_SIZE,       8,
                            GLX_GREEN_SIZE, 8,                GLX_BLUE_SIZE,      8,
                            GLX_DEPTH_SIZE, depthBits,        GLX_SAMPLE_BUFFERS, sampleBuffers > 0 ? 1 : 0,
                            GLX_SAMPLES,    sampleBuffers > 0 ? samples : 0, None};
        XVisualInfo* info = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!info) continue;
        unsigned long id = info->visualid;
        XFree(info);
        return id;
    }
    return 0;
}

namespace {

// OpenSceneGraph's context on the traits' window, of one sample a pixel; the
// traits keep the samples they ask for, which the scene's targets take.
osg::GraphicsContext* newSingleSampleContext(osg::GraphicsContext::Traits* traits) {
    const unsigned sampleBuffers = traits->sampleBuffers, samples = traits->samples;
    traits->sampleBuffers = 0, traits->samples = 0;
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    traits->sampleBuffers = sampleBuffers, traits->samples = samples;
    return context.release();
}

// A draw given to the driver's loading threads, whether its texts are
// ready (null: from the start), and where the view's frames wait for it.
struct DrawAhead {
    void (*draw)();
    bool (*ready)();
    DrawAheadWait wait;
};
constexpr int kDrawAheadWaits = 2;   // the kinds of DrawAheadWait

// The driver's loading thread, the draws it makes once the driver has
// loaded, and that moment told to those who wait for it. Joined before the
// process ends: a driver still loading must not meet the exit.
struct DriverLoader {
    std::mutex mutex;
    std::thread thread;
    bool started = false;
    std::vector<DrawAhead> draws;   // given before the start
    std::mutex loadedMutex;
    std::condition_variable loadedChanged;
    bool loaded = false;
    // Set at exit or by the view's first frame: no draw begins after it.
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> drawn{0};
    // The draws begun and not yet ended, by where the frames wait for them;
    // a draw's texts told ready.
    std::mutex drawsMutex;
    std::condition_variable drawEnded, drawReady;
    unsigned drawing[kDrawAheadWaits] = {0, 0};
    ~DriverLoader() {
        {
            std::lock_guard<std::mutex> lock(drawsMutex);
            stopping = true;
            drawReady.notify_all();
        }
        if (thread.joinable()) thread.join();
    }
};
DriverLoader driverLoader;

void tellDriverLoaded() {
    std::lock_guard<std::mutex> lock(driverLoader.loadedMutex);
    driverLoader.loaded = true;
    driverLoader.loadedChanged.notify_all();
}

// Whether an environment variable holds a true value as Mesa reads one.
bool environmentSaysYes(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return false;
    std::string s(v);
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s == "1" || s == "true" || s == "yes" || s == "y";
}

// The draws are worth making where the renderer compiles at the first draw
// and keeps what it compiled for the contexts made after.
bool compilesIntoACache() {
    return getRendererName().find("llvmpipe") != std::string::npos && !environmentSaysYes("MESA_SHADER_CACHE_DISABLE") &&
           !environmentSaysYes("MESA_GLSL_CACHE_DISABLE");
}

// A 1 x 1 pbuffer context of its own on `display`, current on the calling
// thread while it lives.
class PbufferContext {
public:
    PbufferContext(Display* display, GLXFBConfig config) : display_(display) {
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        pbuffer_ = glXCreatePbuffer(display, config, pbufferAttributes);
        context_ = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        current_ = context_ && pbuffer_ && glXMakeContextCurrent(display, pbuffer_, pbuffer_, context_);
    }
    ~PbufferContext() {
        if (current_) glXMakeContextCurrent(display_, None, None, nullptr);
        if (context_) glXDestroyContext(display_, context_);
        if (pbuffer_) glXDestroyPbuffer(display_, pbuffer_);
    }
    bool current() const { return current_; }

private:
    Display* display_;
    GLXPbuffer pbuffer_ = 0;
    GLXContext context_ = nullptr;
    bool current_ = false;
};

// The processor cores this process may run on.
size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// Makes the draws not yet begun, in turn, in the context current here,
// until an exit or the view's first frame closes them; a draw whose texts
// are not ready yet is waited for.
void drawInTurn(const std::vector<DrawAhead>& draws, size_t& next) {
    for (;;) {
        size_t i = 0;
        {
            std::unique_lock<std::mutex> lock(driverLoader.drawsMutex);
            if (driverLoader.stopping || (i = next++) >= draws.size()) return;
            if (const auto ready = draws[i].ready)
                driverLoader.drawReady.wait(lock, [ready] { return driverLoader.stopping || ready(); });
            if (driverLoader.stopping) return;
            ++driverLoader.drawing[int(draws[i].wait)];
        }
        draws[i].draw();
        ++driverLoader.drawn;
        std::lock_guard<std::mutex> lock(driverLoader.drawsMutex);
        --driverLoader.drawing[int(draws[i].wait)];
        driverLoader.drawEnded.notify_all();
    }
}

// A 1 x 1 pbuffer context on its own connection, made current and cleared
// once; then the draws given, side by side on as many threads as leave a core
// to the UI thread (this one among them, each in a context of its own on the
// connection), so that a first frame soon after the start screen's choices
// finds the later ones compiled too, not only the first. The draws of
// DrawAheadWait::AtItsDraw take a thread of their own beside those: a frame
// goes on beside them until it comes to what they compile, so that on two
// cores they compile beside the loading thread's first draw before the frame
// and beside the UI thread's compiles after it.
void startDriver(const std::vector<DrawAhead>& draws) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int fbAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fbAttributes, &count);
    if (!configs) return;
    if (count > 0) {
        PbufferContext first(display, configs[0]);
        if (first.current()) {
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            tellDriverLoaded();
            if (compilesIntoACache()) {
                std::vector<DrawAhead> atTheFrame, atItsDraw;
                for (const DrawAhead& d : draws) (d.wait == DrawAheadWait::AtItsDraw ? atItsDraw : atTheFrame).push_back(d);
                size_t next = 0, nextLate = 0;   // taken under the draws' lock
                const size_t side = std::min(atTheFrame.size(), std::max<size_t>(usableCores() - 1, 1));
                std::vector<std::thread> others;
                const auto drawOnAThreadOfItsOwn = [&](const std::vector<DrawAhead>& list, size_t& turn) {
                    try {
                        others.emplace_back([display, config = configs[0], &list, &turn] {
                            PbufferContext own(display, config);
                            if (own.current()) drawInTurn(list, turn);
                        });
                        return true;
                    } catch (...) {
                        return false;   // no more threads to be had: fewer side by side
                    }
                };
                if (!atItsDraw.empty() && !drawOnAThreadOfItsOwn(atItsDraw, nextLate))
                    atTheFrame.insert(atTheFrame.end(), atItsDraw.begin(), atItsDraw.end());
                for (size_t i = 1; i < side; ++i)
                    if (!drawOnAThreadOfItsOwn(atTheFrame, next)) break;
                drawInTurn(atTheFrame, next);
                for (std::thread& t : others) t.join();
            }
        }
    }
    XFree(configs);
    XSync(display, False);
}

}  // namespace

void loadGraphicsDriverAhead() {
    std::lock_guard<std::mutex> lock(driverLoader.mutex);
    if (driverLoader.started) return;
    driverLoader.started = true;
    if (!openWindowSystem()) return;   // Xlib made safe for threads first, or no display at all
    try {
        driverLoader.thread = std::thread([draws = driverLoader.draws] {
            startDriver(draws);
            tellDriverLoaded();   // also when it could not load
        });
    } catch (...) {
        // no thread to be had: the driver loads with the first context
    }
}

void awaitGraphicsDriver() {
    std::lock_guard<std::mutex> lock(driverLoader.mutex);
    if (!driverLoader.thread.joinable()) return;
    std::unique_lock<std::mutex> loaded(driverLoader.loadedMutex);
    driverLoader.loadedChanged.wait(loaded, [] { return driverLoader.loaded; });
}

void compileAheadWithTheDriver(void (*draw)(), bool (*ready)(), DrawAheadWait wait) {
    std::lock_guard<std::mutex> lock(driverLoader.mutex);
    if (!driverLoader.started && draw) driverLoader.draws.push_back({draw, ready, wait});
}

void tellDrawAheadReady() {
    std::lock_guard<std::mutex> lock(driverLoader.drawsMutex);
    driverLoader.drawReady.notify_all();
}

unsigned drawnWithTheDriver() { return driverLoader.drawn.load(); }

namespace {

void awaitDrawsBegun(DrawAheadWait wait) {
    std::unique_lock<std::mutex> lock(driverLoader.drawsMutex);
    driverLoader.stopping = true;
    driverLoader.drawReady.notify_all();
    driverLoader.drawEnded.wait(lock, [wait] { return driverLoader.drawing[int(wait)] == 0; });
}

}  // namespace

void awaitDrawsBegunWithTheDriver() { awaitDrawsBegun(DrawAheadWait::AtTheFrame); }

void awaitLateDrawsBegunWithTheDriver() { awaitDrawsBegun(DrawAheadWait::AtItsDraw); }

namespace {

// The preview's traits at this size over this window (x and y 0).
osg::ref_ptr<osg::GraphicsContext::Traits> contextTraits(int width, int height,
                                                         osgViewer::GraphicsWindowX11::WindowData* window) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits =
        new osg::GraphicsContext::Traits(osg::DisplaySettings::instance().get());
    traits->readDISPLAY();
    traits->x = 0, traits->y = 0;
    traits->width = width, traits->height = height;
    // The program injects input itself: the child window selects no events.
    traits->inheritedWindowData = window;
    traits->windowDecoration = false;
    traits->supportsResize = true;
    traits->doubleBuffer = true;
    traits->sharedContext = nullptr;
    traits->setInheritedWindowPixelFormat = false;
    return traits;
}

// ---- The preview's context made ahead

constexpr int kAheadSamples = 4;   // createGraphicsContext's first attempt

struct ContextAhead {
    std::mutex mutex;
    std::thread thread;
    Display* display = nullptr;   // the worker's connection, kept open: its windows live with it
    Colormap colormap = 0;        // of the last window made
    Window holder = 0;            // never shown: the window inside stays unseen while the context is made
    Window window = 0;
    osg::ref_ptr<osg::GraphicsContext> context;    // held until taken or dropped
    const osg::GraphicsContext* made = nullptr;     // what was made, to tell it by
    PreviewContextAhead state = PreviewContextAhead::NotMade;
    std::vector<TextureAhead> textures;             // to upload, given to the worker
    std::vector<UploadedAhead> uploadedNames;       // what the worker uploaded, for the asking
    std::atomic<bool> stopUploads{false};
    std::atomic<bool> workerEnded{false};
    std::atomic<bool> waitingForPicture{false};   // the worker waits for a texture's picture
    std::atomic<unsigned> uploadCount{0};
    std::atomic<const osg::GraphicsContext*> untaken{nullptr};
    ~ContextAhead() {
        stopUploads = true;
        if (thread.joinable()) thread.join();
        // An untaken context and its textures stay as the process ends,
        // beyond the graphics library's own statics, which their closing
        // would touch.
        (void)context.release();
        for (TextureAhead& t : textures) (void)t.texture.release();
    }
};
ContextAhead contextAhead;

// On the worker, the context current: the textures given, each once it is
// ready, until the view takes the context. A texture's upload leaves no
// binding behind: the context's state records none.
void uploadTexturesAhead(ContextAhead& a, osg::State& state) {
    for (TextureAhead& t : a.textures) {
        while (t.ready && !t.ready() && !a.stopUploads) {
            a.waitingForPicture = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        a.waitingForPicture = false;
        if (a.stopUploads) return;
        t.texture->apply(state);
        glBindTexture(t.texture->getTextureTarget(), 0);
        const osg::Texture::TextureObject* object = t.texture->getTextureObject(state.getContextID());
        if (!object) continue;
        a.uploadedNames.push_back({t.texture.get(), object->id()});
        ++a.uploadCount;
    }
}

// Runs on the worker, alone with the record until it is joined.
void makeContextAhead(osg::ref_ptr<osg::GraphicsContext::Traits> traits) {
    awaitGraphicsDriver();
    ContextAhead& a = contextAhead;
    a.state = PreviewContextAhead::Failed;
    if (!a.display) a.display = XOpenDisplay(nullptr);
    Display* d = a.display;
    if (!d) return;
    const unsigned long visualId = chooseGlVisual(d, 1, kAheadSamples) ? chooseGlVisual(d, 0, 0) : 0;
    XVisualInfo want{};
    want.visualid = visualId;
    int count = 0;
    XVisualInfo* info = visualId ? XGetVisualInfo(d, VisualIDMask, &want, &count) : nullptr;
    if (!info || count < 1) {
        if (info) XFree(info);
        return;
    }
    // OpenSceneGraph maps the window it realizes: inside a holder that is
    // never mapped it stays unseen.
    const Window root = RootWindow(d, DefaultScreen(d));
    const unsigned width = unsigned(traits->width), height = unsigned(traits->height);
    XSetWindowAttributes holderAttr{};
    holderAttr.background_pixmap = None;
    holderAttr.override_redirect = True;
    a.holder = XCreateWindow(d, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixmap | CWOverrideRedirect, &holderAttr);
    a.colormap = XCreateColormap(d, root, info->visual, AllocNone);
    XSetWindowAttributes attr{};
    attr.background_pixmap = None;
    attr.border_pixel = 0;
    attr.colormap = a.colormap;
    a.window = a.holder ? XCreateWindow(d, a.holder, 0, 0, width, height, 0, info->depth, InputOutput, info->visual,
                                        CWBackPixmap | CWBorderPixel | CWColormap, &attr)
                        : 0;
    XFree(info);
    XSync(d, False);
    if (!a.window) return;
    traits->inheritedWindowData = new osgViewer::GraphicsWindowX11::WindowData(a.window);
    traits->sampleBuffers = 1, traits->samples = kAheadSamples;
    osg::ref_ptr<osg::GraphicsContext> context = newSingleSampleContext(traits.get());
    if (context.valid() && context->valid() && context->realize() && context->makeCurrent()) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        a.context = context;
        a.made = context.get();
        a.state = PreviewContextAhead::Made;
        a.untaken = context.get();
        uploadTexturesAhead(a, *context->getState());
        context->releaseContext();
        return;
    }
    if (context.valid()) context->close();
    XDestroyWindow(d, a.holder);
    XSync(d, False);
    a.holder = 0, a.window = 0;
}

// Joined, with the mutex held.
void joinContextAhead(ContextAhead& a) {
    if (a.thread.joinable()) a.thread.join();
}

// The uploads' records go, the textures themselves staying where they are.
void forgetUploadsAhead(ContextAhead& a) {
    a.textures.clear();
    a.untaken = nullptr;
}

// An untaken context and its window go; its closing takes the texture
// objects uploaded in it from their textures, whose pictures were kept for
// the context that draws them next. With the mutex held, joined.
void dropContextAhead(ContextAhead& a) {
    if (a.state != PreviewContextAhead::Made) return;
    forgetUploadsAhead(a);
    a.context->close();
    a.context = nullptr;
    XDestroyWindow(a.display, a.holder);   // with the window, when it is still inside
    XSync(a.display, False);
    a.holder = 0;
    a.state = PreviewContextAhead::Dropped;
}

// The context made ahead for this attempt, its window now the preview child
// in place of the old one; null when there is none for these samples.
osg::GraphicsContext* takeContextAhead(osg::GraphicsContext::Traits* traits, PreviewWindow* preview,
                                       osgViewer::GraphicsWindowX11::WindowData* data) {
    ContextAhead& a = contextAhead;
    std::lock_guard<std::mutex> lock(a.mutex);
    a.stopUploads = true;
    joinContextAhead(a);
    a.textures.clear();   // those not uploaded wait for the first frame that draws them
    if (a.state != PreviewContextAhead::Made || traits->sampleBuffers != 1 || traits->samples != kAheadSamples)
        return nullptr;
    int32_t px = 0, py = 0, pw = 0, ph = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    nativeWindowRect(preview->parent, &px, &py, &pw, &ph);
    nativeWindowRect(preview->window, &cx, &cy, &cw, &ch);
    NativeWindow* child = adoptNativeChildWindow(preview->parent, a.window, cx - px, cy - py, cw, ch);
    if (!child) {
        dropContextAhead(a);
        return nullptr;
    }
    XDestroyWindow(a.display, a.holder);   // empty now
    XFlush(a.display);
    a.holder = 0;
    destroyNativeWindow(preview->window);
    preview->window = child;
    showNativeWindow(child, NativeShow::Normal);
    data->_window = a.window;
    const osg::GraphicsContext::Traits* made = a.context->getTraits();
    if (made->width != cw || made->height != ch) a.context->resized(0, 0, cw, ch);
    a.state = PreviewContextAhead::Taken;
    forgetUploadsAhead(a);
    return a.context.release();
}

}  // namespace

void makePreviewContextAhead(int width, int height, std::vector<TextureAhead> textures) {
    ContextAhead& a = contextAhead;
    std::lock_guard<std::mutex> lock(a.mutex);
    a.stopUploads = true;
    joinContextAhead(a);
    dropContextAhead(a);
    forgetUploadsAhead(a);
    if (a.holder) XDestroyWindow(a.display, a.holder);   // left empty when its window was taken
    if (a.colormap) XFreeColormap(a.display, a.colormap);
    a.holder = 0, a.colormap = 0, a.window = 0, a.context = nullptr, a.made = nullptr;
    a.state = PreviewContextAhead::NotMade;
    a.uploadedNames.clear();
    a.uploadCount = 0;
    a.stopUploads = false;
    a.workerEnded = false;
    a.waitingForPicture = false;
    if (width <= 0 || height <= 0 || !openWindowSystem()) return;
    for (TextureAhead& t : textures)
        if (t.texture.valid()) a.textures.push_back(std::move(t));
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = contextTraits(width, height, nullptr);
    try {
        a.thread = std::thread([traits] {
            makeContextAhead(traits);
            contextAhead.workerEnded = true;
        });
    } catch (...) {
        // no thread to be had: the preview makes its own context
    }
}

PreviewContextAheadInfo previewContextAhead() {
    ContextAhead& a = contextAhead;
    std::lock_guard<std::mutex> lock(a.mutex);
    joinContextAhead(a);
    PreviewContextAheadInfo info;
    info.state = a.state;
    info.context = a.made;
    info.window = a.window;
    info.uploaded = a.uploadedNames;
    return info;
}

osg::GraphicsContext* contextAheadOnceMade(const std::function<bool()>& giveUp) {
    ContextAhead& a = contextAhead;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(a.mutex);
            // No worker, or one ended or waiting for a picture: a waiting
            // worker stops there, and the frame that draws the texture takes
            // the picture when it is read.
            if (!a.thread.joinable() || a.workerEnded || a.waitingForPicture) {
                a.stopUploads = true;
                joinContextAhead(a);
                return a.state == PreviewContextAhead::Made ? a.context.get() : nullptr;
            }
        }
        if (giveUp && giveUp()) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

unsigned texturesUploadedAhead() { return contextAhead.uploadCount.load(); }

bool isUntakenContextAhead(const osg::State& state) {
    const osg::GraphicsContext* untaken = contextAhead.untaken.load();
    return untaken && state.getGraphicsContext() == untaken;
}

osg::ref_ptr<osg::GraphicsContext::Traits> previewContextTraits(PreviewWindow* window) {
    if (!window || !window->window) return nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    nativeWindowRect(window->window, &x, &y, &width, &height);
    return contextTraits(width, height, new PreviewWindowData(window));
}

osg::GraphicsContext* attemptPreviewContext(osg::GraphicsContext::Traits* traits) {
    auto* data = dynamic_cast<PreviewWindowData*>(traits ? traits->inheritedWindowData.get() : nullptr);
    if (!data || !data->preview || !data->preview->window || !data->preview->parent) return nullptr;
    PreviewWindow* preview = data->preview;
    if (osg::GraphicsContext* ready = takeContextAhead(traits, preview, data)) return ready;
    auto* display = static_cast<Display*>(nativeDisplayHandle(preview->window));
    int errorBase = 0, eventBase = 0;
    if (!display || !glXQueryExtension(display, &errorBase, &eventBase)) return nullptr;
    if (!chooseGlVisual(display, int(traits->sampleBuffers), int(traits->samples))) return nullptr;
    const unsigned long visual = chooseGlVisual(display, 0, 0);
    if (!visual) return nullptr;

    int32_t px = 0, py = 0, pw = 0, ph = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    nativeWindowRect(preview->parent, &px, &py, &pw, &ph);
    nativeWindowRect(preview->window, &cx, &cy, &cw, &ch);
    NativeWindow* child = createNativeChildWindow(preview->parent, cx - px, cy - py, cw, ch, visual);
    if (!child) return nullptr;
    destroyNativeWindow(preview->window);
    preview->window = child;
    showNativeWindow(child, NativeShow::Normal);
    data->_window = Window(nativeWindowId(child));

    osg::ref_ptr<osg::GraphicsContext> context = newSingleSampleContext(traits);
    if (!context.valid() || !context->valid()) return nullptr;
    return context.release();
}

}  // namespace KST
