// Writes the seed corpus of the ".clw" fuzz target into the folder given as
// the first argument.

#include <cstdio>
#include <string>

#include "tools/clw_writer.h"

namespace {

// Builds three small models with ClwWriter and saves them to the given folder: plain polygons,
// compact polygons, and an animated part with emitters. They share one four-corner square, and tri
// fills in the triangles laid over it. A save that fails is only counted, so the remaining seeds
// are still written, and the count decides the exit code.
ClwWritePolygon tri(int a, int b, int c, int texture) {
    ClwWritePolygon p;
    p.a = a, p.b = b, p.c = c, p.texture = texture;
    p.uv[0] = -0.25f, p.uv[3] = 1.0f;
    p.red = 10, p.green = 20, p.blue = 30;
    return p;
}

const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: clw_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    int failures = 0;
    auto save = [&](const char* name, const ClwWriter& w) { failures += w.writeFile(dir + "/" + name) ? 0 : 1; };

    ClwWriter plain;
    plain.addPoints(kSquare);
    plain.addPolygons({tri(0, 1, 2, -1), tri(0, 2, 3, 0)});
    plain.addTexture("C:\\tex\\bark.jpg");
    save("pols.clw", plain);

    ClwWriter compact;
    compact.addPoints(kSquare);
    // The second entry gives only its middle index, 3, and leaves -1 in the other two. The flag is
    // true here and false for the animated model, so the seeds hold both settings.
    compact.addCompactPolygons({tri(0, 1, 2, -1), tri(-1, 3, -1, 0)}, true);
    compact.addChunk("NMLS", std::vector<uint8_t>(24, 1), 12);
    save("pol2.clw", compact);

    ClwWriter animated;
    animated.addPoints(kSquare);
    animated.addCompactPolygons({tri(0, 1, 2, -1), tri(0, 2, 3, -1)}, false);
    for (int k = 0; k < 3; ++k) animated.addFrame(0, k, 3, 3000, kSquare);
    ClwWriteEmitter e;
    e.kind = 2, e.scale = 2.0f, e.tile = 3;
    ClwWriteEmitter unused;
    // An emitter left at its defaults sits between two filled ones.
    animated.addEmitters({e, unused, e});
    save("anim_part.clw", animated);
    return failures == 0 ? 0 : 1;
}
