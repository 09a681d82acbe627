// rows_sixtap.h: the six-tap row families shared by every instruction-set
// build: with edge clamping (slots 64-69) and without it (slots 48-57, the
// caller guarantees the margins).
//
// A ring of six filtered rows (y - 2 .. y + 3) slides down the source; each
// source row is filtered once while the output rows advance. With clamping,
// taps beyond the image repeat its edge row or column: their weights are
// added first and multiplied once by the edge sample. The ring, the clamping
// and the choice of passes by layout are the same in every build; the sums
// and the store come from the build's policy P:
//   interior<A>(p[6], w, V, place)   the six taps of a column whose taps all exist; place
//                                    tells where the column lies in its run of such columns
//   edge<A>(rest, n, edgeProduct, left, lo, hi, x)
//                                    a clamped column: the n products of its own taps
//                                    (tap order) and the merged edge product
//   blend<T, C3in4>(dst, n, w, bufs[6])  vertical pass and store
//
// Sections
//   1. Horizontal passes (interior and clamped)
//   2. The ring of six rows and the members
#pragma once

#include "imaging/rows_quad.h"

#include <algorithm>
#include <climits>

namespace rowkit {

// ---- 1. Horizontal passes ------------------------------------------------------------------------

// Where an interior column lies: its index in the coefficient table, and
// whether it is the last column of a run of odd length (a vector pass that
// takes columns in pairs from the run's start computes it alone).
struct ColumnPlace {
    int32_t column;
    bool lastOfOddRun;
};

// A clamped column summed the plain way: the products of its own taps in tap
// order, then the merged edge product (a policy's edge() may return this).
template <typename A>
A sixTapEdgeInTapOrder(const A* rest, int n, A edgeProduct) {
    if (n == 0) return edgeProduct;
    A sum = rest[0];
    for (int k = 1; k < n; ++k) sum = sum + rest[k];
    return sum + edgeProduct;
}

// One channel of one output: taps at columns x - 2 .. x + 3 (pixels), each
// clamped into [lo, hi]; taps sharing the clamped edge column are merged.
template <typename P, int V, typename T, typename A>
A sixTapColumn(const T* row, int32_t x, int32_t stride, int32_t ch, const A* w, int32_t lo, int32_t hi,
               ColumnPlace place) {
    if (x - 2 >= lo && x + 3 <= hi) {
        A p[6];
        for (int k = 0; k < 6; ++k) p[k] = A(row[int64_t(x - 2 + k) * stride + ch]);
        return P::interior(p, w, V, place);
    }
    int first = 0, last = 5;  // taps that keep their own column
    A merged = 0, edge = 0;
    const bool left = x - 2 < lo;
    if (left) {
        const int m = lo - (x - 2);  // taps 0 .. m land on column lo
        merged = w[0];
        for (int k = 1; k <= m; ++k) merged += w[k];
        edge = A(row[int64_t(lo) * stride + ch]);
        first = m + 1;
    } else {
        const int m = 5 - ((x + 3) - hi);  // taps m .. 5 land on column hi
        merged = w[m];
        for (int k = m + 1; k <= 5; ++k) merged += w[k];
        edge = A(row[int64_t(hi) * stride + ch]);
        last = m - 1;
    }
    A rest[6] = {};  // a column with no own tap left (n == 0) reads no stale value
    int n = 0;
    for (int k = first; k <= last; ++k) rest[n++] = A(row[int64_t(x - 2 + k) * stride + ch]) * w[k];
    return P::edge(rest, n, edge * merged, left, lo, hi, x);
}

// V values per pixel, pixel stride `stride`, columns clamped into [lo, hi].
template <typename P, typename T, int V>
void sixTapRow(const T* row, int32_t outW, int32_t stride, const int32_t* xIndex, const AccOf<T>* coeffs,
               AccOf<T>* out, int32_t lo, int32_t hi) {
    auto anchor = [&](int32_t j) { return stride == 1 ? xIndex[j] : xIndex[j] / stride; };
    auto inside = [&](int32_t j) { return anchor(j) - 2 >= lo && anchor(j) + 3 <= hi; };
    int32_t runStart = 0, runEnd = 0;  // the run of interior columns that holds j
    for (int32_t j = 0; j < outW; ++j) {
        const int32_t x = anchor(j);
        if (j >= runEnd && inside(j)) {
            runStart = runEnd = j;
            while (runEnd < outW && inside(runEnd)) ++runEnd;
        }
        const ColumnPlace place{j, j == runEnd - 1 && (runEnd - runStart) % 2 == 1};
        for (int ch = 0; ch < V; ++ch)
            out[j * V + ch] = sixTapColumn<P, V, T, AccOf<T>>(row, x, stride, ch, coeffs + 6 * j, lo, hi, place);
    }
}

// Vertical sum of value i in pairs of rows: ((0 + 1) + (2 + 3)) + (4 + 5).
template <typename A>
A sixTapPairSum(const A* const b[6], int32_t i, const A* w) {
    return ((b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3])) + (b[4][i] * w[4] + b[5][i] * w[5]);
}

// Vertical pass over n values (n pixels of three into four-element pixels):
// 64-bit flat values sum in pairs of rows, the others in row order, from +0.0
// when FromZero; store(sum) gives the element.
template <typename T, bool C3in4, bool FromZero, typename Store>
void sixTapBlendRows(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6], Store store) {
    using A = AccOf<T>;
    const bool pairwise = std::is_same<T, double>::value && !C3in4;
    const int32_t values = C3in4 ? 3 * n : n;
    for (int32_t i = 0; i < values; ++i) {
        A s;
        if (pairwise) {
            s = sixTapPairSum(b, i, w);
        } else {
            s = FromZero ? A(0) + b[0][i] * w[0] : b[0][i] * w[0];
            for (int k = 1; k < 6; ++k) s = s + b[k][i] * w[k];
        }
        dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = store(s);
    }
}

// ---- 2. Ring of six rows -----------------------------------------------------------------------
// rowAt(r) gives the source row r (relative to the region, clamped as the family needs).

template <typename A, typename RowAt, typename Filter, typename Blend>
void sixRing(int32_t srcStepE, int32_t outH, const int32_t* yIndex, void* const rowBufs[6], RowAt rowAt,
             Filter filter, Blend blend) {
    A* w[6];
    for (int m = 0; m < 6; ++m) w[m] = static_cast<A*>(rowBufs[m]);
    auto rowOf = [srcStepE](int32_t index) { return srcStepE != 0 ? int64_t(index) / srcStepE : 0; };
    const int64_t y0 = rowOf(yIndex[0]);
    // Initial window: rows y0 - 2 .. y0 + 2 in buffers 0..4 as if at origin y0 - 1.
    for (int m = 0; m < 5; ++m) filter(rowAt(y0 - 2 + m), w[m + 1]);
    int64_t last = y0 - 1;
    for (int32_t j = 0; j < outH; ++j) {
        const int64_t y = rowOf(yIndex[j]);
        const int64_t k = y - last;
        if (k > 0) {
            A* old[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
            if (k >= 6) {
                for (int m = 0; m < 6; ++m) filter(rowAt(y - 2 + m), w[m]);
            } else {
                for (int m = 0; m < 6; ++m) w[m] = old[(m + k) % 6];
                for (int m = 6 - int(k); m < 6; ++m) filter(rowAt(y - 2 + m), w[m]);
            }
            last = y;
        }
        const A* const cw[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
        blend(j, cw);
    }
}

// Shared body of the clamped and unclamped members. lo/hi: column range, rowLo/rowHi: row range.
template <typename P, typename T>
void sixTapRowsBody(const void* srcV, void* dstV, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                    const int32_t* yIndex, const int32_t* xIndex, const AccOf<T>* yCoeffs, const AccOf<T>* xCoeffs,
                    void* const rowBufs[6], int32_t lo, int32_t hi, int64_t rowLo, int64_t rowHi, int32_t channels,
                    int32_t layout, bool oneChannel) {
    using A = AccOf<T>;
    auto* src = static_cast<const T*>(srcV);
    auto* dst = static_cast<T*>(dstV);
    const bool three = !oneChannel && layout == 3;
    const int32_t stride = oneChannel ? 1 : three ? (channels == 3 ? 3 : 4) : 4;
    const int32_t L = oneChannel ? 1 : three ? 3 : 4;
    auto rowAt = [&](int64_t r) { return src + std::min(std::max(r, rowLo), rowHi) * srcStepE; };
    auto filter = [&](const T* row, A* out) {
        if (L == 1) sixTapRow<P, T, 1>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
        else if (L == 3) sixTapRow<P, T, 3>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
        else sixTapRow<P, T, 4>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
    };
    const bool flat = oneChannel || channels == layout;
    sixRing<A>(srcStepE, outH, yIndex, rowBufs, rowAt, filter, [&](int32_t j, const A* const b[6]) {
        T* d = dst + int64_t(j) * dstStepE;
        if (flat) P::template blend<T, false>(d, outW * L, yCoeffs + 6 * j, b);
        else P::template blend<T, true>(d, outW, yCoeffs + 6 * j, b);
    });
}

template <typename P, typename T, bool OneChannel>
void sixTapRows(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                const int32_t* yIndex, const int32_t* xIndex, const float* yCoeffs, const float* xCoeffs,
                void* const rowBufs[6], int32_t roiX, int32_t roiY, int32_t widthToEdge, int32_t heightToEdge,
                int32_t, int32_t channels, int32_t layout) {
    sixTapRowsBody<P, T>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yCoeffs, xCoeffs, rowBufs, -roiX,
                         widthToEdge - 1, -int64_t(roiY), int64_t(heightToEdge) - 1, channels, layout, OneChannel);
}

template <typename P, typename T, bool OneChannel>
void sixTapInnerRows(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                     const int32_t* yIndex, const int32_t* xIndex, const void* yCoeffs, const void* xCoeffs,
                     void* const rowBufs[6], int32_t channels, int32_t layout) {
    using A = AccOf<T>;
    sixTapRowsBody<P, T>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, static_cast<const A*>(yCoeffs),
                         static_cast<const A*>(xCoeffs), rowBufs, INT32_MIN / 2, INT32_MAX / 2, INT64_MIN / 2,
                         INT64_MAX / 2, channels, layout, OneChannel);
}

// The six clamped and ten unclamped members of one build, in slot order.
template <typename P>
struct SixTapMembers {
    static constexpr SixTapRowsFn clamped[6] = {
        sixTapRows<P, uint8_t, false>, sixTapRows<P, uint16_t, false>, sixTapRows<P, float, false>,
        sixTapRows<P, uint8_t, true>,  sixTapRows<P, uint16_t, true>,  sixTapRows<P, float, true>,
    };
    static constexpr SixTapInnerRowsFn inner[10] = {
        sixTapInnerRows<P, uint8_t, false>, sixTapInnerRows<P, uint16_t, false>, sixTapInnerRows<P, float, false>,
        sixTapInnerRows<P, int16_t, false>, sixTapInnerRows<P, uint8_t, true>,   sixTapInnerRows<P, uint16_t, true>,
        sixTapInnerRows<P, float, true>,    sixTapInnerRows<P, int16_t, true>,   sixTapInnerRows<P, double, true>,
        sixTapInnerRows<P, double, false>,
    };
};

}  // namespace rowkit
