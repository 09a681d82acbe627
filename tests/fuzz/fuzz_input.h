// The readers that take a path get each fuzz input as a file: one private
// folder per process, removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kst_fuzz {

inline const std::filesystem::path& inputFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            path = std::filesystem::temp_directory_path() / ("kst_fuzz_" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes the input as `name` in the folder (a subfolder path is made); its path.
inline std::filesystem::path writeInput(const uint8_t* data, size_t size, const std::string& name = "input") {
    const std::filesystem::path file = inputFolder() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   std::streamsize(size));
    return file;
}

}  // namespace kst_fuzz
