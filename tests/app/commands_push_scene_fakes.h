// commands_push_scene_fakes.h: the push harness with a fake scene (objects
// that load, fail or are removed, each with its own address), scripted object
// picker, colour requester, picture chooser, photo positions and progress box,
// and the side-panel controls these commands read (choices, toggles, knobs,
// value fields) added on demand.
//
//   SceneHarness h;
//   h.pickerAnswers.push_back({PickerAccepted | PickerObjectChanged, u"Lion"});
//   h.push(901);
//   EXPECT_EQ(h.onGlobe(), 1);
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "commands_push_fakes.h"
#include "catalogue/catalogue.h"
#include "editor/scene_edit_services.h"
#include "files/message_boxes.h"
#include "scene/catalogue/catalogue_ui.h"

// Extends PushHarness with a fake scene and scripted dialogs, put into the service tables that
// commands call. The constructor publishes the harness through scene() and installs lambdas
// without captures, which reach its members through s(). A test queues answers or sets failure
// counters, adds the controls and records it needs, pushes a button, and reads back the log, live,
// progress or fieldTexts. A scene object is the address of its name in made, so such pointers die
// with the harness, and the destructor clears the global nodes that hold them. Only one harness
// may exist at a time.
class SceneHarness : public PushHarness {
public:
    // ---- The fake scene -----------------------------------------------------------------------
    // Every object made by a factory: its address stands for the scene object, the text for its origin.
    std::deque<std::u16string> made;
    std::set<KST::Object*> live;          // added to the globe and not removed
    int destroyed = 0;
    int failLoads = 0;                    // the next n loadPoolObject calls fail
    int failPictures = 0;                 // the next n createImage calls fail
    // Unlike the two counters above, this makes createText fail on each call until it is cleared.
    bool failTexts = false;
    double radius = 7.0;                  // the loaded models' bounding radius

    // ---- Scripted dialogs ---------------------------------------------------------------------
    struct PickerAnswer {
        int result;                       // PickerResult bits, 0 cancelled
        std::u16string folder;            // the object chosen (its folder name), empty: unchanged
    };
    std::deque<PickerAnswer> pickerAnswers;          // empty: cancelled
    std::vector<int> pickerModes;
    std::deque<uint32_t> colours;                    // the colour requester's answers; empty: cancelled
    std::deque<std::u16string> pictures;             // the file chooser's answers; empty: cancelled
    std::u16string pickerStartFolder;                // the path the file chooser was opened with
    std::map<std::u16string, std::pair<double, double>> photoPositions;   // EXIF longitude, latitude
    std::vector<float> progress;                     // every update of the progress box
    int progressOpen = 0;                            // open boxes
    PoolObjectRecord catalogue{};                    // the catalogue panel's record
    int32_t realSize = 0;                            // the panel's "Original size"
    std::map<uint32_t, std::u16string> fieldTexts;   // texts written into value fields

    // The two tables are copied before installSceneFakes() changes them, and scene() is set first
    // because the fakes depend on it when they run.
    SceneHarness() : keptSceneEdit_(sceneEditServices()), keptBoxes_(messageBoxServices()) {
        scene() = this;
        installSceneFakes();
    }
    ~SceneHarness() {
        // These globals hold addresses inside made, which is destroyed after this body has run, so
        // they must be emptied here.
        for (KST::Object*& o : FreeObjectSceneNodes) o = nullptr;
        for (KST::Object*& o : FreeTextSceneNodes) o = nullptr;
        for (KST::Object*& o : stopoverObjectNodes) o = nullptr;
        for (KST::Object*& o : headObjectNodes) o = nullptr;
        projectHeader.freeObjectCount = projectHeader.freeTextCount = 0;
        panelCommandServices = PanelCommandServices();
        setValueEntryServices(ValueEntryServices());
        setSceneEditServices(keptSceneEdit_);
        setMessageBoxServices(keptBoxes_);
        scene() = nullptr;
    }

    // A function-local static, so the header needs no definition in a source file and the tests
    // that include it share one pointer.
    static SceneHarness*& scene() {
        static SceneHarness* s = nullptr;
        return s;
    }
    static SceneHarness& s() { return *scene(); }

    // Appending to a deque leaves its other elements in place, so addresses handed out earlier
    // stay valid; a vector would move the strings when it grows. Two objects with the same name
    // still differ by address.
    KST::Object* make(const std::u16string& what) {
        made.push_back(what);
        return reinterpret_cast<KST::Object*>(&made.back());
    }
    // Reads the string behind the address, so it works only on pointers that came from make() of a
    // harness still alive.
    static std::u16string nameOf(const KST::Object* o) { return *reinterpret_cast<const std::u16string*>(o); }
    int onGlobe() const { return int(live.size()); }

    // ---- Controls --------------------------------------------------------------------------------
    int32_t nextY = 40;
    // Adding 22 to nextY for a control 20 high keeps the controls from overlapping: the first
    // lands at y = 62, the next at 84. toggle() and knob() take their places from the same
    // counter.
    void choice(uint32_t id, int32_t value, int32_t entries = 64) {
        addChoiceButton(mainControls, kWidth - 120, nextY += 22, 100, 20, 0, id, value, entries, 1, nullptr, nullptr,
                        nullptr, nullptr, nullptr, 0, nullptr);
    }
    void toggle(uint32_t id, int32_t on) {
        addToggle(mainControls, kWidth - 120, nextY += 22, 20, 20, 0, id, on, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr);
    }
    void knob(uint32_t id, int32_t minimum, int32_t maximum, int32_t value) {
        addKnob(mainControls, kWidth - 120, nextY += 22, 20, 20, 0, id, minimum, maximum, value, 1, 0, nullptr,
                nullptr, nullptr, nullptr, nullptr);
    }
    int32_t knobValue(uint32_t id) const {
        const int32_t k = findControl(mainControls, id);
        return k >= 0 ? mainControls->items[k].value : -1;
    }

    // Free objects and texts already in the project, each with its own scene object.
    void addFreeObjects(int n, int kind = 0) {
        ProjectHeader& h = projectHeader;
        // Appends after the records already there, so calls add up: 2 and then 1 from an empty
        // project fill records 0 to 2 and leave 2 as the current one.
        for (int i = 0; i < n; ++i) {
            const int k = h.freeObjectCount++;
            FreeObjectRecord& r = freeObjectRecords[k];
            r = FreeObjectRecord{};
            r.objectKind = uint8_t(kind);
            PoolObjectRecord& pool = recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord);
            const std::u16string name = u"object " + utf8ToUtf16(std::to_string(k));
            copyText16(pool.objectFolder, 32, name.c_str());
            copyText16(pool.displayName, 32, name.c_str());
            if (kind == 1) copyText16(&recordField<char16_t>(r, 24), 260, name.c_str());   // the picture's path
            recordField<int32_t>(r, kFreeObjectLinkSerial) = -1;
            FreeObjectSceneNodes[k] = make(name);
            // Counts as on the globe already, so removing it through the fake raises destroyed.
            live.insert(FreeObjectSceneNodes[k]);
        }
        h.currentFreeObject = int16_t(h.freeObjectCount - 1);
    }
    void addFreeTexts(int n) {
        ProjectHeader& h = projectHeader;
        for (int i = 0; i < n; ++i) {
            const int k = h.freeTextCount++;
            FreeTextRecord& t = freeTextRecords[k];
            t = FreeTextRecord{};
            const std::u16string name = u"text " + utf8ToUtf16(std::to_string(k));
            copyText16(&recordField<char16_t>(t, 64), 41, name.c_str());
            recordField<int32_t>(t, kFreeTextLinkSerial) = -1;
            FreeTextSceneNodes[k] = make(name);
            live.insert(FreeTextSceneNodes[k]);
        }
        h.currentFreeText = int16_t(h.freeTextCount - 1);
    }

private:
    // The tables some fakes go into, as they were before (their fakes end with the harness).
    SceneEditServices keptSceneEdit_;
    MessageBoxServices keptBoxes_;

    // Logs before it looks at failLoads, so failed attempts appear in the log too. With failLoads
    // = 2 the first two calls return null and the third makes an object.
    static KST::Object* load(const PoolObjectRecord* record) {
        s().log("loadPoolObject");
        if (s().failLoads > 0) {
            --s().failLoads;
            return nullptr;
        }
        return s().make(record ? std::u16string(record->objectFolder) : u"");
    }
    static void remove(KST::Object* o) {
        s().log("removeObject");
        // erase() gives 1 for a live object and 0 otherwise, so removing one twice, or one that
        // was never added, is logged but not counted in destroyed.
        if (s().live.erase(o)) ++s().destroyed;
    }

    void installSceneFakes() {
        // Starts from the table in force and replaces chosen entries, so the others keep what they
        // had.
        GlobeObjectServices objects = globeObjectServices();
        objects.clearLoadErrorSuppression = [] { s().log("clearLoadErrorSuppression"); };
        objects.loadPoolObject = [](const PoolObjectRecord* r, int) { return load(r); };
        objects.boundingRadius = [](KST::Object*) { return s().radius; };
        objects.createImage = [](const char16_t* path, int) -> KST::Object* {
            s().log("createImage");
            if (s().failPictures > 0) {
                --s().failPictures;
                return nullptr;
            }
            // Made but not yet on the globe: live grows when the command calls addObject.
            return s().make(path);
        };
        objects.createText = [](int withEarth) -> KST::Object* {
            s().log(withEarth ? "createText(globe)" : "createText(screen)");
            return s().failTexts ? nullptr : s().make(u"text");
        };
        objects.addObject = [](KST::Object* o) {
            s().log("addObject");
            s().live.insert(o);
        };
        objects.setText = [](KST::Object*, const char16_t*) { s().log("setText"); };
        objects.setCharacterSize = [](KST::Object*, double) { s().log("setCharacterSize"); };
        objects.setDepthTest = [](KST::Object*, int) { s().log("setDepthTest"); };
        objects.destroySceneObject = remove;
        setGlobeObjectServices(objects);

        SceneEditServices edit = sceneEditServices();
        // Hands out the member's address, so a test fills catalogue directly and sees what a
        // command writes there.
        edit.catalogueSelection = [] { return &s().catalogue; };
        setSceneEditServices(edit);

        ProjectServices ps = projectServices();
        ps.clearCurve = [](KST::Itinerary*) { s().log("clearCurve"); };
        ps.invalidateRouteGeometry = [] { s().log("invalidateRouteGeometry"); };
        setProjectServices(ps);

        // Built from an empty table rather than a copy, so entries not set below do not carry over
        // an earlier service.
        ValueEntryServices e{};
        e.objectPicker = [](PoolObjectRecord* record, int mode, int, int, double, double) {
            s().log("objectPicker");
            s().pickerModes.push_back(mode);
            if (s().pickerAnswers.empty()) return 0;
            const PickerAnswer a = s().pickerAnswers.front();
            s().pickerAnswers.pop_front();
            // An accepted answer without a folder leaves the caller's record as it was; with one,
            // only the folder name is written, not the display name.
            if (!a.folder.empty()) copyText16(record->objectFolder, 32, a.folder.c_str());
            return a.result;
        };
        e.suspendEditorView = [] { s().log("suspendEditorView"); };
        e.resumeEditorView = [] { s().log("resumeEditorView"); };
        e.catalogueRealSize = &realSize;
        e.textShown = [](uint32_t id, const char16_t* text) { s().fieldTexts[id] = text; };
        setValueEntryServices(e);

        // A reference, so these entries take effect at once, without a setter call as for the
        // copied tables.
        PushServices& push = pushServices;
        push.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
            s().log("pickFile");
            // path carries the start folder in and the chosen file out, so it must be saved before
            // it is overwritten.
            s().pickerStartFolder = path;
            if (s().pictures.empty()) return 0;
            copyText16(path, kFileNameUnits, s().pictures.front().c_str());
            s().pictures.pop_front();
            return 1;
        };
        push.readPhotoGpsPosition = [](const char16_t* path, double* lon, double* lat) {
            auto it = s().photoPositions.find(path);
            // Without an entry for this exact path there is no position, and lon and lat stay
            // untouched.
            if (it == s().photoPositions.end()) return false;
            *lon = it->second.first, *lat = it->second.second;
            return true;
        };
        push.recallFreeObjectSettings = [] { s().log("recallFreeObjectSettings"); };
        push.recallFreeTextSettings = [] { s().log("recallFreeTextSettings"); };
        push.recallStopoverObjectSettings = [] { s().log("recallStopoverObjectSettings"); };
        push.recallWaypointSettings = [] { s().log("recallWaypointSettings"); };
        MessageBoxServices boxes = messageBoxServices();
        boxes.openProgressBox = [](const char16_t*, int) {
            ++s().progressOpen;
            return 0;
        };
        boxes.updateProgressBox = [](double percent) {
            s().progress.push_back(float(percent));
            return 0;
        };
        boxes.closeProgressBox = [](int) { --s().progressOpen; };
        boxes.colorRequester = [](uint8_t* colour, int, int, int) {
            s().log("colorRequester");
            // Here 1 is the cancelled answer and 0 the accepted one, the opposite of the file
            // chooser above.
            if (s().colours.empty()) return 1;   // Cancel
            const uint32_t c = s().colours.front();
            s().colours.pop_front();
            // Copies four bytes in memory order: on a little-endian machine 0x11223344 arrives as
            // 44 33 22 11.
            std::memcpy(colour, &c, 4);
            return 0;
        };
        setMessageBoxServices(boxes);
    }
};
