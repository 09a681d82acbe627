// Lookups shared by the control registry's tables: a row by its control id.
#pragma once

#include <cstddef>
#include <cstdint>

// The index of the row with this id in a table of rows that carry an `id`, or -1.
template <typename Row, size_t N>
constexpr int rowIndexById(const Row (&rows)[N], uint32_t id) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].id == id) return int(i);
    return -1;
}
