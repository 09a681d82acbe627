// Waypoint lists: imported track pieces and single places become waypoints,
// control points and, for named points, stopover texts.
#include "editor/waypoint_list.h"

#include "editor/route_objects.h"
#include "editor/scene_edit_internal.h"
#include "editor/settings_memory.h"
#include "files/gps_import.h"
#include "files/settings.h"
#include "platform/platform.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"
#include "project/project.h"

#include <string>

using namespace scene_edit;

namespace {

constexpr double kCharacterSize = 24.0;
constexpr double kFlatMapFinishRange = 1000000.0;
// Spaces after a comma are skipped only while the position stays below this.
constexpr int kCommaSkipLimit = 205;

struct ListPoint {
    double longitude, latitude;
    int16_t mark;
    bool hasText;
};

ListPoint listPoint(const GpsPoint& p) {
    ListPoint q{p.longitude, p.latitude, p.segmentStart, false};
    if (projectHeader.flatMapMode == 1) geoToFlatMap(&q.longitude, &q.latitude);
    q.hasText = p.name[0] != 0 && programSettings.gpsAdoptTexts == 1;
    return q;
}

// A plain file name: not empty, terminated, no separator, not "." or "..".
bool plainFontFileName(const char16_t* name, int units) {
    int n = 0;
    for (; n < units && name[n]; ++n)
        if (name[n] == u'/' || name[n] == u'\\') return false;
    if (n == 0 || n == units) return false;
    const std::u16string s(name, size_t(n));
    return s != u"." && s != u"..";
}

// The font of the waypoint's text style: the fonts folder plus the style's
// file name, UTF-8; empty when the style or its name does not fit.
std::string stopoverFontPath(const WaypointRecord& w) {
    const int style = int8_t(w.textFontStyle);
    if (style < 0 || style >= kFontStyleCount) return {};
    const char16_t* file = projectHeader.fontStyles[style].fontFile;
    if (!plainFontFileName(file, 80)) return {};
    std::string folder = utf16ToUtf8(systemFontFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + utf16ToUtf8(file);
}

// Appends a point after the route's last; false when the route refused it (full).
bool appendPoint(KST::Itinerary* object, const ListPoint& p, const char16_t* name, int nameUnits, bool last) {
    if (appendWaypoint(p.longitude, p.latitude, p.hasText ? 1 : 0, p.mark, last ? 1 : 0) != 1) return false;
    if (p.hasText) addStopoverText(name, nameUnits);
    const int icon = last ? kIconEnd : p.hasText ? kIconStopover : kIconWaypoint;
    if (object && sceneEditServices().appendControlPoint)
        sceneEditServices().appendControlPoint(object, p.latitude, p.longitude, icon);
    return true;
}

void finishImport(KST::Itinerary* object, const GpsPoint& first) {
    recalculateAllTracks();
    highlightRouteObject(object);
    if (sceneEditServices().drawRouteLine) sceneEditServices().drawRouteLine(currentRouteIndex(), kTrackLength);
    // The camera keeps its range, heading, pitch and roll. The viewpoint is read as the globe's
    // view hands it out, with the editor's range that setViewpointClamped takes back: the scene's
    // own viewpoint holds the true distance, which taken as an editor range put the camera a few
    // kilometres over the first point (6,548 km became 11 km).
    double v[6] = {};
    if (globeViewServices().getCameraViewpoint) globeViewServices().getCameraViewpoint(v);
    const ListPoint p = listPoint(first);
    v[0] = p.latitude;
    v[1] = p.longitude;
    if (projectHeader.flatMapMode == 1) v[2] = kFlatMapFinishRange;
    if (globeViewServices().setViewpointClamped) globeViewServices().setViewpointClamped(v, 1);
}

}  // namespace

void splitStopoverName(const char16_t* name, int nameUnits, char16_t lines[kStopoverTextLines][41]) {
    for (int l = 0; l < kStopoverTextLines; ++l)
        for (int k = 0; k < 41; ++k) lines[l][k] = 0;
    int line = 0, column = 0, p = 0;
    while (p < nameUnits && name[p] && line < kStopoverTextLines) {
        if (name[p] == u',') {
            ++line, column = 0, ++p;
            while (p < kCommaSkipLimit && p < nameUnits && name[p] == u' ') ++p;
            continue;
        }
        lines[line][column++] = name[p++];
        if (column == kStopoverTextLineChars) ++line, column = 0;
    }
}

void addStopoverText(const char16_t* name, int nameUnits) {
    const int r = currentRouteIndex();
    const int w = currentWaypointOf(r);
    WaypointRecord* record = trackRecord(r, w);
    if (!record) return;
    const int at = r * kMaxTrackPoints + w;
    KST::Object* text = globeObjectServices().createText ? globeObjectServices().createText(1) : nullptr;
    if (!text) {
        textNodes[at] = nullptr;
        record->hasText = 0;
        return;
    }
    splitStopoverName(name, nameUnits, record->textLines);
    const std::string font = stopoverFontPath(*record);
    if (!font.empty() && globeObjectServices().setTextFont) globeObjectServices().setTextFont(text, font.c_str());
    std::u16string joined;
    for (int l = 0; l < kStopoverTextLines; ++l) {
        if (l > 0) joined += u'\n';
        joined += record->textLines[l];
    }
    if (globeObjectServices().setText) globeObjectServices().setText(text, joined.c_str());
    if (sceneEditServices().setTextLook) sceneEditServices().setTextLook(text, true, kCharacterSize);
    if (globeObjectServices().addObject) globeObjectServices().addObject(text);
    textNodes[at] = text;
    if (sceneEditServices().recallSettings) sceneEditServices().recallSettings(kMemoryStopoverText);
    else recallStopoverTextSettings();
    record->hasText = 1;
}

void addWaypointList(const GpsPoint* points, int count, double longitude, double latitude, int continueRoute,
                     uint8_t finish) {
    if (!points || count <= 0) {
        if (KST::Itinerary* object = createRouteObject(longitude, latitude, 0)) highlightRouteObject(object);
        return;
    }
    const int nameUnits = int(sizeof points[0].name / sizeof points[0].name[0]);
    for (int i = 0; i < count - 1; ++i) {
        const ListPoint p = listPoint(points[i]);
        if (continueRoute == 0 && i == 0) {
            if (!createRouteObject(p.longitude, p.latitude, p.mark)) return;
            continue;
        }
        appendPoint(currentRouteObject(), p, points[i].name, nameUnits, false);
    }
    const ListPoint last = listPoint(points[count - 1]);
    if (count == 1 && continueRoute == 0 && !createRouteObject(last.longitude, last.latitude, last.mark)) return;
    appendPoint(currentRouteObject(), last, points[count - 1].name, nameUnits, true);
    if (finish == 1) finishImport(currentRouteObject(), points[0]);
}
