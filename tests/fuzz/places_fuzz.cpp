// Fuzz entry: any bytes as the place database's file image, built into the
// country and place lists with a small pool, then freed.
#include "dialogs/places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadPlaceDatabaseFromImage(data, size, 64);
    for (const PlaceCountryNode* c = placeCountryList; c; c = c->next)
        for (const PlaceRegionNode* r = c->firstRegion; r; r = r->next)
            for (const PlaceRecord* p = r->firstPlace; p; p = p->next) (void)p->latitude;
    freePlaceDatabase();
    return 0;
}
