// The scene objects the program has put on the globe.
#include "globe/earth.h"

#include "globe/earth_internal.h"

namespace KST {

void deleteRegisteredObjects(Earth& earth) { earth.objects.clear(); }
void installSceneObjectHooks(Earth*) {}
void removeSceneObjectHooks(Earth*) {}

}  // namespace KST
