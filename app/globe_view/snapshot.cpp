// Stills of the view: PNG through OpenSceneGraph's image plugin, PPM written
// here; both through a temporary file so an old still survives a failure.
#include "app/globe_view/app.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <osg/Image>
#include <osgDB/Registry>

#include "platform/platform.h"

namespace {

// Binary PPM ("P6"), rows top down.
std::string ppmBytes(const osg::Image& image) {
    const int w = image.s(), h = image.t();
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const size_t header = out.size();
    out.resize(header + size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[header + size_t(y) * w * 3], image.data(0, h - 1 - y), size_t(w) * 3);
    return out;
}

bool pngBytes(const osg::Image& image, std::string& out) {
    osgDB::ReaderWriter* rw = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    if (!rw) return false;
    std::ostringstream stream;
    if (!rw->writeImage(image, stream).success()) return false;
    out = stream.str();
    return !out.empty();
}

}  // namespace

bool writeSnapshot(const osg::Image& image, const std::string& path) {
    if (path.empty() || image.s() <= 0 || image.t() <= 0 || image.getPixelFormat() != GL_RGB ||
        image.getDataType() != GL_UNSIGNED_BYTE || image.getRowSizeInBytes() != unsigned(image.s()) * 3)
        return false;
    std::string bytes;
    if (hasExtensionA(path.c_str(), ".png")) {
        if (!pngBytes(image, bytes)) return false;
    } else {
        bytes = ppmBytes(image);
    }
    return writeFileReplacing(std::filesystem::path(path), bytes.data(), bytes.size());
}
