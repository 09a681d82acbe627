// routes_program.cpp: the routes joined to the project model, the route line
// and the globe.
#include "globe/routes/routes_program.h"

#include "globe/earth.h"
#include "globe/scene.h"
#include "scene/routes/itinerary_services.h"

namespace KST {

namespace {

// The globe's graphics folder (read when the route shaders, textures and
// models are next loaded) and whether its driver draws instances (found when
// the globe's scene was assembled).
void followGlobe() {
    hardwareInstancing = instancedDrawingAvailable;
    std::string gfx = getGfxFolder();
    while (!gfx.empty() && gfx.back() == '/') gfx.pop_back();
    if (!gfx.empty()) setItineraryDataFolder(gfx);
}

Object* constructItinerary(Earth* earth) {
    followGlobe();
    return new Itinerary(earth);
}

}  // namespace

void installRoutes(ProjectServices& services) {
    setItineraryConstructor(&constructItinerary);
    installItineraryCurveOps();
    fillItineraryProjectServices(services);
    services.buildItineraryStyle = [](const RouteStyleDesc& desc, int index) -> osg::Node* {
        followGlobe();
        return buildItineraryStyleInColours(itineraryStyleFrom(desc), index);
    };
    earthServices.isRoute = [](Object* object) { return dynamic_cast<Itinerary*>(object) != nullptr; };
}

}  // namespace KST
