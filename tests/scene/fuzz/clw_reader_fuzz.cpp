// libFuzzer entry: any bytes as a ".clw" file; a model that reads is built
// into a scene graph too, so the builder's index rules are exercised.

#include <cstddef>
#include <cstdint>

#include <osg/MatrixTransform>

#include "scene/clw/clw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CLWModel model;
    if (readClwMemory(data, size, model) != CLWStatus::Ok) return 0;
    model.replaceColor(10, 20, 30, 1, 2, 3);
    // A folder that does not exist: texture names from the input open nothing.
    osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", "/nonexistent/kst-fuzz", &model, nullptr);
    return root.valid() ? 0 : 1;
}
