// Reading ".clw" files: byte layouts of every chunk, the documented edge
// cases, and refusal of files whose sizes or indices do not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/platform.h"
#include "scene/clw/clw.h"
#include "tests/scene/clw_fixtures.h"

namespace {

// Overwrites four bytes in place, most significant first, so 112 at offset 4 becomes 00 00 00 70
// in bytes 4 to 7. The caller must make sure that at + 4 does not pass the end of b, because the
// indexing is unchecked. The tests use it to falsify length fields after the writer has filled
// them in.
void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Every field gets a value of its own, so a swapped offset or byte order in the record shows up as
// a wrong number and cannot cancel out.
TEST(ClwReader, PolsRecordFieldsAndPoints) {
    ClwWriter w;
    w.addPoints({1.5f, -2.0f, 3.25f, 4, 5, 6, 7, 8, 9});
    ClwWritePolygon p = triangle(0, 1, 2, 0, 10, 20, 30);
    const float uv[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -0.25f};
    std::memcpy(p.uv, uv, sizeof uv);
    w.addPolygons({p});
    // The name is added after the polygon that refers to it by index 0, so the reader must accept
    // an index before it has seen the name.
    w.addTexture("bark.jpg");
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    ASSERT_EQ(m.pointCount(), 3u);
    EXPECT_FLOAT_EQ(m.points[0], 1.5f);
    EXPECT_FLOAT_EQ(m.points[1], -2.0f);
    EXPECT_FLOAT_EQ(m.points[2], 3.25f);
    ASSERT_EQ(m.polygonCount, 1);
    // The array holds one entry more than polygonCount, so loops must stop at polygonCount and not
    // at polygons.size().
    ASSERT_EQ(m.polygons.size(), 2u);  // terminator kept last
    EXPECT_EQ(m.polygons[1].a, -1);
    const CLWPolygon& q = m.polygons[0];
    EXPECT_EQ(q.a, 0);
    EXPECT_EQ(q.b, 1);
    EXPECT_EQ(q.c, 2);
    EXPECT_EQ(q.textureIndex, 0);
    // The colour comes back exactly as stored. The reader does not turn it into a display colour;
    // the scene builder does that later.
    EXPECT_EQ(q.red, 10);
    EXPECT_EQ(q.green, 20);
    EXPECT_EQ(q.blue, 30);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(q.uv[k], uv[k]);
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(m.textures[0].fileName, "bark.jpg");
    EXPECT_FALSE(m.storedNormals);
}

TEST(ClwReader, Pol2WithNormalsKeepsNegatedLittleEndianNormalsUnsorted) {
    ClwWriter w;
    w.addPoints(squarePoints());
    // The untextured polygon comes first on purpose: a sort by highest texture index would swap
    // the two, so the order after reading tells whether a sort ran.
    ClwWritePolygon p0 = triangle(0, 1, 2, -1, 200, 7, 9), p1 = triangle(0, 2, 3, 0);
    // The nine values run from 0.5 to 4.5 and are all different, so a mixed-up component is
    // caught. They are not unit vectors either, so the check below also fails if the reader
    // normalises what it read.
    for (int k = 0; k < 9; ++k) p0.normals[k] = float(k + 1) * 0.5f;
    w.addTexture("t.png");
    w.addCompactPolygons({p0, p1}, true);
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_TRUE(m.storedNormals);
    ASSERT_EQ(m.polygonCount, 2);
    // Not sorted: texture -1 stays before texture 0.
    EXPECT_EQ(m.polygons[0].textureIndex, -1);
    EXPECT_EQ(m.polygons[0].reserved12, -1);
    EXPECT_EQ(m.polygons[0].red, 200);
    EXPECT_EQ(m.polygons[0].green, 7);
    // Only the sign changes: the stored 0.5 at k = 0 is expected as -0.5, and the stored 4.5 at k
    // = 8 as -4.5.
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(m.polygons[0].vertexNormals[k], -float(k + 1) * 0.5f);
}

TEST(ClwReader, Pol2WithoutNormalsIsSortedAndGetsComputedNormals) {
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addTexture("a.png");
    w.addTexture("b.png");
    // Texture index highest first; equal indices by stored colour.
    w.addCompactPolygons({triangle(0, 1, 2, -1), triangle(0, 2, 3, 1, 5, 5, 5), triangle(0, 1, 2, 1, 1, 1, 1),
                          triangle(0, 2, 3, 0)},
                         false);
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_FALSE(m.storedNormals);
    // The polygons are written with texture indices -1, 1, 1, 0. The two with index 1 are written
    // as colour 5 and then colour 1, so the red values below prove that colour decides between
    // equal indices and not the order in the file.
    const int32_t order[4] = {1, 1, 0, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.polygons[i].textureIndex, order[i]) << i;
    EXPECT_EQ(m.polygons[0].red, 1);
    EXPECT_EQ(m.polygons[1].red, 5);
    // Counter-clockwise in z = 0: the face normal is the negated +z.
    EXPECT_FLOAT_EQ(m.polygons[0].faceNormal[2], -1.0f);
    // All the triangles lie in one plane, so averaging over neighbouring faces leaves each vertex
    // normal equal to the face normal.
    EXPECT_FLOAT_EQ(m.polygons[0].vertexNormals[2], -1.0f);
}

TEST(ClwReader, FormLengthLimit) {
    // FORM length 112 is refused at once; 113 passes the length check (this
    // file then holds no geometry).
    for (uint32_t formLength : {112u, 113u}) {
        ClwWriter w;
        // The 24 bytes are the 12-byte FORM header and the 12-byte header of this chunk. Payloads
        // of 88 and 89 bytes therefore give files of exactly 112 and 113 bytes, which the
        // assertion below confirms.
        w.addChunk("JUNK", std::vector<uint8_t>(formLength - 24, 0), 0);
        std::vector<uint8_t> b = w.bytes();
        ASSERT_EQ(b.size(), formLength);
        // The length field is set to the size of the whole file, so the two runs put exactly 112
        // and 113 in front of the reader's limit.
        putBe32(b, 4, formLength);
        CLWModel m;
        EXPECT_EQ(readBytes(b, m), formLength == 112 ? CLWStatus::FormTooShort : CLWStatus::NoGeometry);
    }
}

TEST(ClwReader, TextureNameKeepsThePartAfterTheLastSeparator) {
    // A separator cuts the name only when something stands before it. In "c:x.tga" the colon at
    // index 1 is cut away with what precedes it, while a separator at index 0, as in "/abs.png",
    // stays part of the name.
    const struct {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"C:\\models\\bark.jpg", "bark.jpg"}, {"dir/sub/leaf.png", "leaf.png"}, {"c:x.tga", "x.tga"},
        {"\\only.png", "\\only.png"},          {"/abs.png", "/abs.png"},         {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        ClwWriter w = squareWriter();
        w.addTexture(c.stored);
        CLWModel m;
        ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
        EXPECT_EQ(m.textures.at(0).fileName, c.kept) << c.stored;
    }
}

TEST(ClwReader, UnknownChunkBetweenPointsAndPolygonsIsSkipped) {
    ClwWriter w;
    w.addPoints(squarePoints());
    // The payload of 37 bytes is not a whole number of 3-byte elements (12 * 3 + 1). The reader
    // must step over an unknown chunk by its byte length and must not apply the whole-record rule
    // of the chunks it knows.
    w.addChunk("XTRA", std::vector<uint8_t>(37, 0xAB), 3);
    w.addCompactPolygons({triangle(0, 1, 2)}, false);
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_EQ(m.polygonCount, 1);
}

TEST(ClwReader, EmitterSlotsBeyondThePayloadStayUnused) {
    ClwWriter w = squareWriter();
    ClwWriteEmitter e;
    e.kind = 3, e.scale = 2.5f, e.tile = 7, e.position[0] = 1, e.position[1] = 2, e.position[2] = 3;
    // This emitter keeps its default values and is still written, so slot 1 is covered by the
    // payload and must nevertheless read back as unused.
    ClwWriteEmitter unused;
    w.addEmitters({e, unused});
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_EQ(m.emitters[0].kind, 3);
    EXPECT_FLOAT_EQ(m.emitters[0].scale, 2.5f);
    EXPECT_EQ(m.emitters[0].tile, 7);
    EXPECT_FLOAT_EQ(m.emitters[0].position[2], 3.0f);
    // The two reserved fields have the same values in all slots, whether the file filled the slot
    // or not.
    for (const CLWEmitter& s : m.emitters) {
        EXPECT_EQ(s.reserved16, -1);
        EXPECT_EQ(s.reserved28, 0.0f);
    }
    // Kind -1 marks an unused slot. Slot 1 gets it from the file, while slots 2 and 19 lie past
    // the two written records and must hold it without any file data.
    EXPECT_EQ(m.emitters[1].kind, -1);
    EXPECT_EQ(m.emitters[2].kind, -1);
    EXPECT_EQ(m.emitters[19].kind, -1);
}

TEST(ClwReader, AnimationFramesAndLaterChunksReplaceEarlier) {
    ClwWriter w;
    // Three points here and four in the next chunk: the count of 4 checked below shows that the
    // second chunk replaces the first and is not appended to it.
    w.addPoints({9, 9, 9, 9, 9, 9, 9, 9, 9});
    w.addPoints(squarePoints());  // replaces the first
    w.addPolygons({triangle(0, 1, 2)});
    // Twelve floats are three coordinates for each of the four points. A frame must match the
    // point count of the model, or the file is refused.
    std::vector<float> f(12, 1.0f);
    // The arguments are slot, frame index, frame count, duration and coordinates. Both frames of
    // the declared count of 2 have to be supplied, because slot 0 with a missing frame is refused.
    w.addFrame(0, 0, 2, 500, f);
    f[0] = 5.0f;
    w.addFrame(0, 0, 2, 800, f);  // replaces frame 0; the last count and duration win
    w.addFrame(0, 1, 2, 800, f);
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_EQ(m.pointCount(), 4u);
    EXPECT_EQ(m.animations[0].frameCount, 2);
    EXPECT_EQ(m.animations[0].durationMs, 800);
    EXPECT_FLOAT_EQ(m.animations[0].frames[0][0], 5.0f);
}

TEST(ClwModel, ReplaceColorWithinOneOfTheSource) {
    const struct {
        int16_t r, g, b;
        bool recoloured;
    } cases[] = {
        {10, 20, 30, true}, {9, 19, 29, true}, {11, 21, 31, true}, {12, 20, 30, false}, {10, 18, 30, false},
    };
    ClwWriter w;
    w.addPoints(squarePoints());
    std::vector<ClwWritePolygon> polys;
    for (const auto& c : cases) polys.push_back(triangle(0, 1, 2, -1, c.r, c.g, c.b));
    w.addCompactPolygons(polys, true);  // stored normals: the reader keeps the order
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    // The first three numbers are the colour to look for and the last three its replacement, all
    // in stored values. Each channel must be within 1: (9, 19, 29) matches, but (12, 20, 30) fails
    // on red alone. The new colour is far from every case, so an untouched polygon cannot pass for
    // a recoloured one.
    m.replaceColor(10, 20, 30, 100, 110, 120);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m.polygons[i].red == 100 && m.polygons[i].green == 110 && m.polygons[i].blue == 120,
                  cases[i].recoloured)
            << i;
    }
}

TEST(ClwModel, SmoothNormalsJoinFacesWithinThreshold) {
    // Two triangles sharing the edge 0-1, the second folded about the x axis
    // by `foldDeg`. Below about 46 degrees the shared vertices get the mean.
    for (double foldDeg : {30.0, 90.0}) {
        const float c = float(std::cos(foldDeg * M_PI / 180)), s = float(std::sin(foldDeg * M_PI / 180));
        ClwWriter w;
        // With c and s the cosine and sine of the fold, point 3 is (0, -1, 0) turned up about the
        // x axis. The angle between the two face normals is then the fold angle itself.
        w.addPoints({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -c, s});
        // The second triangle runs along the shared edge as 1-0, against 0-1 in the first, so both
        // wind the same way. With equal directions the normals would point to opposite sides and a
        // small fold would look like a large angle.
        w.addPolygons({triangle(0, 1, 2), triangle(1, 0, 3)});
        CLWModel m;
        ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
        const CLWPolygon& p = m.polygons[0];
        const float* n0 = p.vertexNormals;  // vertex 0, shared
        const float* n2 = p.vertexNormals + 6;  // vertex 2, not shared
        EXPECT_FLOAT_EQ(n2[2], p.faceNormal[2]);
        // At 30 degrees the mean of the two normals has a z of 0.933, or 0.966 once scaled to unit
        // length. Both are clearly below 1 - 0.01. At 90 degrees the shared vertex must keep its
        // own face normal.
        if (foldDeg < 46)
            EXPECT_LT(std::fabs(n0[2]), std::fabs(p.faceNormal[2]) - 0.01f);
        else
            EXPECT_FLOAT_EQ(n0[2], p.faceNormal[2]);
    }
}

TEST(ClwModel, NormalsOfALargeGridAreLinear) {
    // 128 x 128 quads: a quadratic pass would take billions of steps here.
    const int n = 129;
    // Points go in row by row, so the point at (x, y) has index y * n + x. The triangle indices
    // below depend on this order.
    std::vector<float> pts;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) pts.insert(pts.end(), {float(x), float(y), 0.0f});
    std::vector<ClwWritePolygon> polys;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const int i = y * n + x;
            // For i = 0 the quad gives the triangles 0, 1, 130 and 0, 130, 129. Both are
            // counter-clockwise, so all face normals agree and every vertex normal must come out
            // as -z.
            polys.push_back(triangle(i, i + 1, i + n + 1));
            polys.push_back(triangle(i, i + n + 1, i + n));
        }
    ClwWriter w;
    w.addPoints(pts);
    w.addPolygons(polys);
    CLWModel m;
    ASSERT_EQ(readBytes(w.bytes(), m), CLWStatus::Ok);
    EXPECT_EQ(m.polygonCount, 2 * 128 * 128);
    // The odd step reaches both triangles of the quads, since even and odd indices alternate; it
    // checks 33 of the 32768 polygons.
    for (int i = 0; i < m.polygonCount; i += 997) EXPECT_FLOAT_EQ(m.polygons[i].vertexNormals[2], -1.0f);
}

// Files that break a limit: each is refused, and never read out of bounds.
TEST(ClwReader, RefusesSizesAndIndicesOutOfRange) {
    // The odd chunk is added behind a valid square, so a refusal can only come from that chunk.
    auto withChunk = [](const char* tag, std::vector<uint8_t> payload, int32_t es) {
        ClwWriter w = squareWriter();
        w.addChunk(tag, payload, es);
        return w.bytes();
    };
    auto manyTextures = [](int count) {
        ClwWriter w = squareWriter();
        for (int i = 0; i < count; ++i) w.addTexture("t.png");
        return w.bytes();
    };
    auto emitterKind = [](int32_t kind) {
        ClwWriter w = squareWriter();
        ClwWriteEmitter e;
        e.kind = kind;
        w.addEmitters({e});
        return w.bytes();
    };
    auto polygonsOf = [](ClwWritePolygon p) {
        ClwWriter w;
        w.addPoints(squarePoints());
        w.addPolygons({p});
        return w.bytes();
    };
    // The point count of the frame is free here, so a case can disagree with the four points of
    // the square.
    auto frame = [](int32_t slot, int32_t index, int32_t count, size_t points) {
        ClwWriter w = squareWriter();
        w.addFrame(slot, index, count, 1000, std::vector<float>(3 * points, 0.0f));
        return w.bytes();
    };
    std::vector<uint8_t> truncated = squareWriter().bytes();
    // The length fields still count the byte that is dropped, so the file ends earlier than it
    // claims.
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> chunkPastForm = squareWriter().bytes();
    // Offset 16 is the length field of the first chunk: 12 bytes of FORM header, then the 4-byte
    // tag.
    putBe32(chunkPastForm, 12 + 4, 1200);  // "PNTS" claims more than the file holds
    std::vector<uint8_t> notForm = squareWriter().bytes();
    notForm[0] = 'X';
    std::vector<uint8_t> notCobj = squareWriter().bytes();
    // Byte 11 is the last letter of the form type, which follows the FORM tag and its length.
    notCobj[11] = 'X';
    std::vector<uint8_t> negativeLength = squareWriter().bytes();
    // With only the top bit set, the field is negative as a signed 32-bit number. It must be
    // refused as a bad chunk, unlike the too large positive length above, which counts as
    // truncation.
    putBe32(negativeLength, 12 + 4, 0x80000000u);

    // Where a limit has an accepted side, it is listed next to the refused one, such as 99 and 100
    // textures or particle kinds 14 and 15. Payloads are otherwise whole records, so only one rule
    // is broken: 306 is 2 * 153 and 142 is 2 * 71. The 200-byte case is the opposite, one record
    // of 152 and 48 bytes left over.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        CLWStatus expected;
    } cases[] = {
        {"99 textures", manyTextures(99), CLWStatus::Ok},
        {"100 textures", manyTextures(100), CLWStatus::BadChunk},
        {"POLS element 153", withChunk("POLS", std::vector<uint8_t>(306, 0), 153), CLWStatus::BadChunk},
        {"POLS element 0", withChunk("POLS", std::vector<uint8_t>(8, 0), 0), CLWStatus::BadChunk},
        {"POLS length not whole records", withChunk("POLS", std::vector<uint8_t>(200, 0), 152), CLWStatus::BadChunk},
        {"POL2 element 71", withChunk("POL2", std::vector<uint8_t>(142, 0), 71), CLWStatus::BadChunk},
        {"POL2 element 20", withChunk("POL2", std::vector<uint8_t>(40, 0), 20), CLWStatus::BadChunk},
        {"TIMG element 457", withChunk("TIMG", std::vector<uint8_t>(461, 0), 457), CLWStatus::BadChunk},
        {"PNTS length 13", withChunk("PNTS", std::vector<uint8_t>(13, 0), 12), CLWStatus::BadChunk},
        {"PART 20 records", withChunk("PART", std::vector<uint8_t>(4080, 0xFF), 204), CLWStatus::Ok},
        {"PART over its table", withChunk("PART", std::vector<uint8_t>(4081, 0), 204), CLWStatus::BadChunk},
        {"particle kind 14", emitterKind(14), CLWStatus::Ok},
        {"particle kind 15", emitterKind(15), CLWStatus::BadChunk},
        {"vertex index = point count", polygonsOf(triangle(0, 1, 4)), CLWStatus::BadChunk},
        {"negative b and c", polygonsOf(triangle(-1, 3, -1)), CLWStatus::Ok},
        {"texture index 98", polygonsOf(triangle(0, 1, 2, 98)), CLWStatus::Ok},
        {"texture index 99", polygonsOf(triangle(0, 1, 2, 99)), CLWStatus::BadChunk},
        {"ANIM slot 50", frame(50, 0, 1, 4), CLWStatus::BadChunk},
        {"ANIM frame 600", frame(1, 600, 1, 4), CLWStatus::BadChunk},
        {"ANIM count 601", frame(1, 0, 601, 4), CLWStatus::BadChunk},
        {"ANIM wrong point count", frame(1, 0, 1, 3), CLWStatus::BadChunk},
        {"ANIM slot 0 frame missing", frame(0, 0, 2, 4), CLWStatus::BadChunk},
        {"ANIM short header", withChunk("ANIM", std::vector<uint8_t>(12, 0), 12), CLWStatus::BadChunk},
        {"file cut short", truncated, CLWStatus::Truncated},
        {"chunk past FORM", chunkPastForm, CLWStatus::Truncated},
        {"negative length", negativeLength, CLWStatus::BadChunk},
        {"not FORM", notForm, CLWStatus::NotClw},
        {"not COBJ", notCobj, CLWStatus::NotClw},
        {"empty", {}, CLWStatus::NotClw},
    };
    for (const auto& c : cases) {
        CLWModel m;
        EXPECT_EQ(readBytes(c.bytes, m), c.expected) << c.what;
        // A refused file must not leave a half-filled model, even when its points and polygons
        // were read before the bad chunk was reached.
        if (c.expected != CLWStatus::Ok) {
            EXPECT_TRUE(m.points.empty() && m.polygons.empty()) << c.what;
        }
    }
}

// Every prefix of a full model and random byte changes: refused or read,
// never a fault (the suite runs under AddressSanitizer).
TEST(ClwReader, TruncatedAndMutatedFilesAreSafe) {
    ClwWriter w;
    w.addPoints(squarePoints());
    w.addTexture("bark.jpg");
    w.addPolygons({triangle(0, 1, 2, 0), triangle(0, 2, 3)});
    w.addFrame(0, 0, 2, 1000, squarePoints());
    w.addFrame(0, 1, 2, 1000, squarePoints());
    ClwWriteEmitter e;
    e.kind = 2;
    w.addEmitters({e});
    const std::vector<uint8_t> full = w.bytes();
    // One model is used for all the reads below, so each read also has to cope with whatever the
    // previous one left in it.
    CLWModel m;
    ASSERT_EQ(readBytes(full, m), CLWStatus::Ok);
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);  // its own allocation: ASan sees overreads
        EXPECT_NE(readBytes(cut, m), CLWStatus::Ok) << n;
    }
    // The fixed seed makes every run try the same 3000 files, so a failing round can be repeated.
    std::mt19937 rng(20);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = full;
        // One to four bytes are overwritten. A change may hit the same byte again or write the
        // value already there, so a file can stay readable.
        const int changes = 1 + int(rng() % 4);
        for (int k = 0; k < changes; ++k) b[rng() % b.size()] = uint8_t(rng());
        const CLWStatus s = readBytes(b, m);
        // Either outcome is fine for a changed file, but one that reads must have at least one
        // polygon.
        if (s == CLWStatus::Ok) {
            EXPECT_GE(m.polygonCount, 1);
        }
    }
}

TEST(ClwReader, ReadsFilesByProgramPath) {
    TempFolder dir("kst-clw-reader");
    const std::filesystem::path file = dir.path / "sq.clw";
    ASSERT_TRUE(squareWriter().writeFile(file));
    CLWModel m;
    EXPECT_TRUE(CLWReader(programPath(file).c_str(), m));
    EXPECT_EQ(m.polygonCount, 2);
    // Failures to open leave the model untouched.
    EXPECT_EQ(readClwFile(u"", m), CLWStatus::EmptyPath);
    EXPECT_EQ(readClwFile(programPath(dir.path / "missing.clw").c_str(), m), CLWStatus::OpenFailed);
    // The count is still that of the square read before the failed opens. This differs from a file
    // that opens and is then refused, which empties the model.
    EXPECT_EQ(m.polygonCount, 2);
    m.release();
    EXPECT_TRUE(m.points.empty());
    EXPECT_EQ(m.polygonCount, 0);
    // Release puts the emitter slots back to the unused mark of -1 and not to zero.
    EXPECT_EQ(m.emitters[0].kind, -1);
}

}  // namespace
