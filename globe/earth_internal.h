// Pieces shared by the globe's source files; not part of the public header.
#pragma once

#include <string>
#include <vector>

namespace KST {

class Earth;

// Deletes the registered scene objects, first to last, and empties the list.
void deleteRegisteredObjects(Earth& earth);
// The scene objects reach this Earth through their hook table.
void installSceneObjectHooks(Earth* earth);
void removeSceneObjectHooks(Earth* earth);
// The terrain's atmosphere functions with the ground's haze, or without it
// (the Earth's strength 0): made again only when called.
void setTerrainHaze(Earth& earth);
// Whether the map's boundaries, city names or city lights show (their layer
// uniforms), and the terrain's function that draws them made again for it.
bool terrainLayerLightsOn(const Earth& earth);
void setTerrainLayerLights(Earth& earth);
// Runs a change of those uniforms and makes the function again when the
// change switched them all off or one of them on.
template <class Change>
void changeLayerLights(Earth& earth, Change change) {
    const bool wasOn = terrainLayerLightsOn(earth);
    change();
    if (terrainLayerLightsOn(earth) != wasOn) setTerrainLayerLights(earth);
}
// Joins shader texts into one source with a single "#version" line, first:
// the version line of each part is taken out and the first one found leads.
std::string joinShaderTexts(const std::vector<std::string>& parts);

}  // namespace KST
