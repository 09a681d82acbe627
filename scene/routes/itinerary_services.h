// itinerary_services.h: the route object's operations as the route-line
// drawing and the project model reach them. Header only: the program, which
// links the scene, the route lines and the project model, installs them.
#pragma once

#include "maps/routeline/routeline.h"
#include "project/project.h"
#include "scene/routes/itinerary.h"

namespace KST {

inline void clearItineraryCurve(Itinerary* route) {
    if (route) route->clearCurve();
}

// Curve operations of the per-frame route line; the curve is emptied through the
// project's table (ProjectServices::clearCurve), where the editor reaches it too.
inline void installItineraryCurveOps() {
    ProjectServices project = projectServices();
    project.clearCurve = &clearItineraryCurve;
    setProjectServices(project);
    RouteCurveOps ops{};
    ops.setCurrentStyle = [](Itinerary* route, osg::Node* style) {
        if (route) route->setCurrentStyle(dynamic_cast<Itinerary::StyleImplementation*>(style));
    };
    ops.addCurvePoint = [](Itinerary* route, const RouteCurvePoint& p) {
        if (!route) return;
        route->addCurvePoint(p.latitude, p.longitude, p.altitude, p.world[0], p.world[1], p.world[2], p.up[0],
                             p.up[1], p.up[2], p.textureDistance, p.red, p.green, p.blue, p.alpha);
    };
    setRouteCurveOps(ops);
}

// Control-point and curve services of the project model (entries filled in `services`).
inline void fillItineraryProjectServices(ProjectServices& s) {
    s.setControlPoint = [](Itinerary* route, int index, double lat, double lon, int icon, float alpha) {
        if (route) route->setControlPoint(uint32_t(index), lat, lon, icon, alpha);
    };
    s.setControlPointIcon = [](Itinerary* route, int index, int icon) {
        if (route) route->setControlPointIcon(uint32_t(index), icon);
    };
    s.removeControlPoint = [](Itinerary* route, int index) {
        return route ? route->removeControlPoint(uint32_t(index)) : false;
    };
    s.selectControlPoint = [](Itinerary* route, int index) {
        if (route) route->selectControlPoint(index);
    };
    s.clearCurve = &clearItineraryCurve;
    s.invalidateRouteGeometry = &invalidateRouteGeometry;
    s.invalidateAllRouteGeometry = &invalidateAllRouteGeometry;
    s.buildItineraryStyle = [](const RouteStyleDesc& desc, int index) -> osg::Node* {
        return buildItineraryStyleInColours(itineraryStyleFrom(desc), index);
    };
    s.releaseItineraryStyle = [](osg::Node* style) {
        return int(releaseItineraryStyle(dynamic_cast<Itinerary::StyleImplementation*>(style)));
    };
}

}  // namespace KST
