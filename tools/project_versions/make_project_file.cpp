// make_project_file VERSION MAGIC OUT [--no-picture]: writes the sample
// project of project_versions.h in the layout of an older version ("KHD5" or
// "Kst5"), without its key picture when asked (small test fixtures).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "project_versions.h"

int main(int argc, char** argv) {
    const bool noPicture = argc == 5 && std::strcmp(argv[4], "--no-picture") == 0;
    if ((argc != 4 && !noPicture) || (std::strcmp(argv[2], "KHD5") && std::strcmp(argv[2], "Kst5"))) {
        std::fprintf(stderr, "usage: make_project_file VERSION KHD5|Kst5 OUT [--no-picture]\n");
        return 2;
    }
    const int32_t version = std::atoi(argv[1]);
    if (version < 512 || version > 3840 || version % 256) {
        std::fprintf(stderr, "version must be 512..3840 in steps of 256\n");
        return 2;
    }
    using namespace project_versions;
    const uint32_t magic = std::strcmp(argv[2], "KHD5") == 0 ? kMagicKhd5 : kMagicKst5;
    const std::vector<uint8_t> bytes = writeOldProjectFile(sampleOldProject(version, magic, !noPicture));
    FILE* f = std::fopen(argv[3], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
