// make_sea_tables: works out the tables of the first sea after a program
// start (the default sea, its phases drawn from the generator's first state)
// into the file a start reads instead of summing them again.
//
//   make_sea_tables <tables file>
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "sky/ocean/ocean_math.h"
#include "sky/ocean/ocean_math_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sea_tables <tables file>\n");
        return 2;
    }
    const KST::OceanWaveParameters sea;
    const uint32_t before = KST::oceanRandomState();
    KST::OceanTableValues values;
    KST::drawOceanSpectra(sea, &values);
    const uint32_t after = KST::oceanRandomState();
    KST::sumSlopeVarianceLayers(sea, &values, int(std::max(1u, std::thread::hardware_concurrency())));
    std::string error;
    if (!KST::writeOceanTablesFile(argv[1], sea, before, after, values, &error)) {
        std::fprintf(stderr, "make_sea_tables: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
