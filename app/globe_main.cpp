// kst-globe: says which edition this is and shows the globe alone in a
// window (the start-up benchmark's peer); closing the window ends it.
//   --frames N       draws N frames and ends (tests)
//   --snapshot FILE  writes the last frame as PNG (".png") or PPM
//   --size WxH       the view's size in pixels
#include <cstdio>

#include "app/globe_view/app.h"
#include "geo/geo.h"
#include "platform/edition.h"
#include "platform/platform.h"

namespace {

void reportBaseMap(const GlobeScene& scene) {
    if (scene.baseMap == BaseMapStatus::NotRegistered)
        std::fprintf(stderr, "kst: the base map \"BlueMarble\" is not registered in %s; showing the globe without imagery\n",
                     registryFilePath().string().c_str());
    else if (scene.baseMap == BaseMapStatus::Unreadable)
        std::fprintf(stderr, "kst: the base map \"BlueMarble\" cannot be read from %s; showing the globe without imagery\n",
                     scene.baseMapPath.c_str());
}

const char* const kViewFailures[] = {
    nullptr,                                                     // Ok
    "kst: no X display could be opened (is DISPLAY set?)",       // NoDisplay
    "kst: the X display offers no OpenGL visual with a depth buffer",  // NoOpenGL
    "kst: the snapshot could not be written",                    // SnapshotFailed
};
static_assert(sizeof(kViewFailures) / sizeof(kViewFailures[0]) == size_t(GlobeViewStatus::Count),
              "one line per view result");

}  // namespace

int main(int argc, char** argv) {
    std::printf("Kestrane 19 %s\n", utf16ToUtf8(currentEdition().name).c_str());
    std::fflush(stdout);
    GlobeViewOptions options;
    if (parseGlobeViewArgs(argc, argv, options) != CommandLineStatus::Ok) {
        std::fprintf(stderr, "usage: %s [--frames N] [--snapshot FILE] [--size WxH]\n", argv[0]);
        return 2;
    }
    GlobeScene scene;
    openGlobeScene(scene);
    reportBaseMap(scene);
    GlobeViewStatus status = runGlobeView(scene.mapNode.get(), options);
    closeGlobeScene(scene);
    if (status != GlobeViewStatus::Ok) {
        std::fprintf(stderr, "%s\n", kViewFailures[size_t(status)]);
        return 1;
    }
    return 0;
}
