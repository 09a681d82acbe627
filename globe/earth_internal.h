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
// (strength 0): made again only when called.
void setTerrainHaze(Earth& earth, bool haze);
// Joins shader texts into one source with a single "#version" line, first:
// the version line of each part is taken out and the first one found leads.
std::string joinShaderTexts(const std::vector<std::string>& parts);

}  // namespace KST
