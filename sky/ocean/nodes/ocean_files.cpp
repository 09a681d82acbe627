// ocean_files.cpp: the ocean's files under the graphics folder's "ocean2/":
// the shader programs and the water's three sky tables, checked before use.
#include <cstdio>
#include <filesystem>

#include <osg/Image>
#include <osg/Shader>

#include "globe/earth.h"
#include "sky/atmosphere/atmosphere.h"
#include "sky/atmosphere/nodes/upload_once_texture.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"

namespace KST {
namespace {

constexpr unsigned kRgb16f = 0x881B;  // GL_RGB16F_ARB

// The shader files every set-up reads.
const char* const kOceanShaderFiles[] = {
    "rtt_vs.glsl", "init_fs.glsl", "fftx_fs.glsl", "ffty_fs.glsl", "ocean_vs.glsl", "ocean_fs.glsl",
};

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

// The table's floats in an image of its size (16-bit float RGB inside the
// texture); null with one line on standard error when the file is not usable.
osg::ref_ptr<osg::Image> readWaterTable(const WaterTable& table) {
    const std::string problem = tableProblem(table);
    AtmosphereTableRead read;
    if (problem.empty()) read = readAtmosphereTable(oceanFilePath(table.fileName), tableBytes(table));
    if (read.status != AtmosphereTableStatus::Ok) {
        std::fprintf(stderr, "%s\n",
                     problem.empty() ? ("Ocean left out: cannot read " + oceanFilePath(table.fileName)).c_str()
                                     : problem.c_str());
        return nullptr;
    }
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(table.s, table.t, table.r, table.channels == 4 ? GL_RGBA : GL_RGB, GL_FLOAT, 1);
    image->setInternalTextureFormat(kRgb16f);
    std::copy(read.data.begin(), read.data.end(), reinterpret_cast<float*>(image->data()));
    return image;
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

osg::ref_ptr<osg::Texture2D> loadTable2D(const WaterTable& table) {
    osg::ref_ptr<osg::Image> image = readWaterTable(table);
    if (!image) return nullptr;
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
    setTableSampling(texture.get());
    return texture;
}

osg::ref_ptr<osg::Shader> oceanShader(osg::Shader::Type type, const std::string& name, const std::string& prefix) {
    return new osg::Shader(type, prefix + readShaderSource(oceanFilePath(name)));
}

}  // namespace

std::string oceanFilePath(const std::string& name) {
    std::string folder = getGfxFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "ocean2/" + name;
}

bool oceanFilesUsable(std::string* problem) {
    std::string why;
    for (const char* name : kOceanShaderFiles)
        if (readShaderSource(oceanFilePath(name)).empty()) {
            why = "Ocean left out: cannot read " + oceanFilePath(name);
            break;
        }
    for (const WaterTable* table : kWaterTables) {
        if (!why.empty()) break;
        why = tableProblem(*table);
    }
    if (problem) *problem = why;
    return why.empty();
}

osg::ref_ptr<osg::Program> loadOceanProgram(const std::string& fragmentName, const std::string& vertexName,
                                            const std::string& fragmentPrefix, const std::string& vertexPrefix) {
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(oceanShader(osg::Shader::FRAGMENT, fragmentName, fragmentPrefix));
    program->addShader(oceanShader(osg::Shader::VERTEX, vertexName, vertexPrefix));
    return program;
}

osg::ref_ptr<osg::Texture2D> loadIrradianceTable() { return loadTable2D(kIrradiance); }
osg::ref_ptr<osg::Texture2D> loadTransmittanceTable() { return loadTable2D(kTransmittance); }

osg::ref_ptr<osg::Texture3D> loadInscatterTable() {
    osg::ref_ptr<osg::Image> image = readWaterTable(kInscatter);
    if (!image) return nullptr;
    // 16 MB of floats: let go once the driver holds the table.
    osg::ref_ptr<osg::Texture3D> texture = new UploadOnceTexture<osg::Texture3D>(image.get());
    setTableSampling(texture.get());
    return texture;
}

}  // namespace KST
