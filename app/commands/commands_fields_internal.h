// commands_fields_internal.h: what the value-entry command files share beyond
// commands_fields.h.
#pragma once

#include "app/commands/commands_choice.h"

#include <cstdint>

#include "editor/value_setters.h"

struct WaypointRecord;
struct FreeObjectRecord;
struct FreeTextRecord;

// The text of main-window text field `id` ("" when it has none).
const char16_t* mainFieldText(uint32_t id);
// A new preview frame at once: the guard cleared, then drawAskedFrame.
void redrawPreviewNow();
// `value` written into a field of the row's stored type.
void storeNarrowed(uint8_t* field, StoredType type, int32_t value);
// The position, zoom, name and text-line fields; false when `id` is none of them.
bool runEntryFieldCommand(uint32_t id);
// Their ids as inclusive ranges (first, last), ending with a 0.
extern const uint32_t kEntryFieldRanges[];
// The current waypoint of the current route; null when there is none. The current free
// object and text are selectedFreeObject() and selectedFreeText() (app/commands/commands_choice.h).
WaypointRecord* currentWaypointOrNull();
// A flat-map coordinate held within the map's extent along one axis; true when it was
// moved. *maximum: the extent's maximum (the 100 % of the shown percentage).
bool clampToFlatMap(double* coordinate, bool longitude, double* maximum);
