// The synthetic stores of tools/make_test_stores, generated once per test
// program into a temporary folder.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace kst_test {

// The folder holding the generated stores; empty when generation failed.
inline const std::filesystem::path& testStores() {
    static const std::filesystem::path folder = [] {
        const char* bin = std::getenv("KST_BINARY_DIR");
        std::string tmpl = (std::filesystem::temp_directory_path() / "kst_stores_XXXXXX").string();
        if (!bin || !mkdtemp(tmpl.data())) return std::filesystem::path();
        std::string tool = std::string(bin) + "/tools/make_test_stores";
        char* argv[] = {tool.data(), tmpl.data(), nullptr};
        pid_t pid;
        int status = 0;
        if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::filesystem::path();
        return std::filesystem::path(tmpl);
    }();
    return folder;
}

// A fresh empty temporary folder.
inline std::filesystem::path makeTempFolder(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
}

}  // namespace kst_test
