// ocean_test_heights.h: terrain heights for the ocean's tests: one height
// over the whole globe, above or below sea level.
#pragma once

#include "geo/geo.h"

namespace ocean_test {

// The same height everywhere (metres above sea level).
class EvenHeights : public geo::HeightSource {
public:
    explicit EvenHeights(double heightM) : heightM_(heightM) {}
    double heightAt(double, double) override { return heightM_; }

private:
    double heightM_;
};

}  // namespace ocean_test
