// ocean_files.cpp: the ocean's files under the graphics folder's "ocean2/":
// the shader programs and the water's three sky tables, checked before use.
#include <array>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <osg/Image>
#include <osg/Shader>

#include "globe/earth.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/atmosphere/nodes/mapped_image.h"
#include "sky/atmosphere/nodes/upload_once_texture.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {
namespace {

constexpr unsigned kRgb16f = 0x881B;  // GL_RGB16F_ARB

// The shader files every set-up reads, in the order their check names them.
struct OceanShaderFile {
    const char* name;
    std::string OceanShaderSources::*text;
};
const OceanShaderFile kOceanShaderFiles[] = {
    {"ocean_vs.glsl", &OceanShaderSources::vertex},
    {"ocean_fs.glsl", &OceanShaderSources::fragment},
    {"ocean_light.glsl", &OceanShaderSources::light},
};

// The shader texts read as the program started, for its first set-up (UI thread only).
OceanShadersAhead shadersAheadState = OceanShadersAhead::NotRead;
OceanShaderSources shadersAhead;
std::string shadersAheadFolder;

// One sky table: file, texel counts, channels in the file.
struct WaterTable {
    const char* fileName;
    int s, t, r, channels;
};
const WaterTable kIrradiance{"irradiance.raw", 64, 16, 1, 3};
const WaterTable kTransmittance{"transmittance.raw", 256, 64, 1, 3};
const WaterTable kInscatter{"inscatter.raw", 256, 128, 32, 4};
const WaterTable* const kWaterTables[] = {&kIrradiance, &kTransmittance, &kInscatter};

uint64_t tableBytes(const WaterTable& table) {
    return uint64_t(table.s) * table.t * table.r * table.channels * sizeof(float);
}

// Empty when the table file is usable, else the line that says why not.
std::string tableProblem(const WaterTable& table) {
    const std::string path = oceanFilePath(table.fileName);
    std::error_code ec;
    const auto u8 = std::filesystem::u8path(path);
    if (!std::filesystem::is_regular_file(u8, ec)) return "Ocean left out: cannot read " + path;
    const uint64_t found = std::filesystem::file_size(u8, ec);
    if (ec || found != tableBytes(table))
        return "Ocean left out: " + path + " has " + std::to_string(ec ? 0 : found) + " bytes, expected " +
               std::to_string(tableBytes(table));
    return std::string();
}

// A table file mapped privately and read-only, its pages faulted in.
struct TableMapping {
    void* pages = MAP_FAILED;
    size_t bytes = 0;
};

// Maps the file at `path` when it is exactly `bytes` long (it may have changed
// since the check). Makes no heap block, so a worker thread that only maps
// holds no allocator arena of its own afterwards.
TableMapping mapTable(const char* path, size_t bytes) {
    TableMapping m;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && uint64_t(st.st_size) == bytes) {
        m.pages = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        m.bytes = bytes;
    }
    if (fd >= 0) close(fd);
    return m;
}

// The mapped table as an image of its size (16-bit float RGB inside the
// texture); null when it is not mapped, with one line on standard error when `report`.
osg::ref_ptr<osg::Image> tableImage(const WaterTable& table, TableMapping m, bool report) {
    if (m.pages == MAP_FAILED) {
        if (report) {
            const std::string problem = tableProblem(table);
            std::fprintf(stderr, "%s\n",
                         problem.empty() ? ("Ocean left out: cannot read " + oceanFilePath(table.fileName)).c_str()
                                         : problem.c_str());
        }
        return nullptr;
    }
    // Over a private mapping of its table file: its pages are the file's (no
    // heap block, wherever it was read), and they go with the image, which
    // for the large table is once the driver holds it.
    osg::ref_ptr<osg::Image> image = new MappedImage(m.pages, m.bytes);
    const GLenum format = table.channels == 4 ? GL_RGBA : GL_RGB;
    image->setImage(table.s, table.t, table.r, kRgb16f, format, GL_FLOAT, static_cast<unsigned char*>(m.pages),
                    osg::Image::NO_DELETE, 1);
    return image;
}

osg::ref_ptr<osg::Image> readWaterTable(const WaterTable& table, bool report = true) {
    return tableImage(table, mapTable(oceanFilePath(table.fileName).c_str(), size_t(tableBytes(table))), report);
}

template <class T>
void setTableSampling(T* texture) {
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    texture->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP_TO_EDGE);
    texture->setInternalFormat(kRgb16f);
    texture->setResizeNonPowerOfTwoHint(false);
}

WaterTableImages readWaterTables(bool report) {
    return {readWaterTable(kIrradiance, report), readWaterTable(kTransmittance, report),
            readWaterTable(kInscatter, report)};
}

// The tables mapped ahead for the first ocean.
using AheadMappings = std::array<TableMapping, 3>;
std::mutex aheadMutex;
bool aheadStarted = false, aheadReadAgain = false;
std::future<AheadMappings> aheadTables;

}  // namespace

std::string oceanFilePath(const std::string& name) {
    std::string folder = getGfxFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "ocean2/" + name;
}

bool oceanFilesUsable(const OceanShaderSources& shaders, std::string* problem) {
    std::string why;
    for (const OceanShaderFile& file : kOceanShaderFiles)
        if ((shaders.*file.text).empty()) {
            why = "Ocean left out: cannot read " + oceanFilePath(file.name);
            break;
        }
    for (const WaterTable* table : kWaterTables) {
        if (!why.empty()) break;
        why = tableProblem(*table);
    }
    if (problem) *problem = why;
    return why.empty();
}

OceanShaderSources readOceanShaderSources() {
    OceanShaderSources sources;
    for (const OceanShaderFile& file : kOceanShaderFiles) sources.*file.text = readShaderSource(oceanFilePath(file.name));
    return sources;
}

OceanShaderSources takeOceanShaderSources() {
    if (shadersAheadState == OceanShadersAhead::Waiting) {
        const bool sameFolder = shadersAheadFolder == getGfxFolder();
        shadersAheadState = sameFolder ? OceanShadersAhead::Taken : OceanShadersAhead::ReadAgain;
        if (sameFolder) return std::move(shadersAhead);
        shadersAhead = OceanShaderSources{};
    }
    return readOceanShaderSources();
}

OceanShadersAhead oceanShadersAheadState() { return shadersAheadState; }

OceanPrograms::OceanPrograms(const OceanShaderSources& sources)
    : fragment_(sources.fragment),
      vertex_(sources.vertex),
      // The water's inscatter read at its own radius, from the set-up's table of two dimensions.
      light_(kOceanLightAtVertices + std::string("#define SEA_LEVEL_INSCATTER\n") + sources.light) {}

OceanProgramTexts OceanPrograms::texts(const std::string& fragmentPrefix, const std::string& vertexPrefix) const {
    return {vertexPrefix + kOceanGridOnPixelBlocks + light_ + vertex_, fragmentPrefix + light_ + fragment_};
}

osg::ref_ptr<osg::Program> OceanPrograms::make(const std::string& fragmentPrefix, const std::string& vertexPrefix) {
    OceanProgramTexts made = texts(fragmentPrefix, vertexPrefix);
    osg::ref_ptr<osg::Shader>& vertex = vertexShaders_[vertexPrefix];
    if (!vertex) vertex = new osg::Shader(osg::Shader::VERTEX, made.vertex);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, made.fragment));
    program->addShader(vertex.get());
    return program;
}

OceanProgramTexts wavePatchPrefixes(int patches, bool mirror) {
    // With no patch shown the vertices are not displaced either: calm water's vertex shader.
    return {patches == 0 ? "#version 130\n#define FLAT\n" : "#version 130\n",
            "#define WAVE_PATCHES " + std::to_string(patches) + "\n" + (mirror ? "" : "#define NO_MIRROR\n")};
}

OceanProgramTexts wholeGlobeWaterTexts() {
    const OceanShaderSources sources = readOceanShaderSources();
    if (shadersAheadState == OceanShadersAhead::NotRead) {
        shadersAhead = sources;
        shadersAheadFolder = getGfxFolder();
        shadersAheadState = OceanShadersAhead::Waiting;
    }
    const OceanProgramTexts prefixes = wavePatchPrefixes(0, false);
    return OceanPrograms(sources).texts(prefixes.fragment, prefixes.vertex);
}

osg::ref_ptr<osg::Texture2D> waterTable2D(osg::Image* image) {
    if (!image) return nullptr;
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    setTableSampling(texture.get());
    return texture;
}

osg::ref_ptr<osg::Texture3D> waterTable3D(osg::Image* image) {
    if (!image) return nullptr;
    // 16 MB of floats: let go once the driver holds the table.
    osg::ref_ptr<osg::Texture3D> texture = new UploadOnceTexture<osg::Texture3D>(image);
    setTableSampling(texture.get());
    return texture;
}

osg::ref_ptr<osg::Texture3D> waterInscatterTable(const Earth& earth, osg::Image* own) {
    // The sky's table is made from the same file, in 32-bit floats: the water
    // reads it there when the sky has it at the water's size, and the driver
    // holds one 16 MB table instead of that and an 8 MB copy in 16-bit floats.
    osg::Texture3D* sky = earth.inscatterTexture.get();
    if (sky && atmosphereTablesLoaded(earth) && sky->getTextureWidth() == kInscatter.s &&
        sky->getTextureHeight() == kInscatter.t && sky->getTextureDepth() == kInscatter.r)
        return sky;
    return waterTable3D(own);
}

osg::ref_ptr<osg::Texture2D> loadIrradianceTable() { return waterTable2D(readWaterTable(kIrradiance).get()); }
osg::ref_ptr<osg::Texture2D> loadTransmittanceTable() { return waterTable2D(readWaterTable(kTransmittance).get()); }
osg::ref_ptr<osg::Texture3D> loadInscatterTable() { return waterTable3D(readWaterTable(kInscatter).get()); }

void startWaterTablesAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (aheadStarted) return;
    aheadStarted = true;
    // The paths are made here: the worker only maps.
    std::array<std::string, 3> paths;
    for (size_t i = 0; i < paths.size(); ++i) paths[i] = oceanFilePath(kWaterTables[i]->fileName);
    aheadTables = std::async(std::launch::async, [paths] {
        AheadMappings m;
        for (size_t i = 0; i < m.size(); ++i) m[i] = mapTable(paths[i].c_str(), size_t(tableBytes(*kWaterTables[i])));
        return m;
    });
}

WaterTablesAhead waterTablesAheadState() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (!aheadStarted) return WaterTablesAhead::NotStarted;
    if (aheadTables.valid()) return WaterTablesAhead::Waiting;
    return aheadReadAgain ? WaterTablesAhead::ReadAgain : WaterTablesAhead::Taken;
}

WaterTableImages takeWaterTables() {
    std::unique_lock<std::mutex> lock(aheadMutex);
    std::future<AheadMappings> ahead = std::move(aheadTables);
    lock.unlock();
    if (ahead.valid()) {
        // Each mapping becomes its image, which unmaps it when it goes.
        const AheadMappings m = ahead.get();
        WaterTableImages tables{tableImage(kIrradiance, m[0], false), tableImage(kTransmittance, m[1], false),
                                tableImage(kInscatter, m[2], false)};
        if (tables.irradiance && tables.transmittance && tables.inscatter) return tables;
        lock.lock();
        aheadReadAgain = true;
        lock.unlock();
    }
    return readWaterTables(true);
}

}  // namespace KST
