// editor_scene.h: what the editor reaches in the globe, the view adapter, the
// route objects, the export run and the skins' off-screen helpers, as one table
// of operations filled by their owners (the program entry installs it).
//
// Sections
//   1. The table
//   2. Installing and reading it
//
// A null entry does nothing and answers null, false or 0; a null flag pointer
// reads as 0 and is not written. Tests install recording fakes. Nothing here
// names an OpenSceneGraph or X11 type: scene objects are opaque pointers.
#pragma once

#include <cstdint>

namespace KST {
class Object;
class Itinerary;
}  // namespace KST

struct SceneSettings;

// ---- 1. The table -----------------------------------------------------------------

struct EditorScene {
    // -- The globe's views (their selection is GlobeViewServices')
    void (*resizeViews)(int32_t width, int32_t height);   // both views and the render targets

    // -- The Earth
    void (*setScreenSize)(int32_t width, int32_t height);  // post-processing shaders
    // Pushes a whole set of scene settings into the Earth and the route objects.
    void (*pushSceneSettings)(const SceneSettings& settings);
    // One frame: into the 3D view (null buffer, zero sizes) or captured as
    // width x height x 3 bytes, rows top first, bytes blue, green, red. 1 rendered.
    int32_t (*renderFrameWithCamera)(uint8_t* buffer, int32_t width, int32_t height, int32_t captureMode,
                                     int32_t field, bool waitForPaging);

    // -- Route objects
    void (*setObjectScale)(KST::Object* object, double percent);

    // -- Export run: frame preparation and off-screen rendering
    void (*renderFrameAt)(int32_t fieldIndex, int32_t flag);
    void (*beginOffscreenRender)(int32_t width, int32_t height);
    // 4 bytes a pixel (blue, green, red, 255); mode 4 does not wait for paging.
    void (*renderKeyThumbnail)(int32_t frame, uint8_t* buffer, int32_t width, int32_t height, int32_t mode);
    void (*endOffscreenRender)();

    // -- Flags owned by the shell, the map layers and the export run
    const uint8_t* sceneLive;            // 1 while the globe scene can render on screen
    int32_t* sequenceRenderActive;       // raised for the length of one refresh
    int32_t* realtimePreviewFrame;       // the realtime preview dialog's frame position
    const double* routeProgress;         // [10], per route, from the last scene update
    const double* routeProgressStep;     // of the route last posed
    // The flat map's two RGB colour filters exist (map-layer set-up).
    bool (*flatMapFiltersExist)();
};

// ---- 2. Installing and reading ---------------------------------------------------------

// Installs the table (copied); a default-constructed one removes every entry.
void setEditorScene(const EditorScene& scene);
const EditorScene& editorScene();
