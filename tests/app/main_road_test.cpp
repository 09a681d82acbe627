// The main road as a user walks it: the built program started under the
// virtual display, driven only by XTest pointer and keys, every step checked
// on the screen (XGetImage) or on disk. The steps are rows of one table, run
// in order on one running program; each row's time is printed at the end.
// A step that fails stops the walk: the rows after it are skipped. The walk
// of ./test.sh makes a small movie (320 x 240) so that its exports are quick;
// the longer walk (label "long") walks the same road with a bigger one.
#include "main_road_walk.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/controls/main_controls.h"
#include "dialogs/realtime_preview.h"
#include "editor/control_layout.h"
#include "editor/key_strip.h"
#include "editor/panel/side_panel.h"
#include "files/files.h"
#include "files/movie_formats.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/file_dialog_layout.h"
#include "gui/font.h"
#include "gui/gui.h"
#include "platform/edition.h"
#include "project/frame_view.h"
#include "project/globe_objects.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "tests/export/movie_check.h"
#include "skins/skin_test_support.h"

namespace kst_road {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

// The project's movie, a size no video template has; the build names the walk's own.
#ifndef KST_ROAD_MOVIE_WIDTH
#define KST_ROAD_MOVIE_WIDTH 320
#define KST_ROAD_MOVIE_HEIGHT 240
#define KST_ROAD_NAME "main_road"
#endif
constexpr int kMovieWidth = KST_ROAD_MOVIE_WIDTH, kMovieHeight = KST_ROAD_MOVIE_HEIGHT;
constexpr const char* kWalkName = KST_ROAD_NAME;   // the prefix of the pictures a failed step leaves

Rect Road::controlRect(uint32_t id) const {
    const int32_t k = controls ? findControl(controls, id) : -1;
    if (k < 0) return {};
    const Control& c = controls->items[k];
    return {c.x, c.y, c.width, c.height};
}

void Road::typeText(const std::string& text) const {
    const KeyCode shift = XKeysymToKeycode(td.d, XK_Shift_L);
    for (char ch : text) {
        KeySym sym = ch == '/' ? XK_slash : ch == '.' ? XK_period : ch == '-' ? XK_minus : ch == '_' ? XK_underscore
                                                                                                      : KeySym(ch);
        const KeyCode code = XKeysymToKeycode(td.d, sym);
        const bool shifted = XkbKeycodeToKeysym(td.d, code, 0, 0) != sym;
        if (shifted) XTestFakeKeyEvent(td.d, shift, True, CurrentTime);
        XTestFakeKeyEvent(td.d, code, True, CurrentTime);
        XTestFakeKeyEvent(td.d, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(td.d, shift, False, CurrentTime);
        XSync(td.d, False);
    }
}

Shot Road::settledShot(const Rect& r, int ms) const {
    // Three looks in a row alike: a loaded machine may take longer than one look's pause for a frame.
    Shot last = shot(r);
    Shot now;
    int alike = 0;
    waitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            now = shot(r);
            alike = changedPixels(last, now, 8) == 0 ? alike + 1 : 0;
            last = now;
            return alike >= 3;
        },
        ms);
    return last;
}

namespace {

namespace fs = std::filesystem;
using kst_test::findProgramWindow;

Road* road = nullptr;

// A shot as a PPM.
void saveShot(const Shot& s, const fs::path& file) {
    if (s.empty()) return;
    std::ofstream f(file, std::ios::binary);
    f << "P6\n" << s.r.w << " " << s.r.h << "\n255\n";
    for (uint32_t p : s.px) f.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
}

// The main window's picture as a PPM (after a failure, and each step's when asked for).
void savePicture(const Road& r, const fs::path& file, Window w = 0) {
    if (!w) w = r.main;
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(r.td.d, w, &a)) return;
    saveShot(grab(r.td, w, {0, 0, a.width, a.height}), file);
}

// The main controls placed for the program's window, as its layout places them.
void placeControls(Road& r) {
    loadTestSkin();
    XWindowAttributes a{};
    XGetWindowAttributes(r.td.d, r.main, &a);
    resetProjectDefaults();
    projectHeader.easyAssist = 0;   // the walk chooses Expert mode and its movie's size
    projectHeader.videoWidth = kMovieWidth, projectHeader.videoHeight = kMovieHeight;
    computeScreenLayout(a.width, a.height);
    r.layout = screenLayout;
    if (!r.controls) {
        r.controls = createControlList(1500);
        createMainControls(r.controls, mainControlOriginsOf(screenLayout));
    }
    layoutControlsIn(r.controls);
    // The navigation box under the view moves its knob rows where it paints them.
    for (int row = 0; row < 2; ++row) placeNavigationViewRow(r.controls, row, projectHeader.easyAssist != 0);
}

// A dialog drawn over the main window, centred in it as the dialogs place themselves.
Rect dialogRect(const Road& r, int w, int h) {
    return {(r.layout.dialogAreaWidth - w) / 2 + r.layout.layoutOriginX, (r.layout.windowHeight - h) / 2, w, h};
}

// The skin's orange line round a dialog box: whether it stands on this rectangle's edges.
// Whether the line stands in pictures of the box's left and top edges (each shot holds its edge).
bool dialogFrameIn(const Shot& left, const Shot& top, const Rect& d) {
    auto orange = [](uint32_t p) {
        const int red = int(p >> 16) & 255, green = int(p >> 8) & 255, blue = int(p) & 255;
        return red > 200 && green > 110 && green < 200 && blue < 90;
    };
    if (left.empty() || top.empty()) return false;
    int hits = 0;
    for (int k = 1; k <= 5; ++k) {
        const int y = d.y + 40 + (d.h - 80) * k / 6, x = d.x + 40 + (d.w - 80) * k / 6;
        hits += orange(left.at(d.x, y)) || orange(left.at(d.x + 1, y));
        hits += orange(top.at(x, d.y)) || orange(top.at(x, d.y + 1));
    }
    return hits >= 8;
}
bool dialogFrameAt(const Road& r, const Rect& d) {
    return dialogFrameIn(r.shot({d.x, d.y + 40, 2, d.h - 80}), r.shot({d.x + 40, d.y, d.w - 80, 2}), d);
}
bool waitForDialog(const Road& r, const Rect& d) { return waitUntil([&] { return dialogFrameAt(r, d); }); }
bool waitForDialogGone(const Road& r, const Rect& d) { return waitUntil([&] { return !dialogFrameAt(r, d); }); }

// A globe in the 3D view: many colours, and a good part of the view lit.
bool globeShown(const Shot& view) {
    size_t lit = 0;
    for (uint32_t p : view.px) lit += channelDistance(p, 0) > 60;
    return distinctColours(view) >= 64 && lit * 6 >= view.px.size();
}

// The globe with its ground loaded: before its first tiles the globe is drawn near white
// all over, and the waypoints' white markers and line would not stand out.
bool groundShown(const Shot& view) {
    size_t lit = 0, white = 0;
    for (uint32_t p : view.px) {
        lit += channelDistance(p, 0) > 60;
        white += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
    }
    return globeShown(view) && white * 4 < lit;
}

// ---- The steps --------------------------------------------------------------------------------

// Start screen: the program's first window, with its three choices.
constexpr int kStartNewProjectX = 462 + 100, kStartButtonsY = 540 + 12;

bool startScreenShown(Road& r, std::string* why) {
    r.pid = kst_test::startProgram({}, fs::path(std::getenv("KST_BINARY_DIR")) / "registry.ini", r.folder, "kst");
    if (r.pid <= 0) return *why = "the program did not start", false;
    if (!waitUntil([&] { return (r.startScreen = windowTitled(r.td, "Kestrane wird gestartet...")) != 0; }))
        return *why = "no start screen", false;
    if (!waitUntil([&] { return distinctColours(grab(r.td, r.startScreen, {0, 0, 680, 578})) >= 16; }))
        return *why = "the start screen stays blank", false;
    return true;
}

// "Create new project": the main window opens with the mode selection over it.
constexpr int kModeW = 527, kModeH = 680, kModeOkX = 321, kModeOkY = 640;
constexpr int kSettingsW = 458, kSettingsH = 364;

// A choice of the start screen clicked until the main window comes (the buttons take
// clicks once the program has loaded).
bool chooseOnStartScreen(Road& r, int x) {
    return waitUntil([&] {
        if ((r.main = windowTitled(r.td, "Kestrane 19")) != 0) return true;
        // Once the start screen has gone a click would land on the window beneath it.
        if (!r.td.viewable(r.startScreen)) return false;
        r.td.moveTo(r.startScreen, x, kStartButtonsY);
        r.td.button(1, true);
        r.td.button(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return false;
    }, 300000);   // a loaded machine may take minutes here, as for the dialog after it
}

bool newProjectOpensModeSelection(Road& r, std::string* why) {
    if (!chooseOnStartScreen(r, kStartNewProjectX)) return *why = "the main window did not open", false;
    placeControls(r);
    // The dialog comes after the program's first frames of the globe, which a loaded machine
    // draws slowly in software (two minutes and more were seen).
    if (!waitUntil([&] { return dialogFrameAt(r, dialogRect(r, kModeW, kModeH)); }, 300000))
        return *why = "no mode selection dialog", false;
    return true;
}

// Expert mode on the globe; the project's video given the walk's movie size.
constexpr int kModeExpertX = 82, kModeExpertY = 263;
constexpr int kSettingsWidthX = 317, kSettingsWidthY = 105, kSettingsHeightY = 135, kSettingsOkX = 298, kSettingsOkY = 336;

bool modeAndSettingsGiveTheGlobe(Road& r, std::string* why) {
    const Rect mode = dialogRect(r, kModeW, kModeH);
    const Rect settings = dialogRect(r, kSettingsW, kSettingsH);
    const Rect expert{mode.x + 14, mode.y + 198, 134, 152};   // the picture with its frame
    Shot before = r.settledShot(expert);
    r.clickAt(mode.x + kModeExpertX, mode.y + kModeExpertY);
    if (!r.waitForChange(before, 20)) return *why = "the expert mode's picture was not marked", false;
    r.clickAt(mode.x + kModeOkX + 40, mode.y + kModeOkY + 12);
    if (!waitForDialog(r, settings)) return *why = "Ok in the mode selection opened no project settings", false;
    // The movie's size: each typed into its field.
    const std::string width = std::to_string(kMovieWidth), height = std::to_string(kMovieHeight);
    for (const auto& [y, value] : {std::pair<int, const std::string&>{kSettingsWidthY, width}, {kSettingsHeightY, height}}) {
        const Rect field{settings.x + kSettingsWidthX - 100, settings.y + y - 8, 200, 16};
        before = r.settledShot(field);
        r.clickAt(settings.x + kSettingsWidthX, settings.y + y);
        r.key(XK_End);
        for (int i = 0; i < 5; ++i) r.key(XK_BackSpace);
        r.typeText(value);
        r.key(XK_Return);
        if (!r.waitForChange(before, 10)) return *why = std::string("the video size took no typed ") + value, false;
    }
    r.clickAt(settings.x + kSettingsOkX, settings.y + kSettingsOkY);
    // The dialog's picture passes for a globe's (many colours, much of it bright): it goes first.
    if (!waitForDialogGone(r, settings)) return *why = "Ok did not close the project settings", false;
    if (!waitUntil([&] { return groundShown(r.viewShot()); }, 300000))
        return *why = "no globe with its ground in the 3D view after the settings", false;
    placeControls(r);   // Expert mode's controls
    r.lastView = r.settledShot(r.view());
    return true;
}

// "Project" opens the project settings again on the walk's movie, a size no template has
// (the dialog matches the template once, as it opens): the template choice names the own
// format in the English interface's words, "Own format", not the German "Eigenes Format".
constexpr uint32_t kProjectSettingsButton = 407;
// The closed caption's place on the choice: from x 43, inside the button's light edges.
constexpr int kTemplateCaptionX = 200 + 43, kTemplateCaptionY = 65 + 4, kTemplateCaptionW = 239 - 43 - 16, kTemplateCaptionH = 16;
constexpr int kSettingsCancelX = 346 + 46, kSettingsCancelY = 325 + 12;
int textWidth(const char16_t* text) { return measureTextWidth(text, uiFonts[0]); }

bool projectSettingsNameTheOwnFormat(Road& r, std::string* why) {
    const Rect settings = dialogRect(r, kSettingsW, kSettingsH);
    r.clickControl(kProjectSettingsButton);
    if (!waitForDialog(r, settings)) return *why = "\"Project\" opened no project settings", false;
    const Rect caption{settings.x + kTemplateCaptionX, settings.y + kTemplateCaptionY, kTemplateCaptionW, kTemplateCaptionH};
    const Shot s = r.settledShot(caption);
    // The caption's light letters on the choice's dark face.
    int left = -1, right = -1;
    for (int y = caption.y; y < caption.y + caption.h; ++y)
        for (int x = caption.x; x < caption.x + caption.w; ++x) {
            const uint32_t p = s.at(x, y);
            if (int(p >> 16 & 255) <= 110 || int(p >> 8 & 255) <= 110 || int(p & 255) <= 110) continue;
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
        }
    const int width = left < 0 ? 0 : right - left + 1, english = textWidth(u"Own format");
    if (std::abs(width - english) > 3)
        return *why = "the template choice's caption is " + std::to_string(width) + " px wide, not \"Own format\" (" +
                      std::to_string(english) + " px; \"Eigenes Format\" " +
                      std::to_string(textWidth(u"Eigenes Format")) + " px)", false;
    r.clickAt(settings.x + kSettingsCancelX, settings.y + kSettingsCancelY);
    if (!waitForDialogGone(r, settings)) return *why = "Cancel did not close the project settings", false;
    return true;
}

// Whether a line joins (x0, y0) and (x1, y1) in `now` that `before` lacks: the
// route ahead is drawn white, and rounded legs bend, so new white pixels are
// counted near the leg (the markers left out); there must be about as many as the leg is long.
bool lineBetween(const Shot& before, const Shot& now, int x0, int y0, int x1, int y1) {
    auto white = [](uint32_t p) { return int(p >> 16 & 255) > 200 && int(p >> 8 & 255) > 200 && int(p & 255) > 200; };
    const double length = std::hypot(double(x1 - x0), double(y1 - y0));
    const int left = std::max(std::min(x0, x1) - 40, now.r.x), right = std::min(std::max(x0, x1) + 40, now.r.x + now.r.w);
    const int top = std::max(std::min(y0, y1) - 40, now.r.y), bottom = std::min(std::max(y0, y1) + 40, now.r.y + now.r.h);
    int fresh = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (std::hypot(double(x - x0), double(y - y0)) < 12 || std::hypot(double(x - x1), double(y - y1)) < 12) continue;
            fresh += white(now.at(x, y)) && !white(before.at(x, y));
        }
    return fresh >= int(0.6 * length);
}

// Four clicks on the globe: four waypoints, their markers and the line between them, all at once.
const double kWaypointFractions[4][2] = {{0.42, 0.42}, {0.58, 0.40}, {0.60, 0.58}, {0.44, 0.60}};

// What the view `now` lacks of the clicked route against the view `empty` before it: a
// marker, or the line between two waypoints; empty when the route shows whole.
std::string routeMissing(const Road& r, const Shot& empty, const Shot& now) {
    for (size_t i = 0; i < r.waypoints.size(); ++i) {
        const auto [x, y] = r.waypoints[i];
        if (changedPixelsIn(empty, now, {x - 12, y - 12, 24, 24}) < 10)
            return "the marker of waypoint " + std::to_string(i + 1) + " went";
    }
    for (size_t i = 0; i + 1 < r.waypoints.size(); ++i) {
        const auto [x0, y0] = r.waypoints[i];
        const auto [x1, y1] = r.waypoints[i + 1];
        if (!lineBetween(empty, now, x0, y0, x1, y1))
            return "no route line between waypoints " + std::to_string(i + 1) + " and " + std::to_string(i + 2) +
                   " at time 0:00";
    }
    return "";
}

bool fourWaypointsShowMarkersAndLine(Road& r, std::string* why) {
    const Rect v = r.view();
    const Shot empty = r.settledShot(v);
    r.viewWithoutRoute = empty;
    r.waypoints.clear();
    for (const auto& f : kWaypointFractions) {
        const int x = v.x + int(v.w * f[0]), y = v.y + int(v.h * f[1]);
        const Shot before = r.settledShot(v);
        r.clickAt(x, y);
        r.waypoints.push_back({x, y});
        if (!waitUntil([&] { return changedPixelsIn(before, r.viewShot(), {x - 12, y - 12, 24, 24}) >= 10; }))
            return *why = "no marker at the click " + std::to_string(r.waypoints.size()), false;
    }
    // The markers and the line between each two of them. The line's pieces come from the
    // program's own frames after the last click: they are waited for, as a user sees them come.
    Shot now;
    if (!waitUntil([&] { return now = r.settledShot(v), routeMissing(r, empty, now).empty(); }, 60000))
        return *why = routeMissing(r, empty, now), false;
    r.lastView = now;
    return true;
}

// The wheel zooms and a drag turns the globe: the 3D view's picture follows the camera.
bool wheelAndDragMoveTheView(Road& r, std::string* why) {
    const Rect v = r.view();
    const int cx = v.x + v.w / 2, cy = v.y + v.h / 4;
    Shot before = r.settledShot(v);
    r.td.moveTo(r.main, cx, cy);
    for (int i = 0; i < 12; ++i) r.clickAt(cx, cy, 5);   // down: nearer
    if (!r.waitForChange(before, v.w * v.h / 20)) return *why = "the wheel did not change the 3D view", false;
    before = r.settledShot(v);
    r.td.moveTo(r.main, cx, cy);
    r.td.button(1, true);
    for (int i = 1; i <= 8; ++i) {
        r.td.moveTo(r.main, cx + 12 * i, cy + 4 * i);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    r.td.button(1, false);
    if (!r.waitForChange(before, v.w * v.h / 20)) return *why = "a drag did not change the 3D view", false;
    r.lastView = r.settledShot(v);
    return true;
}

// A viewable top-level window of the display that is neither the main window nor the start screen.
Window otherWindow(const Road& r) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(r.td.d, DefaultRootWindow(r.td.d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] != r.main && children[i] != r.startScreen && r.td.viewable(children[i])) found = children[i];
    if (children) XFree(children);
    return found;
}

// A file chosen in the program's file chooser by typing its path and Return, as a user
// does in the window that has just opened: straight away, or after a click into its name field.
enum class NameTyped { Straight, IntoTheField };

bool chooseFileByTyping(Road& r, const fs::path& file, std::string* why, NameTyped how = NameTyped::Straight) {
    Window chooser = 0;
    if (!waitUntil([&] { return (chooser = otherWindow(r)) != 0; })) return *why = "no file chooser opened", false;
    // A user starts typing once the window is there; the keys must reach it.
    auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(r.td.d, &focus, &revert);
        return focus == chooser;
    };
    if (!waitUntil(focused, 20000)) return *why = "the new file chooser did not get the keyboard", false;
    if (how == NameTyped::IntoTheField) {
        const FileDialogRect& n = kFileDialogName;
        r.td.moveTo(chooser, n.x + n.w / 2, n.y + n.h / 2);
        r.td.button(1, true);
        r.td.button(1, false);
    }
    r.typeText(file.string());
    r.key(XK_Return);
    if (!waitUntil([&] { return !r.td.viewable(chooser); }, 20000)) {
        savePicture(r, fs::path(std::getenv("KST_BINARY_DIR")) / (std::string(kWalkName) + "_file_chooser.ppm"), chooser);
        return *why = how == NameTyped::IntoTheField
                          ? "the file chooser stayed open after Return in its name field"
                          : "the file chooser took no typed name (the keys went elsewhere)",
               false;
    }
    return true;
}

// A white-drawn line near the middle of the 3D view: the route the view was brought to.
int whiteNearViewCentre(const Road& r) {
    const Rect v = r.view();
    const Shot s = r.shot({v.x + v.w / 2 - 80, v.y + v.h / 2 - 80, 160, 160});
    int n = 0;
    for (uint32_t p : s.px) n += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
    return n;
}

// GPS import on a second route: the chooser takes the typed path, the options
// are confirmed, and the view is brought to the imported route at the distance it
// had (the zoom field shows what it showed before).
constexpr uint32_t kImportGpsButton = 7010, kRouteChoice = 151;
constexpr uint32_t kZoomKnob = 229, kZoomField = 814;
constexpr int kGpsOptionsW = 400, kGpsOptionsH = 393, kGpsOptionsOkX = 193, kGpsOptionsOkY = 353;

bool gpsImportBringsTheRouteIntoView(Road& r, std::string* why) {
    // The side panel's box under the travel section tells what the current waypoint is, or
    // asks for a starting point while the route has none. Its part right of the import
    // options is watched, since they may leave their picture on the window for a while.
    const Rect options = dialogRect(r, kGpsOptionsW, kGpsOptionsH);
    const int boxLeft = std::max(r.layout.sidePanel.x, options.x + options.w + 4);
    const Rect box{boxLeft, r.layout.sidePanel.y + 200, r.layout.sidePanel.x + r.layout.sidePanel.width - boxLeft, 110};
    const Rect routeChoice = r.controlRect(kRouteChoice);
    Shot before = r.settledShot(routeChoice);
    const Shot firstRouteBox = r.settledShot(box);
    r.td.moveTo(r.main, r.view().x + 20, r.view().y + 20);
    r.key(XK_2);   // the second route: it has no waypoints, so no question about a new stage
    if (!r.waitForChange(before, 10)) return *why = "the key 2 did not choose the second route", false;
    Shot boxBefore;
    if (!waitUntil([&] { return changedPixels(firstRouteBox, boxBefore = r.settledShot(box, 10000)) >= 300; }))
        return *why = "the side panel did not show the second route", false;
    const Shot view = r.settledShot(r.view());
    const Shot zoom = r.settledShot(r.controlRect(kZoomField));
    r.clickControl(kImportGpsButton);
    if (!chooseFileByTyping(r, fs::path(std::getenv("KST_TEST_DATA")) / "app" / "road_track.gpx", why)) return false;
    // The import options, confirmed as they stand.
    if (!waitForDialog(r, options)) return *why = "no GPS import options after the file was chosen", false;
    r.clickAt(options.x + kGpsOptionsOkX + 40, options.y + kGpsOptionsOkY + 12);
    if (!waitForDialogGone(r, options)) return *why = "Ok did not close the GPS import options", false;
    // The box as it stays (a progress box may pass over it meanwhile).
    if (!waitUntil([&] { return changedPixels(boxBefore, r.settledShot(box, 10000)) >= 300; }))
        return *why = "the imported track gave the route no waypoints", false;
    if (!waitUntil([&] {
            const Shot now = r.viewShot();
            return changedPixels(view, now) > int(now.px.size() / 4) && whiteNearViewCentre(r) >= 40;
        }))
        return *why = "the imported route was not brought into view", false;
    r.lastView = r.settledShot(r.view());
    if (const int changed = changedPixels(zoom, r.settledShot(zoom.r)); changed > 0)
        return *why = "the import changed the camera's distance (the zoom field differs in " + std::to_string(changed) +
                      " pixels)", false;
    return true;
}

// A knob dragged to the right: its value field changes, and the value stays once
// the program has had time to put its own idea of the value back.
bool knobDragStoresItsValue(Road& r, std::string* why) {
    const Rect knob = r.controlRect(kZoomKnob), field = r.controlRect(kZoomField);
    const Shot before = r.settledShot(field);
    r.td.moveTo(r.main, knob.x + knob.w / 2, knob.y + knob.h / 2);
    r.td.button(1, true);
    // A held knob parks the pointer in the window's middle and turns by each move away from it.
    // The program may still be drawing the frames of the drag before: the move comes once the
    // knob has taken the press and parked the pointer, or it would find the knob released.
    const int midX = r.layout.windowWidth / 2, midY = r.layout.windowHeight / 2;
    if (!waitUntil([&] { return r.pointer() == std::make_pair(midX, midY); })) {
        r.td.button(1, false);
        const auto [px, py] = r.pointer();
        return *why = "the zoom knob at " + std::to_string(knob.x) + "," + std::to_string(knob.y) +
                      " did not take the press (the pointer stayed at " + std::to_string(px) + "," + std::to_string(py) + ")", false;
    }
    r.td.moveTo(r.main, midX + 40, midY);
    r.td.button(1, false);
    if (!r.waitForChange(before, 5)) return *why = "dragging the zoom knob changed no value field", false;
    r.settledShot(r.view());   // the frames after the drag, with the program's refresh of the field
    if (changedPixels(before, r.settledShot(field)) < 5) return *why = "the knob's value was not kept", false;
    r.lastView = r.settledShot(r.view());
    return true;
}

// The section time of the current route's stage typed into its field, as a user makes a route
// short: the field shows the time as the program writes it (a movie of a few seconds keeps the
// exports quick).
constexpr uint32_t kStageTimeField = 7103;
const char* const kSectionSeconds = "2";

bool sectionTimeTyped(Road& r, std::string* why) {
    const Rect field = r.controlRect(kStageTimeField);
    const Shot before = r.settledShot(field);
    r.clickAt(field.x + field.w / 2, field.y + field.h / 2);
    r.key(XK_End);
    for (int i = 0; i < 12; ++i) r.key(XK_BackSpace);
    r.typeText(kSectionSeconds);
    r.key(XK_Return);
    if (!r.waitForChange(before, 10)) return *why = std::string("the section time took no typed ") + kSectionSeconds, false;
    return true;
}

// The program's message box over the main window; its buttons from the right:
// the last at 348, each one before it 94 to the left.
constexpr int kMessageW = 460, kMessageH = 223, kMessageLastButtonX = 348, kMessageButtonY = 184;
Rect messageRect(const Road& r) { return dialogRect(r, kMessageW, kMessageH); }
// Clicks the message box's button `fromRight` (0: the last one).
void answerMessageWithoutWaiting(Road& r, int fromRight) {
    const Rect m = messageRect(r);
    r.clickAt(m.x + kMessageLastButtonX - 94 * fromRight + 46, m.y + kMessageButtonY + 12);
}
// The same, and waits until the box has gone.
bool answerMessage(Road& r, int fromRight) {
    answerMessageWithoutWaiting(r, fromRight);
    return waitForDialogGone(r, messageRect(r));
}

// A damaged GPS file imported onto the route that has waypoints: after "Yes"
// to a new stage and the file chosen, the message tells the file is damaged,
// and the stages, the undo button and the route on the globe stay as they were.
constexpr uint32_t kStageChoice = 7000, kUndoButton = 464;

bool damagedGpsFileChangesNothing(Road& r, std::string* why) {
    const Rect stage = r.controlRect(kStageChoice), undo = r.controlRect(kUndoButton);
    const Shot stageBefore = r.settledShot(stage), undoBefore = r.settledShot(undo);
    const Shot view = r.settledShot(r.view());
    r.clickControl(kImportGpsButton);
    if (!waitForDialog(r, messageRect(r))) return *why = "no question about a new stage", false;
    if (!answerMessage(r, 1)) return *why = "Yes did not close the question about a new stage", false;
    if (!chooseFileByTyping(r, fs::path(std::getenv("KST_TEST_DATA")) / "app" / "road_damaged.gpx", why)) return false;
    if (!waitForDialog(r, messageRect(r))) return *why = "no message about the damaged file", false;
    const Rect text{messageRect(r).x + 137, messageRect(r).y + 51, 295, 100};
    if (distinctColours(r.shot(text)) < 8) return *why = "the message box has no text", false;
    if (!answerMessage(r, 0)) return *why = "Ok did not close the message", false;
    // The box may stay on the window until the next full frame of the globe.
    if (!waitUntil([&] { return globeShown(r.viewShot()); })) return *why = "the globe did not come back", false;
    if (changedPixels(stageBefore, r.settledShot(stage)) > 0)
        return *why = "the refused file changed the stage choice", false;
    if (changedPixels(undoBefore, r.shot(undo)) > 0) return *why = "the refused file changed the undo button", false;
    if (changedPixels(view, r.settledShot(r.view())) > int(view.px.size() / 100))
        return *why = "the refused file changed the route on the globe", false;
    return true;
}

// ---- A place and a head object --------------------------------------------------

// The side panel as the program shows the open project's current route and stage.
Rect sidePanel(const Road& r) {
    const LayoutRect& s = r.layout.sidePanel;
    return {s.x, s.y, s.width, std::min(s.height, 320)};
}

// A choice button's pop-up as the toolkit places it: the chosen entry over the button, the
// others above and below it, one button height apart, the whole list moved inside the window.
struct ChoicePopup {
    Rect button;
    int entries = 0, margin = 0;
};
ChoicePopup popupOf(const Road& r, uint32_t id) {
    const int32_t k = r.controls ? findControl(r.controls, id) : -1;
    if (k < 0) return {};
    const Control& c = r.controls->items[k];
    return {{c.x, c.y, c.width, c.height}, c.groupSize, int(c.extent)};
}
Rect popupEntry(const Road& r, const ChoicePopup& p, int from, int to) {
    int32_t x = p.button.x, y = p.button.y - from * p.button.h;
    placePopupGrid(&x, &y, p.button.w, p.entries * p.button.h, p.margin, r.layout.windowWidth, r.layout.windowHeight);
    return {x, y + to * p.button.h, p.button.w, p.button.h};
}

// A choice button set from entry `from` to entry `to` with the mouse: a click opens the
// pop-up; once it shows, the pointer moves onto the entry, which lights up under it, and a click
// there chooses it: the pop-up goes, and the button shows another entry. (The rows under the
// pop-up may be drawn anew for the choice: the entry's place is only checked to have changed.)
bool chooseEntry(Road& r, const ChoicePopup& p, int from, int to, std::string* why) {
    const Rect entry = popupEntry(r, p, from, to);
    const Shot closed = r.settledShot(p.button), under = r.settledShot(entry);
    const int x = entry.x + entry.w / 2, y = entry.y + entry.h / 2;
    r.clickAt(p.button.x + p.button.w / 2, p.button.y + p.button.h / 2);
    if (!r.waitForChange(under, 20)) return *why = "the choice pop-up did not open", false;
    const Shot shown = r.settledShot(entry);
    r.td.moveTo(r.main, x, y);
    if (!r.waitForChange(shown, 20)) return *why = "the pop-up's entry " + std::to_string(to) + " did not light up under the pointer", false;
    const Shot lit = r.settledShot(entry);
    r.clickAt(x, y);
    Shot button, place;
    if (!waitUntil([&] {
            button = r.shot(p.button), place = r.shot(entry);
            return changedPixels(lit, place) >= 20 && changedPixels(closed, button) >= 20;
        }, 60000))
        return *why = "a click on entry " + std::to_string(to) + " of the pop-up chose nothing (the entry's place changed in " +
                      std::to_string(changedPixels(lit, place)) + " pixels, the button in " +
                      std::to_string(changedPixels(closed, button)) + ")", false;
    return true;
}

// The side panel's tabs.
constexpr uint32_t kRouteTab = 410, kObjectsTab = 411, kCameraTab = 413;

// A tab of the side panel chosen: its button lights up in the skin's orange (a hovered tab
// only brightens), and the panel shows its pages. A click that comes while the program is still
// busy with the last choice (a progress box takes every click meanwhile) is given again.
bool tabLit(const Shot& button) {
    int orange = 0;
    for (uint32_t p : button.px) {
        const int red = int(p >> 16 & 255), green = int(p >> 8 & 255), blue = int(p & 255);
        orange += red > 140 && red - blue > 90 && green < red - 40;
    }
    return orange * 4 >= int(button.px.size());
}

bool chooseTab(Road& r, uint32_t tab, std::string* why) {
    const Rect button = r.controlRect(tab);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) r.log += "    (the tab " + std::to_string(tab) + " clicked again: not lit within 30 s)\n";
        r.clickControl(tab);
        if (waitUntil([&] { return tabLit(r.shot(button)); }, 30000)) {
            r.settledShot(sidePanel(r));
            return true;
        }
    }
    return *why = "the tab " + std::to_string(tab) + " did not light up", false;
}

// The Camera tab chosen from the Route tab, and its 3D view drawn: the tab's entry asks for the
// view's frame after the click's event, which a loaded machine draws seconds after the side
// panel and the key strip, and until then the view holds the Route tab's picture as still as
// a drawn one. The walk's Route tab shows route 2's editor view (the imported track), the
// Camera tab route 1's camera track: the view changes.
bool chooseCameraTab(Road& r, std::string* why) {
    const Shot routeTab = r.settledShot(r.view());
    if (!chooseTab(r, kCameraTab, why)) return false;
    if (!r.waitForChange(routeTab, int(routeTab.px.size() / 10), 120000))
        return *why = "the Camera tab's 3D view kept the Route tab's picture", false;
    return true;
}

// A place found in the places browser by its name and added to the current route as its
// last waypoint: the camera flies there, and the route's line is drawn to it. The place is
// unique in the gazetteer and lies half the world away from the imported track, so that the
// flight turns the globe. The list shows the one place found in its middle, highlighted row,
// which holds the chosen place, with the empty rows of no place above and below it.
constexpr uint32_t kAddWaypointAtPlace = 7007;
constexpr int kPlacesW = 730, kPlacesH = 649, kPlacesSearchX = 143 + 100, kPlacesSearchY = 51 + 8;
constexpr int kPlacesOkX = 525 + 46, kPlacesOkY = 608 + 12;
const char* const kPlaceName = "Ushuaia";
constexpr int kPlaceRowH = 19, kPlaceMiddleRow = 5, kPlaceColumnsW = 670 - 8;

Rect placesRect(const Road& r) {
    Rect d = dialogRect(r, kPlacesW, kPlacesH);
    d.x = std::clamp(d.x, 0, r.layout.windowWidth - kPlacesW);
    d.y = std::clamp(d.y, 0, r.layout.windowHeight - kPlacesH);
    return d;
}

bool placeFoundAndAddedAsWaypoint(Road& r, std::string* why) {
    if (!fs::exists(fs::path(std::getenv("KST_BINARY_DIR")) / "app" / "popdata_sort_ywk.txt"))
        return *why = "no gazetteer beside the program (built without KST_PLACE_DATA)", false;
    const Rect v = r.view();
    const Shot view = r.settledShot(v);
    r.clickControl(kAddWaypointAtPlace);
    const Rect d = placesRect(r);
    if (!waitForDialog(r, d)) return *why = "no places browser", false;
    const Rect list{d.x + 18, d.y + 135, 670, 206};
    const Shot listBefore = r.settledShot(list);
    r.clickAt(d.x + kPlacesSearchX, d.y + kPlacesSearchY);
    r.typeText(kPlaceName);
    r.key(XK_Return);   // the edit ends: the search runs
    if (!r.waitForChange(listBefore, 100)) return *why = std::string("the search for ") + kPlaceName + " changed no list", false;
    const Shot found = r.settledShot(list);
    // Dark ink of the list's text in each of its eleven rows, over its three filled columns
    // (the box's dark edge stands right of them).
    std::vector<int> ink(11, 0);
    for (int y = found.r.y; y < found.r.y + found.r.h; ++y)
        for (int x = found.r.x; x < found.r.x + kPlaceColumnsW; ++x) {
            const uint32_t p = found.at(x, y);
            const int row = std::min((y - found.r.y) / kPlaceRowH, 10);
            ink[size_t(row)] += (p >> 16 & 255) < 100 && (p >> 8 & 255) < 100 && (p & 255) < 100;
        }
    for (int row = 0; row < 11; ++row)
        if ((row == kPlaceMiddleRow) != (ink[size_t(row)] >= 20))
            return *why = std::string("the search for ") + kPlaceName + " shows " + std::to_string(ink[size_t(row)]) +
                          " pixels of text in row " + std::to_string(row) + " of the list (the place belongs in row " +
                          std::to_string(kPlaceMiddleRow) + " alone)", false;
    r.clickAt(d.x + kPlacesOkX, d.y + kPlacesOkY);
    if (!waitForDialogGone(r, d)) return *why = "Ok did not close the places browser", false;
    // The globe turns from the track to the place: over a sea from a sea most pixels stay blue
    // (15 % of them changed for Ushuaia), but the land and the glare move.
    if (!waitUntil([&] {
            const Shot now = r.settledShot(v, 10000);
            return changedPixels(view, now) > int(now.px.size() / 10) && whiteNearViewCentre(r) >= 40;
        }))
        return *why = "the view was not brought to the new waypoint with the route's line to it", false;
    r.lastView = r.settledShot(v);
    return true;
}

// The head object of the current waypoint chosen through the object picker (Objects tab,
// "Head object settings", "Select object"): an object of the picker's strip clicked, its
// model turning in the picker's own view, and after Ok the page's picture box shows it.
constexpr uint32_t kHeadObjectPage = 422, kHeadObjectKind = 615, kSelectHeadObject = 616;
constexpr int kCurrentEntry = 0, kObjectEntry = 1;   // the head object kind: "Current", "3D object"
constexpr int kPickerW = 881, kPickerH = 586, kPickerOkX = 675 + 46, kPickerOkY = 547 + 12;
constexpr int kPickerStripX = 14, kPickerStripY = 408, kPickerStripPitch = 116;

void saveStepPicture(const Road& r, const std::string& name) {
    if (const char* pictures = std::getenv("KST_ROAD_PICTURES")) savePicture(r, fs::path(pictures) / (name + ".ppm"));
}

// A closed dialog's remains: in the first picture of its area after it closed, pixels still the
// dialog's (and not the main window's under it before it opened) where the main window, once
// settled, shows something else. The main 3D view and the
// dialog's own turning view are left out (they change by themselves); at most one in a hundred.
bool closedWithoutRemains(const Road& r, const Shot& under, const Shot& open, const Shot& first, const Rect& live,
                          std::string* why) {
    const Shot end = r.settledShot(open.r);
    const Rect v = r.view();
    auto inside = [](const Rect& a, int x, int y) { return x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h; };
    int counted = 0, remains = 0;
    Rect where{1 << 20, 1 << 20, -1, -1};   // the remains' bounds (x0, y0, x1, y1)
    for (int y = open.r.y; y < open.r.y + open.r.h; ++y)
        for (int x = open.r.x; x < open.r.x + open.r.w; ++x) {
            if (inside(v, x, y) || inside(live, x, y) || channelDistance(open.at(x, y), end.at(x, y)) <= 40) continue;
            ++counted;
            // The dialog's own pixel, not the main window's as it stood before (a panel's plain ground).
            if (channelDistance(first.at(x, y), open.at(x, y)) > 8 || channelDistance(first.at(x, y), under.at(x, y)) <= 8)
                continue;
            ++remains;
            where = {std::min(where.x, x), std::min(where.y, y), std::max(where.w, x), std::max(where.h, y)};
        }
    if (remains * 100 > counted && std::getenv("KST_ROAD_PICTURES"))
        saveShot(first, fs::path(std::getenv("KST_ROAD_PICTURES")) / "remains.ppm");
    if (remains * 100 > counted)
        return *why = std::to_string(remains) + " of " + std::to_string(counted) +
                      " pixels of the closed dialog stayed in the first picture after it closed, within (" +
                      std::to_string(where.x) + ", " + std::to_string(where.y) + ") - (" + std::to_string(where.w) +
                      ", " + std::to_string(where.h) + ")", false;
    return true;
}

// Clicks a dialog's button and waits for its frame to go; the first picture of its area then.
bool closeDialog(Road& r, const Rect& d, int x, int y, Shot* first) {
    r.clickAt(x, y);
    return waitUntil([&] { return *first = r.shot(d), !dialogFrameIn(*first, *first, d); });
}

// The head object page's picture box.
Rect headObjectBox(const Road& r) {
    const LayoutRect& s = r.layout.sidePanel;
    return {s.x + 17, s.y + 144, 96, 71};
}

// The pointer moved off the side panel, so that no button shows its hovered look.
void pointerAway(const Road& r) { r.td.moveTo(r.main, r.view().x + 8, r.view().y + 8); }

// The object picker opened from the head object page; its turning view's rectangle.
bool openPicker(Road& r, bool choose3dObject, Rect* dialog, Rect* preview, Shot* under, std::string* why) {
    if (!chooseTab(r, kObjectsTab, why)) return false;
    r.clickControl(kHeadObjectPage);
    r.settledShot(sidePanel(r));
    // "Select object" takes clicks once the waypoint's head object is a 3D object: it is greyed
    // before, and the click waits for its enabled look.
    const Rect select = r.controlRect(kSelectHeadObject);
    if (choose3dObject) {
        pointerAway(r);
        r.selectObjectGreyed = r.settledShot(select);
        if (!chooseEntry(r, popupOf(r, kHeadObjectKind), kCurrentEntry, kObjectEntry, why)) return false;
        pointerAway(r);
    }
    // The enabled look differs from the greyed one in about a quarter of the button's pixels (1,107
    // and 1,140 of 4,488 were seen); a pop-up closing over it gives a few dozen.
    int lit = 0;
    if (!waitUntil([&] { return (lit = changedPixels(r.selectObjectGreyed, r.shot(select))) >= 500; }, 60000))
        return *why = "\"Select object\" stays greyed: the current point has no 3D head object", false;
    r.log += "    (\"Select object\" enabled: " + std::to_string(lit) + " pixels off its greyed look)\n";
    *dialog = dialogRect(r, kPickerW, kPickerH);
    *preview = {dialog->x + 10, dialog->y + 41, 520, 360};
    *under = r.settledShot(*dialog);
    r.clickControl(kSelectHeadObject);
    if (!waitForDialog(r, *dialog)) return *why = "no object picker", false;
    return true;
}

// The picker's view from its opening until `shown` holds for it: the plain ground of its box
// until its first frame (a frame takes seconds in software), then its frames, never what lay on
// the main window under it before (the editor's picture, which an uncovered view window keeps).
bool pickerViewComes(const Road& r, const Rect& preview, const Shot& under,
                     const std::function<bool(const Shot&)>& shown, const char* what, std::string* why) {
    Shot look;
    bool stale = false;
    const bool came = waitUntil([&] {
        look = r.shot(preview);
        stale = changedPixelsIn(under, look, preview) * 10 < preview.w * preview.h;
        return stale || shown(look);
    });
    if (stale) {
        if (const char* pictures = std::getenv("KST_ROAD_PICTURES")) saveShot(look, fs::path(pictures) / "picker_stale.ppm");
        return *why = "the picker's view showed the main window's picture that lay under it", false;
    }
    if (!came) return *why = std::string("the picker's view never showed ") + what, false;
    return true;
}

// The picker's view shows a model: not blank, and much like the view of the same object seen
// before (it turns), not a piece of the globe.
bool modelShown(const Road& r, const Rect& preview, std::string* why) {
    const Shot one = r.settledShot(preview, 3000);
    if (distinctColours(one) < 16) return *why = "the picker's view is blank", false;
    if (r.pickerPreview.empty()) return true;
    const int differ = changedPixels(r.pickerPreview, one);
    if (differ * 2 > int(one.px.size()))
        return *why = "the picker's view differs from the model's view before in " + std::to_string(differ) + " of " +
                      std::to_string(one.px.size()) + " pixels", false;
    return true;
}

bool headObjectChosenInThePicker(Road& r, std::string* why) {
    Rect d, preview;
    Shot under;
    if (!openPicker(r, true, &d, &preview, &under, why)) return false;
    if (!pickerViewComes(r, preview, under, [](const Shot& s) { return distinctColours(s) >= 16; }, "a picture", why))
        return false;
    const Shot panel = r.settledShot(sidePanel(r));
    const Shot first = r.settledShot(preview, 3000);
    saveStepPicture(r, "picker_opened");
    r.clickAt(d.x + kPickerStripX + kPickerStripPitch + kPickerStripPitch / 2, d.y + kPickerStripY + 50);
    if (!r.waitForChange(first, 500)) return *why = "choosing the strip's second object changed no preview", false;
    r.pickerPreview = r.settledShot(preview, 3000);
    saveStepPicture(r, "picker_chosen");
    if (!modelShown(r, preview, why)) return false;
    const Shot open = r.settledShot(d, 3000);
    Shot gone;
    if (!closeDialog(r, d, d.x + kPickerOkX, d.y + kPickerOkY, &gone)) return *why = "Ok did not close the object picker", false;
    if (!closedWithoutRemains(r, under, open, gone, preview, why)) return false;
    if (!r.waitForChange(panel, 300)) return *why = "the head object page did not change after the choice", false;
    // The picture box shows the object, no longer the empty placeholder it showed before the picker
    // (`under` holds it). The page is drawn first as the picker closes, before the chosen model is
    // loaded, with the placeholder, which stands still as long as the loading takes: the object's
    // picture, once it comes, is what the later steps compare with.
    const Rect box = headObjectBox(r);
    const auto showsAnObject = [&](const Shot& s) { return changedPixelsIn(under, s, box) * 4 > box.w * box.h; };
    if (!waitUntil([&] { return showsAnObject(r.shot(box)); }, 60000))
        return *why = "the head object's picture box still shows the empty placeholder after Ok", false;
    r.headObjectBox = r.settledShot(box);
    if (!showsAnObject(r.headObjectBox))
        return *why = "the head object's picture box went back to the empty placeholder after Ok", false;
    saveStepPicture(r, "picker_closed");
    return chooseTab(r, kRouteTab, why);
}

// Save: the file chooser takes the name typed into its field, Return, and the project is written there.
constexpr uint32_t kSaveButton = 452, kExitButton = 457;

fs::path savedProject(const Road& r) { return r.files / "road.prj"; }

bool saveWritesTheProject(Road& r, std::string* why) {
    r.clickControl(kSaveButton);
    if (!chooseFileByTyping(r, savedProject(r), why, NameTyped::IntoTheField)) return false;
    // Written once its size holds still.
    std::uintmax_t size = 0;
    if (!waitUntil([&] {
            std::error_code ec;
            const std::uintmax_t now = fs::file_size(savedProject(r), ec);
            const bool still = !ec && now > 0 && now == size;
            size = ec ? 0 : now;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return still;
        }, 60000))
        return *why = "no project file at " + savedProject(r).string(), false;
    // The window's title names the saved project, with no unsaved mark after it.
    const std::string name = savedProject(r).stem().string();
    auto named = [&] {
        r.savedTitle = r.title();
        return r.savedTitle.rfind("Kestrane 19", 0) == 0 && r.savedTitle.size() > name.size() &&
               r.savedTitle.compare(r.savedTitle.size() - name.size(), name.size(), name) == 0;
    };
    if (!waitUntil(named, 20000))
        return *why = "the window's title \"" + r.savedTitle + "\" does not end with the project's name", false;
    return true;
}

// Quit with tiles in flight: the globe is zoomed far out (new tiles asked for at
// once), "Program exit" asks whether to quit, and the program has ended within
// five seconds of the user's Yes.
bool quitEndsWithinFiveSecondsOfYes(Road& r, std::string* why) {
    r.sidePanelAtQuit = r.settledShot(sidePanel(r));
    const Rect v = r.view();
    // The camera's zoom field tells that it moved: close over the imported track the ground
    // may be one plain colour, and the picture changes little.
    const Shot before = r.settledShot(r.controlRect(kZoomField));
    r.td.moveTo(r.main, v.x + v.w / 2, v.y + v.h / 2);
    for (int i = 0; i < 40; ++i) r.clickAt(v.x + v.w / 2, v.y + v.h / 2, 4);   // up: farther
    if (!r.waitForChange(before, 5)) return *why = "the wheel did not move the camera", false;
    r.clickControl(kExitButton);
    if (!waitForDialog(r, messageRect(r))) return *why = "Program exit asked nothing", false;
    const auto yes = std::chrono::steady_clock::now();
    answerMessageWithoutWaiting(r, 1);
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(r.pid, &status, WNOHANG) == r.pid; }, 60000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - yes).count();
    if (!ended) return *why = "the program did not end within a minute of Yes", false;
    r.pid = -1;
    char line[120];
    std::snprintf(line, sizeof line, "    (the program ended %.2f s after Yes, exit code %d)\n", seconds,
                  WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    r.log += line;
    if (seconds > 5) return *why = "the program ended " + std::to_string(seconds) + " s after Yes, not within 5 s", false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return *why = "the program did not end cleanly after Yes", false;
    return true;
}

// The saved project as its file holds it, read by this process: the head objects its loader
// asks the object catalogue for (by route and waypoint; this process builds none of them, so
// their records read "could not be created" afterwards), and what the later steps compare.
struct StoredProject {
    bool loaded = false;
    std::array<int, 2> points{};                   // waypoints of the first two routes
    std::vector<std::pair<int, int>> headObjects;  // route and waypoint of each head object
    int cameraProfile = 0;
    std::vector<double> cameraKeys;                // the camera channels of every camera key
    std::vector<int> keyMarks;                     // each camera key's kind: 0 intro, 1 outro, 2 a plain key
    std::vector<bool> keySun;                      // and whether it sets the sun
    int frames = 0;
    double frameRate = 0;
    std::array<int, 3> video{};
};

std::vector<std::pair<int, int>>* headObjectsAsked = nullptr;
KST::Object* recordHeadObject(const PoolObjectRecord* asked, int) {
    for (int route = 0; route < kRouteCount && headObjectsAsked; ++route)
        for (int i = 0; i < trackCount(route) && i < kMaxTrackPoints; ++i)
            if (const WaypointRecord* w = trackRecord(route, i); w && &w->headObject == asked)
                headObjectsAsked->push_back({route, i});
    return nullptr;
}

// The movie's frames as the export counts them: the longest of the routes in use and of the
// camera track, which the export's frames show (this process has no route objects, which the
// program's count of the editor's frames asks for).
int exportedFrames() {
    const FrameViewRequest cameraTrack(FrameView::CameraTrack);
    const int32_t kept = projectHeader.currentSlot;
    int frames = cameraKeyCount() > 0 ? cameraTravelFrames() + cameraStayFrames() : 0;
    for (int route = 0; route < kRouteCount; ++route) {
        if (projectHeader.routeInUse[route] != 1) continue;
        projectHeader.currentSlot = route;
        frames = std::max(frames, routeTravelFrames() + routeStayFrames() + routePauseFrames());
    }
    projectHeader.currentSlot = kept;
    return frames;
}

StoredProject readStoredProject(const fs::path& file) {
    StoredProject p;
    GlobeObjectServices services{};
    services.loadPoolObject = recordHeadObject;
    setGlobeObjectServices(services);
    headObjectsAsked = &p.headObjects;
    resetProjectDefaults();
    p.loaded = loadProject(file.u16string().c_str(), 0) == 0;
    headObjectsAsked = nullptr;
    setGlobeObjectServices(GlobeObjectServices{});
    if (!p.loaded) return p;
    p.points = {trackCount(0), trackCount(1)};
    p.cameraProfile = cameraProfile(projectHeader);
    const TrackSlot& camera = trackSlots[kCameraSlot];
    for (int i = 0; i < cameraKeyCount(); ++i) {
        const WaypointRecord* key = trackRecord(kCameraSlot, i);
        const uint8_t mark = key ? key->generatedKeyFlags : 0;
        p.keyMarks.push_back(mark & kIntroKeyMark ? 0 : mark & kOutroKeyMark ? 1 : 2);
        p.keySun.push_back(key && key->keyCurve == 1);
    }
    for (int i = 0; i < cameraKeyCount(); ++i)
        for (int c = 2; c <= 7; ++c)
            if (i < camera.channels[c].count) p.cameraKeys.push_back(camera.channels[c].keys[i].value);
    recalculateAllTracks();
    p.frames = exportedFrames();
    p.frameRate = projectHeader.frameRate;
    p.video = {int(projectHeader.videoWidth), int(projectHeader.videoHeight), int(projectHeader.pixelAspect)};
    return p;
}

// Started again, "Open last project" brings the saved project back: on disk its routes are
// the walk's (four clicked waypoints, the imported track), and the side panel shows the
// same route and stage as when the program quit.
constexpr int kStartOpenLastX = 16 + 100;

bool startAgainOpensTheProject(Road& r, std::string* why) {
    if (!startScreenShown(r, why)) return false;
    if (!chooseOnStartScreen(r, kStartOpenLastX)) return *why = "the main window did not open", false;
    if (!waitUntil([&] { return globeShown(r.viewShot()); }, 300000)) return *why = "no globe in the 3D view", false;
    const StoredProject saved = readStoredProject(savedProject(r));
    if (!saved.loaded) return *why = "the saved project does not load", false;
    if (saved.points[0] != 4 || saved.points[1] < 2)
        return *why = "the saved project holds " + std::to_string(saved.points[0]) + " and " +
                      std::to_string(saved.points[1]) + " waypoints on its first two routes, not 4 and the track's",
               false;
    if (saved.cameraKeys.size() < 2 * 6) return *why = "the saved project holds no camera track", false;
    r.video = saved.video;
    r.cameraProfile = saved.cameraProfile;
    r.cameraKeys = saved.cameraKeys;
    placeControls(r);
    Shot now;
    if (!waitUntil([&] { return changedPixels(r.sidePanelAtQuit, now = r.settledShot(sidePanel(r))) == 0; })) {
        if (const char* pictures = std::getenv("KST_ROAD_PICTURES")) {
            saveShot(r.sidePanelAtQuit, fs::path(pictures) / "side_panel_at_quit.ppm");
            saveShot(now, fs::path(pictures) / "side_panel_started_again.ppm");
        }
        return *why = "the side panel differs from the one at quit in " +
                      std::to_string(changedPixels(r.sidePanelAtQuit, now)) + " pixels",
               false;
    }
    r.lastView = r.settledShot(r.view());
    return true;
}

// An edit, then Undo: the stage's time made longer with its "+" button, and Undo puts the
// field and the undo button back as they were.
constexpr uint32_t kStageTimePlus = 7005;

bool undoStepsBackAnEdit(Road& r, std::string* why) {
    const Rect field = r.controlRect(kStageTimeField), undo = r.controlRect(kUndoButton);
    const Shot fieldBefore = r.settledShot(field), undoBefore = r.settledShot(undo);
    r.clickControl(kStageTimePlus);
    if (!r.waitForChange(fieldBefore, 5)) return *why = "the stage time's + changed no value", false;
    if (!r.waitForChange(undoBefore, 20)) return *why = "the undo button did not come on after the edit", false;
    // The opened project's title as it was saved, and the unsaved mark after it once edited.
    std::string title;
    if (!waitUntil([&] { return (title = r.title()).size() > r.savedTitle.size() && title.rfind(r.savedTitle, 0) == 0; },
                   20000))
        return *why = "the window's title \"" + title + "\" after an edit is not the saved one \"" + r.savedTitle +
                      "\" with the unsaved mark", false;
    r.clickControl(kUndoButton);
    if (!waitUntil([&] { return changedPixels(fieldBefore, r.settledShot(field)) == 0; }))
        return *why = "Undo did not put the stage time back", false;
    if (!waitUntil([&] { return changedPixels(undoBefore, r.settledShot(undo)) == 0; }))
        return *why = "the undo button stayed on with nothing left to undo", false;
    return true;
}

// The realtime preview: it opens at the movie's size, P plays the project and its view
// shows frame after frame, each different and none blank.
constexpr uint32_t kPreviewButton = 460;

// The preview dialog as it places itself for the project's movie, centred in the main window.
PreviewGeometry previewOf(const Road& r, Rect* dialog) {
    const PreviewGeometry g =
        previewGeometry(r.video[0], r.video[1], uint32_t(r.video[2]), r.layout.windowWidth, r.layout.windowHeight);
    *dialog = {g.x + r.layout.layoutOriginX, g.y, g.width, g.height};
    return g;
}

bool realtimePreviewPlays(Road& r, std::string* why) {
    Rect d;
    const PreviewGeometry g = previewOf(r, &d);
    const Rect view{d.x + g.viewX, d.y + 49, g.viewWidth, g.viewHeight};
    r.clickControl(kPreviewButton);
    if (!waitForDialog(r, d)) return *why = "no realtime preview", false;
    Shot last = r.settledShot(view);
    if (distinctColours(last) < 16) return *why = "the preview's view is blank", false;
    r.key(XK_p);
    int pictures = 1;
    if (!waitUntil([&] {
            Shot now = r.shot(view);
            // A close camera may only see the route line grow: a few hundred pixels a frame.
            if (changedPixels(last, now) >= 50 && distinctColours(now) >= 16) {
                ++pictures;
                last = std::move(now);
            }
            return pictures >= 4;
        }, 60000))
        return *why = "the preview did not play: " + std::to_string(pictures) + " different pictures in a minute", false;
    return true;
}

// Cancel closes the realtime preview while it plays.
bool realtimePreviewCancelCloses(Road& r, std::string* why) {
    Rect d;
    previewOf(r, &d);
    r.clickAt(d.x + d.w - 115 + kDialogButtonWidth / 2, d.y + d.h - 40 + kDialogButtonHeight / 2);
    if (!waitForDialogGone(r, d)) return *why = "Cancel did not close the realtime preview", false;
    return true;
}

// The realtime preview opened over the four waypoints and cancelled at once: the editor's view
// shows their markers and the line between them again at the time 0:00 (the dialog's fields
// draw the route as the animation shows it, the editor's frames after it the way ahead).
bool realtimePreviewLeavesTheRouteLine(Road& r, std::string* why) {
    Rect d;
    previewOf(r, &d);
    r.clickControl(kPreviewButton);
    if (!waitForDialog(r, d)) return *why = "no realtime preview", false;
    r.clickAt(d.x + d.w - 115 + kDialogButtonWidth / 2, d.y + d.h - 40 + kDialogButtonHeight / 2);
    if (!waitForDialogGone(r, d)) return *why = "Cancel did not close the realtime preview", false;
    Shot now;
    if (!waitUntil([&] { return now = r.settledShot(r.view()), routeMissing(r, r.viewWithoutRoute, now).empty(); },
                   60000))
        return *why = "after the realtime preview: " + routeMissing(r, r.viewWithoutRoute, now), false;
    r.lastView = now;
    return true;
}

// ---- The camera track, the saved head object, the movie ------------------------------------

// The camera track made again as the user does: the Camera tab, and another "Camera profile"
// chosen in its pop-up (the project's camera is the automatic one). The camera's view changes.
constexpr uint32_t kCameraProfile = 752, kKeyStripArea = 219;

bool cameraTrackFromTheProfile(Road& r, std::string* why) {
    if (!chooseCameraTab(r, why)) return false;
    const Shot view = r.settledShot(r.view());
    const int to = r.cameraProfile == 2 ? 3 : 2;   // "Sideglance 45°", or 70° when 45° is chosen
    const Shot strip = r.settledShot(r.controlRect(kKeyStripArea));
    if (!chooseEntry(r, popupOf(r, kCameraProfile), r.cameraProfile, to, why)) return false;
    r.cameraProfile = to;
    if (!r.waitForChange(view, int(view.px.size() / 20)))
        return *why = "the camera's view stayed as it was after the new camera profile", false;
    // The key strip's pictures of the new track are made under a progress box, which takes
    // every click meanwhile: the user waits for them.
    if (!r.waitForChange(strip, 500, 300000)) return *why = "the key strip kept the pictures of the old track", false;
    r.settledShot(r.controlRect(kKeyStripArea), 300000);
    r.settledShot(r.view());
    return chooseTab(r, kRouteTab, why);
}

// Save: the opened project is written where it was opened, and the file holds the head object
// on the waypoint it was chosen for (the last of the second route), the new camera profile and
// the camera track made from it.
bool saveKeepsTheHeadObjectAndTheTrack(Road& r, std::string* why) {
    std::error_code ec;
    const auto before = fs::last_write_time(savedProject(r), ec);
    r.clickControl(kSaveButton);
    if (!waitUntil([&] { return fs::last_write_time(savedProject(r), ec) != before && !ec; }, 60000))
        return *why = "Save did not write " + savedProject(r).string(), false;
    const StoredProject saved = readStoredProject(savedProject(r));
    if (!saved.loaded) return *why = "the saved project does not load", false;
    const std::pair<int, int> chosen{1, saved.points[1] - 1};
    if (saved.headObjects != std::vector<std::pair<int, int>>{chosen}) {
        std::string found;
        for (const auto& [route, point] : saved.headObjects)
            found += " " + std::to_string(route + 1) + "/" + std::to_string(point + 1);
        return *why = "the saved head objects (route/waypoint):" + (found.empty() ? std::string(" none") : found) +
                      ", not route 2's last waypoint " + std::to_string(chosen.second + 1), false;
    }
    if (saved.cameraProfile != r.cameraProfile)
        return *why = "the saved camera profile is " + std::to_string(saved.cameraProfile) + ", not the chosen " +
                      std::to_string(r.cameraProfile), false;
    if (saved.cameraKeys.size() < 2 * 6 || saved.cameraKeys == r.cameraKeys)
        return *why = "the saved camera track is not one made from the new profile", false;
    r.movieFrames = saved.frames;
    r.frameRate = saved.frameRate;
    r.keyMarks = saved.keyMarks;
    r.keySun = saved.keySun;
    char line[80];
    std::snprintf(line, sizeof line, "    (the movie: %d frames at %.2f frames per second)\n", r.movieFrames, r.frameRate);
    r.log += line;
    if (r.movieFrames < 2) return *why = "the saved project's movie has " + std::to_string(r.movieFrames) + " frames", false;
    return true;
}

// "Export video": the video output settings with a format (and the image sequence's picture
// format) chosen in their pop-ups, Ok, and the file typed into the chooser.
constexpr uint32_t kExportButton = 416;
constexpr int kVideoW = 436, kVideoH = 448, kVideoOkX = 230 + 46, kVideoOkY = 409 + 12;
constexpr int kVideoChoiceX = 200, kVideoFormatY = 65, kVideoImageTypeY = 121, kVideoChoiceW = 215,
              kVideoChoiceH = 24, kVideoPopupMargin = 9, kImageTypes = 7, kPngImages = 2;

bool exportThroughTheDialogs(Road& r, VideoOutputFormat format, int imageType, const fs::path& file,
                             std::string* why) {
    const Rect d = dialogRect(r, kVideoW, kVideoH);
    r.clickControl(kExportButton);
    if (!waitForDialog(r, d)) return *why = "Export video opened no video output settings", false;
    // A project that is not DV-sized is offered the formats after the DV ones.
    const int first = dvOnlyMovieFormats(), offered = int(VideoOutputFormat::Count) - first;
    auto choice = [&](int y, int entries) {
        return ChoicePopup{{d.x + kVideoChoiceX, d.y + y, kVideoChoiceW, kVideoChoiceH}, entries, kVideoPopupMargin};
    };
    if (r.movieFormat != int(format) &&
        !chooseEntry(r, choice(kVideoFormatY, offered), r.movieFormat - first, int(format) - first, why))
        return false;
    r.movieFormat = int(format);
    if (imageType >= 0 && imageType != r.imageType &&
        !chooseEntry(r, choice(kVideoImageTypeY, kImageTypes), r.imageType, imageType, why))
        return false;
    if (imageType >= 0) r.imageType = imageType;
    r.clickAt(d.x + kVideoOkX, d.y + kVideoOkY);
    if (!waitForDialogGone(r, d)) return *why = "Ok did not close the video output settings", false;
    return chooseFileByTyping(r, file, why);
}

// The export's progress box, centred over the main window as it places itself.
Rect progressRect(const Road& r) { return dialogRect(r, 480, 155); }

// The exported frames show the movie: none blank, and the camera's flight changes them.
bool framesShowTheMovie(const std::vector<std::vector<uint8_t>>& frames, std::string* why) {
    int changing = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint32_t> colours;
        for (size_t k = 0; k + 2 < frames[i].size() && colours.size() < 16; k += 3 * 7) {
            const uint32_t c = uint32_t(frames[i][k]) << 16 | uint32_t(frames[i][k + 1]) << 8 | frames[i][k + 2];
            if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
        if (colours.size() < 16) return *why = "frame " + std::to_string(i + 1) + " is blank", false;
        if (i > 0) {
            int differ = 0;
            for (size_t k = 0; k < frames[i].size(); ++k) differ += std::abs(int(frames[i][k]) - int(frames[i - 1][k])) > 24;
            changing += differ >= 150;
        }
    }
    if (changing * 4 < int(frames.size()))
        return *why = "only " + std::to_string(changing) + " of " + std::to_string(frames.size()) +
                      " frames differ from the frame before", false;
    return true;
}

// What ffprobe tells of a movie or of the image sequence's first picture.
bool probedAsTheProject(const Road& r, const fs::path& file, bool rate, std::string* why) {
    const MovieProbe probe = probeMovie(file);
    const auto* video = probe.stream("video");
    if (!video) return *why = "ffprobe reads no video from " + file.string(), false;
    auto field = [&](const char* name) {
        const auto it = video->find(name);
        return it == video->end() ? std::string() : it->second;
    };
    if (field("width") != std::to_string(r.video[0]) || field("height") != std::to_string(r.video[1]))
        return *why = file.filename().string() + " is " + field("width") + " x " + field("height") + ", not " +
                      std::to_string(r.video[0]) + " x " + std::to_string(r.video[1]), false;
    if (!rate) return true;
    if (field("nb_read_packets") != std::to_string(r.movieFrames))
        return *why = file.filename().string() + " holds " + field("nb_read_packets") + " frames, not the project's " +
                      std::to_string(r.movieFrames), false;
    const std::string fps = field("r_frame_rate");
    const size_t slash = fps.find('/');
    const double probed = slash == std::string::npos ? 0 : std::atof(fps.c_str()) / std::atof(fps.c_str() + slash + 1);
    if (std::abs(probed - r.frameRate) > 0.01)
        return *why = file.filename().string() + " runs at " + fps + " frames per second, not " +
                      std::to_string(r.frameRate), false;
    return true;
}

// The export has ended once its progress box has gone from the window.
bool progressBoxGone(const Road& r, const Shot& during) {
    return waitUntil([&] { return changedPixels(during, r.settledShot(progressRect(r), 10000)) > int(during.px.size() / 4); },
                     60000);
}

fs::path exportedMovie(const Road& r) { return r.files / "road.mp4"; }

// MP4: the movie has the project's frames, size and rate, and its pictures show the flight.
bool exportWritesTheMp4(Road& r, std::string* why) {
    if (!exportThroughTheDialogs(r, VideoOutputFormat::Mp4, -1, exportedMovie(r), why)) return false;
    const Shot during = r.shot(progressRect(r));
    // The movie is renamed into place once it is whole: ffprobe reads it then.
    if (!waitUntil([&] { return probeMovie(exportedMovie(r)).stream("video") != nullptr; }, 600000))
        return *why = "no movie at " + exportedMovie(r).string() + " within ten minutes", false;
    if (!progressBoxGone(r, during)) return *why = "the export's progress box stayed after the movie was written", false;
    if (!probedAsTheProject(r, exportedMovie(r), true, why)) return false;
    return framesShowTheMovie(decodeFrames(exportedMovie(r), "rgb24", r.video[0], r.video[1]), why);
}

// PNG image sequence: one picture of the movie's size per frame, numbered from 1.
fs::path sequenceBase(const Road& r) { return r.files / "frames" / "road"; }
fs::path sequencePicture(const Road& r, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "road_%05d.png", number);
    return sequenceBase(r).parent_path() / name;
}
int picturesWritten(const Road& r) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sequenceBase(r).parent_path(), ec)) n += e.path().extension() == ".png";
    return n;
}

bool exportWritesThePngSequence(Road& r, std::string* why) {
    fs::create_directories(sequenceBase(r).parent_path());
    if (!exportThroughTheDialogs(r, VideoOutputFormat::ImageSequence, kPngImages, sequenceBase(r), why)) return false;
    const Shot during = r.shot(progressRect(r));
    if (!waitUntil([&] { return picturesWritten(r) >= r.movieFrames; }, 600000))
        return *why = std::to_string(picturesWritten(r)) + " pictures of " + std::to_string(r.movieFrames) +
                      " written within ten minutes", false;
    if (!progressBoxGone(r, during)) return *why = "the export's progress box stayed after the pictures were written", false;
    if (picturesWritten(r) != r.movieFrames || !fs::exists(sequencePicture(r, r.movieFrames)))
        return *why = std::to_string(picturesWritten(r)) + " pictures written, not one for each of the " +
                      std::to_string(r.movieFrames) + " frames numbered from 1", false;
    if (!probedAsTheProject(r, sequencePicture(r, 1), false, why)) return false;
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 1; k <= r.movieFrames; ++k) {
        auto one = decodeFrames(sequencePicture(r, k), "rgb24", r.video[0], r.video[1]);
        if (one.size() != 1) return *why = sequencePicture(r, k).filename().string() + " does not decode", false;
        frames.push_back(std::move(one[0]));
    }
    return framesShowTheMovie(frames, why);
}

// After the exports the Camera tab shows the camera track at the editor's frame again, as it did
// before them at the same frame (the key strip's step), not the pose of the last frame exported.
bool cameraTabAfterTheExports(Road& r, std::string* why) {
    if (!chooseCameraTab(r, why)) return false;
    const Shot now = r.settledShot(r.view());
    const int differ = changedPixels(r.cameraTabView, now);
    saveStepPicture(r, "camera_tab_after_exports");
    r.log += "    (the Camera tab's view after the exports: " + std::to_string(differ) + " of " +
             std::to_string(now.px.size()) + " pixels differ from the one before)\n";
    if (differ * 10 > int(now.px.size())) {
        saveStepPicture(r, "camera_tab_after_exports");
        return *why = "the Camera tab's view after the exports differs from the one before them in " +
                      std::to_string(differ) + " of " + std::to_string(now.px.size()) + " pixels", false;
    }
    return chooseTab(r, kRouteTab, why);
}

// After an export the object picker still shows the turning model in its view (not a piece of
// the globe), and Cancel closes it.
constexpr int kPickerCancelX = 769 + 46;

bool pickerAfterAnExportShowsTheModel(Road& r, std::string* why) {
    Rect d, preview;
    Shot under;
    if (!openPicker(r, false, &d, &preview, &under, why)) return false;
    auto likeTheModel = [&](const Shot& s) { return changedPixels(r.pickerPreview, s) * 2 <= int(s.px.size()); };
    if (!pickerViewComes(r, preview, under, likeTheModel, "the chosen model", why)) return false;
    saveStepPicture(r, "picker_after_export");
    if (!modelShown(r, preview, why)) return false;
    Shot gone;
    if (!closeDialog(r, d, d.x + kPickerCancelX, d.y + kPickerOkY, &gone))
        return *why = "Cancel did not close the object picker", false;
    return true;
}

// The head object page's picture box comes to show the chosen object. The page may first be drawn
// while the object is being loaded again (after the picker, after a start), so this waits for the
// picture rather than for a still box.
bool boxShowsTheChosenObject(Road& r, const char* when, std::string* why) {
    Shot box;
    const auto likeTheChosen = [&] {
        box = r.shot(headObjectBox(r));
        return changedPixels(r.headObjectBox, box) * 20 <= int(box.px.size());
    };
    if (waitUntil(likeTheChosen, 60000)) return true;
    saveStepPicture(r, std::string("box_") + when);
    return *why = std::string(when) + " the head object's picture box differs from the chosen object's in " +
                  std::to_string(changedPixels(r.headObjectBox, box)) + " pixels", false;
}

// Cancel in the picker leaves the chosen object in the head object page's picture box.
bool cancelKeepsTheHeadObject(Road& r, std::string* why) {
    return boxShowsTheChosenObject(r, "after Cancel", why);
}

// The Route tab again, as the program quits with it.
bool routeTabAgain(Road& r, std::string* why) { return chooseTab(r, kRouteTab, why); }

// Started again, the head object is back on its waypoint: its picture box shows it.
bool startAgainShowsTheHeadObject(Road& r, std::string* why) {
    if (!startAgainOpensTheProject(r, why)) return false;
    if (!chooseTab(r, kObjectsTab, why)) return false;
    r.clickControl(kHeadObjectPage);
    if (!boxShowsTheChosenObject(r, "after the start again", why)) return false;
    return chooseTab(r, kRouteTab, why);
}

// ---- Skin pictures where the user sees them ---------------------------------------------------

// How far a window pixel is from a skin piece's pixel (its first three bytes, in either order).
int distanceToPiece(uint32_t p, const uint8_t* piece) {
    const uint32_t rgb = uint32_t(piece[0]) << 16 | uint32_t(piece[1]) << 8 | piece[2];
    const uint32_t bgr = uint32_t(piece[2]) << 16 | uint32_t(piece[1]) << 8 | piece[0];
    return std::min(channelDistance(p, rgb), channelDistance(p, bgr));
}


// Pixels of a swatch-field button's icon place (columns 5 to 32 of its 37-pixel field) that
// differ from the skin's bare field: a button whose icon piece the skin lacks shows none.
int iconPixels(const Road& r, const Rect& button) {
    const Shot s = r.shot({button.x, button.y, 37, std::min(button.h, 32)});
    const uint8_t* bare = swatchFramePieces[0];
    int n = 0;
    for (int y = 2; y < s.r.h - 2; ++y)
        for (int x = 5; x < 33; ++x)
            n += distanceToPiece(s.at(button.x + x, button.y + y), bare + (size_t(y) * 37 + x) * 4) > 24;
    return n;
}

// The button's normal look (the pointer away from it) wears an icon.
bool wearsIcon(const Road& r, const Rect& button, const std::string& what, std::string* why) {
    pointerAway(r);
    r.settledShot(button);
    const int inked = iconPixels(r, button);
    if (inked < 30) return *why = what + " shows no icon (" + std::to_string(inked) + " pixels off the bare field)", false;
    return true;
}

// The travel page's switches of the current point (216) and the next point (227): 120 from the
// panel's left, on rows from 337 when the current point is a waypoint and from 365 when it is a
// stopover point (its timing rows come first).
constexpr uint32_t kPointKindSwitch = 216, kNextPointKindSwitch = 227;
Rect pointSwitch(const Road& r, uint32_t id, bool stopover) {
    const Rect c = r.controlRect(id);
    const int top = stopover ? 365 : 337;
    return {r.layout.sidePanel.x + 120, r.layout.sidePanel.y + top + (id == kNextPointKindSwitch ? 84 : 0), c.w, c.h};
}

// A switch clicked on and off again: both looks wear their icons, different ones; off again, it
// looks as it did before.
bool switchWearsBothIcons(Road& r, uint32_t id, const char* what, std::string* why) {
    const Rect off = pointSwitch(r, id, false);
    const Rect on = pointSwitch(r, id, id == kPointKindSwitch);   // the point became a stopover point
    if (!wearsIcon(r, off, std::string(what) + " (off)", why)) return false;
    const Shot offLook = r.settledShot(off);
    r.clickAt(off.x + off.w / 2, off.y + off.h / 2);
    if (!r.waitForChange(offLook, 10)) return *why = std::string(what) + " did not switch on", false;
    if (!wearsIcon(r, on, std::string(what) + " (on)", why)) return false;
    const Shot onLook = r.settledShot(on);
    if (changedPixelsIn(offLook, Shot{offLook.r, onLook.px}, {off.x + 5, off.y, 28, off.h}) < 30)
        return *why = std::string(what) + " wears the same icon on and off", false;
    r.clickAt(on.x + on.w / 2, on.y + on.h / 2);
    pointerAway(r);
    if (!waitUntil([&] { return changedPixels(offLook, r.shot(off)) == 0; }, 30000))
        return *why = std::string(what) + " did not come back to its first look when switched off", false;
    return true;
}

// The Route tab's buttons whose icons the skin once lacked: "Import GPS route" and both looks
// of the current and the next point's switches.
bool routeButtonsWearTheirIcons(Road& r, std::string* why) {
    if (!wearsIcon(r, r.controlRect(kImportGpsButton), "\"Import GPS route\"", why)) return false;
    return switchWearsBothIcons(r, kNextPointKindSwitch, "the next point's switch", why) &&
           switchWearsBothIcons(r, kPointKindSwitch, "the current point's switch", why);
}

// The head object page's "Select object" wears its icon.
bool selectObjectWearsItsIcon(Road& r, std::string* why) {
    if (!chooseTab(r, kObjectsTab, why)) return false;
    r.clickControl(kHeadObjectPage);
    r.settledShot(sidePanel(r));
    if (!wearsIcon(r, r.controlRect(kSelectHeadObject), "\"Select object\"", why)) return false;
    return chooseTab(r, kRouteTab, why);
}

// A camera key's cell in the key strip (not scrolled): its picture inside the frame's ring and
// the mark of its kind below it.
struct KeyCell {
    Rect frame, picture, mark;
};
// The strip lies in the timeline area of the Camera tab's layout: that tab's view takes the
// movie's shape, lower than the Route tab's for a movie wider than it, and the area comes up.
KeyCell keyCell(const Road& r, int key) {
    const int16_t tab = projectHeader.sidePanelTab;
    projectHeader.sidePanelTab = kTabCamera;
    const TimelineArea area = layoutForWindow(r.layout.windowWidth, r.layout.windowHeight, currentLayoutInputs()).timelineArea;
    projectHeader.sidePanelTab = tab;
    const int x0 = area.x + kKeyCellWidth * key, y0 = area.y;
    return {{x0 + 14, y0 + 64, 162, 110}, {x0 + 20, y0 + 70, 150, 80}, {x0 + 20, y0 + 156, 13, 13}};
}

// Pixels of a key's picture place that show the frame's own opaque pixels (the plain or the
// selected frame, whichever shows more) where the key's picture should be.
int framePixelsOverPicture(const Shot& s, const KeyCell& c) {
    int most = 0;
    for (const uint8_t* frame : {keyStripImages[3], keyStripImages[4]}) {
        int n = 0;
        for (int y = c.picture.y; y < c.picture.y + c.picture.h; ++y)
            for (int x = c.picture.x; x < c.picture.x + c.picture.w; ++x) {
                const uint8_t* f = frame + (size_t(y - c.frame.y) * c.frame.w + (x - c.frame.x)) * 4;
                n += f[3] > 200 && distanceToPiece(s.at(x, y), f) <= 8;
            }
        most = std::max(most, n);
    }
    return most;
}

// Pixels of a mark that stand out from the strip's bar beside it (the same row, left of the mark).
int markInk(const Road& r, const Rect& mark) {
    const Shot s = r.shot({mark.x - 3, mark.y, mark.w + 3, mark.h});
    int n = 0;
    for (int y = mark.y; y < mark.y + mark.h; ++y)
        for (int x = mark.x; x < mark.x + mark.w; ++x) n += channelDistance(s.at(x, y), s.at(mark.x - 3, y)) > 40;
    return n;
}

// The key strip of the camera track: each key's own picture of the globe shows through its
// frame (not the frame's own pixels, as a frame drawn opaque inside shows), and the keys wear
// the marks of their kinds as the saved track gives them (intro, outro, key and, beside the key
// mark, the sun of a key that sets it), each drawn, and marks of different kinds different pictures.
bool keyStripShowsPicturesAndMarks(Road& r, std::string* why) {
    if (!chooseCameraTab(r, why)) return false;
    r.settledShot(r.controlRect(kKeyStripArea), 300000);
    const int fit = (r.layout.bottomBar.width - 186) / kKeyCellWidth + 1;
    const int shown = std::min(int(r.keyMarks.size()), fit);
    if (shown < 2) return *why = "the key strip shows " + std::to_string(shown) + " keys, fewer than two", false;
    // The Camera tab's view at the editor's frame, before the exports.
    r.cameraTabView = r.settledShot(r.view());
    saveStepPicture(r, "camera_tab_before_exports");
    int fewest = 1 << 30;
    for (int k = 0; k < shown; ++k) {
        const KeyCell cell = keyCell(r, k);
        const Shot picture = r.shot(cell.picture);
        const int colours = distinctColours(picture, 256), hidden = framePixelsOverPicture(picture, cell);
        fewest = std::min(fewest, colours);
        if (colours < 160 || hidden * 10 > cell.picture.w * cell.picture.h)
            return *why = "key " + std::to_string(k + 1) + "'s cell shows " + std::to_string(colours) +
                          " colours inside its frame, " + std::to_string(hidden) + " pixels of them the frame's own", false;
    }
    const char* const kKinds[4] = {"intro", "outro", "key", "sun"};
    std::array<Shot, 4> looks;   // the first mark of each kind, moved to the first cell's place
    for (int k = 0; k < shown; ++k) {
        const Rect at = keyCell(r, k).mark;
        std::vector<std::pair<int, Rect>> marks = {{r.keyMarks[k], at}};
        if (r.keyMarks[k] == 2 && r.keySun[k]) marks.push_back({3, {at.x + 15, at.y, at.w, at.h}});
        for (const auto& [kind, where] : marks) {
            const std::string name = std::string("the ") + kKinds[kind] + " mark of key " + std::to_string(k + 1);
            if (markInk(r, where) < 12) return *why = name + " is not drawn", false;
            const Shot look{keyCell(r, 0).mark, r.shot(where).px};
            if (looks[kind].empty()) looks[kind] = look;
            for (int other = 0; other < 4; ++other)
                if (other != kind && !looks[other].empty() && changedPixels(looks[other], look) < 10)
                    return *why = name + " is the " + kKinds[other] + " mark's picture", false;
        }
    }
    std::string kinds;
    for (int kind = 0; kind < 4; ++kind)
        if (!looks[kind].empty()) kinds += std::string(" ") + kKinds[kind];
    r.log += "    (key strip: " + std::to_string(shown) + " keys, at least " + std::to_string(fewest) +
             " colours in each picture, marks:" + kinds + ")\n";
    return chooseTab(r, kRouteTab, why);
}

// ---- What a failed step leaves to read ---------------------------------------------------------

// The display's top-level windows: title, place and whether shown.
std::string windowsOnTheDisplay(const Road& r) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::string list;
    if (!XQueryTree(r.td.d, DefaultRootWindow(r.td.d), &root, &parent, &children, &count)) return list;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(r.td.d, children[i], &a) || a.map_state != IsViewable) continue;
        char* name = nullptr;
        const std::string title = XFetchName(r.td.d, children[i], &name) && name ? name : "";
        if (name) XFree(name);
        list += "  window \"" + title + "\" at " + std::to_string(a.x) + "," + std::to_string(a.y) + " " +
                std::to_string(a.width) + " x " + std::to_string(a.height) + "\n";
    }
    if (children) XFree(children);
    return list;
}

// How the program ended, when it has: its exit code or signal; empty while it runs.
std::string programEnded(Road& r) {
    int status = 0;
    if (r.pid <= 0) return "  (no program running)\n";
    if (waitpid(r.pid, &status, WNOHANG) != r.pid) return "";
    r.pid = -1;
    return WIFSIGNALED(status) ? "  the program ended on signal " + std::to_string(WTERMSIG(status)) + "\n"
                               : "  the program ended with exit code " + std::to_string(WEXITSTATUS(status)) + "\n";
}

// What each thread of a program that still runs stands in, as a debugger attached for a moment
// sees it: one line a thread, its innermost functions first, the main thread first. A step that
// waits in vain for a window or a picture then tells a hang (and where) from a slow machine.
// The debugger's whole answer goes to `whole`. Empty when no debugger can attach.
std::string programThreads(pid_t pid, const fs::path& whole) {
    if (pid <= 0) return "";
    const std::string command = "timeout 90 gdb -nx -batch -p " + std::to_string(pid) +
                                " -ex 'set pagination off' -ex 'thread apply all bt 14' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    std::ofstream(whole) << text;
    std::vector<std::string> threads;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Thread ", 0) == 0) {
            threads.push_back("  thread " + line.substr(7, line.find(' ', 7) - 7) + ":");
            continue;
        }
        if (threads.empty() || line.empty() || line[0] != '#') continue;
        // "#3  0x... in name (args) at file:line" or "#0  name (args) at ..."
        size_t at = line.find(" in ");
        at = at == std::string::npos ? line.find_first_not_of(' ', line.find(' ')) : at + 4;
        if (at == std::string::npos) continue;
        std::string name = line.substr(at, line.find(" (", at) - at);
        if (name.size() > 60) name = name.substr(0, 57) + "...";
        threads.back() += (threads.back().back() == ':' ? " " : " < ") + name;
    }
    // gdb lists the threads newest first: the main thread comes last.
    std::string out;
    for (auto t = threads.rbegin(); t != threads.rend(); ++t) out += *t + "\n";
    return out;
}

// Where the running program's project stands, as a save over its file tells: the current route,
// point and tab, and each point of the current route with its kind and its head object's kind.
std::string projectStateBySaving(Road& r) {
    std::error_code ec;
    if (r.pid <= 0 || !fs::exists(savedProject(r), ec)) return "  (no saved project to save over)\n";
    const auto before = fs::last_write_time(savedProject(r), ec);
    r.clickControl(kSaveButton);
    if (!waitUntil([&] { return fs::last_write_time(savedProject(r), ec) != before && !ec; }, 30000))
        return "  (Save wrote nothing within 30 s)\n";
    if (!readStoredProject(savedProject(r)).loaded) return "  (the project saved now does not load)\n";
    const int route = projectHeader.currentSlot;
    std::string s = "  saved now: tab " + std::to_string(projectHeader.sidePanelTab) + ", route " +
                    std::to_string(route + 1) + ", current point " +
                    std::to_string(route >= 0 && route < kRouteCount ? projectHeader.currentPoint[route] + 1 : 0) +
                    "; its points (kind/head object kind):";
    for (int i = 0; route >= 0 && route < kRouteCount && i < trackCount(route); ++i)
        if (const WaypointRecord* w = trackRecord(route, i))
            s += " " + std::to_string(i + 1) + ":" + std::to_string(w->pointKind) + "/" + std::to_string(w->headObjectKind);
    return s + "\n";
}

struct RoadStep {
    const char* name;
    const char* missing;   // not null: the step waits for behaviour not built yet (the reason)
    bool (*run)(Road& r, std::string* why);   // the user's action and what must follow
};

const RoadStep kRoad[] = {
    {"StartScreen", nullptr, startScreenShown},
    {"CreateNewProject", nullptr, newProjectOpensModeSelection},
    {"ModeAndSettingsDialogs", nullptr, modeAndSettingsGiveTheGlobe},
    {"ProjectSettingsNameTheOwnFormat", nullptr, projectSettingsNameTheOwnFormat},
    {"FourWaypointsOnTheGlobe", nullptr, fourWaypointsShowMarkersAndLine},
    {"RealtimePreviewLeavesTheLine", nullptr, realtimePreviewLeavesTheRouteLine},
    {"RouteButtonsWearTheirIcons", nullptr, routeButtonsWearTheirIcons},
    {"WheelAndDragMoveTheView", nullptr, wheelAndDragMoveTheView},
    {"KnobDragStoresItsValue", nullptr, knobDragStoresItsValue},
    {"SectionTimeTyped", nullptr, sectionTimeTyped},
    {"GpsImportBringsRouteIntoView", nullptr, gpsImportBringsTheRouteIntoView},
    {"ImportedSectionTimeTyped", nullptr, sectionTimeTyped},
    {"DamagedGpsFileChangesNothing", nullptr, damagedGpsFileChangesNothing},
    {"SaveWritesTheProject", nullptr, saveWritesTheProject},
    {"QuitWithinFiveSecondsOfYes", nullptr, quitEndsWithinFiveSecondsOfYes},
    {"StartAgainOpensTheProject", nullptr, startAgainOpensTheProject},
    {"UndoStepsBackAnEdit", nullptr, undoStepsBackAnEdit},
    {"RealtimePreviewPlays", nullptr, realtimePreviewPlays},
    {"RealtimePreviewCancelCloses", nullptr, realtimePreviewCancelCloses},
    {"PlaceFoundAndAddedAsWaypoint", nullptr, placeFoundAndAddedAsWaypoint},
    {"HeadObjectChosenInThePicker", nullptr, headObjectChosenInThePicker},
    {"SelectObjectWearsItsIcon", nullptr, selectObjectWearsItsIcon},
    {"CameraTrackFromTheProfile", nullptr, cameraTrackFromTheProfile},
    {"SaveKeepsHeadObjectAndTrack", nullptr, saveKeepsTheHeadObjectAndTheTrack},
    {"KeyStripPicturesAndMarks", nullptr, keyStripShowsPicturesAndMarks},
    {"ExportWritesTheMp4", nullptr, exportWritesTheMp4},
    {"ExportWritesThePngSequence", nullptr, exportWritesThePngSequence},
    {"CameraTabAfterTheExports", nullptr, cameraTabAfterTheExports},
    {"PickerAfterAnExport", nullptr, pickerAfterAnExportShowsTheModel},
    {"CancelKeepsTheHeadObject", nullptr, cancelKeepsTheHeadObject},
    {"RouteTabAgain", nullptr, routeTabAgain},
    {"QuitAgain", nullptr, quitEndsWithinFiveSecondsOfYes},
    {"StartAgainShowsTheHeadObject", nullptr, startAgainShowsTheHeadObject},
    {"KeyStripAfterTheStartAgain", nullptr, keyStripShowsPicturesAndMarks},
};

class MainRoad : public ::testing::TestWithParam<RoadStep> {
protected:
    static void SetUpTestSuite() {
        road = new Road;
        road->video = {kMovieWidth, kMovieHeight, 0};
        road->folder = fs::temp_directory_path() / ("kstroad-" + std::to_string(getpid()));
        fs::remove_all(road->folder);
        road->home = road->folder / "home";
        road->files = road->folder / "files";
        fs::create_directories(road->home);
        fs::create_directories(road->files);
        setenv("XDG_DATA_HOME", road->home.c_str(), 1);
        // The video output settings as a first start stores them.
        auto settings = std::make_unique<SettingsBlock>();
        setDefaultSettings(*settings, u"");
        road->movieFormat = settings->videoOutputFormat;
        road->imageType = settings->imageSequenceType;
        // The places the walk clicks come from the program's layout, which a first start makes
        // with the editor's view filling its space: a movie wider than 4:3 shows it.
        programSettings.maximumEditorView = settings->maximumEditorView;
    }
    static void TearDownTestSuite() {
        std::printf("The main road, step by step:\n%s", road->log.c_str());
        kst_test::stopProgram(&road->pid, &road->controls, road->folder);
        delete road;
        road = nullptr;
    }
};

TEST_P(MainRoad, Step) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_NE(road->td.d, nullptr);
    const RoadStep& step = GetParam();
    if (road->broken) GTEST_SKIP() << "an earlier step failed";
    if (step.missing) {
        road->log += std::string("  ") + step.name + ": skipped, " + step.missing + "\n";
        GTEST_SKIP() << step.missing;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    const bool ok = step.run(*road, &why);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[160];
    std::snprintf(line, sizeof line, "  %-28s %7.2f s %s\n", step.name, seconds, ok ? "" : "FAILED");
    road->log += line;
    if (const char* pictures = std::getenv("KST_ROAD_PICTURES"))   // each step's picture, for the user guide
        savePicture(*road, fs::path(pictures) / (std::to_string(++road->picturesSaved + 10) + "_" + step.name + ".ppm"));
    if (!ok) {
        road->broken = true;
        const char* pictures = std::getenv("KST_ROAD_PICTURES");
        const fs::path folder = pictures ? pictures : std::getenv("KST_BINARY_DIR");
        savePicture(*road, folder / (std::string(kWalkName) + "_" + step.name + ".ppm"));
        savePicture(*road, folder / (std::string(kWalkName) + "_" + step.name + "_screen.ppm"), DefaultRootWindow(road->td.d));
        const std::string windows = windowsOnTheDisplay(*road), ended = programEnded(*road);
        const std::string threads =
            ended.empty() ? programThreads(road->pid, folder / (std::string(kWalkName) + "_" + step.name + "_threads.txt"))
                          : "";
        const std::string state = ended.empty() ? projectStateBySaving(*road) : ended;
        // The end of the program's standard error: a sanitizer's report comes last.
        const std::string err = kst_test::readText(road->folder / "stderr.txt");
        FAIL() << step.name << ": " << why << "\nthe program's threads:\n" << threads << "on the display:\n" << windows << state
               << "program's standard error (its end):\n" << err.substr(err.size() > 6000 ? err.size() - 6000 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, MainRoad, ::testing::ValuesIn(kRoad),
                         [](const auto& info) { return std::to_string(info.index + 10) + "_" + info.param.name; });

}  // namespace
}  // namespace kst_road
