// export_run.h: the export run. Every frame of the animation is posed,
// rendered through a render target (the globe), packed for stereo,
// deinterlaced and handed to the writer of the chosen output format; the same
// machinery saves the current view as one picture and renders key thumbnails.
//
// Sections
//   1. Render target: what the run asks of the globe (KST::Earth behind it)
//   2. Services of the editor, the GUI toolkit and the dialogs (tables; null does nothing)
//   3. Run flags
//   4. Frame post-processing: field orders, stereo packing, deinterlacing, pixel aspects
//   5. Image files (FreeImage): formats, sequence names, saving in place
//   6. The drivers of the nine output formats, and the run itself
//   7. Single image and key thumbnails
//
// UI thread only: every call here, the rendering and the services. Only the
// writers' frames (conversion, encoding, files) run on a thread of the run's
// own while the next frames render (setExportWriterThread). Nothing here names
// an X11 or OpenSceneGraph type; the globe side fills section 1 and 2
// (export/scene/), tests install fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "files/movie_formats.h"
#include "export/export.h"

// ---- 1. Render target -------------------------------------------------------------
// One rendered frame goes into B,G,R rows, top row first. Capture mode 0 copies
// every drawn row (drawn row r, counted from the bottom, into buffer row
// height - 1 - r); mode 1 only the drawn rows 1, 3, 5 ..., mode 2 only 0, 2, 4 ...;
// with field flag 0 they go into buffer rows height - 2, height - 4, ..., with 1
// into height - 1, height - 3, ...; the other rows keep their contents.
class ExportRenderTarget {
public:
    virtual ~ExportRenderTarget() = default;
    // KST::Earth::renderFrame: 1 rendered, 0 nothing to render with.
    virtual int renderFrame(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                            int waitForPaging) = 0;
    // The camera's look-at and follow corrections first, then renderFrame.
    virtual int renderFrameWithCamera(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                                      int waitForPaging) = 0;
    // Simulation time of the next frame, seconds.
    virtual void setSimulationTime(double seconds) = 0;
    // 4 the left eye, 5 the right eye, 0 no stereo.
    virtual void setStereoMode(int mode) = 0;
    // Storage aspect / display aspect of a pixel; 0 is ignored.
    virtual void setPixelAspectRatio(float ratio) = 0;
    virtual float getStarPointSize() = 0;
    virtual void setStarPointSize(float size) = 0;
    // What a frame that waits long for its map tiles asks on each further frame:
    // true waits on; null: the wait ends at the globe's bounds.
    virtual void setPagingWaitGoOn(bool (*goOn)()) { (void)goOn; }
    // Whether a frame rendered with waiting since the last call was taken
    // before its map tiles had all arrived.
    virtual bool takePagingIncomplete() { return false; }
    // While true, frames use the shadow maps drawn last instead of drawing
    // them again (the second field of an interlaced frame).
    virtual void keepShadowMaps(bool keep) { (void)keep; }
};
// The target every run renders through; null: runs render nothing.
void setExportRenderTarget(ExportRenderTarget* target);
ExportRenderTarget* exportRenderTarget();

// ---- 2. Services ---------------------------------------------------------------------
struct ExportServices {
    // Globe: graphics quality choice 0 low, 1 normal, 2 high.
    void (*applyGraphicsQuality)(int choice);
    // Editor: hide (0) or show (1) the 3D preview child window.
    void (*showPreviewWindow)(int shown);
    // Editor: the realtime preview panel is open.
    int (*realtimePreviewOpen)();
    // Camera: the four camera-changed flags set; camera placed at once.
    void (*setStillCameraViewpoint)(double lat, double lon, double range, double heading, double pitch, double roll,
                               int reset);
    // The AVI codec chooser's parent window (opaque).
    void* (*mainWindow)();
    // Editor: the render viewport size as setPreviewViewport last applied it.
    void (*renderViewportSize)(int* width, int* height);
};
// Installs the services (copied); a default-constructed table removes them all.
void setExportServices(const ExportServices& services);
const ExportServices& exportServices();

// The screen overlays of the 3D view and the exports (elevation profile, safe
// area, navigation ball, compass rose) are rows: the globe side installs its
// rows (export/scene/), and every place that shows or takes away overlays walks
// them by where a row says it shows.
enum ExportOverlayShown : uint8_t {
    kOverlayInFrames = 1,        // refreshed before every posed frame: the editor's view, the realtime preview, exports
    kOverlayInStills = 2,        // refreshed before the current view is saved as a picture
    kOverlayHiddenByPicker = 4,  // taken away while the object picker shows its model, refreshed when it closes
};
struct ExportOverlay {
    const char* name;
    void (*update)();   // creates, refreshes or removes the overlay as the project's and program's settings say
    void (*remove)();   // takes it off the globe and deletes it
    uint8_t shown;      // ExportOverlayShown bits
};
struct ExportOverlayRows {
    const ExportOverlay* rows = nullptr;
    int count = 0;
};
// Installs the rows (not copied: they outlive the program's run); empty rows: no overlays.
void setExportOverlays(ExportOverlayRows overlays);
ExportOverlayRows exportOverlays();
// Every installed overlay whose row has `where`, in row order: updated, resp. removed.
void updateExportOverlays(ExportOverlayShown where);
void removeExportOverlays(ExportOverlayShown where);
// Every installed overlay removed (the globe going, the program ending).
void removeAllExportOverlays();

// ---- 3. Run flags ----------------------------------------------------------------------
// 1 while frames are rendered in sequence (exports, realtime previews, key
// thumbnails); the flag is the animation's frame-state field of the same name.
int32_t& sequenceRenderActive();
// 1 from the start of an export's rendering to its end.
extern int32_t exportRenderActive;
// 1 while a frame of the animation is produced for output.
extern int32_t animationRenderBusy;
// 1 while the realtime preview panel renders (set by the editor).
extern int32_t realtimePreviewPlaying;

// ---- 4. Frame post-processing -------------------------------------------------------------
// Storage aspect / display aspect handed to the globe for a pixelAspect choice
// (0 square, 1 PAL 4:3, 2 PAL 16:9, 3 NTSC 4:3, 4 NTSC 16:9, 5 HDV 16:9); false: keep the ratio.
bool pixelAspectRatioOf(int pixelAspect, float* ratio);
// Display aspect of a pixel: the divisor of an overlay's vertical position in exports (1 for others).
float displayPixelAspectOf(int pixelAspect);
// A pixel's width : height as a movie file states it, by pixelAspect choice (1 : 1 for others).
struct SampleAspect {
    int num = 1, den = 1;
};
SampleAspect sampleAspectOf(int pixelAspect);
// Poses the scene for a field index (renderFrameAt in the run).
using FieldPoser = void (*)(int fieldIndex, int keyPoseFlag);
// Renders the field pair (or the progressive frame) of field index i into frame
// by field order (0 progressive, 2 upper first, 1 and others lower first):
// field i lands in rows 1, 3, ... and field i + 1 in rows 0, 2, ... (from the top).
// One render per field, waiting for map tiles: a progressive frame is one render.
void renderExportFields(ExportRenderTarget& target, ExportFrameBuffer& frame, int fieldIndex, double frameRate,
                        int fieldOrder, FieldPoser pose);
// Stereo packing of one eye's frame: mode 2 copies it into the left (pass 0) or
// right (pass 1) half of the double-width output; mode 1 halves it horizontally
// (truncated mean of pixel pairs) into the left or right half of the output.
void packStereoEye(const ExportFrameBuffer& frame, ExportFrameBuffer& output, int stereoMode, int pass);
// Blends rows that differ from the row between them (threshold and power 1..100): in place.
void deinterlaceFrame(uint8_t* bgr, int width, int height, int threshold, int power);
// The same on four bytes a pixel (the fourth untouched); returns height - 2.
int deinterlaceFrame32(uint8_t* bgra, int width, int height, int threshold, int power);

// ---- 5. Image files -----------------------------------------------------------------------
// exportImageFormat / saveMapImage types.
enum class ExportImageType : int32_t { Bmp = 0, Jpeg, Png, Ppm, Tga, Tiff, Webp, Count };
// The extension (".bmp" ...) of an image-sequence format; JPEG's for any other value.
const char16_t* imageSequenceExtension(int exportImageFormat);
// The base name with its extension made the given one (appended unless it ends so, in
// any case; the ending is then written in lower case).
std::u16string withImageExtension(const std::u16string& name, const char16_t* extension);
// "trip.png", 1 -> "trip_00001.png": last "." becomes "_", five-digit number, extension.
std::u16string sequenceFileName(const std::u16string& baseName, int number);
// Saves a 24-bit picture (B,G,R rows, top first, packed; rows `rowStep` apart in
// `bgr`) as an image file of the type (others as `otherAs`). The file is written
// under a temporary name beside the target and renamed over it: a failed save
// leaves an older file intact. false on failure.
bool saveBgrImageFile(const std::filesystem::path& file, const uint8_t* bgr, int width, int height,
                      size_t rowStep, int imageType, int jpegQuality, ExportImageType otherAs);

// ---- 6. Drivers and the run ------------------------------------------------------------------
// UI texts of the run.
enum ExportTextId : int {
    kTextNoMemory = 5, kTextWriteError = 23, kTextCompressionError = 24, kTextCannotCreate = 25,
    kTextEncoderInit = 26, kTextAviSequenceInit = 27, kTextDvLibInit = 28, kTextMapNotLoaded = 31, kTextEmpty = 49,
    kTextWritingVideo = 501,
};
// The drivers: path a UTF-16 file name (the image sequence: its base name). Each returns 0.
int exportDvRaw(const char16_t* path);
int exportDvAvi(const char16_t* path);
int exportAviVfw(const char16_t* path);
int exportAviDirectShow(const char16_t* path);
int exportQuickTime(const char16_t* path);
int exportWmv(const char16_t* path);
int exportMp4(const char16_t* path);
int exportImageSequence(const char16_t* baseName);
// The writer of each movie format, by the rows of kMovieFormats
// (files/movie_formats.h). A new format is its row there and its writer here.
using MovieWriter = int (*)(const char16_t* path);
extern const MovieWriter kMovieWriters[size_t(VideoOutputFormat::Count)];
// The row of programSettings.videoOutputFormat; null for other values.
const MovieFormat* chosenMovieFormat();
// The driver of programSettings.videoOutputFormat (nothing for other values).
int exportMovie(const char16_t* path);

// How the last run ended (tests and the shell's log).
struct ExportRunReport {
    int framesWritten = 0;
    int errorTextId = 0;     // 0 none
    bool cancelled = false;
    bool tilesMissing = false;   // stopped at a frame whose map tiles did not arrive
    // Seconds of the run by step. On the UI thread: posing the scene
    // (renderFrameAt, the overlays' refresh within it counted apart as well),
    // rendering with the read-back, stereo packing and deinterlacing, handing
    // the frame to the writer (its copy, and the wait for a place in the
    // queue counted apart as well), and finishing (the last queued frames and
    // the writer's end). The writer's frames (conversion, encoding, file; the
    // conversion counted apart as well) run beside them on the writer thread.
    double posingSeconds = 0, overlaySeconds = 0, renderingSeconds = 0, packingSeconds = 0;
    double handOverSeconds = 0, handOverWaitSeconds = 0, finishingSeconds = 0;
    double writingSeconds = 0, conversionSeconds = 0;
    bool writerThread = false;   // the frames were written on the writer thread
};
const ExportRunReport& lastExportRunReport();
// Whether runs write their frames on a writer thread while the next ones
// render (the default), or each frame before the next one renders.
void setExportWriterThread(bool on);
bool exportWriterThread();

// Editor state around an off-screen render.
void beginExportRender();
void beginOffscreenRender(int width, int height);
void endOffscreenRender();

// ---- 7. Single image and key thumbnails -------------------------------------------------------
// Saves the current view at the video size as an image file (types as
// ExportImageType, others BMP). Returns 0.
int saveMapImage(const char16_t* path, int imageType);
// Renders frame `frame` into rgba (width x height x 4: B, G, R, 255, rows top
// first); passMode 4 does not wait for map data.
void renderKeyThumbnail(int frame, uint8_t* rgba, int width, int height, int passMode);
