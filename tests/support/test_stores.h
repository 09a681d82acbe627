// The synthetic stores of tools/make_test_stores, generated at build time into
// $KST_BINARY_DIR/test_stores (read them, never write them).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kst_test {

// The folder holding the generated stores; empty when it is missing.
inline std::filesystem::path testStores() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    if (!bin) return std::filesystem::path();
    std::filesystem::path folder = std::filesystem::path(bin) / "test_stores";
    std::error_code ec;
    return std::filesystem::exists(folder / "stores.stamp", ec) ? folder : std::filesystem::path();
}

// A fresh empty temporary folder.
inline std::filesystem::path makeTempFolder(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
}

}  // namespace kst_test
