#include "project/globe_view.h"

namespace {

GlobeViewServices gGlobeView{};

}  // namespace

void setGlobeViewServices(const GlobeViewServices& services) { gGlobeView = services; }
const GlobeViewServices& globeViewServices() { return gGlobeView; }
