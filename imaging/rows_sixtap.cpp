// rows_sixtap.cpp: six-tap (Lanczos a = 3) rows with edge clamping (slots
// 64-69) and without it (slots 48-57, caller guarantees the margins).
//
// The ring, the clamping and the members are shared (rows_sixtap.h); this
// file holds the SSE3 build's sums and stores.
//
// Sections
//   1. Tap sums
//   2. The SSE3 policy and members
#include "imaging/rows_sixtap.h"

#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Sums -------------------------------------------------------------------------------------

template <typename A>
A interiorSum(const A p[6], const A* w) {
    return ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
}

// ---- 2. The SSE3 policy --------------------------------------------------------------------------

struct SixTapSse3 {
    template <typename A>
    static A interior(const A p[6], const A* w, int, ColumnPlace) { return interiorSum(p, w); }
    // The products of the column's own taps in tap order, then the edge product.
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool, int32_t, int32_t, int32_t) {
        return sixTapEdgeInTapOrder(rest, n, edgeProduct);
    }
    template <typename T, bool C3in4>
    static void blend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
        sixTapBlendRows<T, C3in4, false>(dst, n, w, b, storeHalfAway<T>);
    }
};

}  // namespace

// Slots 64-69.
SixTapRowsFn const kSixTapRows[6] = {
    sixTapRows<SixTapSse3, uint8_t, false>, sixTapRows<SixTapSse3, uint16_t, false>,
    sixTapRows<SixTapSse3, float, false>,   sixTapRows<SixTapSse3, uint8_t, true>,
    sixTapRows<SixTapSse3, uint16_t, true>, sixTapRows<SixTapSse3, float, true>,
};

// Slots 48-57.
SixTapInnerRowsFn const kSixTapInnerRows[10] = {
    sixTapInnerRows<SixTapSse3, uint8_t, false>, sixTapInnerRows<SixTapSse3, uint16_t, false>,
    sixTapInnerRows<SixTapSse3, float, false>,   sixTapInnerRows<SixTapSse3, int16_t, false>,
    sixTapInnerRows<SixTapSse3, uint8_t, true>,  sixTapInnerRows<SixTapSse3, uint16_t, true>,
    sixTapInnerRows<SixTapSse3, float, true>,    sixTapInnerRows<SixTapSse3, int16_t, true>,
    sixTapInnerRows<SixTapSse3, double, true>,   sixTapInnerRows<SixTapSse3, double, false>,
};
