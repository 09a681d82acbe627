// track_thinning.cpp: thinning of the imported track to a requested number of
// points.
//
// Each round removes the interior point whose measure (the larger of its two
// angles towards its neighbours, seen from longitude 0, latitude 0) is
// smallest; among equal measures the later point goes, a measure that is not a
// number never goes, and first, last and segment-start points stay. Instead of
// scanning the live table every round, the candidates are kept ordered in a set
// (measure, then position from the back) over a linked list of the live points,
// so a removal updates only its two neighbours: the same points go in the same
// order as with a scan, in O(n log n) instead of O(n^2). The survivors are
// packed to the front at the end, keeping their order and updated angles.
#include "files/gps_import.h"

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

void positionOf(const GpsPoint& p, double v[3])
{
    v[0] = p.longitude;
    v[1] = p.latitude;
    v[2] = 0.0;
}

double angleBetween(const GpsPoint& a, const GpsPoint& b)
{
    double va[3], vb[3];
    positionOf(a, va);
    positionOf(b, vb);
    return planarAngle(va, vb);
}

double measureOf(const GpsPoint& p)
{
    return p.angleToPrevious > p.angleToNext ? p.angleToPrevious : p.angleToNext;
}

// Smallest measure first; among equal measures the later point.
struct CandidateOrder {
    bool operator()(const std::pair<double, int>& a, const std::pair<double, int>& b) const
    {
        if (a.first != b.first) return a.first < b.first;
        return a.second > b.second;
    }
};

struct ThinState {
    std::vector<int> prev, next;
    std::set<std::pair<double, int>, CandidateOrder> candidates;
    int last;

    bool isCandidate(int i) const
    {
        return i > 0 && i < last && gpsPoints[i].segmentStart == 0 && !std::isnan(measureOf(gpsPoints[i]));
    }
    void insert(int i)
    {
        if (isCandidate(i)) candidates.emplace(measureOf(gpsPoints[i]), i);
    }
    void erase(int i)
    {
        if (isCandidate(i)) candidates.erase({measureOf(gpsPoints[i]), i});
    }
};

void removeCandidate(ThinState& s, int e)
{
    s.erase(e);
    int before = s.prev[e], after = s.next[e];
    s.next[before] = after;
    s.prev[after] = before;
    s.erase(after);
    s.erase(before);
    gpsPoints[after].angleToPrevious = angleBetween(gpsPoints[after], gpsPoints[before]);
    gpsPoints[before].angleToNext = angleBetween(gpsPoints[before], gpsPoints[after]);
    s.insert(after);
    s.insert(before);
}

void packSurvivors(const ThinState& s)
{
    int to = 0;
    for (int i = 0; i != -1; i = s.next[i]) {
        if (to != i) std::memcpy(&gpsPoints[to], &gpsPoints[i], sizeof(GpsPoint));
        ++to;
    }
}

}  // namespace

double planarDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1]; }

double planarLength(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1]); }

double planarAngle(const double a[3], const double b[3])
{
    return std::acos(planarDot(a, b) / planarLength(a) / planarLength(b));
}

int thinTrack(int n, const GpsThinProgress* progress)
{
    if (n < gpsSegmentCount) n = gpsSegmentCount;
    if (n >= gpsPointCount || !gpsPoints) return -1;
    if (n < 0) n = 0;
    const bool shown = progress && progress->open && progress->open(progress->user);

    const int count = gpsPointCount;
    for (int i = 1; i + 1 < count; ++i) {
        gpsPoints[i].angleToPrevious = angleBetween(gpsPoints[i], gpsPoints[i - 1]);
        gpsPoints[i].angleToNext = angleBetween(gpsPoints[i], gpsPoints[i + 1]);
    }
    ThinState s;
    s.last = count - 1;
    s.prev.resize(size_t(count));
    s.next.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        s.prev[i] = i - 1;
        s.next[i] = i + 1 < count ? i + 1 : -1;
        s.insert(i);
    }

    const int rounds = count - n;
    float shownPercent = 0.0f;
    for (int r = 0; r < rounds && !s.candidates.empty(); ++r) {
        removeCandidate(s, s.candidates.begin()->second);
        if (shown && progress->update) {
            float percent = float(r) * 100.0f / float(rounds);
            if (percent >= shownPercent + 0.1f) {
                progress->update(progress->user, percent);
                shownPercent = percent;
            }
        }
    }
    packSurvivors(s);
    if (shown && progress->close) progress->close(progress->user);
    gpsPointCount = n;
    return 0;
}
