// Lookups and names shared by the control registry's tables: a row by its
// control id, how many rows a test takes, a button's place in its run, an
// icon button's icon set.
#pragma once

#include <cstddef>
#include <cstdint>

// An icon button's place in its run of buttons (the skin draws a run's ends rounded).
enum ButtonRun : uint8_t { kRunNone = 0, kRunFirst = 1, kRunMiddle = 2, kRunLast = 4, kRunSingle = 8 };
// The icon set of an icon button (the skin's 28 x 24 sets).
enum class PageIcons : uint8_t { None, Icons28, Command28, Caption28 };

// How many rows of a table `keep` takes.
template <typename Row, size_t N, typename Keep>
constexpr int countRows(const Row (&rows)[N], Keep keep) {
    int n = 0;
    for (const Row& row : rows) n += keep(row) ? 1 : 0;
    return n;
}

// The index of the row with this id in a table of rows that carry an `id`, or -1.
template <typename Row, size_t N>
constexpr int rowIndexById(const Row (&rows)[N], uint32_t id) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id == id) return int(i);
    return -1;
}
