// The project's cloud image decoded before the globe is given it (the
// program does it while it waits for the start screen's choice), so that the
// first Earth::setCloudsTexture of that file takes the picture instead of
// decoding it between the click and the first frame.
#pragma once

#include <string>

#include <osg/ref_ptr>

namespace osg {
class Image;
}

namespace KST {

// Reads the picture at `path` now, to be taken later; once per process.
void readCloudImageAhead(const std::string& path);
// The picture read ahead when it is of `path`, once; null otherwise. The
// first call lets the picture go either way.
osg::ref_ptr<osg::Image> takeCloudImageAhead(const std::string& path);
// Not read, waiting to be taken, taken, or let go for another file.
enum class CloudImageAhead { NotRead, Waiting, Taken, Dropped };
CloudImageAhead cloudImageAheadState();

}  // namespace KST
