// gl_visual.h: the program's one choice of an OpenGL visual on the X display,
// for the preview window's contexts and the plain globe view's window, the
// OpenGL driver loaded ahead of the first of them, and the preview's context
// made ahead while the start screen waits.
#pragma once

#include <functional>
#include <vector>

#include <osg/ref_ptr>

namespace osg {
class GraphicsContext;
class State;
class Texture;
}

namespace KST {

// A double-buffered true-colour visual with a depth buffer (24 bits, else 16)
// and, with sample buffers, at least `samples` samples: its id on `display`
// (an X11 Display*), 0 when the display offers none.
unsigned long chooseGlVisual(void* display, int sampleBuffers, int samples);

// Loads and starts the OpenGL driver on a worker thread, once per process:
// a display connection of its own with a 1 x 1 off-screen context, made
// current and cleared once, then used for the draws given to
// compileAheadWithTheDriver (beside contexts of its own on the connection for
// the threads that make the others side by side), then destroyed. The connection stays open, so
// the driver's libraries stay loaded (and relocated) for the contexts the
// program makes later; nothing happens without a display.
void loadGraphicsDriverAhead();
// Waits for that loading to end (at once when none runs): a context is made
// after it, never beside it, as two connections setting up the driver at once
// would share its one-time set-up.
void awaitGraphicsDriver();
// A program the view's first frame draws, drawn once more on the driver's
// loading thread, or one beside it while cores are left to the UI thread, as
// soon as the driver has loaded (a context of its own current,
// after the loading's end is told, so the contexts made then are made beside
// these draws, not beside the driver's set-up): in the states that frame
// draws it in, so that the software renderer (llvmpipe), which compiles each
// program at its first draw for those states, finds the compiled forms in
// its shader cache when the view draws it, while the program's start-up goes
// on meanwhile. Drawn only with llvmpipe and its shader cache on; each draw
// makes and deletes GL objects of its own and touches no scene. Given before
// loadGraphicsDriverAhead (later ones are not drawn), taken in the order
// given. With `ready`, the draw's turn waits until it holds (its texts are
// made later on another thread, which then calls tellDrawAheadReady), or
// until no draw may begin. `wait` says where the view's frames wait for it.
enum class DrawAheadWait {
    AtTheFrame,   // before the frame draws anything (awaitDrawsBegunWithTheDriver)
    AtItsDraw,    // where the frame comes to what it compiles (awaitLateDrawsBegunWithTheDriver);
                  // drawn on a thread of their own beside the others
};
void compileAheadWithTheDriver(void (*draw)(), bool (*ready)() = nullptr,
                               DrawAheadWait wait = DrawAheadWait::AtTheFrame);
void tellDrawAheadReady();
// How many of those draws have ended in this process; never waits.
unsigned drawnWithTheDriver();
// Lets no draw begin any more and waits for those of DrawAheadWait::AtTheFrame
// that have begun to end: the view's frames call it before they draw, so that
// a first frame which comes while the driver's threads still compile waits
// for what they have begun instead of compiling the same programs again
// beside them (which takes the UI thread longer than the rest of theirs), and
// the draws not begun leave the cores to the frame. A draw of
// DrawAheadWait::AtItsDraw goes on beside the frame's first draws.
void awaitDrawsBegunWithTheDriver();
// The same for the draws of DrawAheadWait::AtItsDraw: called where a frame
// comes to the first drawable whose program they compile.
void awaitLateDrawsBegunWithTheDriver();

// The preview's context made ahead: on a worker thread (after the driver's
// loading), a context with the preview's first choice of samples (4) on an
// unmapped window of width x height under the root, realized and made
// current once, so that the driver's set-up of a new context, its first
// making current, is done while the start screen waits. The next
// attemptPreviewContext asking for those samples takes it: the window moves
// into the preview's parent in place of the preview child, and the context
// is the view's. A new start-up's call lets an untaken one go first.
// The textures given are uploaded in it after its making, one by one, each
// once its `ready` holds (null: at once), so the first frame finds them in
// the driver; the attempt that takes the context stops the uploads (it
// waits at most for the one under way), and those not yet made wait for
// the first frame that draws them, as before.
struct TextureAhead {
    osg::ref_ptr<osg::Texture> texture;
    std::function<bool()> ready;
};
void makePreviewContextAhead(int width, int height, std::vector<TextureAhead> textures = {});
enum class PreviewContextAhead { NotMade, Made, Failed, Taken, Dropped };
struct UploadedAhead {
    const osg::Texture* texture = nullptr;
    unsigned name = 0;   // its texture object in the context made ahead
};
struct PreviewContextAheadInfo {
    PreviewContextAhead state = PreviewContextAhead::NotMade;
    const osg::GraphicsContext* context = nullptr;   // the context made; null when none was
    unsigned long window = 0;                         // its X window
    std::vector<UploadedAhead> uploaded;              // the textures uploaded in it, in order
};
// Where the last one made stands; waits for its making and uploads to end.
PreviewContextAheadInfo previewContextAhead();
// The context made ahead, untaken, once it is made and its uploads have
// ended or wait for a texture's picture (they stop there: the textures left
// are uploaded by the first frame that draws them), for drawing in on the
// calling thread (made current there and released again); null when none
// was made, or as soon as `giveUp` holds while the worker still runs.
osg::GraphicsContext* contextAheadOnceMade(const std::function<bool()>& giveUp);
// The view's scene built on the context made ahead and drawn once there
// (offscreen, its window unseen), before the view takes the context: the
// driver compiles the programs the first frame draws, with the states it
// draws them in, while the start screen waits. `sceneMade` runs between the
// scene's making and its frame (the settings the view's first frame has);
// the frame is drawn only when it returns true. The ground is left out of
// the frame: its program comes with the layers of the project chosen. The
// view's context attempt that takes this context then finds the scene made.
// Nothing is made when a scene is already there, without a scene service, or
// when the context cannot be made current.
class Earth;
void drawSceneAhead(Earth& earth, osg::GraphicsContext* context, const std::function<bool()>& sceneMade);
// How many scenes have been drawn ahead so far; never waits.
unsigned scenesDrawnAhead();
// How many of the textures given have been uploaded so far; never waits.
unsigned texturesUploadedAhead();
// True on the context made ahead before the view takes it: a texture that
// lets its picture go once the driver holds it keeps the picture there,
// since that context may still be let go.
bool isUntakenContextAhead(const osg::State& state);

}  // namespace KST
