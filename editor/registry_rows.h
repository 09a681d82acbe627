// Lookups and names shared by the control registry's tables: a row by its
// control id, a button's place in its run, an icon button's icon set.
#pragma once

#include <cstddef>
#include <cstdint>

// An icon button's place in its run of buttons (the skin draws a run's ends rounded).
enum ButtonRun : uint8_t { kRunNone = 0, kRunFirst = 1, kRunMiddle = 2, kRunLast = 4, kRunSingle = 8 };
// The icon set of an icon button (the skin's 28 x 24 sets).
enum class PageIcons : uint8_t { None, Icons28, Command28, Caption28 };

// The index of the row with this id in a table of rows that carry an `id`, or -1.
template <typename Row, size_t N>
constexpr int rowIndexById(const Row (&rows)[N], uint32_t id) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id == id) return int(i);
    return -1;
}
