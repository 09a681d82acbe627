// object_utils.cpp: small pieces shared by the scene objects: the particle
// texture, the particle atmosphere-strength uniform, shader file reading.

#include <fstream>
#include <sstream>

#include <osgDB/ReadFile>

#include "platform/platform.h"
#include "scene/scene.h"

namespace {

osg::ref_ptr<osg::Texture2D>& particleTextureSlot() {
    static osg::ref_ptr<osg::Texture2D> slot;
    return slot;
}

}  // namespace

namespace KST {

float particleAtmoStrength = 1.0f;

osg::Uniform* particleAtmoStrengthUniform() {
    static osg::ref_ptr<osg::Uniform> uniform = new osg::Uniform("u_particleAtmoStrength", particleAtmoStrength);
    return uniform.get();
}

std::string readShaderText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace KST

void loadParticleTexture(const char16_t* path) {
    osg::ref_ptr<osg::Texture2D>& slot = particleTextureSlot();
    slot = nullptr;  // state sets that use the old texture keep their own reference
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::MIRROR);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::MIRROR);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    if (path && path[0]) {
        try {
            texture->setImage(osgDB::readRefImageFile(nativePath(path).string()).get());
        } catch (...) {  // a throwing image plugin leaves the texture without image
        }
    }
    slot = texture;
}

osg::Texture2D* getParticleTexture() { return particleTextureSlot().get(); }
