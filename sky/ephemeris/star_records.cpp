// Star lines: parsing, reading a star file, and where and how bright a star is drawn.
#include "sky/ephemeris/sky_parts.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace osgEphemeris {
namespace {

// Stream extraction of a double; a text that does not begin with a number gives 0.
double extractNumber(const std::string& text) {
    std::istringstream in(text);
    double value = 0;
    in >> value;  // a failed extraction stores 0
    return value;
}

}  // namespace

StarRecord parseStarRecord(const std::string& line) {
    StarRecord r;
    std::istringstream in(line);
    std::string ra, dec, mag;
    std::getline(in, r.name, ',');
    std::getline(in, ra, ',');
    std::getline(in, dec, ',');
    std::getline(in, mag, '\n');
    r.rightAscension = extractNumber(ra);
    r.declination = extractNumber(dec);
    r.magnitude = extractNumber(mag);
    return r;
}

std::vector<StarRecord> readStarStream(std::istream& in) {
    std::vector<StarRecord> stars;
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // the last line had no line feed
        if (line.empty() || line[0] == '#') continue;
        stars.push_back(parseStarRecord(line));
    }
    return stars;
}

std::vector<StarRecord> loadStarRecords(const std::string& fileName) {
    if (!fileName.empty()) {
        std::ifstream file(fileName);  // reading only: a read-only catalogue serves as well
        if (file.is_open()) return readStarStream(file);
        std::cerr << "StarField... unable to open file \"" << fileName << "\"\n"
                  << "Warning.. unable to use star field defined in file \"" << fileName
                  << "\".  Using default star field.\n";
    }
    std::istringstream builtIn(defaultStarCatalogue);
    return readStarStream(builtIn);
}

SkyVec3f starVertex(const StarRecord& star, double r) {
    const double a = star.rightAscension, d = star.declination;
    return {float(-r * std::cos(d) * std::sin(a)), float(r * std::cos(d) * std::cos(a)), float(r * std::sin(d))};
}

float starBrightness(double magnitude) { return float(1.0 - 0.125 * magnitude); }

float starAlphaForSun(double el) {
    if (el > 0) return 0.0f;
    return float(std::fabs(el) / 10.0 < 1.0 ? std::fabs(el) / 10.0 : 1.0);
}

}  // namespace osgEphemeris
