// commands_fields_internal.h: what the value-entry command files share beyond
// commands_fields.h.
#pragma once

#include <cstdint>

#include "editor/value_setters.h"

// The text of main-window text field `id` ("" when it has none).
const char16_t* mainFieldText(uint32_t id);
// A new preview frame at once: the guard cleared, then refreshPreviewFrame(0, 0).
void redrawPreviewNow();
// `value` written into a field of the row's stored type.
void storeNarrowed(uint8_t* field, StoredType type, int32_t value);
// The position, zoom, name and text-line fields; false when `id` is none of them.
bool runEntryFieldCommand(uint32_t id);
