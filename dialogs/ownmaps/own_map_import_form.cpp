// The form "Select your own map" (the source raster, the cache folder, the
// map's name) and the importer run with the program's own requesters: Yes/No
// questions, warnings with GDAL's words, progress boxes, a 3D frame after
// each tile row and the georeference dialog.
//
// Sections: the importer's dialogs, the form.
#include "dialogs/ownmaps/own_map_import_ui.h"

#include "dialogs/ownmaps/map_manager.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"

#include <algorithm>
#include <string>

// The form calls through these pointers and tests them for null first: a missing picker counts as
// cancelled, a missing importer as a failed import.
OwnMapFormServices ownMapFormServices{pickFile, OwnMapImporter};

// ---- The importer's dialogs -------------------------------------------------------------

namespace {

// Answers the importer's callbacks with the program's dialogs. One object serves one import; it
// keeps the area size that the requesters are given, and whether a progress box is open.
class ProgramImportUi : public ImportUi {
public:
    ProgramImportUi(int32_t areaWidth, int32_t areaHeight) : areaWidth_(areaWidth), areaHeight_(areaHeight) {}
    bool ask(int32_t textId) override {
        // An existing map name is asked about as a warning, other questions as information. Only
        // requester result 1 counts as Yes; any other result is a No to the importer.
        const int32_t kind = textId == kTextMapNameExists ? kMessageWarning : kMessageInformation;
        return MessageRequester(uiText(UiTextId(textId)), kind | kMessageTwoButtons | kMessageYesNo, areaWidth_,
                                areaHeight_) == 1;
    }
    void warn(int32_t textId, const std::string& detail) override {
        // Text id 0 means that there is no text of the program's own. The line break is added only
        // between two parts, so a detail alone is shown without an empty first line.
        std::u16string text = textId ? uiText(UiTextId(textId)) : u"";
        if (!detail.empty()) text += (text.empty() ? u"" : u"\n") + utf8ToUtf16(detail);
        MessageRequester(text.c_str(), kMessageWarning | kMessageOk, areaWidth_, areaHeight_);
    }
    void progressOpen(int32_t titleTextId) override {
        // Result 0 means the box is there. If it could not be opened, the later progress calls do
        // nothing and the import runs on without a box.
        open_ = openProgressRequester(uiText(UiTextId(titleTextId)), 0, areaWidth_, areaHeight_) == 0;
    }
    void progress(int32_t percent) override {
        if (open_) updateProgressRequester(float(percent));
    }
    void progressClose() override {
        if (open_) closeProgressRequester(0);
        // Cleared so that a second close does not reach the requester again.
        open_ = false;
    }
    void renderFrame() override {
        // The host may have no frame function set; the import then goes on without drawing.
        if (dialogHost.renderDueFrame) dialogHost.renderDueFrame();
    }
    int32_t georeference(MapPlacement& placement, int32_t areaWidth, int32_t areaHeight, int32_t mode) override {
        return GeoreferenceDialog(placement, areaWidth, areaHeight, mode);
    }
    // The project's flat-map extent (with its scale of 80) and edges in degrees.
    void flatMapPlaced(const FlatMapImport& flat) override {
        // Writes into the global project as soon as the importer calls it, without waiting for Ok
        // in the selection dialog.
        ProjectHeader& h = projectHeader;
        std::copy(flat.extent, flat.extent + 4, h.flatMapExtent);
        h.flatMapScale = 80.0;
        // The bounds come in the order west, south, east, north.
        h.flatMapWest = flat.geoBounds[0];
        h.flatMapSouth = flat.geoBounds[1];
        h.flatMapEast = flat.geoBounds[2];
        h.flatMapNorth = flat.geoBounds[3];
        h.flatMapMercator = flat.mercator;
    }

private:
    int32_t areaWidth_, areaHeight_;
    bool open_ = false;
};

}  // namespace

int32_t OwnMapImporter(const char16_t* sourcePath, const char16_t* cacheFolder, const char16_t* mapName,
                       int32_t areaWidth, int32_t areaHeight, uint8_t landMask) {
    // Null strings become empty ones, so the importer always gets real strings.
    OwnMapImportRequest request;
    request.sourcePath = sourcePath ? sourcePath : u"";
    request.cacheFolder = cacheFolder ? cacheFolder : u"";
    request.mapName = mapName ? mapName : u"";
    request.areaWidth = areaWidth;
    request.areaHeight = areaHeight;
    request.landMask = landMask != 0;
    // Whether a flat map is made comes from a global and not from an argument, so it has to be set
    // before the import starts.
    request.flatMap = importAsFlatMap != 0;
    char16_t dataFolder[kSettingsPathCapacity] = {};
    // When the folder cannot be read, the request keeps its initial dataFolder.
    if (readDataBaseDir(dataFolder, kSettingsPathCapacity) == RegistryStatus::ok) request.dataFolder = dataFolder;
    // A quality of 0 or less counts as not set and gives 85.
    request.jpegQuality = programSettings.jpegQuality > 0 ? programSettings.jpegQuality : 85;
    ProgramImportUi ui(areaWidth, areaHeight);
    return importOwnMap(request, ui);
}

// ---- The form ----------------------------------------------------------------------------------

namespace {

// These ids tie the steps together: buildShowing creates controls under them, redrawField finds
// them again, and the event handler decides by them. Each must stay unique within the form.
enum : uint32_t {
    kOkId = 100, kCancelId = 101, kTitleId = 102, kPathId = 103, kPickPathId = 104, kCacheId = 105,
    kPickCacheId = 106, kNameId = 107, kPathLabel = 1100, kCacheLabel = 1101, kNameLabel = 1102,
};
constexpr UiTextId kTextSelectOwnMap = 660, kTextPathOfMap = 661, kTextCacheFolder = 662, kTextMapNameForList = 663,
                   kTextFillAllFields = 476, kTextImages = 569;
constexpr int32_t kFormWidth = 433, kFormHeight = 258;
// The file and folder buttons' icon: normal, hover, pressed from this member of iconButtonIcons28x24.
constexpr int32_t kFolderIcon = 21;
constexpr char16_t kImagePatterns[] =
    u"*.bmp;*.jpg;*.pcd;*.pcx;*.png;*.pbm;*.ppm;*.pgm;*.psd;*.sgi;*.tga;*.tif;*.tiff;*.webp";

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Cuts a path after its last separator (nothing when it has none).
void cutToFolder(char16_t* path) {
    // The cut lies one past the separator, which therefore stays: "maps\a.png" becomes "maps\".
    // Without a separator it remains 0 and the text becomes empty.
    int32_t cut = 0;
    for (int32_t i = 0; path[i]; ++i)
        if (isSeparator(path[i])) cut = i + 1;
    path[cut] = 0;
}

// Text that is too long is cut to capacity - 1 units, so the terminator always fits; capacity must
// be at least 1.
void copyInto(char16_t* to, size_t capacity, const char16_t* from) {
    size_t n = 0;
    for (; from[n] && n + 1 < capacity; ++n) to[n] = from[n];
    to[n] = 0;
}

// The file dialog from the folder of `path`; a chosen file replaces the path
// and names the map. false when cancelled.
bool chooseSource(GuiWindow* window, char16_t* path) {
    // The dialog works on its own buffer, so cancelling leaves the caller's path as it was.
    static char16_t picked[kFileNameUnits];
    copyInto(picked, kFileNameUnits, path);
    cutToFolder(picked);
    std::u16string filter = uiText(kTextImages);
    // The filter is a description, a zero, the patterns, a zero, and one more zero as the end of
    // the list. They are appended as single characters because appending a literal stops at its
    // first zero.
    filter += u'\0';
    filter += kImagePatterns;
    filter += u'\0';
    filter += u'\0';
    int32_t index = 1;
    if (!ownMapFormServices.pickFileOverForm || ownMapFormServices.pickFileOverForm(window, picked, filter.c_str(), kPickFileOpen, &index) == 0)
        return false;
    // The path is updated first because the map's name is taken from it in the next step,
    // replacing whatever name was there.
    copyInto(path, kSettingsPathCapacity, picked);
    mapNameFromPath(importedMapName, path);
    return true;
}

bool chooseCacheFolder(GuiWindow* window, char16_t* folder) {
    static char16_t picked[kFileNameUnits];
    // Unlike chooseSource this keeps the whole text, since it names a folder already.
    copyInto(picked, kFileNameUnits, folder);
    int32_t index = 1;
    if (!ownMapFormServices.pickFileOverForm || ownMapFormServices.pickFileOverForm(window, picked, u"Choose folder\0\0", kPickFileFolder, &index) == 0)
        return false;
    // Measures the text so that trailing separators can be dropped: "maps\\" with two of them
    // becomes "maps". At least one character stays, so a lone "\" survives. endWithSeparator puts
    // one back before the import.
    size_t n = 0;
    while (picked[n]) ++n;
    while (n > 1 && isSeparator(picked[n - 1])) picked[--n] = 0;
    copyInto(folder, kSettingsPathCapacity, picked);
    return true;
}

void redrawField(DialogFrame& frame, uint32_t id) {
    // Looked up by id each time, since positions belong to the list of the current showing; a
    // field that is not found is skipped.
    const int32_t i = findControl(frame.controls(), id);
    if (i >= 0) drawControl(frame.window(), frame.controls()->items, i);
}

// Adds the form's controls and paints it; the frame box only at the first showing.
void buildShowing(DialogFrame& frame, bool first) {
    ControlList* list = frame.controls();
    const uint8_t* fill = dialogSkin.insetFill;
    // Packs the skin's three bytes with the first one highest: 16, 32, 48 gives 0x102030.
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    // The fields get the global buffers themselves and the event handler reads those same buffers,
    // so texts need no copying back and are still there when the form is built again.
    auto field = [&](int32_t y, int32_t w, uint32_t id, char16_t* text, int32_t capacity) {
        addTextField(list, frame.x() + 26, frame.y() + y, w, 16, kControlAlignLeft, id, text, capacity,
                     dialogSkin.fonts[0], 0x202020, fillColour, dialogSkin.insetFramePieces, 8);
    };
    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    frame.addLabel(20, 45, 262, 19, kControlAlignLeft, kPathLabel);
    field(71, 355, kPathId, programSettings.mapsFolder, int32_t(kSettingsPathCapacity));
    frame.addButton(384, 65, 28, 24, kPickPathId);
    frame.addLabel(20, 101, 262, 19, kControlAlignLeft, kCacheLabel);
    field(127, 355, kCacheId, programSettings.mapCacheFolder, int32_t(kSettingsPathCapacity));
    frame.addButton(384, 121, 28, 24, kPickCacheId);
    frame.addLabel(20, 157, 262, 19, kControlAlignLeft, kNameLabel);
    field(183, 386, kNameId, importedMapName, kImportedMapNameCapacity);
    frame.addButton(227, 213, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(321, 213, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    frame.showControls({kOkId, kCancelId, kPickPathId, kPickCacheId, kPathId, kCacheId, kNameId});
    // The file and folder buttons: one folder icon, each a single button.
    for (uint32_t id : {kPickPathId, kPickCacheId})
        renderIconButtonSkin(list, id, iconButtonIcons28x24[kFolderIcon], iconButtonIcons28x24[kFolderIcon + 1],
                             iconButtonIcons28x24[kFolderIcon + 2], kIconGroupSingle);
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));
    if (first) frame.drawDialogBox();
    // Panels are drawn before the captions that lie on them: the path label at y 45 falls into the
    // first panel, which covers 41 to 93.
    frame.drawPanel(10, 41, 411, 52, true);
    frame.drawPanel(10, 97, 411, 52, true);
    frame.drawPanel(10, 153, 411, 52, true);
    frame.drawPanel(222, 209, 199, 32);
    frame.drawTitle(kTitleId, uiText(kTextSelectOwnMap));
    const struct {
        uint32_t id;
        UiTextId text;
    } captions[] = {{kPathLabel, kTextPathOfMap}, {kCacheLabel, kTextCacheFolder}, {kNameLabel, kTextMapNameForList}};
    for (const auto& c : captions) drawLabelText(frame.window(), list, c.id, uiText(c.text), dialogSkin.fonts[0]);
    frame.show({kOkId, kCancelId});
}

// The cache folder as the importer needs it: with a trailing separator, when it fits.
void endWithSeparator(char16_t* folder) {
    size_t n = 0;
    while (folder[n]) ++n;
    // Needs room for the separator and the terminator; a text of kSettingsPathCapacity - 1 units
    // stays unchanged, and so does an empty one.
    if (n > 0 && !isSeparator(folder[n - 1]) && n + 1 < kSettingsPathCapacity) folder[n] = u'\\', folder[n + 1] = 0;
}

}  // namespace

int32_t OwnMapImportForm(uint8_t landMask, int32_t areaWidth, int32_t areaHeight) {
    DialogFrame frame("own map import");
    // Opened before the file dialog, which takes the frame's window.
    frame.open();
    // Emptied before the file dialog, which fills it from the chosen file. After a cancel it stays
    // empty, and Ok asks for it.
    importedMapName[0] = 0;
    // The file dialog at once; cancelled, the form shows the last source's folder.
    if (!chooseSource(frame.window(), programSettings.mapsFolder)) cutToFolder(programSettings.mapsFolder);
    frame.place(kFormWidth, kFormHeight, areaWidth, areaHeight);
    // Stands for "no map created" until an import succeeds, so every other way out of the loop
    // returns 1.
    int32_t result = 1;
    bool showAgain = true;
    // Each pass is one showing of the form. A missing field or a failed import asks for another
    // pass, which finds the texts in their global buffers.
    for (bool first = true; showAgain; first = false) {
        showAgain = false;
        // If the controls cannot be built, the form ends with 1.
        if (!frame.build(50)) break;
        buildShowing(frame, first);
        const int32_t ended = frame.run([&](const GuiEvent& e) {
            // Events without a control, or with an index beyond the list, are ignored; the index
            // is used directly on items below.
            if (e.control < 0 || e.control >= frame.controls()->count) return;
            const Control& c = frame.controls()->items[e.control];
            if (c.type == kControlTextField) {
                if (c.id == kPathId) {
                    // An event of the path field derives the map's name anew, replacing one typed
                    // before, and the name field must then be redrawn to show it.
                    mapNameFromPath(importedMapName, programSettings.mapsFolder);
                    redrawField(frame, kNameId);
                }
                return;
            }
            if (c.type != kControlPushButton) return;
            switch (c.id) {
                case kOkId:
                    // All three texts are needed; one empty field leads to the message and a new
                    // showing.
                    if (programSettings.mapsFolder[0] && programSettings.mapCacheFolder[0] && importedMapName[0]) {
                        // Done before the import and in the settings buffer itself, so the field
                        // shows the added separator if the form comes back.
                        endWithSeparator(programSettings.mapCacheFolder);
                        const int32_t imported =
                            ownMapFormServices.importMap
                                ? ownMapFormServices.importMap(programSettings.mapsFolder, programSettings.mapCacheFolder,
                                                               importedMapName, areaWidth, areaHeight, landMask)
                                : -1;
                        // Only 0 counts as created. Otherwise result stays 1 and the form is shown
                        // again for another try.
                        if (imported == 0) result = 0;
                        else showAgain = true;
                    } else {
                        MessageRequester(uiText(kTextFillAllFields), kMessageWarning | kMessageOk, areaWidth, areaHeight);
                        showAgain = true;
                    }
                    // Ends this showing in all three cases; whether the form really closes is
                    // decided by showAgain in the outer loop.
                    frame.finish(result);
                    return;
                case kCancelId:
                    // showAgain is still false here, so the loop ends as well.
                    result = 1;
                    frame.finish(1);
                    return;
                case kPickPathId:
                    // A chosen file changes both the path and the name, so both fields are
                    // redrawn; after a cancel neither changed.
                    if (chooseSource(frame.window(), programSettings.mapsFolder)) {
                        redrawField(frame, kPathId);
                        redrawField(frame, kNameId);
                    }
                    return;
                case kPickCacheId:
                    if (chooseCacheFolder(frame.window(), programSettings.mapCacheFolder)) redrawField(frame, kCacheId);
                    return;
                default: return;
            }
        });
        // Released after every run, because the next pass builds a new set of controls.
        frame.releaseControls();
        // A showing that ended with a negative value and asks for no further one counts as not
        // created.
        if (ended < 0 && !showAgain) result = 1;
    }
    frame.close(0);
    return result;
}
