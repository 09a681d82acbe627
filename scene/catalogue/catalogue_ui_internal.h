// catalogue_ui_internal.h: what the picker and the panel share.
#pragma once

#include <cstdint>

#include "catalogue/catalogue.h"

struct ControlList;
struct GuiWindow;

// The record as the picker's opening and the panel normalise it: the colour from the record or
// the remembered choice, then category, row and style clamped to the current package.
void normaliseCatalogueRecord(PoolObjectRecord& record);
// Fills choice `id` with the current package's subcategories (sorted, value the record's
// category, enabled) or, in Favourites and Last used, the single disabled entry "---".
void fillSubcategoryChoice(GuiWindow* window, ControlList* list, uint32_t id, const PoolObjectRecord& record);
// The strip's scroll total and position for a visible width.
void stripScrollRange(const PoolObjectRecord& record, int32_t visible, int32_t* total, int32_t* position);
// In Favourites or Last used: the list's entry n (null when out of range).
const PoolListEntry* currentListEntry(int32_t n);
bool inCatalogueList();
// The skin's panel fill (R, G, B, A), or a dark grey before the skin is loaded.
const uint8_t* cataloguePanelColour();
