// build_ssse3.cpp: the SSSE3 build of the resize cores (dispatch levels 2 and
// 3 of the three- and four-channel resize).
//
// Its nearest, linear and cubic rows and its supersampling kernels compute
// exactly what the SSE3 members compute, so the table holds those members,
// except the packed 8-bit linear rows, which gather pixel pairs by byte
// shuffles.
// What differs is numeric: the six-tap weights are summed in pairs of
// fractions in a fixed tap order, the nearest tables and the six-tap row
// fractions are generated four positions at a time, and the six-tap rows and
// the one-channel 64-bit four-tap row have their own sums and rounding
// (build_ssse3_rows.cpp).
#include "imaging/imaging_internal.h"

// Sums of the six taps of two neighbouring fractions and of an unpaired last
// one, each started from 0 in the order the pair's vector lanes add them.
void buildSixTapCoefficientsSsse3(const float* fractions, uint32_t count, float* out, const float* table) {
    static const int kPairFirst[6] = {1, 2, 3, 0, 5, 4};
    static const int kPairSecond[6] = {0, 1, 3, 4, 5, 2};
    static const int kSingle[6] = {0, 1, 3, 2, 4, 5};
    for (uint32_t n = 0; n < count; ++n) {
        const int* order = n + 1 < count || n % 2 == 1 ? (n % 2 == 0 ? kPairFirst : kPairSecond) : kSingle;
        float c[6];
        lanczosTaps(fractions[n], table, c);
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) sum += c[order[k]];
        for (int k = 0; k < 6; ++k) out[6 * n + k] = c[k] / sum;
    }
}

const ResizeCoreRules kResizeCoreRulesSsse3 = {PositionMode::Lanes, PositionMode::Lanes, PositionMode::Sequential,
                                               buildSixTapCoefficientsSsse3};

namespace {
ResizeRowTable buildRowTableSsse3() {
    ResizeRowTable t = buildRowTableSse3();
    addSsse3Rows(t);
    return t;
}
}  // namespace

const ResizeRowTable kResizeRowTableSsse3 = buildRowTableSsse3();

const ResizeBuild kResizeBuildSsse3 = {
    &kResizeRowTableSsse3,
    {{supersample8uC1, supersample8uC3, supersample8uC4},
     {supersample16uC1, supersample16uC3, supersample16uC4},
     {supersample32fC1, supersample32fC3, supersample32fC4}},
    &kResizeCoreRulesSsse3,
};
