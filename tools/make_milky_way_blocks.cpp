// make_milky_way_blocks: compresses the Milky Way panorama to the BC1 mip
// chain the program uploads, into a chain file beside it, so that a start
// maps the blocks instead of decoding and compressing 32 megapixels again.
// The picture is decoded through OpenSceneGraph's reader, as the program
// decodes it, so the blocks are those the program would make itself.
//
//   make_milky_way_blocks <panorama.jpg> <chain file>
#include <cstdio>
#include <string>

#include <osg/Image>
#include <osgDB/ReadFile>

#include "sky/atmosphere/bc1_chain_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_milky_way_blocks <panorama.jpg> <chain file>\n");
        return 2;
    }
    const std::string source = argv[1], target = argv[2];
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(source);
    if (!image || image->getPixelFormat() != GL_RGB || image->getDataType() != GL_UNSIGNED_BYTE ||
        image->getRowSizeInBytes() != image->getRowStepInBytes() || image->r() != 1) {
        std::fprintf(stderr, "make_milky_way_blocks: %s is no packed 8-bit RGB picture\n", source.c_str());
        return 1;
    }
    std::string error;
    if (!KST::writeBc1ChainFile(target, image->data(), image->s(), image->t(), source, &error)) {
        std::fprintf(stderr, "make_milky_way_blocks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
