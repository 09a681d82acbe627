// convert_sky_data: makes the sky's committed data under data/sky/ from
// Debian packages, run once by a developer; neither the build nor the program
// needs the packages.
//
//   convert_sky_data <stellarium-data folder> <xplanet stars/BSC> <output folder>
//
//   star_catalogue.txt   the brightest stars of the Bright Star Catalogue (5th
//                        revised edition, as xplanet ships it), brightest first,
//                        one "name,ra,dec,mag" line each (radians, six decimals);
//                        proper names from stellarium's western star names, joined
//                        through its cross-id.dat (HR -> HIP), else "CMa Epsilon" style
//   moon.png             textures/moon.png as 1024 x 512 grey, north up
//   moon_normals.png     textures/moon_normals.png, 1024 x 512 RGB, north up
//   SolarSystem/*256128.jpg  256 x 128 planet maps; Venus is a generated banded
//                        sphere (its map's licence asks more than credit)
//
// In both lunar maps the middle column is lunar longitude 0 and east grows to
// the right; the build stores them bottom row first (row 0 the south pole).
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCatalogueStars = 3140;
constexpr double kPi = 3.14159265358979323846;

struct GreekLetter { const char* abbreviation; const char* name; };
const GreekLetter kGreek[] = {
    {"Alp", "Alpha"}, {"Bet", "Beta"}, {"Gam", "Gamma"}, {"Del", "Delta"}, {"Eps", "Epsilon"},
    {"Zet", "Zeta"}, {"Eta", "Eta"}, {"The", "Theta"}, {"Iot", "Iota"}, {"Kap", "Kappa"},
    {"Lam", "Lambda"}, {"Mu", "Mu"}, {"Nu", "Nu"}, {"Xi", "Xi"}, {"Omi", "Omicron"}, {"Pi", "Pi"},
    {"Rho", "Rho"}, {"Sig", "Sigma"}, {"Tau", "Tau"}, {"Ups", "Upsilon"}, {"Phi", "Phi"},
    {"Chi", "Chi"}, {"Psi", "Psi"}, {"Ome", "Omega"},
};

struct Star { std::string name; double ra, dec, mag; int order; };

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// "  9Alp CMa" -> "CMa Alpha", "   Alp1Cen" -> "Cen Alpha1", " 24    Cnc" -> "Cnc 24".
std::string bayerName(const std::string& field, int hr) {
    if (field.size() < 10) return "HR " + std::to_string(hr);
    const std::string flamsteed = trim(field.substr(0, 3)), letter = trim(field.substr(3, 3));
    const std::string index = trim(field.substr(6, 1)), constellation = trim(field.substr(7, 3));
    for (const GreekLetter& g : kGreek)
        if (letter == g.abbreviation) return constellation + " " + g.name + index;
    if (!flamsteed.empty()) return constellation + " " + flamsteed;
    return "HR " + std::to_string(hr);
}

std::map<int, std::string> properNamesByHr(const std::string& stellarium) {
    std::map<int, int> hipByHr;
    std::ifstream cross(stellarium + "/stars/default/cross-id.dat");
    for (std::string line; std::getline(cross, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (cols.size() >= 5 && !trim(cols[4]).empty()) hipByHr[std::stoi(cols[4])] = std::stoi(cols[0]);
    }
    // Proper names of the western sky culture: `HIP|_("Name") references`; the first name of a star serves.
    std::map<int, std::string> nameByHip;
    std::ifstream names(stellarium + "/skycultures/western/star_names.fab");
    for (std::string line; std::getline(names, line);) {
        size_t bar = line.find('|'), q0 = line.find("_(\""), q1 = line.find("\")");
        if (line.empty() || line[0] == '#' || bar == std::string::npos || q0 == std::string::npos ||
            q1 == std::string::npos || q1 < q0)
            continue;
        std::string name = line.substr(q0 + 3, q1 - q0 - 3);
        bool plain = std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 128 && c != ','; });
        int hip = std::atoi(line.substr(0, bar).c_str());
        if (plain && !name.empty() && !nameByHip.count(hip)) nameByHip[hip] = name;
    }
    std::map<int, std::string> byHr;
    for (const auto& [hr, hip] : hipByHr)
        if (nameByHip.count(hip)) byHr[hr] = nameByHip[hip];
    return byHr;
}

bool writeStars(const std::string& stellarium, const std::string& bsc, const std::filesystem::path& out) {
    std::ifstream in(bsc);
    if (!in) { std::cerr << "cannot read " << bsc << "\n"; return false; }
    const std::map<int, std::string> proper = properNamesByHr(stellarium);
    std::vector<Star> stars;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        double dec, raHours, mag;
        if (!(ss >> dec >> raHours >> mag)) continue;
        size_t q0 = line.find('"'), q1 = line.find('"', q0 + 1);
        if (q0 == std::string::npos || q1 == std::string::npos) continue;
        std::istringstream rest(line.substr(q1 + 1));
        int hr = 0;
        rest >> hr;
        auto it = proper.find(hr);
        std::string name = it != proper.end() ? it->second : bayerName(line.substr(q0 + 1, q1 - q0 - 1), hr);
        stars.push_back({name, raHours * 15.0 * kPi / 180.0, dec * kPi / 180.0, mag, int(stars.size())});
    }
    std::stable_sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.mag < b.mag; });
    if (stars.size() > size_t(kCatalogueStars)) stars.resize(kCatalogueStars);
    std::ofstream o(out / "star_catalogue.txt", std::ios::binary);
    char buf[160];
    for (const Star& s : stars) {
        std::snprintf(buf, sizeof buf, "%s,%.6f,%.6f,%g\n", s.name.c_str(), s.ra, s.dec, s.mag);
        o << buf;
    }
    std::cout << stars.size() << " stars, faintest " << stars.back().mag << "\n";
    return bool(o);
}

osg::ref_ptr<osg::Image> readRgb(const std::string& path) {
    osg::ref_ptr<osg::Image> img = osgDB::readImageFile(path);
    if (!img) std::cerr << "cannot read " << path << "\n";
    return img;
}

// Channel c of pixel (x, y) with (0, 0) at the top left of the picture as seen.
int channel(const osg::Image& img, int x, int y, int c) {
    const int comps = osg::Image::computeNumComponents(img.getPixelFormat());
    const int row = img.getOrigin() == osg::Image::BOTTOM_LEFT ? img.t() - 1 - y : y;
    return img.data(x, row)[std::min(c, comps - 1)];
}

// A new image of w x h with `comps` channels, top row first, origin bottom-left for the writers.
osg::ref_ptr<osg::Image> makeImage(int w, int h, int comps) {
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(w, h, 1, comps == 1 ? GL_LUMINANCE : GL_RGB, GL_UNSIGNED_BYTE);
    img->setOrigin(osg::Image::BOTTOM_LEFT);
    return img;
}
unsigned char* pixelAt(osg::Image& img, int x, int y) { return img.data(x, img.t() - 1 - y); }

bool writeMoon(const std::string& stellarium, const std::filesystem::path& out) {
    osg::ref_ptr<osg::Image> surface = readRgb(stellarium + "/textures/moon.png");
    osg::ref_ptr<osg::Image> normals = readRgb(stellarium + "/textures/moon_normals.png");
    if (!surface || !normals) return false;
    osg::ref_ptr<osg::Image> grey = makeImage(1024, 512, 1), rgb = makeImage(1024, 512, 3);
    // Box-sample whatever size the package has onto 1024 x 512.
    auto sample = [](const osg::Image& img, int x, int y, int c) {
        const int x0 = x * img.s() / 1024, x1 = std::max(x0 + 1, (x + 1) * img.s() / 1024);
        const int y0 = y * img.t() / 512, y1 = std::max(y0 + 1, (y + 1) * img.t() / 512);
        long sum = 0;
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) sum += channel(img, xx, yy, c);
        return int(sum / ((x1 - x0) * (y1 - y0)));
    };
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            const double luma = 0.299 * sample(*surface, x, y, 0) + 0.587 * sample(*surface, x, y, 1) +
                                0.114 * sample(*surface, x, y, 2);
            pixelAt(*grey, x, y)[0] = (unsigned char)std::lround(luma);
            for (int c = 0; c < 3; ++c) pixelAt(*rgb, x, y)[c] = (unsigned char)sample(*normals, x, y, c);
        }
    return osgDB::writeImageFile(*grey, (out / "moon.png").string()) &&
           osgDB::writeImageFile(*rgb, (out / "moon_normals.png").string());
}

// A 256 x 128 map halved from the package's 512 x 256, or a banded sphere.
bool writePlanets(const std::string& stellarium, const std::filesystem::path& out) {
    struct Map { const char* source; const char* output; };
    const Map maps[] = {{"mercury", "mercury"}, {"mars", "mars"}, {"jupiter", "jupiter"},
                        {"saturn", "saturn"}, {"neptune", "neptune"}, {"pluto", "pluto"}, {nullptr, "venus"}};
    std::filesystem::create_directories(out / "SolarSystem");
    for (const Map& m : maps) {
        osg::ref_ptr<osg::Image> dst = makeImage(256, 128, 3);
        osg::ref_ptr<osg::Image> src = m.source ? readRgb(stellarium + "/textures/" + m.source + ".png") : nullptr;
        if (m.source && !src) return false;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x)
                for (int c = 0; c < 3; ++c) {
                    int v;
                    if (src) {
                        const int sx = x * src->s() / 256, sy = y * src->t() / 128;
                        v = (channel(*src, sx, sy, c) + channel(*src, sx + 1, sy, c) +
                             channel(*src, sx, sy + 1, c) + channel(*src, sx + 1, sy + 1, c)) / 4;
                    } else {
                        // Pale cloud bands of a yellowish white, darker toward the poles.
                        const double lat = (y + 0.5) / 128.0 * kPi - kPi / 2;
                        const double band = 0.85 + 0.1 * std::sin(lat * 9.0) * std::cos(lat);
                        const double base[3] = {236, 214, 160};
                        v = int(base[c] * band * (0.75 + 0.25 * std::cos(lat)));
                    }
                    pixelAt(*dst, x, y)[c] = (unsigned char)std::clamp(v, 0, 255);
                }
        if (!osgDB::writeImageFile(*dst, (out / "SolarSystem" / (std::string(m.output) + "256128.jpg")).string()))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: convert_sky_data <stellarium-data folder> <xplanet stars/BSC> <output folder>\n";
        return 2;
    }
    const std::filesystem::path out = argv[3];
    std::filesystem::create_directories(out);
    const bool ok = writeStars(argv[1], argv[2], out) && writeMoon(argv[1], out) && writePlanets(argv[1], out);
    return ok ? 0 : 1;
}
