// The flat-map projection (plain or Web-Mercator) between geographic
// coordinates and flat-map positions, and font restyling of texts.
#include "project/globe_objects.h"
#include "project/project_internal.h"

#include "platform/platform.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMercatorWorldM = 40075016.68557849;   // 2 pi x 6,378,137 m

// Web-Mercator y of a latitude on a world `k` wide, downwards from the top.
double mercatorY(double latitude, double k) {
    if (latitude > 90) latitude -= 180;
    if (latitude < -90) latitude += 180;
    // The logarithm below is 0 at the equator and pi near latitude 85.05, so y is k / 2 at the
    // first and 0 at the second.
    const double s = std::sin(kPi * latitude / 180.0);
    const double m = 0.5 * std::log((1 + s) / (1 - s));
    return (1 - m / kPi) / 2 * k;
}

// Undoes mercatorY for the same k: y = k / 2 gives t = 0 and latitude 0.
double mercatorLatitude(double y, double k) {
    const double t = (1 - 2 * y / k) * kPi;
    return std::asin(std::tanh(t)) * 180.0 / kPi;
}

// World width of the flat map in flat-map units. Only ratios of y values are
// used, so a map without a longitude span (west = east) falls back to 1
// instead of an infinite width.
double flatMapWorldWidth() {
    const ProjectHeader& h = projectHeader;
    const double k = h.flatMapExtent[2] * 360.0 / std::fabs(h.flatMapEast - h.flatMapWest);
    // 0 / 0 gives NaN, which fails k > 0; a width over no span gives infinity, which isfinite
    // stops.
    return (k > 0 && std::isfinite(k)) ? k : 1.0;
}

// a / b, or 0 when the quotient has no finite value (an empty map extent).
double ratio(double a, double b) {
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

double clampFinite(double v, double lo, double hi) {
    // NaN is unequal to itself; the comparisons below would let it through.
    if (!(v == v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

double latitudeToFlatMapY(double latitude) { return mercatorY(latitude, flatMapWorldWidth()); }
double flatMapYToLatitude(double y) { return mercatorLatitude(y, flatMapWorldWidth()); }
double latitudeToMercatorY(double latitude) { return mercatorY(latitude, kMercatorWorldM); }
double mercatorYToLatitude(double y) { return mercatorLatitude(y, kMercatorWorldM); }

// x is a fraction of the map's width, and y runs from 0 at the south edge to the map's height at
// the north. Both are overwritten with longitude and latitude, or left as they are outside mode 1.
// With west -10 and east 30, x = 0.25 gives longitude 0.
void flatMapToGeo(double* x, double* y) {
    const ProjectHeader& h = projectHeader;
    if (h.flatMapMode != 1) return;
    const double W = h.flatMapWest, S = h.flatMapSouth, E = h.flatMapEast, N = h.flatMapNorth;
    const double H = h.flatMapExtent[3];
    const double lon = *x * ((E + 180) - (W + 180)) + (W + 180) - 180;
    double lat;
    if (h.flatMapMercator) {
        const double yN = latitudeToFlatMapY(N), yS = latitudeToFlatMapY(S);
        // Mercator y counts downwards, so the height is turned round: *y = H gives the north edge
        // and 0 the south.
        lat = flatMapYToLatitude(yN + ratio(H - *y, H) * (yS - yN));
    } else {
        lat = S + ratio(*y, H) * (N - S);
    }
    *x = lon;
    *y = lat;
}

// Works in place: longitude becomes x and latitude becomes y. Results are clamped to the map, so a
// caller that must reject places outside it has to test first, as fitPlaceToFlatMap does.
void geoToFlatMap(double* lon, double* lat) {
    const ProjectHeader& h = projectHeader;
    if (h.flatMapMode != 1) return;
    const double W = h.flatMapWest, S = h.flatMapSouth, E = h.flatMapEast, N = h.flatMapNorth;
    const double H = h.flatMapExtent[3];
    const double x = ratio((*lon + 180) - (W + 180), (E + 180) - (W + 180));
    double y;
    if (h.flatMapMercator) {
        const double yN = latitudeToFlatMapY(N), yS = latitudeToFlatMapY(S);
        y = H - H * ratio(latitudeToFlatMapY(*lat) - yN, yS - yN);
    } else {
        y = H * ratio(*lat - S, N - S);
    }
    *lon = clampFinite(x, 0.0, 1.0);
    *lat = clampFinite(y, 0.0, H > 0 ? H : 0.0);
}

int fitPlaceToFlatMap(float* latitude, float* longitude) {
    const ProjectHeader& h = projectHeader;
    if (h.flatMapMode != 1) return 1;
    const double lat = *latitude, lon = *longitude;
    // The bounds are inclusive; a NaN fails them and returns 0 with both values untouched.
    if (!(h.flatMapSouth <= lat && lat <= h.flatMapNorth && h.flatMapWest <= lon && lon <= h.flatMapEast))
        return 0;
    double x = lon, y = lat;
    // Longitude goes first here. Afterwards latitude holds y and longitude holds x, so a second
    // call would take map units for degrees.
    geoToFlatMap(&x, &y);
    *latitude = float(y);
    *longitude = float(x);
    return 1;
}

void applyFontStyleToTexts(int style) {
    if (style < 0 || style >= kFontStyleCount || !globeObjectServices().setTextFont) return;
    char16_t path[400];
    copyText16(path, 400, systemFontFolder);
    FontStyle& f = projectHeader.fontStyles[style];
    terminateText16(f.fontFile, 80);
    if (!appendText16(path, 400, f.fontFile)) return;
    // Kept in a local so that the c_str() pointer stays valid through both loops.
    const std::string narrow = nativePath(path).string();
    const GlobeObjectServices& objects = globeObjectServices();
    int texts = projectHeader.freeTextCount;
    // Holds the header's count to the table's size before it bounds the loop.
    texts = texts < 0 ? 0 : (texts > kMaxFreeTexts ? kMaxFreeTexts : texts);
    for (int i = 0; i < texts; ++i)
        if (FreeTextSceneNodes[i] && freeTextRecords[i].fontStyle == style)
            objects.setTextFont(FreeTextSceneNodes[i], narrow.c_str());
    for (int r = 0; r < kRouteCount; ++r) {
        const int n = trackCount(r);
        for (int p = 0; p < n; ++p) {
            KST::Object* text = textNodes[slotBase(r) + p];
            const WaypointRecord* rec = recordAt(r, p);
            if (text && rec && rec->textFontStyle == style) objects.setTextFont(text, narrow.c_str());
        }
    }
}
