// The generated skin images and the cut table: every row inside, the kinds'
// counts, documented rectangles in place, and what the pieces show.
#include "skin_test_support.h"

#include "imaging/imaging.h"

#include "tools/make_skin_atlas_jpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// 0xRRGGBB palette entries of pieces.tsv for a scheme.
std::map<std::string, uint32_t> readPalette(int scheme) {
    // Names missing from the scheme are not reported here: looking them up with [] yields 0. If a
    // name occurs twice, the later row wins.
    std::map<std::string, uint32_t> out;
    std::ifstream in(sourcePath("data/skin/pieces.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string kind, name, value;
        int s = -1;
        // The kind is tested before the scheme is read, so rows of other kinds are dropped before
        // their columns are parsed as a number. Blank lines fail at the first read.
        if (!(f >> kind) || kind != "palette" || !(f >> s >> name >> value) || s != scheme) continue;
        out[name] = uint32_t(std::stoul(value, nullptr, 16));
    }
    return out;
}

// Pieces are packed rows of w pixels without padding, red byte first. A fourth byte, where bpp is
// 4, is left out of the result.
uint32_t rgbAt(const uint8_t* piece, int w, int x, int y, int bpp) {
    const uint8_t* p = piece + (size_t(y) * w + x) * bpp;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The integer hue conversion of the colour requester (hue, saturation, value).
std::array<int, 3> hsv(int h, int s, int v) {
    int r = v, g = v, b = v;
    if (s == 0) return {r, g, b};
    h %= 360;
    // f is the angle within a 60 degree sector and i the sector. Adding half the divisor before
    // dividing rounds to nearest. For hue 90 at full saturation and value, i = 1 and f = 30, so q
    // = (510 * 7650 + 15300) / 30600 = 128 and the colour is (128, 255, 0).
    int f = h % 60, i = h / 60, p = (2 * v * (255 - s) + 255) / 510;
    int q = (2 * v * (15300 - s * f) + 15300) / 30600, t = (2 * v * (15300 - s * (60 - f)) + 15300) / 30600;
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

}  // namespace

TEST(SkinCutTable, RowsKindsAndDocumentedRectangles) {
    int counts[5] = {};
    int rows = 0;
    // A row with a null destination ends the table, so the loop finds the row count itself and can
    // compare it with the constant.
    for (const SkinCutEntry* e = SkinCutTable; e->destination; ++e, ++rows) {
        // This has to be an ASSERT: kind indexes counts on the next line, and going on with 5 or
        // more would write past the array.
        ASSERT_LT(e->kind, 5u) << rows;
        ++counts[e->kind];
        EXPECT_GE(e->x, 0);
        EXPECT_GE(e->y, 0);
        // The sum is made in 64 bits so that a huge coordinate cannot wrap round and pass as
        // inside the image.
        EXPECT_LE(int64_t(e->x) + e->w, kSkinImageMinWidth) << rows;
        EXPECT_LE(int64_t(e->y) + e->h, kSkinImageMinHeight) << rows;
        EXPECT_EQ(e->reserved, 0u);
    }
    EXPECT_EQ(rows, kSkinCutRows);
    // The counts add up to 174 + 581 + 1 + 1 + 16 = 773, the total that the row check above must
    // also meet.
    const int kCounts[5] = {174, 581, 1, 1, 16};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(counts[k], kCounts[k]) << "kind " << k;

    struct Rect { int row, x, y, w, h; uint32_t kind; };
    // Rows are named by their index, so inserting or moving a table row shifts the later ones and
    // fails here even if its rectangle is right.
    const Rect kDocumented[] = {
        {552, 206, 1, 16, 32, 0},   {556, 223, 1, 1, 32, 0},    {563, 333, 1, 16, 32, 4},   {543, 724, 537, 16, 32, 0},
        {573, 311, 197, 12, 24, 0}, {584, 410, 197, 12, 24, 4}, {566, 350, 1, 16, 32, 0},   {690, 313, 67, 73, 26, 0},
        {689, 385, 123, 1, 24, 0},  {523, 206, 34, 27, 32, 0},  {343, 800, 176, 37, 32, 1}, {127, 150, 35, 37, 28, 1},
        {339, 463, 768, 28, 32, 1}, {5, 112, 1, 36, 33, 1},     {9, 724, 738, 36, 33, 1},   {224, 458, 1, 28, 32, 1},
        {350, 521, 339, 28, 32, 1}, {599, 441, 137, 26, 26, 0}, {674, 199, 12, 2, 1, 0},    {515, 192, 10, 1, 1, 2},
        {516, 199, 10, 4, 1, 3},    {47, 560, 1, 68, 73, 0},    {489, 426, 106, 36, 36, 1}, {500, 387, 168, 24, 1, 1},
        {0, 365, 163, 10, 12, 0},   {665, 376, 163, 10, 12, 4}, {602, 193, 156, 80, 192, 4}, {601, 840, 34, 80, 192, 0},
        {660, 698, 1, 141, 141, 0}, {520, 637, 365, 333, 166, 0}, {712, 1018, 1, 215, 864, 1}, {707, 283, 407, 18, 18, 4},
        {693, 195, 23, 1, 1, 0},    {533, 322, 157, 1, 1, 0},   {153, 260, 925, 36, 33, 1}, {711, 449, 185, 13, 13, 1},
    };
    for (const Rect& r : kDocumented) {
        const SkinCutEntry& e = SkinCutTable[r.row];
        EXPECT_EQ(e.x, r.x) << r.row;
        EXPECT_EQ(e.y, r.y) << r.row;
        EXPECT_EQ(e.w, r.w) << r.row;
        EXPECT_EQ(e.h, r.h) << r.row;
        EXPECT_EQ(e.kind, r.kind) << r.row;
    }
    EXPECT_EQ(SkinCutTable[kSkinCutRows].destination, nullptr);
    // A rectangle does not say which buffer receives it, so a few destinations are pinned as well.
    EXPECT_EQ(SkinCutTable[552].destination, captionButtonPieces[kSliceNormal + kSliceLeft]);
    EXPECT_EQ(SkinCutTable[674].destination, skinCaptionColors);
    EXPECT_EQ(SkinCutTable[515].destination, dialogFillColor);
}

TEST(SkinAtlas, ImagesAreBgraOfTheTablesSize) {
    for (int scheme : {0, 1}) {
        // ffprobe reads the file independently of the program's own loader and prints one line of
        // width, height and pixel format. The single quotes keep a path with spaces in one
        // argument.
        std::string cmd = "ffprobe -v error -show_entries stream=width,height,pix_fmt -of csv=p=0 '" +
                          skinImagePath(scheme) + "'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[128] = {};
        // n is the number of bytes read, and the string below is built from it. If ffprobe cannot
        // run, the output is empty and the comparison fails.
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        // The width is used to its last column: documented row 712 ends at 1018 + 215 = 1233.
        EXPECT_EQ(std::string(buf, n), "1233,1023,bgra\n") << skinImagePath(scheme);
    }
}

TEST(SkinAtlas, ColoursComeFromThePaletteOfEachScheme) {
    for (int scheme : {1, 0}) {   // 0 last: the other tests use it
        // Loading fills the global pieces and colours that the checks below read. After a failed
        // load they would not belong to this scheme, so the test stops here.
        ASSERT_EQ(loadSkinFile(skinImagePath(scheme).c_str()), 0);
        std::map<std::string, uint32_t> pal = readPalette(scheme);
        EXPECT_EQ(skinCaptionColor1(), pal["caption1"]);
        EXPECT_EQ(skinCaptionColor2(), pal["caption2"]);
        EXPECT_EQ(rgbAt(dialogFillColor, 1, 0, 0, 3), pal["dialogfill"]);
        EXPECT_EQ(windowGradientCorners[0], pal["gradtl"]);
        EXPECT_EQ(windowGradientCorners[1], pal["gradtr"]);
        EXPECT_EQ(windowGradientCorners[2], pal["gradbl"]);
        EXPECT_EQ(windowGradientCorners[3], pal["gradbr"]);
        EXPECT_EQ(rgbAt(insetFillColor, 1, 0, 0, 3), pal["inset"]);
        EXPECT_EQ(rgbAt(separatorPixel, 1, 0, 0, 3), pal["separator"]);
        // With equal red and blue, a swap of the two channels would go unnoticed by the
        // comparisons above.
        EXPECT_NE(skinCaptionColor1() >> 16, skinCaptionColor1() & 255) << "red and blue must differ";
    }
}

// Text fields, lists and the time boxes draw dark ink (0x202020) on the inset
// fill: it must stay legible (contrast ratio of at least 7:1 in both schemes).
TEST(SkinAtlas, DarkInkIsLegibleOnTheInsetFill) {
    // This is the relative luminance of WCAG: each channel is made linear, then weighted. Ink
    // 0x202020 comes to about 0.0144, so a ratio of 7 needs a fill of at least 7 * 0.0644 - 0.05,
    // about 0.40.
    auto luminance = [](uint32_t rgb) {
        double sum = 0;
        const double weight[3] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            const double c = double((rgb >> (16 - 8 * k)) & 255) / 255.0;
            sum += weight[k] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    for (int scheme : {0, 1}) {
        // The fill is taken from the palette file and not from the loaded image; the palette test
        // above ties the two together.
        const double fill = luminance(readPalette(scheme)["inset"]), ink = luminance(0x202020);
        EXPECT_GE((fill + 0.05) / (ink + 0.05), 7.0) << "scheme " << scheme;
    }
}

TEST(SkinAtlas, EveryIconIsInked) {
    loadTestSkin();
    // Width and height must match the cut pieces, because the loop below reads w * h pixels of 4
    // bytes from each one.
    struct Set { const char* name; uint8_t* const* pieces; int count, w, h; };
    const Set kIcons[] = {
        {"toolbarIcons", toolbarIcons, 33, 36, 33},       {"iconButtonIcons36", iconButtonIcons36, 63, 36, 33},
        {"iconButtonIcons28", iconButtonIcons28, 126, 28, 32}, {"iconButtonIcons28x24", iconButtonIcons28x24, 24, 28, 24},
        {"captionIcons28", captionIcons28, 18, 28, 32},   {"toggleIcons28", toggleIcons28, 30, 28, 32},
        {"placeToggleIcons28", placeToggleIcons28, 15, 28, 32}, {"spareIcons36", spareIcons36, 112, 36, 33},
        {"spareIcons28", spareIcons28, 3, 28, 32},       {"captionTableIcons28", captionTableIcons28, 12, 28, 32},
        {"commandIcons28", commandIcons28, 51, 28, 32},
        {"checkMarkIcons", checkMarkIcons, 6, 28, 32},
        {"choiceArrowIcons", choiceArrowIcons, 3, 28, 32}, {"panelImages36", panelImages36, 2, 36, 33},
    };
    for (const Set& s : kIcons)
        for (int i = 0; i < s.count; ++i) {
            int inked = 0, clear = 0;
            // A pixel with any alpha above 0 counts as inked. An empty cut fails the first check
            // below, and a fully covered one, such as a piece of background, fails the second.
            for (int p = 0; p < s.w * s.h; ++p) (s.pieces[i][p * 4 + 3] ? inked : clear)++;
            EXPECT_GT(inked, 4) << s.name << " " << i;
            EXPECT_GT(clear, 0) << s.name << " " << i;
        }
}

// Frames drawn over pictures are rings: clear inside, inked at the edge; the
// four marks of a camera key are four different pictures.
TEST(SkinAtlas, PictureFramesAreHollowAndKeyMarksDiffer) {
    loadTestSkin();
    const auto alpha = [](const uint8_t* piece, int w, int x, int y) { return piece[(y * w + x) * 4 + 3]; };
    struct Frame { const char* name; const uint8_t* piece; int w, h; };
    const Frame kFrames[] = {{"key strip plain frame", keyStripImages[3], 162, 110},
                             {"key strip selected frame", keyStripImages[4], 162, 110},
                             {"side panel preview frame", sidePanelImages[0], 102, 77}};
    for (const Frame& f : kFrames) {
        // A border of 4 pixels is left out of the count. For a frame of 162 x 110 that leaves 154
        // x 102 = 15708 pixels, of which more than 14137 must be fully clear.
        int clear = 0;
        for (int y = 4; y < f.h - 4; ++y)
            for (int x = 4; x < f.w - 4; ++x) clear += alpha(f.piece, f.w, x, y) == 0;
        EXPECT_GT(clear, (f.w - 8) * (f.h - 8) * 9 / 10) << f.name;
        // The alphas of the two outermost pixels are added, so an edge that is soft or set in by
        // one pixel still passes. The left and top edges are sampled at their middles.
        EXPECT_GT(alpha(f.piece, f.w, 0, f.h / 2) + alpha(f.piece, f.w, 1, f.h / 2), 100) << f.name;
        EXPECT_GT(alpha(f.piece, f.w, f.w / 2, 0) + alpha(f.piece, f.w, f.w / 2, 1), 100) << f.name;
    }
    // The marks as the strip shows them, blended over its bar: two marks that differ only in
    // colours their coverage hides would look alike.
    const auto shown = [](const uint8_t* mark) {
        std::array<int, 13 * 13 * 3> out{};
        // Blending over a grey of 96 makes hidden colour irrelevant: a pixel with alpha 0 gives 96
        // whatever its colour bytes, and one with alpha 255 gives its own colour.
        for (int p = 0; p < 13 * 13; ++p)
            for (int k = 0; k < 3; ++k) out[size_t(p) * 3 + k] = (mark[p * 4 + k] * mark[p * 4 + 3] + 96 * (255 - mark[p * 4 + 3])) / 255;
        return out;
    };
    const char* const kMarks[4] = {"intro", "outro", "key", "sun"};
    for (int a = 5; a < 9; ++a) {
        int inked = 0;
        for (int p = 0; p < 13 * 13; ++p) inked += keyStripImages[a][p * 4 + 3] > 128;
        EXPECT_GT(inked, 12) << kMarks[a - 5];
        // Starting at a + 1 compares each of the six pairs once and never a mark with itself.
        for (int b = a + 1; b < 9; ++b) {
            const auto one = shown(keyStripImages[a]), other = shown(keyStripImages[b]);
            int differ = 0;
            for (int p = 0; p < 13 * 13; ++p) {
                int d = 0;
                // A pixel's difference is that of its most different channel. It counts above 40,
                // and at least 12 of the 169 pixels must count.
                for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(one[size_t(p) * 3 + k] - other[size_t(p) * 3 + k]));
                differ += d > 40;
            }
            EXPECT_GE(differ, 12) << "the " << kMarks[a - 5] << " and " << kMarks[b - 5] << " marks look alike";
        }
    }
}

TEST(SkinAtlas, ColourWheelKnobsAndTransportPictures) {
    loadTestSkin();
    // Hue ring around (70.5, 70.5), radius 48..64: sample at radius 56.
    const struct { int hue, x, y; } kWheel[] = {{0, 70, 14}, {90, 126, 70}, {180, 70, 126}, {270, 14, 70}};
    // Hue 0 is at the top and grows clockwise. The centre of pixel (126, 70) is (126.5, 70.5), 56
    // right of the middle, so it must show hue 90, which hsv gives as (128, 255, 0). The tolerance
    // of 1 allows for rounding.
    for (const auto& w : kWheel) {
        std::array<int, 3> want = hsv(w.hue, 255, 255);
        const uint8_t* p = colorWheelImage + (w.y * 141 + w.x) * 3;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k], 1) << "hue " << w.hue << " byte " << k;
    }
    // Eight distinct dial frames of 80 x 24 in each strip, the mask too.
    for (uint8_t* strip : {knobImages[0], knobImages[1]}) {
        std::set<std::vector<uint8_t>> frames;
        // Frames follow one another in memory, 80 * 24 * 3 = 5760 bytes apart. Equal frames
        // collapse in the set, so a size of 8 means that all of them differ.
        for (int f = 0; f < 8; ++f) frames.insert(bytesOf(strip + f * 80 * 24 * 3, 80 * 24 * 3));
        EXPECT_EQ(frames.size(), 8u);
    }
    // 36 distinct pictures of 215 x 24.
    std::set<std::vector<uint8_t>> pictures;
    // The strip is documented row 712 of the cut table: 36 pictures of 24 rows make its height of
    // 864.
    for (int i = 0; i < 36; ++i) pictures.insert(bytesOf(transportPresetStrip + i * 215 * 24 * 4, 215 * 24 * 4));
    EXPECT_EQ(pictures.size(), 36u);
}

TEST(SkinAtlas, MiniMapIsTheReducedWorldPicture) {
    loadTestSkin();
    const char* kWorld = "/usr/share/xplanet/images/earth.jpg";
    std::vector<uint8_t> world;
    int ww = 0, wh = 0;
    if (!readJpegRgb(kWorld, world, ww, wh)) GTEST_SKIP() << "no world picture (xplanet-images)";
    std::vector<uint8_t> small(333 * 166 * 3);
    ImageRect roi{0, 0, ww, wh};
    // The whole picture is reduced with supersampling to 333 x 166. The comparison below is exact,
    // so another filter or size here could change the expected bytes.
    ASSERT_EQ(resize8uC3(world.data(), {ww, wh}, ww * 3, &roi, small.data(), 333 * 3, {333, 166}, 333.0 / ww,
                         166.0 / wh, kInterpolationSupersample),
              ImageStatus::Ok);
    // Sahara (23 N, 10 E) and the Pacific (0, 150 W) at the plate carree's pixels.
    struct Place { const char* name; double latDeg, lonDeg; };
    for (Place p : {Place{"Sahara", 23, 10}, Place{"Pacific", 0, -150}}) {
        // Longitude runs from -180 at the left and latitude from 90 at the top. The Sahara lands
        // at x = int(175.75) = 175, y = int(61.79) = 61, and the Pacific at x = 27, y = 83.
        int x = int((p.lonDeg + 180) / 360 * 333), y = int((90 - p.latDeg) / 180 * 166);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(miniMapWorld[(y * 333 + x) * 3 + k], small[(y * 333 + x) * 3 + k]) << p.name << " byte " << k;
    }
    // These checks do not depend on the reduced copy: had both pictures the same swapped channels,
    // the comparison above would pass but the sand would come out blue.
    const uint8_t* sahara = miniMapWorld + (int((90 - 23) / 180.0 * 166) * 333 + int(190 / 360.0 * 333)) * 3;
    EXPECT_GT(sahara[0], sahara[2]);   // sand: more red than blue
    const uint8_t* pacific = miniMapWorld + (83 * 333 + int(30 / 360.0 * 333)) * 3;
    EXPECT_GT(pacific[2], pacific[0]);   // ocean: more blue than red
}
