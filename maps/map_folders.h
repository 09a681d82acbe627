// map_folders.h: where the maps are (the "MapDir" of the registry file), the
// level folders of a TMS map and its "tms.xml" descriptor. Included by
// maps/maps.h; on its own for code that needs only the map folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kMapDirCapacity = 512;
extern char16_t mapDirBuffer[kMapDirCapacity];  // folder of the last found map, with separator
extern int32_t tmsMinZoom, tmsMaxZoom;          // level folders found by zoomFolderScan, -1 none

// The folder holding the map's own folder (from "MapDir" in the registry
// file): 0 with it in mapDirBuffer, -1 when the map is not registered.
int lookupMapDir(const char16_t* name);
// Finds the numbered level folders 0..19 under path.
void zoomFolderScan(const char* path);
// 1 when the file or folder exists, else 0.
int pathExists(const char* path);
// Variant of the descriptor's extent: 0 (exact 90 degrees) or 2 (just inside).
int tmsExtentVariant(int tmsExtentMode, int rendererKind);
// The "tms.xml" text for the last zoomFolderScan.
std::string tmsDescriptorText(const char* extension, int tileSize, int mode, int variant);
// Writes the descriptor (temp + rename); false when it could not be written.
bool writeTmsDescriptor(const char* path, const char* extension, int tileSize, int mode);
// The program settings that choose the descriptor's extent variant.
void setTmsExtentSettings(int tmsExtentMode, int rendererKind);
