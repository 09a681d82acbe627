// The open dialog's published control list as rows relative to its corner,
// for comparing with a dialog's documented control table.
#pragma once

#include "dialogs/dialog_frame.h"
#include "gui/control.h"

#include <ostream>
#include <tuple>
#include <vector>

struct ControlRow {
    uint32_t id, type;
    int32_t x, y, w, h;
    uint32_t flags;
    int32_t visible;
    bool operator==(const ControlRow& o) const {
        return std::tie(id, type, x, y, w, h, flags, visible) ==
               std::tie(o.id, o.type, o.x, o.y, o.w, o.h, o.flags, o.visible);
    }
};
inline std::ostream& operator<<(std::ostream& os, const ControlRow& r) {
    return os << "{" << r.id << ", type " << r.type << ", (" << r.x << ", " << r.y << ") " << r.w << "x" << r.h
              << ", flags 0x" << std::hex << r.flags << std::dec << ", shown " << r.visible << "}";
}

// The state and drawing marks (disabled; blended over the background, which every caption button
// is) are not part of a dialog's table.
inline std::vector<ControlRow> publishedRows(const DialogFrame* d) {
    std::vector<ControlRow> rows;
    if (!d || !d->controls()) return rows;
    const ControlList* list = d->controls();
    constexpr uint32_t kMarks = kControlDisabled | kControlOverBackground;
    for (int32_t k = 0; k < list->count; ++k) {
        const Control& c = list->items[k];
        rows.push_back({c.id, c.type, c.x - d->x(), c.y - d->y(), c.width, c.height, c.flags & ~kMarks, c.visible});
    }
    return rows;
}
