// The cloud image of the project's weather.
#include <cstdio>

#include "globe/earth.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "sky/clouds/cloud_shells.h"

namespace KST {

namespace {
// By the weather: 0 fair, 1 normal, 2 storm.
const char* const kCloudImageNames[] = {"clouds/clouds_fair.jpg", "clouds/clouds_normal.jpg",
                                        "clouds/clouds_storm.jpg"};
}  // namespace

const char* cloudImageName(int weather) {
    return weather >= 0 && weather < int(std::size(kCloudImageNames)) ? kCloudImageNames[weather] : nullptr;
}

std::string cloudImagePath(int weather) {
    const char* name = cloudImageName(weather);
    return name ? getGfxFolder() + name : std::string();
}

void applyCloudTexture() {
    const int weather = cloudWeather(projectHeader);
    const std::string path = cloudImagePath(weather);
    if (path.empty()) {
        // The bare folder would become the kept cloud path and the next scene
        // would be built without an image: keep image and path instead.
        std::fprintf(stderr, "Clouds: unknown weather %d in the project; the cloud image stays.\n", weather);
        return;
    }
    if (theEarth) theEarth->setCloudsTexture(utf8ToUtf16(path).c_str());
}

}  // namespace KST
