/*
 * Keeps one program-wide copy of the globe's callback table; clearing the selection skips
 * whichever of its two setters is null.
 */
#include "project/globe_view.h"

namespace {

GlobeViewServices gGlobeView{};

}  // namespace

void setGlobeViewServices(const GlobeViewServices& services) { gGlobeView = services; }
const GlobeViewServices& globeViewServices() { return gGlobeView; }

void clearViewSelection() {
    if (gGlobeView.setCurrentObject) gGlobeView.setCurrentObject(nullptr);
    if (gGlobeView.setHighlightedObject) gGlobeView.setHighlightedObject(nullptr);
}
