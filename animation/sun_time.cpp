// Sun and sky time: a minuteDate (or the camera's place) becomes a calendar
// date and UT time for the sky model and the sun. Years have 365 days and
// February 28, as in every stored minuteDate. A local time that crosses
// midnight carries into the neighbouring month (and year), so the date handed
// on is always a real calendar day.
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Turns a minuteDate into a calendar record in UT and passes it on. updateSunForTime() calls
// sunDateTimeFor(), which splits the minutes into fields, adds the offset of the camera's
// longitude and carries upwards from the milliseconds; the record then goes to the ephemeris
// service and, through sunLightDirection(), to the sun position service. cameraDateAt() and
// lastCameraKeyAtOrBefore() read the camera track instead, for the date between dated keys and for
// the latest key at a time.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr double kRadToDeg = 57.29577951308232;

// Month 1-12 and day 1-31 of a day of year counted from 0.
void monthAndDay(int dayOfYear, int32_t* month, int32_t* day) {
    // Out-of-range days are clamped. Day 59 loses 31 and 28 and becomes 1 March.
    dayOfYear = dayOfYear < 0 ? 0 : (dayOfYear > 364 ? 364 : dayOfYear);
    int m = 0;
    while (m < 11 && dayOfYear >= kMonthDays[m]) dayOfYear -= kMonthDays[m++];
    *month = m + 1;
    *day = dayOfYear + 1;
}

// Carries a day outside its month into the month (and year) beside it.
void normaliseDay(DateTimeRecord* d) {
    // A month outside 1 to 12 would index past kMonthDays, so the record stays as it is.
    if (d->month < 1 || d->month > 12) return;
    while (d->day > kMonthDays[d->month - 1]) {
        d->day -= kMonthDays[d->month - 1];
        if (++d->month > 12) {
            d->month = 1;
            ++d->year;
        }
    }
    while (d->day < 1) {
        // Going back, the month changes first and then lends its own length: day 0 of March
        // becomes 28 February.
        if (--d->month < 1) {
            d->month = 12;
            --d->year;
        }
        d->day += kMonthDays[d->month - 1];
    }
}

struct ClockOffset {
    int32_t hour, minute, second, millisecond;
};

// The time offset of a longitude (15 degrees an hour), west positive.
ClockOffset longitudeOffset(double lon) {
    const double a = std::fabs(lon);
    const int32_t h = int32_t(a / 15);
    const int32_t m = int32_t((a - 15.0 * h) / 0.25);
    const int32_t s = int32_t((a - 15.0 * h - 0.25 * m) / 0.0041666666);
    const int32_t ms = int32_t((a - 15.0 * h - 0.25 * m - 0.0041666666 * s) / 0.0000041666666);
    // West of Greenwich the local time is behind UT, so the offset is added as it stands: -20
    // degrees gives 1 h 20 min.
    if (lon < 0) return {h, m, s, ms};
    // East, only the hour goes negative and the smaller fields stay at 0 or above: 20 degrees is
    // -1 h 20 min, stored as -2 h and 40 min.
    ClockOffset o{-h, 60 - m, 60 - s, 1000 - ms};
    if (o.minute == 60) o.minute = 0;
    else o.hour -= 1;
    if (o.second == 60) {
        o.second = 0;
    } else if (--o.minute < 0) {
        o.minute += 60;
        o.hour -= 1;
    }
    if (o.millisecond == 1000) {
        o.millisecond = 0;
    } else if (--o.second < 0) {
        o.second += 60;
        if (--o.minute < 0) {
            o.minute += 60;
            o.hour -= 1;
        }
    }
    return o;
}

// Carries one field into the next by `base`, both ways.
void carry(int32_t* low, int32_t* high, int32_t base) {
    // Leaves low within 0 to base - 1, borrowing from high when low is negative.
    while (*low >= base) {
        *low -= base;
        ++*high;
    }
    while (*low < 0) {
        *low += base;
        --*high;
    }
}

}  // namespace

DateTimeRecord sunDateTimeFor(int mode, double x) {
    const anim::Viewpoint v = anim::cameraViewpoint();
    const ClockOffset off = longitudeOffset(v.lon);
    DateTimeRecord d{};
    if (mode == 1) {
        // Mode 1 ignores x and takes the date from the latitude: 50 degrees gives 180 - 40 = day
        // 140, which is 21 May.
        monthAndDay(180 - int(std::trunc(90 - v.lat)), &d.month, &d.day);
        d.year = 2013;
        d.hour = off.hour + (v.lon < 0 ? 12 : 10);
        d.minute = off.minute;
        d.second = off.second;
        d.millisecond = off.millisecond;
        carry(&d.minute, &d.hour, 60);
        // Wraps the hour without moving the day.
        d.hour = ((d.hour % 24) + 24) % 24;
        return d;
    }
    // 525,600 minutes are 365 days of 1,440. Year, day and minute are truncated in turn, and the
    // fraction of a minute left over becomes seconds and milliseconds.
    const double year = std::trunc(x / 525600.0);
    const double day = std::trunc((x - year * 525600.0) / 1440.0);
    const double minute = std::trunc(x - year * 525600.0 - day * 1440.0);
    const double rest = (x - (year * 525600.0 + day * 1440.0 + minute)) * 60000.0;
    const double second = std::trunc(rest / 1000.0);
    d.year = int32_t(year);
    monthAndDay(int(day), &d.month, &d.day);
    const int32_t minuteOfDay = int32_t(minute);
    d.second = int32_t(second);
    d.millisecond = int32_t(std::trunc(rest - second * 1000.0));
    // With this base the minuteDate is taken as UT already, so no longitude offset is added.
    if (anim::sunTimeBase() == 1) {
        d.hour = minuteOfDay / 60;
        d.minute = minuteOfDay % 60;
        return d;
    }
    d.hour = off.hour + minuteOfDay / 60;
    d.minute = off.minute + minuteOfDay % 60;
    d.second += off.second;
    d.millisecond += off.millisecond;
    // The order matters: each carry can push the next field out of range. 01:00 on 1 March at 20
    // degrees east becomes hour -1, minute 40, then 23:40 on day 0, which normaliseDay() turns
    // into 28 February.
    carry(&d.millisecond, &d.second, 1000);
    carry(&d.second, &d.minute, 60);
    carry(&d.minute, &d.hour, 60);
    carry(&d.hour, &d.day, 24);
    normaliseDay(&d);
    return d;
}

void updateSunForTime(int mode, double minuteDate) {
    const DateTimeRecord d = sunDateTimeFor(mode, minuteDate);
    if (animationServices().setEphemerisDateTime)
        animationServices().setEphemerisDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second);
    const Vec3 light = sunLightDirection(d);
    // The light vector points away from the sun; negated, it gives the latitude and longitude
    // below the sun.
    const Vec3 sph = cartesianToSpherical(-light.x, -light.y, -light.z);
    if (animationServices().setSunPosition) animationServices().setSunPosition(sph.y * kRadToDeg, sph.z * kRadToDeg);
}

// Interpolates by trackTime between the dated key at or before k and the next dated one; keyCurve
// 1 marks a key as dated.
double cameraDateAt(int k) {
    const int n = anim::keyCount(kCameraSlot);
    const WaypointRecord* first = trackRecord(kCameraSlot, 0);
    if (n < 2) {
        if (!first || first->keyCurve != 1) return anim::minuteDateOf(anim::startDate());
        return anim::minuteDateOf(anim::recordDate(first));
    }
    if (k < 0) k = 0;
    if (k > n - 1) k = n - 1;
    auto dated = [](int i) {
        const WaypointRecord* r = trackRecord(kCameraSlot, i);
        return r && r->keyCurve == 1;
    };
    while (k > 0 && !dated(k)) --k;
    // The search back stops at key 0 even when that key is undated; its record's date is then used
    // as it stands.
    int j = k + 1;
    while (j < n && !dated(j)) ++j;
    const WaypointRecord* rk = trackRecord(kCameraSlot, k);
    const double dk = rk ? anim::minuteDateOf(anim::recordDate(rk)) : anim::minuteDateOf(anim::startDate());
    // With no later dated key the date holds still.
    if (j >= n) return dk;
    const double dj = anim::minuteDateOf(anim::recordDate(trackRecord(kCameraSlot, j)));
    const double tk = anim::keyTime(kCameraSlot, k), tj = anim::keyTime(kCameraSlot, j);
    // Two keys at one time would divide by zero below.
    if (tj == tk) return dk;
    // Keys at 100 and 300 with the track at 150 give a quarter of the way from dk to dj.
    return dk + (trackTime[kCameraSlot] - tk) / (tj - tk) * (dj - dk);
}

int lastCameraKeyAtOrBefore(int time) {
    const int n = anim::keyCount(kCameraSlot);
    int found = -1;
    // Relies on ascending key times; -1 means that no key has been reached yet.
    for (int i = 0; i < n && anim::keyTime(kCameraSlot, i) <= time; ++i) found = i;
    return found;
}
