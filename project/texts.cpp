// Coordinate, frame-time, clock-time and date texts and their parsers.
// Parsers never fail: unreadable parts count as 0 (1 for date parts) and the
// result is clamped.
#include "project/project_internal.h"
#include "project/text_ids.h"

#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Converts coordinates, frame counts and days of the year to text, and typed text back to numbers.
// The coordinate writers all end in formatCoordinate, which picks a UI text by format and
// hemisphere. The parsers work in steps: textView wraps the input, splitAt cuts it at a separator,
// tokenInt fills in an empty part, and clampInt or clampReal limits the result to the caller's
// range. Frame times depend on projectHeader.frameRate. Days of the year count from 0, and
// February has 28 days here.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr size_t kCoordinateText = 64;   // units of a coordinate text buffer

bool isDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// The leading decimal integer (blanks and a sign allowed), saturated; 0 when none.
long long leadingInt(std::u16string_view s) {
    // Blanks are skipped before the sign only; a blank after the sign ends the number, so "- 5"
    // gives 0.
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    // The index moves past either sign, but only a minus sets the flag.
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    long long v = 0;
    for (; i < s.size() && isDigit16(s[i]); ++i) {
        // Once v reaches LLONG_MAX / 100, further digits are skipped. This keeps v * 10 + 9 within
        // range and makes the negation below well defined.
        if (v < LLONG_MAX / 100) v = v * 10 + (s[i] - u'0');
    }
    return negative ? -v : v;
}

// The leading decimal real (blanks, sign, digits, one '.', digits); 0 when none.
double leadingReal(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    std::string ascii;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ascii += char(s[i++]);
    bool dot = false;
    // Only characters accepted here reach strtod, so an exponent or "inf" is never interpreted:
    // "1e5" stops at the e and gives 1.
    for (; i < s.size() && ascii.size() < 64; ++i) {
        if (isDigit16(s[i])) ascii += char(s[i]);
        else if (s[i] == u'.' && !dot) { dot = true; ascii += '.'; }
        else break;
    }
    // With no digits collected, as for an empty text or a lone sign, strtod returns 0.
    return std::strtod(ascii.c_str(), nullptr);
}

int clampInt(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : int(v)); }

// The limits are compared as doubles before the cast, because converting a double outside the int
// range is undefined.
int clampReal(double v, int lo, int hi) {
    // Only NaN differs from itself. It would fail both comparisons below and reach the cast, so it
    // is treated as 0 first.
    if (!(v == v)) return clampInt(0, lo, hi);
    if (v <= double(lo)) return lo;
    if (v >= double(hi)) return hi;
    return int(v);
}

// A null text becomes an empty view, so the parsers need no null check of their own.
std::u16string_view textView(const char16_t* text) {
    return text ? std::u16string_view(text, textLength16(text, 4096)) : std::u16string_view();
}

// Text before and after the first `sep`; `found` tells whether it occurs.
void splitAt(std::u16string_view s, char16_t sep, std::u16string_view* left, std::u16string_view* right,
             bool* found) {
    // Only the first separator cuts; later ones stay in the right part. "1:2:3" at ':' gives "1"
    // and "2:3".
    const size_t at = s.find(sep);
    *found = at != std::u16string_view::npos;
    *left = *found ? s.substr(0, at) : s;
    *right = *found ? s.substr(at + 1) : std::u16string_view();
}

// A token's integer, or `missing` when the token is empty.
long long tokenInt(std::u16string_view t, long long missing) { return t.empty() ? missing : leadingInt(t); }

void formatCoordinate(char16_t* out, double x, int16_t format, int positiveTextId, int negativeTextId,
                      int positiveDecimalTextId, int negativeDecimalTextId) {
    // The value is pushed away from zero before it is cut into parts, otherwise floor could lose a
    // unit. For 10.1 the fraction times 60 comes out just below 6 and would show 5 minutes 59
    // seconds; with the push it is 6.00003 and shows 6 minutes 0 seconds.
    const double moved = x >= 0 ? x + 5e-7 : x - 5e-7;
    const bool positive = x >= 0;
    const double a = std::fabs(moved);
    const double d = std::floor(a);
    // Decimal degrees keep their sign in the number. The other two formats print the magnitude and
    // express the sign through the choice of text.
    if (format == 2) {
        formatText16(out, kCoordinateText, projectUiText(kTextDecimalDegreesFormat), &moved, 1);
    } else if (format == 1) {
        const double args[2] = {d, (a - d) * 60.0};
        formatText16(out, kCoordinateText, projectUiText(positive ? positiveDecimalTextId : negativeDecimalTextId), args, 2);
    } else {
        const double minutes = (a - d) * 60.0;
        const double m = std::floor(minutes);
        const double args[3] = {d, m, std::floor((minutes - m) * 60.0)};
        formatText16(out, kCoordinateText, projectUiText(positive ? positiveTextId : negativeTextId), args, 3);
    }
}

// Collects up to three numbers, read as degrees, minutes and seconds; any character other than a
// digit or a point ends a number. For a latitude, "12 30 0 S" gives 12 + 30/60 + 0 = 12.5, then
// -12.5.
double parseCoordinate(const char16_t* text, bool latitude) {
    double numbers[3] = {0, 0, 0};
    int count = 0;
    bool negative = false;
    std::string current;
    auto finish = [&] {
        if (current.empty()) return;
        const double v = std::strtod(current.c_str(), nullptr);
        // Further numbers land in the third place, so the index never leaves the array.
        numbers[count < 3 ? count : 2] = v;
        if (count < 3) ++count;
        current.clear();
    };
    // Only the letter of the negative hemisphere matters. Adding 32 below gives its lower-case
    // form.
    const char16_t south = latitude ? u'S' : u'W';
    for (int i = 0; i < 16 && text; ++i) {
        const char16_t c = text[i];
        if (c == 0) {
            finish();
            break;
        }
        if (isDigit16(c) || c == u'.') {
            current += char(c);
            continue;
        }
        finish();
        // The flag is set, not toggled, so a minus together with the letter still gives one
        // negation.
        if (c == south || c == char16_t(south + 32) || c == u'-') negative = true;
    }
    double v = 0;
    if (count == 1) v = numbers[0];
    else if (count == 2) v = numbers[0] + numbers[1] / 60.0;
    else if (count >= 3) v = numbers[0] + numbers[1] / 60.0 + numbers[2] / 3600.0;
    if (negative) v = -v;
    const double limit = latitude ? 90.0 : 180.0;
    if (!(v == v)) return 0;
    return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace

// ---- Coordinates -----------------------------------------------------------------------
void formatLongitudeTextAs(char16_t* out, double lon, int16_t format) {
    formatCoordinate(out, lon, format, kTextLongitudeEastFormat, kTextLongitudeWestFormat, kTextEastMinutesFormat,
                     kTextWestMinutesFormat);
}

void formatLatitudeTextAs(char16_t* out, double lat, int16_t format) {
    formatCoordinate(out, lat, format, kTextLatitudeNorthFormat, kTextLatitudeSouthFormat, kTextNorthMinutesFormat,
                     kTextSouthMinutesFormat);
}

void formatLongitudeText(char16_t* out, double lon) {
    formatLongitudeTextAs(out, lon, projectModelSettings.coordinateFormat);
}

void formatLatitudeText(char16_t* out, double lat) {
    formatLatitudeTextAs(out, lat, projectModelSettings.coordinateFormat);
}

double parseLongitudeText(const char16_t* text) { return parseCoordinate(text, false); }
double parseLatitudeText(const char16_t* text) { return parseCoordinate(text, true); }

// ---- Dates and times ----------------------------------------------------------------------
const char16_t* formatDayMonth(int dayOfYear) {
    // All calls share this buffer: the returned text is valid only until the next call, so copy it
    // if it must last.
    static char16_t label[32];
    int day = dayOfYear < 0 ? 0 : dayOfYear;
    int month = 1;
    // Takes whole months off the day count and stops at December so that the table is not overrun.
    // Day 59 loses 31 and 28, leaving day 0 of month 3, which prints as "1.03.".
    while (month < 12 && day >= kMonthDays[month - 1]) {
        day -= kMonthDays[month - 1];
        ++month;
    }
    const double args[2] = {double(day + 1), double(month)};
    formatText16(label, 32, u"%d.%02d.", args, 2);
    return label;
}

// Writes minutes, seconds and frames, as in "001:03.05" for frame 1580 at 25 frames per second:
// 1500 frames make the minute, 75 the seconds, 5 remain. The buffer must hold 11 units, the
// terminator included.
void formatFrameTime(int frame, char16_t* out) {
    const int rate = roundedFrameRate();
    const double exact = projectHeader.frameRate;
    long long f = frame < 0 ? 0 : frame, minutes = 0, seconds = 0;
    // Guards the divisions; with a rate of 0 or less, minutes and seconds stay 0.
    if (rate > 0) {
        minutes = (long long)std::floor(double(f) / (rate * 60.0));
        f -= (long long)std::floor(minutes * rate * 60.0);
        seconds = (long long)std::floor(double(f) / rate);
        f -= (long long)std::floor(seconds * double(rate));
        // The remainder came from the rounded rate but is checked against the exact one. A full
        // second carries into the seconds, and these may carry into the minutes.
        if (f >= exact) {
            ++seconds;
            f = 0;
        }
        if (seconds >= 60) {
            seconds = 0;
            ++minutes;
        }
    }
    char16_t* p = out;
    *p++ = char16_t(u'0' + (minutes / 100) % 10);
    *p++ = char16_t(u'0' + (minutes / 10) % 10);
    *p++ = char16_t(u'0' + minutes % 10);
    *p++ = u':';
    *p++ = char16_t(u'0' + (seconds / 10) % 10);
    *p++ = char16_t(u'0' + seconds % 10);
    *p++ = u'.';
    // Up to a rate of 100 the frame numbers 0 to 99 fit in two digits; above it a third is needed.
    if (rate > 100) *p++ = char16_t(u'0' + (f / 100) % 10);
    *p++ = char16_t(u'0' + (f / 10) % 10);
    *p++ = char16_t(u'0' + f % 10);
    *p = 0;
}

int parseIntClamped(const char16_t* text, int lo, int hi) { return clampInt(leadingInt(textView(text)), lo, hi); }

int parseScaledIntClamped(const char16_t* text, double scale, int lo, int hi) {
    // Lifts products that binary rounding leaves just under a whole number. "0.29" at scale 100
    // would come out slightly below 29 and truncate to 28; with the nudge it gives 29.
    const double nudge = double(0.0001f);   // the single-precision constant of the input fields
    return clampReal(std::trunc((leadingReal(textView(text)) + nudge) * scale), lo, hi);
}

// Accepts "m:s.f", "s.f" or plain seconds. At 25 frames per second "1:05.10" gives (60 + 5) * 25 +
// 10 = 1635.
int parseFrameTimeText(const char16_t* text, int lo, int hi) {
    const std::u16string_view s = textView(text);
    std::u16string_view left, right, secPart, framePart;
    bool colon, dot;
    long long minutes = 0, seconds = 0, frames = 0;
    splitAt(s, u':', &left, &right, &colon);
    if (colon) {
        minutes = tokenInt(left, 0);
        splitAt(right, u'.', &secPart, &framePart, &dot);
        seconds = tokenInt(secPart, 0);
        frames = tokenInt(framePart, 0);
    } else if (s.find(u'.') != std::u16string_view::npos) {
        splitAt(s, u'.', &secPart, &framePart, &dot);
        seconds = tokenInt(secPart, 0);
        frames = tokenInt(framePart, 0);
    } else if (!s.empty() && isDigit16(s[0])) {
        seconds = leadingInt(s);
    }
    // Seconds and frames past their limit are dropped to 0, not carried over, while minutes are
    // capped at 100.
    if (seconds >= 60) seconds = 0;
    if (minutes > 100) minutes = 100;
    if (double(frames) >= projectHeader.frameRate) frames = 0;
    return clampReal(std::trunc((minutes * 60.0 + seconds) * projectHeader.frameRate + frames), lo, hi);
}

// A number without a colon means hours: "7" gives 420 and "7:30" gives 450.
int parseClockTimeText(const char16_t* text, int lo, int hi) {
    const std::u16string_view s = textView(text);
    std::u16string_view left, right;
    bool colon;
    long long hours = 0, minutes = 0;
    splitAt(s, u':', &left, &right, &colon);
    if (colon) {
        hours = tokenInt(left, 0);
        minutes = tokenInt(right, 0);
    } else if (!s.empty() && isDigit16(s[0])) {
        hours = leadingInt(s);
    }
    if (hours >= 24) hours = 0;
    if (minutes >= 60) minutes = 0;
    // A typed sign may come with any number of digits: past a day either way
    // the clamp gives the same answer, and the sum stays in range.
    hours = std::max(hours, -24LL), minutes = std::max(minutes, -24LL * 60);
    return clampInt(hours * 60 + minutes, lo, hi);
}

// Reverses formatDayMonth: "1.03." is split into day 1 and month 3 and gives 31 + 28 = 59.
int parseDayMonthText(const char16_t* text, int lo, int hi) {
    const std::u16string_view s = textView(text);
    std::u16string_view left, right;
    bool dot;
    long long day = 1, month = 1;
    splitAt(s, u'.', &left, &right, &dot);
    if (dot) {
        day = tokenInt(left, 1);
        month = tokenInt(right, 1);
    } else {
        day = (!s.empty() && isDigit16(s[0])) ? leadingInt(s) : 1;
    }
    // From here on the month counts from 0. A month outside 1 to 12 becomes January.
    month = (month >= 1 && month <= 12) ? month - 1 : 0;
    if (day > 0) --day;
    // A day the month does not have becomes its first day: "31.02" gives 31, which is 1 February.
    if (day < 0 || day >= kMonthDays[month]) day = 0;
    long long result = day;
    for (int m = 0; m < month; ++m) result += kMonthDays[m];
    return clampInt(result, lo, hi);
}
