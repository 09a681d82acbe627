/*
 * Stands in for the services that the project files call: each fake appends a "name(args)" line to
 * one shared log, so a test can check which calls were made and in what order, and some answer
 * with values the test has put in that log. installFakeFileServices has to run first, because
 * projectLog() and the object numbering rest on the state it sets. It overrides single entries in
 * the tables the project fakes have just installed and leaves the others working. TempDataFolder
 * and the byte helpers give the same tests real files in a folder of their own.
 */
#include "file_fakes.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "files/message_boxes.h"
#include "platform/platform.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"

static FileServiceLog gFileLog;
// Null until installFakeFileServices has run; projectLog() dereferences it without a check.
static ServiceLog* gProjectLog = nullptr;
static int gNextObject = 1;

// Matches from the start of each logged line, so "pickFile(1,572," counts those calls whatever
// path follows. An empty prefix counts every call.
int FileServiceLog::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

ServiceLog& projectLog() { return *gProjectLog; }

static void log(const std::string& s) { gFileLog.calls.push_back(s); }
// Turns the address back into a slot number by its distance in ints from the start of
// fakeSceneObjects, so the object must lie in that array.
static int objectIndex(KST::Object* o) { return int(reinterpret_cast<int*>(o) - fakeSceneObjects); }
// Hands out slots 1 to 63 and then starts again at 1, so the 64th object shares its slot, and its
// number in the log, with the first.
static KST::Object* nextObject() {
    if (gNextObject >= 64) gNextObject = 1;
    return fakeObject(gNextObject++);
}

FileServiceLog& installFakeFileServices() {
    // Must come before projectServices(), globeObjectServices() and globeViewServices() are read
    // below, since those copies are meant to start from the project fakes.
    gProjectLog = &installFakeServices();
    // Assigns into the same object, so references returned by an earlier install stay valid and
    // see the cleared log.
    gFileLog = FileServiceLog{};
    gNextObject = 1;
    ProjectFileServices s{};
    s.pickFile = [](int mode, int filter, char16_t* path, size_t capacity) {
        // Logged before the path is overwritten, so the line shows the name the caller proposed.
        // On cancel the caller's buffer stays as it was.
        log("pickFile(" + std::to_string(mode) + "," + std::to_string(filter) + "," + utf16ToUtf8(path) + ")");
        if (gFileLog.pickCancels) return false;
        copyText16(path, capacity, gFileLog.pickedPath);
        return true;
    };
    s.selectRadioButton = [](int id) { log("selectRadioButton(" + std::to_string(id) + ")"); };
    s.renderFrame = [] { log("renderFrame"); };
    s.setObjectLoadErrorsMuted = [](uint8_t m) { log("muted(" + std::to_string(m) + ")"); };
    s.relinkPoolObject = [](PoolObjectRecord* r) { log("relink(" + utf16ToUtf8(r->objectFolder) + ")"); };
    s.deleteAllRouteObjects = [] { log("deleteAllRouteObjects"); };
    s.rebuildAllRouteObjects = [] { log("rebuildAllRouteObjects"); };
    s.resetAttributeCopyWaypoint = [](const WaypointRecord& r) {
        log("resetAttributeCopyWaypoint(" + std::to_string(r.legDuration) + ")");
    };
    s.setFrameCopySuppressed = [](bool on) { log(std::string("frameCopySuppressed(") + (on ? "1" : "0") + ")"); };
    s.requestFullRedraw = [] { log("requestFullRedraw"); };
    s.setRealtimePanelFrame = [](int f) { log("realtimePanelFrame(" + std::to_string(f) + ")"); };
    s.layoutEditor = [](int w, int h) { log("layoutEditor(" + std::to_string(w) + "," + std::to_string(h) + ")"); };
    s.repaintEditor = [] { log("repaintEditor"); };
    s.restorePreviewViewport = [] { log("restorePreviewViewport"); };
    s.drawWholeRouteLine = [](int r, double t) {
        log("drawWholeRouteLine(" + std::to_string(r) + "," + std::to_string(int(t)) + ")");
    };
    s.setRefreshCountdown = [](int n) { log("refreshCountdown(" + std::to_string(n) + ")"); };
    s.storeMapSettingsCopy = [] { log("storeMapSettingsCopy"); };
    s.mapSettingsChanged = [] {
        // The answer is looked up at the time of the call, so a test can change it after
        // installing.
        log("mapSettingsChanged");
        return gFileLog.mapSettingsDiffer;
    };
    s.removeMapLayers = [] { log("removeMapLayers"); };
    s.setupMapLayers = [] { log("setupMapLayers"); };
    setProjectFileServices(s);
    ProjectServices ps = projectServices();
    ps.invalidateAllRouteGeometry = [] { log("invalidateAllRouteGeometry"); };
    ps.applyCloudTexture = [] { log("applyCloudTexture"); };
    setProjectServices(ps);
    // The loaded project's scene objects; destroying them stays the project fakes'.
    GlobeObjectServices objects = globeObjectServices();
    objects.setTextFont = [](KST::Object* o, const char* path) {
        gFileLog.fonts.push_back(path);
        log("setTextFont(" + std::to_string(objectIndex(o)) + ")");
    };
    objects.loadPoolObject = [](const PoolObjectRecord* r, int screenFixed) -> KST::Object* {
        log("loadPoolObject(" + utf16ToUtf8(r->objectFolder) + "," + std::to_string(screenFixed) + ")");
        // A failed load is still logged but takes no slot, so the numbers of later objects don't
        // shift.
        if (gFileLog.missingModels.count(r->objectFolder)) return nullptr;
        return nextObject();
    };
    objects.createImage = [](const char16_t* path, int onGlobe) -> KST::Object* {
        log("createImage(" + std::to_string(onGlobe) + "," + utf16ToUtf8(path) + ")");
        if (gFileLog.missingPictures.count(path)) return nullptr;
        return nextObject();
    };
    objects.createText = [](int onGlobe) {
        log("createText(" + std::to_string(onGlobe) + ")");
        return nextObject();
    };
    // Goes to texts only, so its order relative to the logged calls can't be tested.
    objects.setText = [](KST::Object*, const char16_t* t) { gFileLog.texts.push_back(t); };
    objects.setDepthTest = [](KST::Object*, int on) { log(std::string("setDepthTest(") + (on ? "1" : "0") + ")"); };
    objects.setCharacterSize = [](KST::Object*, double size) {
        log("setCharacterSize(" + std::to_string(int(size)) + ")");
    };
    objects.addObject = [](KST::Object* o) { log("addObject(" + std::to_string(objectIndex(o)) + ")"); };
    setGlobeObjectServices(objects);
    // The load's progress box, logged by the UI text of its title.
    MessageBoxServices boxes{};
    boxes.openProgressBox = [](const char16_t* title, int) {
        // Finds the id by comparing texts, the lowest match winning; 2000 in the log means that no
        // id below it has this title.
        int id = 0;
        while (id < 2000 && uiText(id) != title) ++id;
        log("openProgressRequester(" + std::to_string(id) + ")");
        return gFileLog.progressOpens;
    };
    boxes.updateProgressBox = [](double p) {
        log("progress(" + std::to_string(int(p)) + ")");
        return 0;
    };
    boxes.closeProgressBox = [](int how) { log("closeProgressRequester(" + std::to_string(how) + ")"); };
    setMessageBoxServices(boxes);
    GlobeViewServices view = globeViewServices();   // the project fakes' selection entries kept
    view.setCameraViewpoint = [](const double*, int reset) {
        log("setCameraViewpoint(" + std::to_string(reset) + ")");
    };
    setGlobeViewServices(view);
    return gFileLog;
}

TempDataFolder::TempDataFolder() {
    static int serial = 0;
    // The process id separates test programs running side by side, the serial separates folders
    // within one program.
    root_ = std::filesystem::temp_directory_path() /
            ("kst_files_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    std::filesystem::create_directories(data());
}

TempDataFolder::~TempDataFolder() {
    unsetenv("XDG_DATA_HOME");
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as this returns.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::u16string u16(const std::filesystem::path& p) { return utf8ToUtf16(p.string()); }
