/*
 * Keeps the single service table; the returned reference also sees later replacements.
 */
#include "project/globe_objects.h"

namespace {

GlobeObjectServices gGlobeObjects{};

}  // namespace

void setGlobeObjectServices(const GlobeObjectServices& services) { gGlobeObjects = services; }
const GlobeObjectServices& globeObjectServices() { return gGlobeObjects; }
