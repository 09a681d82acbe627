// objects_drop_page.cpp: page 3 of the Objects tab: placing dynamic 3D free
// objects from the object catalogue: the catalogue area below the timeline,
// the list of dynamic 3D objects, the selected one's name, animation, size,
// particles and appearance (style or colour), its stopover link and the
// setting rows of page 2 one block higher.
#include "editor/panel/objects_tab.h"

#include "editor/layout.h"
#include "editor/control_registry.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "catalogue/catalogue.h"

#include <cstdio>
#include <string>

namespace {

// Paints the page from the selected free object, which may be null. drawFreeObjectDropPage first
// places the controls, some on the side panel and some relative to the timeline area, then fills
// the object list, shows the page's group and grounds its controls. After that the particles and
// appearance painters choose what to enable from the object's pool record and its package. Style
// choice and colour button share one row, so each path through the appearance code shows one and
// hides the other.
constexpr SectionBox kBoxes[] = {{61, 220, kTextFreeObjectSelectionTitle},
                                 {285, 52, kTextLinkToStopoverTitle},
                                 {341, 192, kTextFreeObjectOptionsTitle}};
constexpr int32_t kListNameUnits = 20;
// The catalogue's style choice and particles toggle with their captions (editor/control_registry_pages.h).
constexpr const CatalogueControlDef& kStyleRow = catalogueControl(kCatalogueStyleChoice);
constexpr const CatalogueControlDef& kParticlesRow = catalogueControl(kCatalogueParticlesToggle);
// Two bits of the pool flags: the first decides whether the toggle can be used at all, the second
// whether it shows as on.
constexpr uint32_t kParticlesSwitchable = 0x4000, kParticlesOn = kParticlesRow.bit;


// The selected object's size row.
constexpr const PercentRowDef& kObjectSize = percentRow(PercentRow::FreeObjectSize);

constexpr PanelPlace kPagePlaces[] = {
    {kFreeObjectListChoice, 120, 85},
    {kFreeObjectNameField, 128, 120},
    {kFreeObjectAnimationToggle, 120, 141},
    {kFreeObjectStaticSizeToggle, 120, 169},
    {kObjectSize.knob, 138, 197},
    {kObjectSize.minus, 120, 197},
    {kObjectSize.plus, 218, 197},
    {kObjectSize.field, 244, 203},
    {kSetFreeObjectLinkButton, 20, 309},
    {kShowFreeObjectLinkButton, 125, 309},
    {kDeleteFreeObjectLinkButton, 230, 309},
    {elementToggle(kFreeObjectStaticSizeToggle).label, 0, 171},
    {kObjectSize.label, 0, 199},
    {kDeleteListedObjectButton, 307, 85},
    {kDropObjectColourButton, 120, 225},
};
// The colour button and the particles toggle are left out because showColourRow and paintParticles
// ground them when they apply.
constexpr uint32_t kGrounded[] = {kFreeObjectListChoice,     kShowFreeObjectLinkButton, kSetFreeObjectLinkButton,
                                  kDeleteFreeObjectLinkButton, kFreeObjectAnimationToggle, kFreeObjectStaticSizeToggle,
                                  kInsertObjectButton,       kDeleteListedObjectButton, kReplaceFreeObjectButton,
                                  kObjectSize.minus,         kObjectSize.plus};

// The catalogue controls in the timeline area (tx, ty its origin, W its width).
void placeCatalogueControls() {
    ControlList* list = editorControlList;
    // Without a control list nothing is moved, and the box below is not drawn either.
    if (!list) return;
    const TimelineArea& t = screenLayout.timelineArea;
    const int32_t tx = t.x, ty = t.y, W = t.width;
    struct Place {
        uint32_t id;
        int32_t x, y;
    };
    const Place places[] = {
        {kInsertAllObjectsButton, tx + W - 347, ty + 24}, {kInsertObjectButton, tx + W - 313, ty + 24},
        {kReplaceFreeObjectButton, tx + W - 285, ty + 24},
    };
    for (const Place& p : places) moveControl(list, p.x, p.y, p.id);
    for (const CatalogueControlDef& d : kCatalogueControls) {
        // Side-panel entries of the same table are placed by placeCatalogueOnPanel, in panel
        // coordinates.
        if (d.area == CatalogueArea::SidePanel) continue;
        // placeX counts from the left edge for ViewLeft and back from the right edge otherwise, so
        // those controls follow the area's width: with tx 0, W 1000 and placeX 100 the control
        // lands at 900.
        const int32_t x = d.area == CatalogueArea::ViewLeft ? tx + d.placeX : tx + W - d.placeX;
        moveControl(list, x, ty + d.placeY, d.id);
        if (d.label) moveControl(list, tx, ty + d.placeY + kCatalogueLabelDrop, d.label);
    }
    drawPanelBox(tx + 4, ty + 20, W - 8, 60);
}

// The catalogue's side-panel controls and their captions.
void placeCatalogueOnPanel() {
    for (const CatalogueControlDef& d : kCatalogueControls) {
        if (d.area != CatalogueArea::SidePanel) continue;
        movePanelControl(d.id, d.placeX, d.placeY);
        movePanelControl(d.label, 0, int16_t(d.placeY + kCatalogueLabelDrop));
    }
}

bool listedOnThisPage(const FreeObjectRecord& r) { return r.objectKind == 0 && r.objectVariant == 0; }

// The dynamic 3D objects in index order; the table maps each entry to its list position.
void paintObjectList(FreeObjectRecord* selected) {
    beginListText();
    const int32_t count = panelFreeObjectCount();
    // Two counters, because records that do not belong on this page are skipped: if only records 0
    // and 3 qualify and 3 is selected, its position is 1.
    int32_t listed = 0, position = 0;
    for (int32_t i = 0; i < count; ++i) {
        const FreeObjectRecord& r = freeObjectRecords[i];
        if (!listedOnThisPage(r)) continue;
        // A refused entry ends the list. The position is taken only after a successful append, so
        // it never points past the listed entries.
        if (!appendListEntry(r.poolRecord.displayName, kListNameUnits)) break;
        // Compared by address, so the selection must point into freeObjectRecords itself; a copy
        // would never match and position would stay 0.
        if (&r == selected) position = listed;
        ++listed;
    }
    fillListChoice(kFreeObjectListChoice, listed, position);
    setPanelChoice(kFreeObjectListChoice, selected ? position : 0);
}

// The colour button in place of the style choice.
void showColourRow(uint32_t colour, bool enabled) {
    setSwatch(kDropObjectColourButton, colour);
    showControl(kDropObjectColourButton, 1);
    showControl(kCatalogueStyleChoice, 0);
    setDisabled(kDropObjectColourButton, enabled ? 0 : 1);
    // Both controls of the row get the same state, the hidden one included, so paintAppearance has
    // to enable them again when it brings the style choice back.
    setDisabled(kCatalogueStyleChoice, enabled ? 0 : 1);
    paintGround(kDropObjectColourButton);
}

// Appends style i's name: from the style folder's "info.txt", or from the package
// data (#DESCRIPTION 1); "Style N" when it has none.
bool appendStyleName(int32_t package, const PoolTypeRow& row, int32_t i) {
    // The index is not checked here; paintAppearance calls this only after it has found a row in a
    // non-empty package table.
    const PoolPackage& p = packageTable[package];
    const char16_t* name = nullptr;
    TokenSource source;
    if (p.description == 1) {
        name = packageText(package, uint32_t(row.styleNameBaseId + i));
    } else {
        std::filesystem::path folder;
        // Style folders are numbered from 1 while i starts at 0. If the folder or its file cannot
        // be opened, name stays null and the fallback below applies.
        if (poolStyleFolder(p.path, row.folderName, i + 1, (row.flags & SiblingStyles) != 0, folder) &&
            openTokenSource(folder / "info.txt", source, 64 * 1024))
            name = readLocalizedName(source);
    }
    // Declared outside the block because name may still point to it when the entry is appended. An
    // empty name is replaced as well as a missing one: i = 0 gives "Style 1".
    char16_t fallback[32];
    if (!name || !name[0]) {
        char text[32];
        std::snprintf(text, sizeof text, "Style %d", int(i + 1));
        utf8ToUtf16(text, fallback, 32);
        name = fallback;
    }
    return appendListEntry(name, kStyleNameUnits);
}

void paintAppearance(const PoolObjectRecord& record) {
    drawCaption(kStyleRow.label, kStyleRow.labelText);
    const int32_t package = packageIndexOf(poolPackagePath(record));
    // An object whose package is not found is looked up in package 0. With no packages at all that
    // index would be invalid too, hence the packageCount test below.
    const int32_t match = package >= 0 ? package : 0;
    // No package, or a row the package does not have: nothing to choose.
    const PoolTypeRow* row = packageCount > 0 ? packageRow(match, poolRowIndex(record)) : nullptr;
    if (!row) {
        showColourRow(0, false);
        return;
    }
    const int32_t n = row->styleCount;
    // The colour can be edited when there are no styles, or when the single style carries
    // UserColour. With two or more styles the flag is not consulted and the style list is shown.
    if (n <= 0 || (n == 1 && (row->flags & UserColour))) {
        showColourRow(record.colour, true);
        return;
    }
    // A single style without a user colour leaves nothing to pick, so the row shows a disabled
    // button with colour 0.
    if (n == 1) {
        showColourRow(0, false);
        return;
    }
    beginListText();
    int32_t entries = 0;
    while (entries < n && appendStyleName(match, *row, entries)) ++entries;
    fillListChoice(kCatalogueStyleChoice, entries, poolStyleIndex(record));
    showControl(kDropObjectColourButton, 0);
    showControl(kCatalogueStyleChoice, 1);
    // Undoes the disabling that showColourRow may have left from an earlier object or from an
    // empty selection.
    setDisabled(kCatalogueStyleChoice, 0);
    setDisabled(kDropObjectColourButton, 0);
    setPanelChoice(kCatalogueStyleChoice, poolStyleIndex(record));
}

void paintParticles(const PoolObjectRecord& record) {
    drawCaption(kParticlesRow.label, kParticlesRow.labelText);
    const uint32_t flags = poolFlags(record);
    if (flags & kParticlesSwitchable) {
        setDisabled(kCatalogueParticlesToggle, 0);
        paintGround(kCatalogueParticlesToggle);
        setToggle(kCatalogueParticlesToggle, (flags & kParticlesOn) ? 1 : 0);
    } else {
        setDisabled(kCatalogueParticlesToggle, 1);
        // A toggle that cannot be switched shows off, even if the object's own particles bit is
        // set.
        setToggle(kCatalogueParticlesToggle, 0);
    }
}

}  // namespace

void drawFreeObjectDropPage() {
    FreeObjectRecord* o = panelSelectedFreeObject();
    drawSectionBoxes(kBoxes, 386);
    // Controls are moved to their places before the grounds and values below are painted.
    placeOnPanel(kPagePlaces);
    placeCatalogueOnPanel();
    placeCatalogueControls();
    placeFreeObjectGroups(393);
    drawRegisteredCaptions({kObjectSize.knob, kFreeObjectStaticSizeToggle});
    paintObjectList(o);

    showFreeObjectDropGroup(1);
    for (uint32_t id : kGrounded) paintGround(id);
    // The catalogue painter is an optional hook; the rest of the page is drawn without it.
    if (objectsTabServices().drawCataloguePanel) objectsTabServices().drawCataloguePanel();
    selectSubPageRadio(ElementKind::FreeObject, freeObjectPage(projectHeader));
    setDisabled(kReplaceFreeObjectButton, o ? 0 : 1);
    setDisabled(kDeleteListedObjectButton, o ? 0 : 1);
    paintFreeObjectHead(o);
    drawObjectPreviewBox(87, freeObjectPreview(o));
    // With nothing selected the two captions are still drawn, but the toggle and the colour button
    // are disabled, so the page keeps its layout.
    if (!o) {
        drawCaption(kParticlesRow.label, kParticlesRow.labelText);
        setDisabled(kCatalogueParticlesToggle, 1);
        drawCaption(kStyleRow.label, kStyleRow.labelText);
        showColourRow(0, false);
    } else {
        paintFreeObjectLink(o);
        paintParticles(o->poolRecord);
        paintAppearance(o->poolRecord);
    }
    // Runs with or without a selection, so it is handed null when no object is selected.
    paintFreeObjectSubPage(o);
}
