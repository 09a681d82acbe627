// make_atmosphere_tables: computes the precomputed atmosphere's three tables
// ("transmittance.raw", "irradiance.raw", "inscatter.raw") for the model's
// default record and writes them into every folder named.
//
//   make_atmosphere_tables [--single] [--threads N] <folder> [<folder> ...]
//
// --single stops after single scattering (the irradiance table is then 0).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "make_atmosphere_tables.h"

// Parses the options, computes the three tables once in memory and writes the same set into each
// folder named. Options and folders may come in mixed order, since both are collected before the
// computation starts. The outputs array pairs each table id with its data, so one loop gets shape,
// file name and size check from the id. The first failed write ends the run with code 1 and leaves
// files already written in place; a missing folder list returns 2.
int main(int argc, char** argv) {
    KST::AtmosphereTableOptions options;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--single") == 0) {
            options.lastOrder = 1;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            // The increment consumes the number so that it is not taken for a folder. Text that is
            // no number gives 0, which means every core.
            options.threads = std::atoi(argv[++i]);
        } else {
            folders.push_back(argv[i]);
        }
    }
    if (folders.empty()) {
        std::fprintf(stderr, "usage: %s [--single] [--threads N] <folder> [<folder> ...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    KST::AtmosphereParameters p;
    KST::initAtmosphereParameters(p);
    const KST::AtmosphereTables tables = KST::computeAtmosphereTables(p, options);
    const struct {
        KST::AtmosphereTableId id;
        const std::vector<float>* data;
    } outputs[] = {{KST::AtmosphereTableId::Transmittance, &tables.transmittance},
                   {KST::AtmosphereTableId::Irradiance, &tables.irradiance},
                   {KST::AtmosphereTableId::Inscatter, &tables.inscatter}};
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const auto& o : outputs) {
            const KST::AtmosphereTableShape shape = KST::atmosphereTableShape(o.id, p);
            const std::string path = (std::filesystem::path(folder) / shape.fileName).string();
            // The float count is checked against the shape first, so a table of the wrong size is
            // never written.
            if (o.data->size() != KST::atmosphereTableFloats(shape) || !KST::writeAtmosphereTable(path, *o.data)) {
                std::fprintf(stderr, "make_atmosphere_tables: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("atmosphere tables (%s) made in %.2f s\n", options.lastOrder == 1 ? "single scattering" : "4 orders",
                seconds);
    return 0;
}
