// Free objects added from the Objects tab: a catalogue object chosen in the
// object picker (or every object of its type), a picture file, the object
// selected in the catalogue panel or every object of its category; the rules
// of placing and scaling a catalogue object, and the picture chooser.
//
// Sections
//   1. Placing and scaling (shared with the change commands)
//   2. Pictures
//   3. Bulk placement of a catalogue category
//   4. The commands 901, 3712, 3706
#include <algorithm>
#include <cstring>
#include <string>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/commands/commands_push_objects_internal.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/scene_edit_services.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "catalogue/catalogue.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_ui.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

// Every way of adding a free object builds the scene object first and raises the count through
// appendFreeObject only once it exists, so a cancelled dialog or failed load leaves the table as
// it was. Record and scene pointer share one index in two parallel tables, freeObjectRecords and
// FreeObjectSceneNodes, with count and current index in projectHeader. After the append come
// position, remembered settings, scale base and link fields, then registration in the scene, and
// last the undo step. Callers must test freeObjectTableFull beforehand, because they write to the
// slot just past the count. lastPicturePath carries the last accepted picture into the next file
// dialog.
char16_t lastPicturePath[kPicturePathUnits] = {};

namespace {

constexpr double kRealSizeScale = 500000.0;
constexpr int kTextUsePhotoPosition = 479, kTextImages = 568, kTextObjectsLoading = 506;

}  // namespace

// ---- 1. Placing and scaling -------------------------------------------------------------------

bool flatMapGeoreferenced() {
    // Four zero bounds mean that no reference was entered. A single zero, such as a southern edge
    // on the equator, still counts as georeferenced as long as another bound differs from zero.
    const ProjectHeader& h = projectHeader;
    return h.flatMapMode == 1 &&
           (h.flatMapWest != 0 || h.flatMapSouth != 0 || h.flatMapEast != 0 || h.flatMapNorth != 0);
}

// Worked example with real size: a model of own size 2 gives 500000 / 2 = 250000. On a map from 40
// to 50 degrees north with an extent of 20, the ratio is (230 - 220) / 20 = 0.5, so the result is
// 125000. Without real size the loaded model is asked for its radius, and 0 comes back when that
// service is not set.
double objectScaleBase(const PoolObjectRecord& reference, KST::Object* loaded, bool realSize, bool mapScaled) {
    if (!realSize) return askService(0.0, globeObjectServices().boundingRadius, loaded);
    double scale = kRealSizeScale;
    if (!isRegionalObjectPackage(reference.packageName)) {
        const double own = reference.floats[6];
        scale /= own > 0 ? own : 1.0;   // a missing real size counts as 1
    }
    const ProjectHeader& h = projectHeader;
    // The extent is the divisor below, so a zero extent leaves the scale without the map ratio.
    if (mapScaled && flatMapGeoreferenced() && h.flatMapExtent[3] != 0)
        scale *= ((h.flatMapNorth + 180.0) - (h.flatMapSouth + 180.0)) / h.flatMapExtent[3];
    return scale;
}

KST::Object* loadCatalogueObject(const PoolObjectRecord& reference, int screenFixed) {
    callService(globeObjectServices().clearLoadErrorSuppression);
    // The reference may be the catalogue panel's own record, as replaceByCatalogueObject passes
    // it, so the loader is handed the address of a local copy.
    const PoolObjectRecord copy = reference;
    KST::Object* object = askService<KST::Object*>(nullptr, globeObjectServices().loadPoolObject, &copy, screenFixed);
    callService(globeObjectServices().clearLoadErrorSuppression);
    return object;
}

// Reads the screen-fixed flag from the record, so the caller must have written that field before
// calling. The position is first set to a fallback and overwritten only when the catalogue's place
// applies, which keeps it defined on every return.
void placeCatalogueObject(FreeObjectRecord& r, const PoolObjectRecord& reference, const double viewpoint[6],
                          Placement rule) {
    double* position = &recordField<double>(r, kFreeObjectLongitude);   // longitude, latitude, altitude
    if (recordField<int16_t>(r, kFreeObjectScreenFixed) != 0) {
        position[0] = position[1] = 50.0;
        position[2] = 0.0;
        return;
    }
    // The viewpoint array holds latitude first and the record longitude first, hence the crossed
    // indices.
    position[0] = viewpoint[1], position[1] = viewpoint[0], position[2] = 0.0;
    const uint32_t flags = poolFlags(reference);
    // A catalogue place on a flat map needs the map's geographic reference (bulk rows too).
    const bool mapTakesPlaces = projectHeader.flatMapMode != 1 || flatMapGeoreferenced();
    // UsePlace is the user's choice for a single object; a bulk row had no dialog of its own, so
    // having a place is enough.
    const bool chosen = rule == Placement::Bulk || (flags & UsePlace);
    if (!(flags & HasPlace) || !chosen || !mapTakesPlaces) return;
    double lon = reference.floats[0], lat = reference.floats[1];
    // Converts both values in place, so the record and the camera flight below get the same map
    // coordinates. The altitude stays 0.
    geoToFlatMap(&lon, &lat);
    position[0] = lon, position[1] = lat;
    startCameraFlight(1, lon, lat);
}

// Expects the object to be appended at i already, with its pool record, screen-fixed flag and
// position written. The kind is set before the recall because the recall depends on it, and the
// undo step comes after the last change.
void finishCatalogueObject(int32_t i, KST::Object* object, bool realSize, double scaleBase) {
    FreeObjectRecord& r = freeObjectRecords[i];
    r.objectKind = 0;
    callService(pushServices.recallFreeObjectSettings);
    // Written after the recall, so that a remembered size cannot replace the 100 that real size
    // needs.
    if (realSize) recordField<int16_t>(r, kFreeObjectSize) = 100;
    recordField<double>(r, kFreeObjectScaleBase) = scaleBase;
    // Both link fields are reset because the slot may still hold the values of an earlier object;
    // -1 stands for no link.
    recordField<int32_t>(r, kFreeObjectLinkSerial) = -1;
    recordField<int16_t>(r, kFreeObjectLinkRoute) = -1;
    callService(globeObjectServices().addObject, object);
    callService(globeViewServices().setCurrentObject, object);
    recordUndo(kUndoFreeObjectDrop);
}

// Does no bounds check of its own. With 7 objects the new one gets index 7, the count becomes 8
// and the current index 7, which is the slot whose record the catalogue callers filled beforehand.
int32_t appendFreeObject(KST::Object* object) {
    ProjectHeader& h = projectHeader;
    const int32_t i = h.freeObjectCount;
    h.currentFreeObject = int16_t(i);
    h.freeObjectCount = int16_t(i + 1);
    FreeObjectSceneNodes[i] = object;
    return i;
}

// A negative count is treated as full too, since the count is used directly as an index for the
// next record.
bool freeObjectTableFull() {
    const int16_t n = projectHeader.freeObjectCount;
    return n < 0 || n >= kMaxFreeObjects;
}

// The result is a set of bits: callers test PickerAccepted first and read the real-size and
// import-all bits only after it. An injected picker takes precedence over the built-in dialog.
int runObjectPicker(PoolObjectRecord* record, int mode, double longitude, double latitude) {
    if (valueEntryServices().objectPicker)
        return valueEntryServices().objectPicker(record, mode, clientWidth(), clientHeight(), longitude, latitude);
    return ObjectPickerDialog(record, mode, clientWidth(), clientHeight(), longitude, latitude);
}

PoolObjectRecord* cataloguePanelRecord() {
    return askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection);
}

bool catalogueRealSizeOn() {
    // The service supplies a pointer to the switch; the toolbar toggle is read only when that
    // pointer is null.
    if (valueEntryServices().catalogueRealSize) return *valueEntryServices().catalogueRealSize != 0;
    return getToggleState(mainControls, kCatalogueRealSize) != 0;
}

// ---- 2. Pictures -------------------------------------------------------------------------------

bool pickPictureFile(char16_t (&path)[kPicturePathUnits], const char16_t* startPath) {
    // The dialog works on a buffer of its own, so path and lastPicturePath stay untouched when the
    // user cancels or the choice is refused.
    char16_t chosen[kFileNameUnits] = {};
    copyText16(chosen, kFileNameUnits, startPath && startPath[0] ? startPath : lastPicturePath);
    std::u16string filter = uiText(kTextImages);
    // The filter is a label and a pattern list, each ended by a zero, with the terminator of
    // c_str() closing the list as Windows file dialogs expect. The zeros are appended as single
    // characters because a zero inside a literal would end the append there.
    filter += u'\0';
    filter += u"*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.gif";
    filter += u'\0';
    const int picked = pushServices.pickFileOverMain ? pushServices.pickFileOverMain(chosen, filter.c_str(), kPickFileOpen, nullptr)
                                     : pickFile(mainWindow, chosen, filter.c_str(), kPickFileOpen, nullptr);
    // A path longer than a record holds is refused rather than cut to another file's name.
    if (!picked || !chosen[0] || textLength16(chosen, kFileNameUnits) >= kPicturePathUnits) return false;
    copyText16(path, kPicturePathUnits, chosen);
    copyText16(lastPicturePath, kPicturePathUnits, chosen);
    return true;
}

// The path must not point into this same record, because the stored path is cleared before it is
// copied.
void setPictureOfRecord(FreeObjectRecord& r, const char16_t* path) {
    char16_t* stored = &recordField<char16_t>(r, kFreeObjectPicturePath);
    // Clearing the whole field removes the tail of a longer earlier path when a picture is
    // replaced.
    std::memset(stored, 0, kPicturePathUnits * sizeof(char16_t));
    copyText16(stored, kPicturePathUnits, path);
    // Display name: the file name after the last separator, at most 29 characters.
    const char16_t* name = path;
    // For "C:/pics/a.jpg" name ends up at "a.jpg"; a path without a separator is used whole.
    for (const char16_t* c = path; *c; ++c)
        if (*c == u'\\' || *c == u'/') name = c + 1;
    PoolObjectRecord& pool = recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord);
    std::memset(pool.displayName, 0, sizeof pool.displayName);
    copyText16(pool.displayName, kTypeNameUnits, name);
}

// Sets the viewpoint position first, at altitude 100, so each early return leaves the picture
// placed. The photo's coordinates then replace longitude and latitude only.
void placePictureOnGlobe(FreeObjectRecord& r, const char16_t* path) {
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpoint, v);
    double* position = &recordField<double>(r, kFreeObjectLongitude);
    position[0] = v[1], position[1] = v[0], position[2] = 100.0;
    double lon = 0, lat = 0;
    // On a flat map the test stops before the photo is read, so neither its position nor the
    // question comes up.
    if (flatMapOn() || !askService(false, pushServices.readPhotoGpsPosition, path, &lon, &lat)) return;
    const int answer = askUser(kTextUsePhotoPosition, kInfoYesNo);
    // The sign is tested first because a negative answer such as -1 has all its bits set and would
    // pass as Yes.
    if (answer >= 0 && (answer & kAnswerYes)) {
        position[0] = lon, position[1] = lat;
        // With the camera tab open the current key is shown again; otherwise the camera moves over
        // the photo's position and keeps the other four viewpoint values.
        if (cameraTabOpen()) {
            callService(cameraKeyViewServices().showCurrentCameraKey);
        } else {
            const double to[6] = {lat, lon, v[2], v[3], v[4], v[5]};
            callService(globeViewServices().setViewpointClamped, to, 1);
        }
    } else {
        // The viewpoint is read afresh, so the picture stands where the camera is after the
        // question has closed.
        askService(false, globeViewServices().getCameraViewpoint, v);
        position[0] = v[1], position[1] = v[0];
    }
}

namespace {

void addPicture(bool screenFixed) {
    char16_t path[kPicturePathUnits];
    if (!pickPictureFile(path, lastPicturePath)) return;
    // The last argument is 1 for a picture on the globe and 0 for one fixed to the screen.
    KST::Object* picture = askService<KST::Object*>(nullptr, globeObjectServices().createImage, path, screenFixed ? 0 : 1);
    if (!picture) return;
    const int32_t i = appendFreeObject(picture);
    FreeObjectRecord& r = freeObjectRecords[i];
    setPictureOfRecord(r, path);
    // Kind and screen-fixed flag first: the recall below gives the settings
    // remembered for this kind (a slot's earlier flag would choose another).
    r.objectKind = 1;
    recordField<int16_t>(r, kFreeObjectScreenFixed) = screenFixed ? 1 : 0;
    if (screenFixed) {
        double* position = &recordField<double>(r, kFreeObjectLongitude);
        position[0] = position[1] = 50.0;
        position[2] = 0.0;
    } else {
        placePictureOnGlobe(r, path);
    }
    callService(pushServices.recallFreeObjectSettings);
    recordField<int32_t>(r, kFreeObjectLinkSerial) = -1;
    recordField<int16_t>(r, kFreeObjectLinkRoute) = -1;
    recordField<double>(r, kFreeObjectScaleBase) = 100.0;
    callService(globeObjectServices().addObject, picture);
    recordUndo(kUndoFreeObjectDrop);
}

// ---- 3. Bulk placement ---------------------------------------------------------------------------

struct ProgressBox {
    // True only when there are rows to load and the box reported 0 on opening; update and the
    // destructor do nothing otherwise.
    bool open = false;
    explicit ProgressBox(int32_t total) {
        if (total <= 0) return;
        const char16_t* title = uiText(kTextObjectsLoading);
        const MessageBoxServices& boxes = messageBoxServices();
        open = boxes.openProgressBox ? boxes.openProgressBox(title, 0) == 0
                                     : openProgressRequester(title, 0, clientWidth(), clientHeight()) == 0;
    }
    // Closing in the destructor ties the box to the scope of placeCatalogueRows, so it goes on
    // every way out of the loop.
    ~ProgressBox() {
        if (!open) return;
        if (messageBoxServices().closeProgressBox)
            messageBoxServices().closeProgressBox(0);
        else
            closeProgressRequester(0);
    }
    void update(float percent) const {
        if (!open) return;
        if (messageBoxServices().updateProgressBox)
            messageBoxServices().updateProgressBox(percent);
        else
            updateProgressRequester(percent);   // no Cancel button: the answer is not used
    }
    // A copy would carry the open flag along and close the same box a second time.
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;
};

// The reference of row `row` of package p as the bulk import places it: a zeroed style and colour.
PoolObjectRecord bulkReference(int p, int row, int category) {
    PoolObjectRecord reference{};
    takePoolRow(reference, p, row);
    const uint32_t flags = poolFlags(reference);
    // Marks the reference as real size wherever the row supports it, whatever the switch says; the
    // scale itself follows the realSize argument of placeCatalogueRows.
    if (flags & RealSize) setPoolFlags(reference, flags | RealSizeOn);
    setPoolRowIndex(reference, row);
    setPoolCategory(reference, category);
    return reference;
}

}  // namespace

// Goes through the rows twice: once to count the matches for the percentage, once to load and
// place them. The viewpoint is read once, so rows without a place share one position even after a
// placed row has started a camera flight. Each object added gets its own undo step through
// finishCatalogueObject.
void placeCatalogueRows(const PoolObjectRecord& chosen, bool realSize) {
    int p = packageIndexOf(chosen.packageName);
    // A package name that is not found falls back to the first package.
    if (p < 0) p = 0;
    if (p >= packageCount || p >= kPackagesWithRows) return;
    const int category = poolCategory(chosen);
    // Bounds the index by both the package's own row count and the size of the row table.
    const int rows = std::min(packageTable[p].rowCount, kRowsPerPackage);
    int32_t total = 0;
    for (int row = 0; row < rows; ++row) total += typeRowTable[p][row].category == category ? 1 : 0;
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpoint, v);
    ProgressBox box(total);
    callService(globeObjectServices().clearLoadErrorSuppression);
    int32_t done = 0;
    for (int row = 0; row < rows; ++row) {
        if (typeRowTable[p][row].category != category) continue;
        // total is at least 1 here, because a matching row was counted above. Four matches show 0,
        // 25, 50 and 75; rows that fail to load count as done as well.
        box.update(float(double(done) / double(total) * 100.0));
        ++done;
        if (freeObjectTableFull()) continue;   // a full table stops the adding silently
        const PoolObjectRecord reference = bulkReference(p, row, category);
        FreeObjectRecord& r = freeObjectRecords[projectHeader.freeObjectCount];
        // Written before the load. If the load fails the count does not move, and the next row
        // simply overwrites this slot.
        recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord) = reference;
        recordField<int16_t>(r, kFreeObjectScreenFixed) = 0;
        // One failing model silences the others only through the loader's own box.
        KST::Object* object = askService<KST::Object*>(nullptr, globeObjectServices().loadPoolObject, &reference, 0);
        if (!object) continue;
        const int32_t i = appendFreeObject(object);
        placeCatalogueObject(freeObjectRecords[i], reference, v, Placement::Bulk);
        finishCatalogueObject(i, object, realSize, objectScaleBase(reference, object, realSize, true));
    }
    callService(globeObjectServices().clearLoadErrorSuppression);
}

namespace {

// ---- 4. The commands ----------------------------------------------------------------------------

void refreshPanelAndPreview() {
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
}

// Relies on addNewObject having checked for a free slot. The slot number is taken before the
// picker opens, and appendFreeObject later hands out the same index.
void addCatalogueObject(bool screenFixed) {
    callService(valueEntryServices().suspendEditorView);
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpoint, v);
    const int32_t slot = projectHeader.freeObjectCount;
    // The picker edits a copy, so a cancelled dialog changes nothing in the table.
    PoolObjectRecord picked = recordField<PoolObjectRecord>(freeObjectRecords[slot], kFreeObjectPoolRecord);
    const int result = runObjectPicker(&picked, screenFixed ? 0 : 1, v[1], v[0]);
    // Resumed before the result is looked at, so every return below leaves the editor view
    // running.
    callService(valueEntryServices().resumeEditorView);
    if (!(result & PickerAccepted)) return;
    const bool realSize = (result & PickerRealSize) != 0;
    // For a whole category the picked record only names the package and category;
    // placeCatalogueRows fills the slots itself.
    if (result & PickerImportAll) {
        placeCatalogueRows(picked, realSize);
        return;
    }
    FreeObjectRecord& r = freeObjectRecords[slot];
    recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord) = picked;
    recordField<int16_t>(r, kFreeObjectScreenFixed) = screenFixed ? 1 : 0;
    KST::Object* object = loadCatalogueObject(picked, screenFixed ? 1 : 0);
    if (!object) return;
    const int32_t i = appendFreeObject(object);
    placeCatalogueObject(r, picked, v, Placement::Single);
    finishCatalogueObject(i, object, realSize, objectScaleBase(picked, object, realSize, true));
}

void addNewObject(uint32_t, int32_t) {
    if (freeObjectTableFull()) return;
    // The two bits combine freely: 0 is a catalogue object on the globe, 1 a picture on the globe,
    // 2 a catalogue object on the screen, 3 a picture on the screen.
    const bool picture = (newFreeObjectKind & 0x1) != 0, screenFixed = (newFreeObjectKind & 0x2) != 0;
    if (picture)
        addPicture(screenFixed);
    else
        addCatalogueObject(screenFixed);
    refreshPanelAndPreview();
}

void insertCatalogueObject(uint32_t, int32_t) {
    const PoolObjectRecord* selection = cataloguePanelRecord();
    if (!freeObjectTableFull() && selection) {
        const PoolObjectRecord reference = *selection;
        // Taken before the append, while the count still names the free slot; the append then
        // makes this very record the current object.
        FreeObjectRecord& r = freeObjectRecords[projectHeader.freeObjectCount];
        recordField<PoolObjectRecord>(r, kFreeObjectPoolRecord) = reference;
        recordField<int16_t>(r, kFreeObjectScreenFixed) = 0;
        if (KST::Object* object = loadCatalogueObject(reference, 0)) {
            appendFreeObject(object);
            double v[6] = {};
            askService(false, globeViewServices().getCameraViewpoint, v);
            placeCatalogueObject(r, reference, v, Placement::Single);
            r.objectKind = 0;
            const bool realSize = catalogueRealSizeOn();
            recordField<double>(r, kFreeObjectScaleBase) = objectScaleBase(reference, object, realSize, true);
            callService(pushServices.recallFreeObjectSettings);
            recordField<int32_t>(r, kFreeObjectLinkSerial) = -1;
            recordField<int16_t>(r, kFreeObjectLinkRoute) = -1;
            callService(globeObjectServices().addObject, object);
            callService(globeViewServices().setCurrentObject, object);
            recordUndo(kUndoFreeObjectDrop);
        }
    }
    // The catalogue strip keeps its scroll position through this repaint.
    keepCatalogueScroll = 1;
    callService(drawSidePanelHook);
    keepCatalogueScroll = 0;
    callService(projectServices().invalidatePreview);
}

void insertCatalogueCategory(uint32_t, int32_t) {
    const PoolObjectRecord* selection = cataloguePanelRecord();
    if (!freeObjectTableFull() && selection) placeCatalogueRows(*selection, catalogueRealSizeOn());
    refreshPanelAndPreview();
}

// Each row gives the first and last control number it covers and the handler; here every row
// covers a single button.
constexpr CommandRow kFreeObjectAddCommands[] = {
    {kAddFreeObjectButton, kAddFreeObjectButton, addNewObject},
    {kInsertAllObjectsButton, kInsertAllObjectsButton, insertCatalogueCategory},
    {kInsertObjectButton, kInsertObjectButton, insertCatalogueObject},
};

}  // namespace

// Registers the change and delete buttons as well, so one call covers all free-object push
// commands.
void registerFreeObjectCommands() {
    registerCommands(kControlPushButton, kFreeObjectAddCommands, std::size(kFreeObjectAddCommands));
    registerFreeObjectChangeCommands();
}
