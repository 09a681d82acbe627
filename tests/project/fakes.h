// Recording fakes of the services the project model calls in other subsystems.
#pragma once

#include "project/project.h"

#include <string>
#include <vector>

struct ServiceLog {
    std::vector<std::string> calls;       // "name(args)" in call order
    std::vector<RouteStyleDesc> styles;   // every style built, in order
    std::vector<int> stylePrefixes;
    bool haveMapDescription = false;
    MapLayerSettings mapDescription{};
    int messageResult = 0;
    int count(const std::string& prefix) const;
};

// Installs fakes that record into the returned log (cleared). Fake route
// objects and scene objects are plain addresses from these tables.
ServiceLog& installFakeServices();
extern int fakeSceneObjects[64];
KST::Object* fakeObject(int i);
KST::Itinerary* fakeRoute(int i);

// Empties every track table and resets the header with frame rate `fps`.
void resetProjectForTest(double fps = 25.0, uint8_t easyAssist = 0);
// Builds route `route` with the points (lon, lat) via the editing operations
// and gives it a fake route object.
void makeRoute(int route, const std::vector<std::pair<double, double>>& points);
