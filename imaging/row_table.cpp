// row_table.cpp: the SSE3 build's ResizeRowTable and the kernels its resize
// cores use, gathered from the family files.
#include "imaging/imaging_internal.h"

#include <algorithm>
#include <iterator>

// Collects the row functions of each resize family into one table, then ties that table to the
// supersampling functions and the core rules. resizeCore passes the resulting build record to
// resizeCoreWith, which picks its row function from it.
ResizeRowTable buildRowTableSse3() {
    ResizeRowTable t{};
    std::copy(std::begin(kNearestRows), std::end(kNearestRows), t.nearest);
    std::copy(std::begin(kLinearRows), std::end(kLinearRows), t.linear);
    std::copy(std::begin(kFourTapRows), std::end(kFourTapRows), t.fourTap);
    std::copy(std::begin(kSixTapInnerRows), std::end(kSixTapInnerRows), t.sixTapInner);
    std::copy(std::begin(kCubicRows), std::end(kCubicRows), t.cubic);
    std::copy(std::begin(kSixTapRows), std::end(kSixTapRows), t.sixTap);
    return t;
}

// The sum is 65 pointers. std::copy does not check the destination's length, so a resized member
// must be matched with its source array.
static_assert(sizeof(ResizeRowTable) == (15 + 18 + 10 + 10 + 6 + 6) * sizeof(void*),
              "72 slots less the 7 empty ones");

const ResizeRowTable kResizeRowTableSse3 = buildRowTableSse3();

const ResizeBuild kResizeBuildSse3 = {
    &kResizeRowTableSse3,
    {{supersample8uC1, supersample8uC3, supersample8uC4},
     {supersample16uC1, supersample16uC3, supersample16uC4},
     {supersample32fC1, supersample32fC3, supersample32fC4}},
    &kResizeCoreRulesSse3,
};
