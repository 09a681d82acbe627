// gps_text.cpp: the line-oriented track readers: TXT, NMEA log, TRK, TK, OVL and
// G7T.
//
// Sections
//   1. Token reader (one routine, a row of rules per reader)
//   2. TXT and NMEA
//   3. TRK and G7T
//   4. TK and OVL
//
// Token results: 0 (or 3 where a reader says so) a token, 2 a line end, -1 the
// end of the file. Blanks (tab, CR, space) are skipped where a token may start; a
// token runs to the first separator of its reader, which is consumed. A line feed
// also ends a token but is left for the next call, so files with LF line ends
// read like files with CR LF. A token longer than the buffer is cut to its first
// 4,095 bytes; the rest of it is passed over.
#include "files/gps_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- 1. Token reader -------------------------------------------------------------

constexpr size_t kTokenMax = 4096;

enum class TokenStart { plain, txtComment, nmeaSentence, lineStartT };

struct TokenRules {
    const char* separators;
    TokenStart start;
    int tokenResult;
};
const TokenRules kTxtToken = {"\t\r ,", TokenStart::txtComment, 0};
const TokenRules kNmeaToken = {",\r\t ", TokenStart::nmeaSentence, 0};
const TokenRules kLineStartT = {"\t\r ", TokenStart::lineStartT, 3};
const TokenRules kFieldToken = {"\t\r ", TokenStart::plain, 0};
const TokenRules kTkToken = {"\t\r ,", TokenStart::plain, 3};
const TokenRules kOvlToken = {"\t\r =", TokenStart::plain, 0};

struct TokenReader {
    const char* p;
    const char* end;
    char token[kTokenMax];
    size_t length;
};

// Passes over the rest of a line up to and including the next LF, CR or tab.
int skipLine(TokenReader& r)
{
    while (r.p < r.end) {
        char c = *r.p++;
        if (c == '\n' || c == '\r' || c == '\t') return 2;
    }
    return -1;
}

int readToken(TokenReader& r, const TokenRules& rules)
{
    r.length = 0;
    r.token[0] = '\0';
    while (r.p < r.end && (*r.p == '\t' || *r.p == '\r' || *r.p == ' ')) ++r.p;
    if (r.p >= r.end) return -1;
    if (*r.p == '\n') {
        ++r.p;
        return 2;
    }
    switch (rules.start) {
    case TokenStart::txtComment:
        if (*r.p == '#') return skipLine(r);
        break;
    case TokenStart::nmeaSentence:
        if (*r.p == '@') return skipLine(r);
        if (*r.p == '$') {
            if (r.end - r.p >= 7 && std::memcmp(r.p + 1, "GPRMC,", 6) == 0) {
                r.p += 7;
                break;
            }
            return skipLine(r);
        }
        break;
    case TokenStart::lineStartT:
        if (*r.p != 'T') return skipLine(r);
        break;
    case TokenStart::plain:
        break;
    }
    // The first byte belongs to the token even when it is a separator, so two
    // separators in a row make a token holding the second.
    r.token[r.length++] = *r.p++;
    for (;;) {
        if (r.p >= r.end) {
            r.token[r.length] = '\0';
            return -1;
        }
        char c = *r.p;
        if (c == '\n') break;
        ++r.p;
        if (std::strchr(rules.separators, c) && c != '\0') break;
        if (r.length + 1 < kTokenMax) r.token[r.length++] = c;
    }
    r.token[r.length] = '\0';
    return rules.tokenResult;
}

struct TextReader {
    TokenReader tokens;
    explicit TextReader(std::string_view bytes)
    {
        tokens.p = bytes.data();
        tokens.end = bytes.data() + bytes.size();
        tokens.length = 0;
        tokens.token[0] = '\0';
    }
    int next(const TokenRules& rules) { return readToken(tokens, rules); }
    const char* text() const { return tokens.token; }
    std::string_view view() const { return {tokens.token, tokens.length}; }
};

void startTextReader()
{
    gpsPointCount = 0;
    gpsSegmentCount = 1;
}

// hh mm ss at positions a, b, c of the text.
double secondsAt(std::string_view s, size_t a, size_t b, size_t c)
{
    return gpsDigitGroup(s, a, 2) * 3600.0 + gpsDigitGroup(s, b, 2) * 60.0 + gpsDigitGroup(s, c, 2);
}

// ---- 2. TXT and NMEA -------------------------------------------------------------

void readNmeaField(GpsPoint*& p, int index, const TextReader& in)
{
    std::string_view s = in.view();
    switch (index) {
    case 0:
        p = gpsBeginPoint();
        p->secondsOfDay = secondsAt(s, 0, 2, 4);
        break;
    case 2: p->latitude = gpsDigitGroup(s, 0, 2) + gpsNumberFrom(in.text(), 2) / 60.0; break;
    case 3:
        if (s == "S" || s == "s") p->latitude = -p->latitude;
        break;
    case 4: p->longitude = gpsDigitGroup(s, 0, 3) + gpsNumberFrom(in.text(), 3) / 60.0; break;
    case 5:
        if (s == "W" || s == "w") p->longitude = -p->longitude;
        break;
    case 8:
        p->day = int16_t(gpsDigitGroup(s, 0, 2));
        p->month = int16_t(gpsDigitGroup(s, 2, 2));
        p->year = int16_t(2000 + gpsDigitGroup(s, 4, 2));
        gpsCountPoint();
        break;
    default: break;
    }
}

void readTxtField(GpsPoint*& p, int index, const TextReader& in)
{
    std::string_view s = in.view();
    switch (index) {
    case 0:
        p = gpsBeginPoint();
        p->latitude = gpsNumber(in.text());
        break;
    case 1: p->longitude = gpsNumber(in.text()); break;
    case 2: p->elevation = gpsNumber(in.text()); break;
    case 3:
        p->year = int16_t(gpsDigitGroup(s, 0, 4));
        p->month = int16_t(gpsDigitGroup(s, 4, 2));
        p->day = int16_t(gpsDigitGroup(s, 6, 2));
        gpsCountPoint();
        break;
    default: break;
    }
}

// Fields numbered from each line start; a token cut by the end of the file is
// still a field.
void readNumberedFields(std::string_view bytes, const TokenRules& rules,
                        void (*field)(GpsPoint*&, int, const TextReader&))
{
    TextReader in(bytes);
    GpsPoint* p = gpsCurrentPoint();
    int index = 0;
    for (;;) {
        int r = in.next(rules);
        if (r == 2) {
            index = 0;
            continue;
        }
        if (r == -1 && in.view().empty()) break;
        field(p, index, in);
        if (index < 1000) ++index;
        if (r == -1) break;
    }
}

// ---- 3. TRK and G7T ----------------------------------------------------------------

// The five fields after a "T" token: latitude, longitude, DD-MMM-YY, HH:MM:SS,
// elevation; read across line ends. false at the end of the file.
bool readTrkPoint(TextReader& in)
{
    GpsPoint* p = gpsBeginPoint();
    bool more = true;
    for (int field = 0; field < 5; ++field) {
        if (in.next(kFieldToken) == -1) more = false;
        std::string_view s = in.view();
        switch (field) {
        case 0: p->latitude = gpsNumber(in.text()); break;
        case 1: p->longitude = gpsNumber(in.text()); break;
        case 2:
            p->day = int16_t(gpsDigitGroup(s, 0, 2));
            p->month = int16_t(gpsMonthFromName(s, 3, kGpsMonthsUpper));
            p->year = int16_t(gpsDigitGroup(s, 7, 2) + 2000);
            break;
        case 3: p->secondsOfDay = secondsAt(s, 0, 3, 6); break;
        default: p->elevation = gpsNumber(in.text()); break;
        }
    }
    gpsCountPoint();
    return more;
}

// "N48.137" / "S33.86": the first character becomes the sign.
double signedCoordinate(const TextReader& in, char negative)
{
    std::string s(in.view());
    if (s.empty()) return 0.0;
    s[0] = s[0] == negative ? '-' : '+';
    return gpsNumber(s.c_str());
}

// The eight fields after a "T" line start; false at the end of the file.
bool readG7tPoint(TextReader& in, bool& lineEnded)
{
    GpsPoint* p = gpsBeginPoint();
    bool more = true;
    for (int field = 0; field < 8; ++field) {
        int r = in.next(kFieldToken);
        if (r == -1) more = false;
        if (r == 2) lineEnded = true;
        std::string_view s = in.view();
        switch (field) {
        case 0: p->latitude = signedCoordinate(in, 'S'); break;
        case 1: p->longitude = signedCoordinate(in, 'W'); break;
        case 3: p->month = int16_t(gpsMonthFromName(s, 0, kGpsMonthsTitle)); break;
        case 4: p->day = int16_t(std::atoi(in.text())); break;
        case 5: p->secondsOfDay = secondsAt(s, 0, 3, 6); break;
        case 6: p->year = int16_t(std::atoi(in.text())); break;
        case 7: {
            std::string e(s);
            if (!e.empty() && e[0] == ';') e[0] = '0';
            p->elevation = gpsNumber(e.c_str());
            break;
        }
        default: break;  // the weekday
        }
    }
    gpsCountPoint();
    return more;
}

}  // namespace

int readNmeaLog(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    startTextReader();
    readNumberedFields(bytes, kNmeaToken, readNmeaField);
    return 0;
}

int readTxtTrack(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    if (readNmeaLog(src, pass) == 0 && gpsPointCount > 0) return 0;
    startTextReader();
    readNumberedFields(bytes, kTxtToken, readTxtField);
    return 0;
}

int readTrkTrack(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    startTextReader();
    TextReader in(bytes);
    for (;;) {
        int r = in.next(kLineStartT);
        if (r == -1) break;
        if (r == 3 && !readTrkPoint(in)) break;
    }
    return 0;
}

int readG7tTrack(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    startTextReader();
    TextReader in(bytes);
    int index = 0;
    for (;;) {
        int r = in.next(kLineStartT);
        if (r == -1) break;
        if (r == 2) {
            index = 0;
            continue;
        }
        if (index++ > 0) continue;
        bool lineEnded = false;
        if (!readG7tPoint(in, lineEnded)) break;
        if (lineEnded) index = 0;
    }
    return 0;
}

int readTkTrack(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    startTextReader();
    TextReader in(bytes);
    GpsPoint* p = gpsCurrentPoint();
    int index = 0;
    for (;;) {
        int r = in.next(kTkToken);
        if (r == -1) break;  // a token cut by the end of the file is dropped
        if (r == 2) {
            index = 0;
            continue;
        }
        if (index == 0) {
            p = gpsBeginPoint();
            p->latitude = gpsNumber(in.text());
        } else if (index == 1) {
            p->longitude = gpsNumber(in.text());
            gpsCountPoint();
        }
        if (index < 2) ++index;
    }
    return 0;
}

int readOvlTrack(GpsSource& src, int pass)
{
    const std::string_view bytes = src.bytes();
    startTextReader();
    TextReader in(bytes);
    int keyedX = -1;  // point index whose XKoord was read
    for (int r = in.next(kOvlToken); r != -1 || !in.view().empty(); r = in.next(kOvlToken)) {
        char key[32];
        std::snprintf(key, sizeof key, "XKoord%d", gpsPointCount);
        if (std::strcmp(in.text(), key) == 0) {
            GpsPoint* p = gpsBeginPoint();
            keyedX = gpsPointCount;
            r = in.next(kOvlToken);
            p->longitude = gpsNumber(in.text());
        }
        std::snprintf(key, sizeof key, "YKoord%d", gpsPointCount);
        if (std::strcmp(in.text(), key) == 0) {
            GpsPoint* p = keyedX == gpsPointCount ? gpsCurrentPoint() : gpsBeginPoint();
            r = in.next(kOvlToken);
            p->latitude = gpsNumber(in.text());
            gpsCountPoint();
        }
        if (r == -1) break;
    }
    return 0;
}
