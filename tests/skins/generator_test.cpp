// The atlas maker refuses a description that the cut table and the images
// could disagree on: a rectangle outside the image, a missing or doubled row,
// two drawn pieces that overlap, kind counts other than the table's, and an
// icon the main window's caption table names that no drawn piece holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f;
    std::istringstream in(line);
    for (std::string s; std::getline(in, s, '\t');) f.push_back(s);
    return f;
}

std::string join(const std::vector<std::string>& f) {
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) out += (i ? "\t" : "") + f[i];
    return out;
}

// Index of the line describing a row.
size_t lineOfRow(const std::vector<std::string>& lines, int row) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty() && lines[i][0] != '#' && fields(lines[i])[0] == std::to_string(row)) return i;
    return lines.size();
}

// Runs the maker's table mode on the lines; its exit status and what it said.
int runMaker(const std::vector<std::string>& lines, std::string& said) {
    std::string base = "/tmp/skin_pieces_" + std::to_string(getpid());
    {
        std::ofstream out(base + ".tsv");
        for (const std::string& l : lines) out << l << "\n";
    }
    std::string cmd = std::string(KST_SKIN_MAKER) + " table " + base + ".tsv " + base + ".cpp 2>" + base + ".err";
    int status = std::system(cmd.c_str());
    said = readLines(base + ".err").empty() ? "" : readLines(base + ".err")[0];
    for (const char* ext : {".tsv", ".cpp", ".err"}) std::remove((base + ext).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SkinAtlasMaker, RefusesDescriptionsThatCannotHold) {
    const std::vector<std::string> good = readLines(std::string(KST_SOURCE_ROOT) + "/data/skin/pieces.tsv");
    std::string said;
    ASSERT_EQ(runMaker(good, said), 0) << said;

    struct Case {
        const char* name;
        void (*mutate)(std::vector<std::string>&);
        const char* says;
    };
    const Case kCases[] = {
        {"outside", [](std::vector<std::string>& l) {
             auto f = fields(l[lineOfRow(l, 521)]);
             f[3] = "1230";   // a 6-pixel marker at x 1230 passes column 1232
             l[lineOfRow(l, 521)] = join(f);
         }, "outside"},
        {"missing", [](std::vector<std::string>& l) { l.erase(l.begin() + long(lineOfRow(l, 300))); }, "missing"},
        {"doubled", [](std::vector<std::string>& l) { l.push_back(l[lineOfRow(l, 10)]); }, "twice"},
        {"overlap", [](std::vector<std::string>& l) {
             auto f = fields(l[lineOfRow(l, 522)]);
             f[3] = "194";   // the second marker onto the first
             l[lineOfRow(l, 522)] = join(f);
         }, "overlap"},
        {"kind count", [](std::vector<std::string>& l) {
             auto f = fields(l[lineOfRow(l, 693)]);
             f[7] = "1";   // the separator pixel as a four-byte piece
             l[lineOfRow(l, 693)] = join(f);
         }, "kind"},
        {"caption icon moved away", [](std::vector<std::string>& l) {
             auto f = fields(l[lineOfRow(l, 334)]);
             f[4] = "964";   // the hover icon of "Import GPS route" (550, 867) off its place
             f[3] = "1100";
             l[lineOfRow(l, 334)] = join(f);
         }, "control 7010 names the icon at (579, 867)"},
        {"caption icon left spare", [](std::vector<std::string>& l) {
             auto f = fields(l[lineOfRow(l, 336)]);
             f[1] = "spareIcons28";   // the on look of toggle 227 as a piece of no user
             f[2] = "3";
             l[lineOfRow(l, 336)] = join(f);
         }, "control 227 names the icon at (463, 991)"},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> lines = good;
        c.mutate(lines);
        EXPECT_EQ(runMaker(lines, said), 1) << c.name;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
}
