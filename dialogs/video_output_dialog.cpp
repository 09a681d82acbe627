// The movie export's format and its options: codec and quality per format,
// the image sequence's picture format, fields and JPEG quality, deinterlacing
// and stereo output. The controls edit a working copy that Ok writes back.
#include "dialogs/dialog_caption.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/movie_formats.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/project.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleLabel = 1100;
constexpr uint32_t kFormatChoice = 203, kImageFormatChoice = 210, kFieldsChoice = 211;
constexpr uint32_t kWmvQualityChoice = 220, kQtCodecChoice = 221, kQtQualityChoice = 222;
constexpr uint32_t kMp4CodecChoice = 223, kMp4QualityChoice = 224, kStereoChoice = 300, kDeinterlaceToggle = 102;
// The ids of these rows recur as plain numbers in the visibility, show and disable lists further
// down, so a change here has to be carried there as well.
constexpr DialogFrame::NumberRow kJpegRow{213, 212, 214, 216}, kThresholdRow{104, 103, 105, 109},
    kPowerRow{107, 106, 108, 110}, kEyeRow{302, 301, 303, 304};
constexpr int32_t kWidth = 436, kHeight = 448;
// kJpegImages is the entry of the picture format list for which the JPEG quality row is enabled.
constexpr int32_t kFormatCount = int32_t(VideoOutputFormat::Count), kJpegImages = 1;

// The working copy: one variable per settings field the dialog edits.
struct Working {
    // format is an index into the whole kMovieFormats table, not into the list on screen, which
    // may leave out the formats at its start.
    int32_t format, imageFormat, fullFrames, jpegQuality, stereoMode, eyeDistance;
    int16_t deinterlaceOn, threshold, power, wmvQuality, qtCodec, qtQuality, mp4Codec, mp4Quality;
};

// The open dialog, for the knobs' value callbacks.
struct OpenDialog {
    // The value callbacks get no dialog pointer, so the working copy, the window and the number
    // texts sit in one shared object. That allows one open dialog at a time.
    Working w{};
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;
    // The slot numbers passed to showNumber, the rows table and valueOf all follow this order.
    char16_t texts[4][20] = {};   // JPEG quality, threshold, power, eye distance
};
OpenDialog shown;

// An entry index within its list, else the list's default entry.
int32_t inList(int32_t value, int32_t count, int32_t fallback) { return value >= 0 && value < count ? value : fallback; }

// The value as "25%" or "60mm" into its field's text, the field redrawn.
void showNumber(int32_t slot, uint32_t field, bool millimetres, int32_t value) {
    // The text is plain ASCII, so each byte widens to one char16_t. At most 19 characters are
    // copied, which leaves the last of the 20 units for the terminator; 1000 with millimetres
    // gives "1000mm".
    char utf8[32];
    std::snprintf(utf8, sizeof utf8, millimetres ? "%dmm" : "%d%%", value);
    int32_t k = 0;
    for (; utf8[k] && k < 19; ++k) shown.texts[slot][k] = char16_t(utf8[k]);
    shown.texts[slot][k] = 0;
    // The text is stored even without a window, and only the redraw is skipped. So the setters can
    // run before the dialog is drawn or after it has closed.
    if (!shown.window || !shown.list) return;
    const int32_t index = findControl(shown.list, field);
    if (index >= 0) drawControl(shown.window, shown.list->items, index);
}

// The options a format's row names: controls shown and the three captions (0: none).
struct FormatOptions {
    // Unused places are 0, and an empty first place marks a format without options, so a row's
    // controls must be filled from the front.
    uint32_t controls[6];
    UiTextId captions[3];
};
// The rows must stand in the order of MovieOptions, because optionsOf uses the enum value as the
// index. The assertion below checks the number of rows, not their order.
const FormatOptions kFormatOptions[] = {
    {{}, {0, 0, 0}},                                                       // Nothing
    {{kWmvQualityChoice}, {732, 0, 0}},                                    // WmvQuality
    {{kQtCodecChoice, kQtQualityChoice}, {734, 736, 0}},                   // QuickTimeCodec
    {{kMp4CodecChoice, kMp4QualityChoice}, {734, 736, 0}},                 // Mp4Codec
    {{kImageFormatChoice, kFieldsChoice, kJpegRow.knob, kJpegRow.minus, kJpegRow.plus, kJpegRow.field},
     {684, 686, 688}},                                                     // ImageSequence
};
static_assert(sizeof kFormatOptions / sizeof kFormatOptions[0] == size_t(MovieOptions::Count),
              "one entry per kind of options");
// There is no range check here: format must already lie within kMovieFormats, which the dialog
// ensures by passing the stored setting through inList first.
const FormatOptions& optionsOf(int32_t format) { return kFormatOptions[size_t(kMovieFormats[format].options)]; }
bool isImageSequence(int32_t format) { return kMovieFormats[format].options == MovieOptions::ImageSequence; }
// Every control that some row of kFormatOptions names must be listed here too, or it would stay
// visible after a change to another format.
constexpr uint32_t kOptionControls[] = {kImageFormatChoice, kFieldsChoice, kJpegRow.knob, kJpegRow.minus,
                                        kJpegRow.plus,      kJpegRow.field, kWmvQualityChoice, kQtCodecChoice,
                                        kQtQualityChoice,   kMp4CodecChoice, kMp4QualityChoice};
constexpr uint32_t kCaptionLabels[3] = {1210, 1211, 1212};

}  // namespace

// The four panel headings across their panels' title rows, then the row
// captions right-aligned before their controls (the three rows of the chosen
// format's own settings are drawn with the format's texts).
const DialogCaption kVideoOutputCaptions[10] = {
    {215, 20, 45, 394, 19, kControlAlignLeft, 666, 0},    {1202, 20, 101, 394, 19, kControlAlignLeft, 731, 0},
    {1106, 20, 213, 394, 19, kControlAlignLeft, 722, 0},  {1303, 20, 325, 394, 19, kControlAlignLeft, 723, 0},
    {1203, 20, 67, 170, 23, kControlAlignRight, 667, 1},  {1101, 20, 235, 170, 23, kControlAlignRight, 724, 1},
    {1102, 20, 263, 170, 23, kControlAlignRight, 726, 1}, {1104, 20, 291, 170, 23, kControlAlignRight, 727, 1},
    {1300, 20, 347, 170, 23, kControlAlignRight, 728, 1}, {1301, 20, 375, 170, 23, kControlAlignRight, 730, 1},
};

namespace {

// Both size and rate must match: 720 x 576 at 25 or 720 x 480 at 29.97. The same size at another
// rate, such as 720 x 576 at 50, does not count.
bool isDvSized(const ProjectHeader& header) {
    return (header.videoWidth == 720 && header.videoHeight == 576 && header.frameRate == 25.0) ||
           (header.videoWidth == 720 && header.videoHeight == 480 && header.frameRate == 29.97);
}

}  // namespace

// The four setters share the value callback's signature but use only the value, so the dialog can
// call them with null items. Each stores the number in the working copy and then rewrites its
// field's text.
void setVideoJpegQuality(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.w.jpegQuality = value;
    showNumber(0, kJpegRow.field, false, value);
}
void setVideoDeinterlaceThreshold(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.w.threshold = int16_t(value);
    showNumber(1, kThresholdRow.field, false, value);
}
void setVideoDeinterlacePower(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.w.power = int16_t(value);
    showNumber(2, kPowerRow.field, false, value);
}
void setVideoEyeDistance(Control* items, int32_t id, int32_t value) {
    (void)items, (void)id;
    shown.w.eyeDistance = value;
    showNumber(3, kEyeRow.field, true, value);
}

// Loads the settings into shown.w, builds and draws the controls, then lets the event handler
// change that copy until Ok writes it to the settings or Cancel leaves it unused.
int32_t VideoOutputDialog(SettingsBlock& settings, const ProjectHeader& header, int32_t areaWidth,
                          int32_t areaHeight) {
    // A codec above the list is repaired in the settings at once, whatever the answer.
    if (settings.quickTimeCodec < 0 || settings.quickTimeCodec > 3) settings.quickTimeCodec = 0;
    Working& w = shown.w;
    w = Working{};
    // Values outside their lists read as the list's default entry.
    w.format = inList(settings.videoOutputFormat, kFormatCount, int32_t(VideoOutputFormat::Wmv));
    // Numbers outside a list fall back to a default entry, while the percentages and the eye
    // distance are clamped: a WMV quality of 9 becomes entry 3, a JPEG quality of 250 becomes 100.
    w.imageFormat = inList(settings.imageSequenceType, 7, 0);
    w.fullFrames = inList(settings.imageSequenceFullFrames, 2, 1);
    w.jpegQuality = std::clamp(settings.jpegQuality, 1, 100);
    w.deinterlaceOn = settings.deinterlaceOn == 1 ? 1 : 0;
    w.threshold = int16_t(std::clamp<int32_t>(settings.deinterlaceThreshold, 1, 100));
    w.power = int16_t(std::clamp<int32_t>(settings.deinterlacePower, 1, 100));
    w.stereoMode = inList(settings.stereoMode, 5, 0);
    w.eyeDistance = std::clamp(settings.eyeDistance, 0, 1000);
    w.wmvQuality = int16_t(inList(settings.wmvQuality, 6, 3));
    // No inList is needed, as the repair at the top has already brought the codec into 0 to 3.
    w.qtCodec = settings.quickTimeCodec;
    w.qtQuality = int16_t(inList(settings.quickTimeQuality, 6, 3));
    w.mp4Codec = int16_t(inList(settings.mp4Codec, 2, 0));
    w.mp4Quality = int16_t(inList(settings.mp4Quality, 6, 3));
    const bool dv = isDvSized(header);
    // A stored DV-only format cannot be offered for a project of another size or rate, so it is
    // replaced before the list position is worked out from it.
    if (!dv && kMovieFormats[w.format].dvOnly) w.format = int32_t(VideoOutputFormat::AviDirectShow);
    // Without DV the list on screen starts this many formats later. With an offset of 2, format 5
    // is shown as entry 3, and choosing entry 3 gives 5 again. This relies on the DV-only formats
    // standing first in the table.
    const int32_t listOffset = dv ? 0 : dvOnlyMovieFormats();

    DialogFrame frame("video output");
    frame.open();
    frame.place(kWidth, kHeight, areaWidth, areaHeight);
    if (!frame.build(50)) return frame.close(0);
    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();
    // While these are null, a value callback stores its text without drawing, so nothing is
    // painted before the dialog box and its panels are there.
    shown.window = nullptr, shown.list = nullptr;

    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleLabel);
    frame.addCaptions(kVideoOutputCaptions, 10);
    // These captions lie 28 pixels apart, at 123, 151 and 179, beside the option controls at 121,
    // 149 and 177.
    for (int32_t k = 0; k < 3; ++k) frame.addLabel(20, 123 + 28 * k, 170, 23, kControlAlignRight, kCaptionLabels[k]);

    struct ChoiceRow { uint32_t id; int32_t y; int32_t value, count; UiTextId entries; };
    // Several rows share y 121 or 149 on purpose: they belong to different formats, and
    // showOptions makes just one format's controls visible.
    const ChoiceRow choices[] = {
        {kFormatChoice, 65, w.format - listOffset, kFormatCount - listOffset, UiTextId(dv ? 668 : 669)},
        {kWmvQualityChoice, 121, w.wmvQuality, 6, 733},   {kQtCodecChoice, 121, w.qtCodec, 4, 735},
        {kQtQualityChoice, 149, w.qtQuality, 6, 733},     {kMp4CodecChoice, 121, w.mp4Codec, 2, 737},
        {kMp4QualityChoice, 149, w.mp4Quality, 6, 733},   {kImageFormatChoice, 121, w.imageFormat, 7, 685},
        {kFieldsChoice, 149, w.fullFrames, 2, 687},       {kStereoChoice, 345, w.stereoMode, 5, 729},
    };
    for (const ChoiceRow& c : choices) {
        addChoiceButton(list, x0 + 200, y0 + c.y, 215, 24, kControlSmoothFade, c.id, c.value, c.count, 1, nullptr,
                        nullptr, nullptr, nullptr, popupFramePieces, 9, nullptr);
        renderChoiceButtonSkin(list, c.id, uiText(c.entries), c.count);
    }
    const uint32_t numberFlags = kControlAlignRight | kControlFilterInteger;
    frame.addNumberRow(200, 177, kJpegRow, 1, 100, w.jpegQuality, setVideoJpegQuality, shown.texts[0], 90,
                       numberFlags);
    addToggle(list, x0 + 200, y0 + 233, 215, 24, kControlSmoothFade, kDeinterlaceToggle, w.deinterlaceOn, nullptr,
              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const uint8_t* const* icons = dialogSkin.checkMarkIcons;
    frame.renderToggle(kDeinterlaceToggle, uiText(kTextToggleOff), uiText(kTextToggleOn), icons, icons + 3);
    frame.addNumberRow(200, 261, kThresholdRow, 1, 100, w.threshold, setVideoDeinterlaceThreshold, shown.texts[1], 90,
                       numberFlags);
    frame.addNumberRow(200, 289, kPowerRow, 1, 100, w.power, setVideoDeinterlacePower, shown.texts[2], 90,
                       numberFlags);
    frame.addNumberRow(200, 373, kEyeRow, 0, 1000, w.eyeDistance, setVideoEyeDistance, shown.texts[3], 90,
                       numberFlags);
    frame.addButton(230, 409, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(324, 409, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));
    // Only the controls shown for every format start visible. The options with ids 210 to 224 wait
    // for showOptions, and the labels are left hidden because their texts are drawn by separate
    // calls.
    for (int32_t k = 0; k < list->count; ++k) {
        const uint32_t id = list->items[k].id;
        list->items[k].visible = (id >= 100 && id <= 110) || id == kFormatChoice || (id >= 300 && id <= 304);
    }

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 414, 52, true);
    frame.drawPanel(10, 97, 414, 108, true);
    frame.drawPanel(10, 209, 414, 108, true);
    frame.drawPanel(10, 321, 414, 80, true);
    frame.drawPanel(225, 405, 199, 32);
    frame.drawTitle(kTitleLabel, uiText(kTextVideoOutputTitle));
    frame.drawCaptions(kVideoOutputCaptions, 10);
    // The window and list must be set before the three setters below, which otherwise would fill
    // the texts but not draw the fields. The JPEG field is left to showOptions, since it appears
    // only for image sequences.
    shown.window = window, shown.list = list;
    setVideoDeinterlaceThreshold(nullptr, kThresholdRow.knob, w.threshold);
    setVideoDeinterlacePower(nullptr, kPowerRow.knob, w.power);
    setVideoEyeDistance(nullptr, kEyeRow.knob, w.eyeDistance);

    const auto disable = [&](std::initializer_list<uint32_t> ids, bool off) {
        for (uint32_t id : ids) setControlDisabled(window, list, id, off ? 1 : 0);
    };
    const auto enableJpegRow = [&] {
        disable({kJpegRow.minus, kJpegRow.knob, kJpegRow.plus, kJpegRow.field}, w.imageFormat != kJpegImages);
    };
    // The options area of the current format: its controls and captions.
    const auto showOptions = [&] {
        // All option controls are hidden first, then the new format's are made visible, so a
        // control of the previous format cannot stay behind.
        for (uint32_t id : kOptionControls) setControlVisible(list, id, 0);
        const uint8_t* panel = dialogSkin.panelColour;
        // Hiding changes only the list, so the old pixels have to be painted over before the new
        // controls are drawn. The area runs from y 120 to 204, below the panel's heading and just
        // inside its lower edge at 205.
        fillWindowRect(window, x0 + 20, y0 + 120, 396, 84, panel[0], panel[1], panel[2]);
        const FormatOptions& options = optionsOf(w.format);
        for (uint32_t id : options.controls)
            if (id) setControlVisible(list, id, 1);
        for (uint32_t id : options.controls) {
            const int32_t k = id ? findControl(list, id) : -1;
            if (k >= 0) drawControl(window, list->items, k);
        }
        GuiFont* font = dialogSkin.fonts[1];
        for (int32_t k = 0; k < 3; ++k)
            if (options.captions[k] && font) drawLabelText(window, list, kCaptionLabels[k], uiText(options.captions[k]), font);
        if (!options.controls[0] && font)
            drawWindowText(window, uiText(kTextNoFurtherOptions), font, x0 + 20, y0 + 129, 0);
        // The setter writes and draws the quality, and the row is then enabled or disabled to suit
        // the picture format. Both are needed on each return to an image sequence, as the area has
        // just been repainted.
        if (isImageSequence(w.format)) {
            setVideoJpegQuality(nullptr, kJpegRow.knob, w.jpegQuality);
            enableJpegRow();
        }
    };
    // The number fields 109, 110 and 304 are not in this list; the setters called above have
    // already drawn them.
    frame.show({kFormatChoice, 100, 101, 102, 103, 104, 105, 106, 107, 108, 300, 301, 302, 303});
    showOptions();
    // Deinterlacing values can be edited only while the toggle is on, and the eye distance only in
    // a stereo mode other than 0. Disabled rows keep their working values, and Ok still stores
    // them.
    disable({103, 104, 105, 106, 107, 108, 109, 110}, w.deinterlaceOn != 1);
    disable({301, 302, 303, 304}, w.stereoMode == 0);
    redrawWindowNow(window);

    struct Row { DialogFrame::NumberRow ids; int32_t minimum, maximum; ControlValueCallback callback; };
    // The row's position is also its index into shown.texts and the case number in valueOf, so all
    // three must be reordered together.
    const Row rows[] = {{kJpegRow, 1, 100, setVideoJpegQuality},
                        {kThresholdRow, 1, 100, setVideoDeinterlaceThreshold},
                        {kPowerRow, 1, 100, setVideoDeinterlacePower},
                        {kEyeRow, 0, 1000, setVideoEyeDistance}};
    // The casts give every return the type int32_t, which the lambda's deduced return type
    // requires.
    const auto valueOf = [&](int32_t row) {
        switch (row) {
        case 0: return w.jpegQuality;
        case 1: return int32_t(w.threshold);
        case 2: return int32_t(w.power);
        default: return w.eyeDistance;
        }
    };
    frame.run([&](const GuiEvent& e) {
        if (e.control < 0) return;
        const uint32_t id = list->items[e.control].id;
        switch (id) {
        case kFormatChoice:
            // The list position is turned back into a table index before showOptions uses it to
            // look up the format's row.
            w.format = getChoiceValue(list, id) + listOffset;
            showOptions();
            redrawWindowNow(window);
            return;
        case kImageFormatChoice: w.imageFormat = getChoiceValue(list, id); enableJpegRow(); return;
        case kFieldsChoice: w.fullFrames = getChoiceValue(list, id); return;
        case kWmvQualityChoice: w.wmvQuality = int16_t(getChoiceValue(list, id)); return;
        case kQtCodecChoice: w.qtCodec = int16_t(getChoiceValue(list, id)); return;
        case kQtQualityChoice: w.qtQuality = int16_t(getChoiceValue(list, id)); return;
        case kMp4CodecChoice: w.mp4Codec = int16_t(getChoiceValue(list, id)); return;
        case kMp4QualityChoice: w.mp4Quality = int16_t(getChoiceValue(list, id)); return;
        case kStereoChoice:
            w.stereoMode = getChoiceValue(list, id);
            disable({301, 302, 303, 304}, w.stereoMode == 0);
            return;
        case kDeinterlaceToggle:
            w.deinterlaceOn = int16_t(getToggleState(list, id));
            disable({103, 104, 105, 106, 107, 108, 109, 110}, w.deinterlaceOn != 1);
            return;
        // Every field is written, including options of formats not chosen at the moment, so a
        // quality set for one format survives a switch to another before Ok.
        case kOkId:
            settings.videoOutputFormat = w.format;
            settings.imageSequenceType = w.imageFormat;
            settings.imageSequenceFullFrames = w.fullFrames;
            settings.jpegQuality = w.jpegQuality;
            settings.deinterlaceOn = w.deinterlaceOn;
            settings.deinterlaceThreshold = w.threshold;
            settings.deinterlacePower = w.power;
            settings.stereoMode = int16_t(w.stereoMode);
            settings.eyeDistance = w.eyeDistance;
            settings.wmvQuality = w.wmvQuality;
            settings.quickTimeCodec = w.qtCodec;
            settings.quickTimeQuality = w.qtQuality;
            settings.mp4Codec = w.mp4Codec;
            settings.mp4Quality = w.mp4Quality;
            frame.finish(0);
            return;
        case kCancelId: frame.finish(1); return;
        default: break;
        }
        // Controls not handled by the switch are offered to each number row in turn, until one
        // answers. The typed text is parsed only if the row calls typed, and is then limited to
        // that row's range.
        for (int32_t r = 0; r < 4; ++r) {
            const Row& row = rows[r];
            const auto typed = [&] { return parseIntClamped(shown.texts[r], row.minimum, row.maximum); };
            if (frame.answerNumberRow(id, row.ids, valueOf(r), row.minimum, row.maximum, typed, row.callback)) return;
        }
    });
    // The choice buttons' bitmaps are released here, before frame.close, while the control list is
    // still there to find them by id.
    for (const ChoiceRow& c : choices) freeControlBitmaps(list, c.id);
    // Clearing the shared object drops the window and list pointers, so a later setter call cannot
    // draw into the closed dialog.
    shown = OpenDialog{};
    return frame.close(0);
}
