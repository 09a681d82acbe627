// The local date-time record and its day number.
#include "sky/ephemeris/ephemeris.h"

#include <cmath>
#include <ctime>

namespace {

// Keeps a local date and time and turns it into the day number the ephemeris counts in. The
// setters write fields and let mktime carry any overflow through normalise, so setMinute(75) moves
// on to the next hour. daysSinceJ1900 works on a copy, going from local time to time_t, to UT
// fields and to dayNumberOfUt. The record must be filled before its first use.
std::tm toTm(const EphemerisTime& t) {
    std::tm tm{};
    tm.tm_sec = t.second;
    tm.tm_min = t.minute;
    tm.tm_hour = t.hour;
    tm.tm_mday = t.dayOfMonthField;
    tm.tm_mon = t.monthField;
    tm.tm_year = t.yearField;
    tm.tm_wday = t.weekday;
    tm.tm_yday = t.dayOfYear;
    tm.tm_isdst = t.daylightFlag;
    return tm;
}

void fromTm(EphemerisTime& t, const std::tm& tm) {
    t.second = tm.tm_sec;
    t.minute = tm.tm_min;
    t.hour = tm.tm_hour;
    t.dayOfMonthField = tm.tm_mday;
    t.monthField = tm.tm_mon;
    t.yearField = tm.tm_year;
    t.weekday = tm.tm_wday;
    t.dayOfYear = tm.tm_yday;
    t.daylightFlag = tm.tm_isdst;
}

// Carries overflowing fields as the C runtime's local-time mktime does.
void normalise(EphemerisTime& t) {
    std::tm tm = toTm(t);
    tzset();
    // mktime returns -1 on failure but also for the second before 1970 UT. setFields sets weekday
    // to -1 beforehand, so a value of 0 or more shows that the date was converted.
    if (mktime(&tm) != time_t(-1) || tm.tm_wday >= 0) fromTm(t, tm);
}

// Day number of a universal-time calendar date (Julian calendar before the
// Gregorian reform of 15 October 1582), days since 1899-12-31 12:00.
double dayNumberOfUt(int y, int m, double f) {
    int Y = y < 0 ? y + 1 : y;
    int M = m;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the year's end.
    if (m < 3) {
        M = m + 12;
        Y -= 1;
    }
    bool julian = y < 1582 || (y == 1582 && m < 10) || (y == 1582 && m == 10 && f < 15);
    int B = 0;
    if (!julian) {
        int A = Y / 100;
        B = 2 - A + A / 4;
    }
    double C = Y >= 0 ? std::trunc(365.25 * Y) : std::trunc(365.25 * Y - 0.75);
    double D = std::trunc(30.6001 * (M + 1));
    // 2000-01-01 12:00 UT has f = 1.5, Y = 1999, M = 13: -13 + 730134 + 428 - 694025 + 1.5 - 0.5 =
    // 36525.
    return B + C + D - 694025.0 + f - 0.5;
}

}  // namespace

EphemerisTime& EphemerisTime::setFields(int year, int month, int day, int h, int m, int s) {
    dayOfMonthField = day;
    yearField = year - 1900;
    weekday = -1;
    dayOfYear = -1;
    monthField = month - 1;
    hour = h;
    minute = m;
    second = s;
    // A negative flag makes mktime work out whether daylight saving applies on that date.
    daylightFlag = -1;
    normalise(*this);
    return *this;
}

EphemerisTime& EphemerisTime::setToNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    fromTm(*this, tm);
    return *this;
}

EphemerisTime& EphemerisTime::setHour(int h) {
    hour = h;
    normalise(*this);
    return *this;
}

EphemerisTime& EphemerisTime::setMinute(int m) {
    minute = m;
    normalise(*this);
    return *this;
}

EphemerisTime& EphemerisTime::setSecond(int s) {
    second = s;
    normalise(*this);
    return *this;
}

double EphemerisTime::daysSinceJ1900() const {
    // Local time to universal time through the time-zone rules of that date,
    // daylight saving included.
    std::tm tm = toTm(*this);
    tzset();
    std::time_t t = mktime(&tm);
    std::tm ut{};
    // gmtime_r returns null when the year does not fit; the local fields then stand in for UT.
    if (!gmtime_r(&t, &ut)) ut = tm;
    double f = ut.tm_mday + ut.tm_hour / 24.0 + ut.tm_min / 1440.0 + ut.tm_sec / 86400.0;
    return dayNumberOfUt(ut.tm_year + 1900, ut.tm_mon + 1, f);
}
