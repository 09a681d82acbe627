// commands_push_objects_internal.h: what the free-object push commands share:
// the record fields they write, the placing and scaling rules of a catalogue
// object, loading, the picture's fields and the removal of a record.
#pragma once

#include <algorithm>
#include <cstdint>

#include "project/project.h"

// Fields of a FreeObjectRecord by offset: picture path (260 units), size (percent),
// scale base of the scene object.
constexpr int32_t kFreeObjectPicturePath = 24, kFreeObjectSize = 544, kFreeObjectScaleBase = 864;

// A flat map with at least one georeferencing bound.
bool flatMapGeoreferenced();
// The base scale of a catalogue object: the real size (500000 for the regional packages, else
// 500000 / its real size; times the map's north-south extent ratio when mapScaled and the flat map
// is georeferenced) or the loaded model's radius.
double objectScaleBase(const PoolObjectRecord& reference, KST::Object* loaded, bool realSize, bool mapScaled);
// loadPoolObject of a copy, with the loader's muted errors cleared before and after; null on failure.
KST::Object* loadCatalogueObject(const PoolObjectRecord& reference, int screenFixed);
// Where a new catalogue object stands: the screen's centre, the viewpoint, or the catalogue's
// place (flying there). Single: the place only when chosen; Bulk: whenever the row has one.
// A flat map without georeferencing always takes the viewpoint.
enum class Placement { Single, Bulk };
void placeCatalogueObject(FreeObjectRecord& r, const PoolObjectRecord& reference, const double viewpoint[6],
                          Placement rule);
// Kind 0, remembered settings, size 100 with real size, the scale base, no link; on the globe,
// current, undo step 139.
void finishCatalogueObject(int32_t i, KST::Object* object, bool realSize, double scaleBase);
// Appends the scene object as the new current free object; its index.
int32_t appendFreeObject(KST::Object* object);
bool freeObjectTableFull();
// Every row of the chosen object's package and category placed as a free object, with the progress box.
void placeCatalogueRows(const PoolObjectRecord& chosen, bool realSize);
// The object picker (the dialog itself when no service is set); its result bits.
int runObjectPicker(PoolObjectRecord* record, int mode, double longitude, double latitude);
// The catalogue panel's record (null: none) and its "Original size" switch.
PoolObjectRecord* cataloguePanelRecord();
bool catalogueRealSizeOn();
// The picture path and display name of a picture object.
void setPictureOfRecord(FreeObjectRecord& r, const char16_t* path);
// A picture on the globe at the viewpoint, or at the photo's position when the user takes it.
void placePictureOnGlobe(FreeObjectRecord& r, const char16_t* path);
void registerFreeObjectChangeCommands();

// Removes entry i of a dense element table and its scene pointer: the following entries move
// down one place, the vacated last place is cleared (nothing held twice), the count drops by
// one and the current index is clamped to it. The caller has taken the scene object away.
template <typename Record>
void eraseDenseEntry(Record* records, KST::Object** nodes, int16_t& count, int16_t& current, int32_t i) {
    const int32_t n = count;
    if (i < 0 || i >= n) return;
    std::move(records + i + 1, records + n, records + i);
    std::move(nodes + i + 1, nodes + n, nodes + i);
    records[n - 1] = Record{};
    nodes[n - 1] = nullptr;
    count = int16_t(n - 1);
    if (current >= count) current = int16_t(count - 1);
}
