// golden.h: compares a text dump with its golden file in tests/editor/golden/;
// with KST_UPDATE_GOLDEN=1 in the environment the file is written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Without KST_SOURCE_DIR the path is relative to the working directory, so the tests must then be
// started from the source root.
inline std::string goldenPath(const std::string& name) {
    const char* source = std::getenv("KST_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/editor/golden/" + name;
}

inline void expectMatchesGolden(const std::string& name, const std::string& dump) {
    const std::string path = goldenPath(name);
    const char* update = std::getenv("KST_UPDATE_GOLDEN");
    // Only the exact value "1" switches to writing; the dump is then not compared with anything.
    if (update && std::string(update) == "1") {
        // Binary mode here and in the read below keeps line ends unchanged, so the comparison sees
        // the same bytes on every platform.
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_TRUE(in) << "no golden file " << path << " (KST_UPDATE_GOLDEN=1 writes it)";
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == dump) return;
    std::istringstream a(golden.str()), b(dump);
    std::string la, lb;
    // Reached only when the texts differ. Walks both line by line, counting from 1, and reports
    // just the first difference; a text that runs out early shows as <end>.
    for (int line = 1;; ++line) {
        const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        if (!ga && !gb) break;
        if (!ga || !gb || la != lb) {
            ADD_FAILURE() << name << " line " << line << ": golden \"" << (ga ? la : "<end>") << "\", now \""
                          << (gb ? lb : "<end>") << "\"";
            return;
        }
    }
}
