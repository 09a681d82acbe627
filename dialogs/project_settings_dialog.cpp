// The project settings: video format and camera focal length of the project,
// set one by one or from one of the video templates, and storable as the
// format new projects start with.
#include "dialogs/dialog_caption.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/settings_dialogs.h"

#include "files/settings.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <algorithm>
#include <cmath>

// Edits a project's frame size, rate, field order, pixel aspect and focal length, and carries the
// tables behind those choices. Rates are passed around as indexes into this table, by the
// templates, the rate button and frameRateEntry alike, so reordering it changes what they mean. On
// opening, matchVideoTemplate finds the template the header fits; picking a template goes the
// other way and fills the controls. The header takes the controls' values on Ok, while the apply
// button writes the defaults for new projects into the settings at once.
const double kProjectFrameRates[kProjectFrameRateCount] = {12,    12.5, 15, 23.976, 24, 25,  29.97,
                                                           30,    48,   50, 59.94,  60, 100, 120};

// Each row is width, height, index into kProjectFrameRates, field order and pixel aspect: {1920,
// 1080, 7, 2, 0} runs at entry 7, 30 fps. The table is one shorter than videoTemplateCount because
// the button's last entry stands for a format that fits no template. matchVideoTemplate relies on
// the 720-wide formats being the first four.
const VideoTemplate videoTemplates[videoTemplateCount - 1] = {
    {720, 576, 5, 1, 1},      {720, 576, 5, 1, 2},      {720, 480, 6, 1, 3},      {720, 480, 6, 1, 4},
    {1440, 1080, 5, 2, 5},    {1440, 1080, 7, 2, 5},    {1280, 720, 5, 0, 0},     {1280, 720, 7, 0, 0},
    {1920, 1080, 5, 2, 0},    {1920, 1080, 7, 2, 0},    {1920, 1080, 3, 0, 0},    {1920, 1080, 5, 0, 0},
    {1920, 1080, 7, 0, 0},    {1920, 1080, 9, 0, 0},    {1920, 1080, 11, 0, 0},   {3840, 2160, 5, 2, 0},
    {3840, 2160, 7, 2, 0},    {3840, 2160, 4, 0, 0},    {3840, 2160, 5, 0, 0},    {3840, 2160, 7, 0, 0},
    {3840, 2160, 8, 0, 0},    {3840, 2160, 9, 0, 0},    {3840, 2160, 11, 0, 0},   {4096, 2304, 4, 0, 0},
    {4096, 2304, 8, 0, 0},    {4096, 2304, 9, 0, 0},    {4096, 2304, 11, 0, 0},   {640, 480, 5, 0, 0},
    {800, 600, 5, 0, 0},      {1024, 768, 5, 0, 0},     {1280, 1024, 5, 0, 0},
};

// The first row that agrees in all five values wins, otherwise the last entry is returned. 1920 x
// 1080 at 25 fps with field order 0 and aspect 0 gives 11. Rates are compared exactly, which works
// for rates taken from kProjectFrameRates; 29.9 fits no row.
int32_t matchVideoTemplate(const ProjectHeader& header, const SettingsBlock& settings) {
    int32_t found = videoTemplateCount - 1;
    for (int32_t k = 0; k < videoTemplateCount - 1; ++k) {
        const VideoTemplate& t = videoTemplates[k];
        if (t.width == header.videoWidth && t.height == header.videoHeight &&
            kProjectFrameRates[t.rateEntry] == header.frameRate && t.fieldOrder == header.fieldOrder &&
            uint32_t(t.pixelAspect) == header.pixelAspect) {
            found = k;
            break;
        }
    }
    const int32_t format = settings.videoOutputFormat;
    // With output formats 0 to 2 just the first four templates count as a match, so index 11 is
    // reported as the last entry. The header itself isn't changed.
    if (format >= 0 && format <= 2 && found > 3) found = videoTemplateCount - 1;
    return found;
}

// Falls back to the nearest rate when none is equal: 26 gives entry 5 (25 fps). On a tie the lower
// entry stays, so 13.75 gives 12.5 and not 15. A NaN fails every comparison and ends as entry 0.
int32_t frameRateEntry(double rate) {
    int32_t best = 0;
    for (int32_t k = 0; k < kProjectFrameRateCount; ++k) {
        if (kProjectFrameRates[k] == rate) return k;
        if (std::fabs(kProjectFrameRates[k] - rate) < std::fabs(kProjectFrameRates[best] - rate)) best = k;
    }
    return best;
}

namespace {

constexpr uint32_t kOkId = 100, kCancelId = 101, kTitleId = 102, kTemplateId = 103, kPreferencesId = 104;
constexpr uint32_t kWidthId = 105, kHeightId = 106, kRateId = 107, kFieldOrderId = 108, kAspectId = 109;
constexpr uint32_t kFocalId = 110, kApplyId = 111, kDefaultsLabelId = 1111;
constexpr int32_t kDefaultFocalEntry = 7;   // "70 mm (Default)"
constexpr int32_t kSizeCapacity = 5;        // four digits and the terminator

}  // namespace

// The two headings across their panels' title rows, then the row captions
// right-aligned before their fields.
const DialogCaption kProjectSettingsCaptions[9] = {
    {kPreferencesId, 20, 45, 416, 19, kControlAlignLeft, 579, 0},
    {kDefaultsLabelId, 20, 269, 416, 19, kControlAlignLeft, 599, 0},
    {1103, 20, 67, 170, 23, kControlAlignRight, 576, 1},   // "Video template"
    {1105, 20, 95, 170, 23, kControlAlignRight, 585, 1},
    {1106, 20, 123, 170, 23, kControlAlignRight, 586, 1},
    {1107, 20, 151, 170, 23, kControlAlignRight, 587, 1},  // "Frames per second (fps)"
    {1108, 20, 179, 170, 23, kControlAlignRight, 580, 1},
    {1109, 20, 207, 170, 23, kControlAlignRight, 582, 1},  // "Pixel aspect ratio"
    {1110, 20, 235, 170, 23, kControlAlignRight, 597, 1},
};

namespace {

// Four digits at most, as the field holds them.
void writeNumber(char16_t* to, int32_t value) {
    // Room for the ten digits of the largest uint32_t. They are produced lowest first and then
    // copied backwards into the field's buffer.
    char16_t digits[12];
    int32_t n = 0;
    uint32_t v = value < 0 ? 0u : uint32_t(value);
    // The do loop runs once even for 0, so zero becomes "0" and not an empty text.
    do digits[n++] = char16_t(u'0' + v % 10); while ((v /= 10) != 0);
    int32_t k = 0;
    // A longer number keeps its leading digits: 12345 is written as "1234".
    for (; k < kSizeCapacity - 1 && n > 0; ++k) to[k] = digits[--n];
    to[k] = 0;
}
// Reads up to the first character that isn't a digit; an empty text gives 0, which clampField then
// raises to the range's lower limit if that is higher.
int32_t readNumber(const char16_t* text) {
    int32_t v = 0;
    // Capping at 1048576 after each digit keeps v * 10 + 9 far inside int32_t, however long the
    // text is.
    for (; *text >= u'0' && *text <= u'9'; ++text) v = std::min(v * 10 + (*text - u'0'), 1 << 20);
    return v;
}

}  // namespace

// Mode 1 starts from the stored defaults instead of the header's own values; mode 0 retimes the
// project when Ok changes its rate. The loop's result is 0 for Ok, 1 for Cancel and -1 when the
// display has gone.
int32_t ProjectSettingsDialog(ProjectHeader& header, SettingsBlock& settings, int32_t mode, int32_t areaWidth,
                              int32_t areaHeight) {
    // The two fields edit these buffers in place. Being static they are shared by all calls, and
    // each opening refills them.
    static char16_t widthText[kSizeCapacity], heightText[kSizeCapacity];
    DialogFrame frame("project settings");
    frame.open();
    // Kept because Ok overwrites the header's rate before retimeForFrameRate needs the old one.
    const double oldRate = header.frameRate;
    frame.place(458, 364, areaWidth, areaHeight);
    // The defaults go into the header before the dialog is built, so everything below reads one
    // source in both modes. Cancel doesn't take them out again.
    if (mode == 1) {
        header.videoWidth = settings.newProjectWidth;
        header.videoHeight = settings.newProjectHeight;
        header.frameRate = settings.newProjectFrameRate;
        header.fieldOrder = settings.newProjectFieldOrder;
        header.pixelAspect = uint32_t(settings.newProjectPixelAspect);
        cameraFocalLengthIndex(header) = settings.newProjectFocalLength;
    }
    writeNumber(widthText, header.videoWidth);
    writeNumber(heightText, header.videoHeight);
    const int32_t templateEntry = matchVideoTemplate(header, settings);
    // The focal length's index is stored as a floating-point number. Testing it before the
    // conversion keeps out values int32_t can't hold; a NaN fails the test too. 14.6 gives 14,
    // while 15 and -1 give 0.
    const auto entryIn = [](double v, int32_t count) {
        return v >= 0 && v < count ? int32_t(v) : 0;
    };
    if (!frame.build(100)) return frame.close(0);

    ControlList* list = frame.controls();
    GuiWindow* window = frame.window();
    const int32_t x0 = frame.x(), y0 = frame.y();
    frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kTitleId);
    frame.addCaptions(kProjectSettingsCaptions, 2);
    frame.addButton(252, 325, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(346, 325, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    const auto addChoice = [&](int32_t y, uint32_t id, int32_t value, int32_t entries) {
        addChoiceButton(list, x0 + 200, y0 + y, 239, 24, kControlSmoothFade, id, value, entries, 1, nullptr, nullptr,
                        nullptr, nullptr, popupFramePieces, 9, nullptr);
    };
    addChoice(65, kTemplateId, templateEntry, videoTemplateCount);
    const uint8_t* fill = dialogSkin.insetFill;
    // The text fields want the colour as one number: bytes 0x20, 0x30, 0x40 become 0x203040.
    const uint32_t fillColour = uint32_t(fill[0]) << 16 | uint32_t(fill[1]) << 8 | fill[2];
    addTextField(list, x0 + 208, y0 + 99, 231, 16, kControlFilterInteger | kControlAlignLeft, kWidthId, widthText,
                 kSizeCapacity, dialogSkin.fonts[1], 0x202020, fillColour, dialogSkin.insetFramePieces, 8);
    addTextField(list, x0 + 208, y0 + 127, 231, 16, kControlFilterInteger | kControlAlignLeft, kHeightId,
                 heightText, kSizeCapacity, dialogSkin.fonts[1], 0x202020, fillColour, dialogSkin.insetFramePieces,
                 8);
    // A rate missing from the table is shown as its nearest entry, and Ok then stores that entry:
    // a header with 26 fps leaves with 25.
    addChoice(149, kRateId, frameRateEntry(header.frameRate), kProjectFrameRateCount);
    frame.addCaptions(kProjectSettingsCaptions + 2, 7);
    addChoice(177, kFieldOrderId, header.fieldOrder >= 0 && header.fieldOrder < 3 ? header.fieldOrder : 0, 3);
    // pixelAspect is unsigned, so the one comparison covers the whole range; 6 and above open as
    // entry 0.
    addChoice(205, kAspectId, header.pixelAspect < 6 ? int32_t(header.pixelAspect) : 0, 6);
    addChoice(233, kFocalId, entryIn(cameraFocalLengthIndex(header), 15), 15);
    frame.addButton(16, 289, 423, 24, kApplyId);
    frame.showControls({kOkId, kCancelId, kTemplateId, kWidthId, kHeightId, kRateId, kFieldOrderId, kAspectId,
                        kFocalId, kApplyId});
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));
    frame.renderButton(kApplyId, uiText(kTextApplyAsDefault));
    // This list serves twice, for rendering the choice buttons here and for freeing their bitmaps
    // at the end, so a new choice button belongs in it.
    struct ChoiceSkin { uint32_t id; UiTextId text; int32_t entries; };
    const ChoiceSkin choices[5] = {{kTemplateId, 577, videoTemplateCount},
                                   {kRateId, 588, kProjectFrameRateCount},
                                   {kFieldOrderId, 581, 3},
                                   {kAspectId, 583, 6},
                                   {kFocalId, 598, 15}};
    for (const ChoiceSkin& c : choices) renderChoiceButtonSkin(list, c.id, uiText(c.text), c.entries);

    frame.drawDialogBox();
    frame.drawPanel(10, 41, 436, 220, true);
    frame.drawPanel(10, 265, 436, 52, true);
    frame.drawPanel(247, 321, 199, 32);
    frame.drawTitle(kTitleId, uiText(kTextProjectSettingsTitle));
    frame.drawCaptions(kProjectSettingsCaptions, 9);
    frame.show({kOkId, kCancelId, kTemplateId, kRateId, kFieldOrderId, kAspectId, kFocalId, kApplyId});

    const auto redraw = [&](uint32_t id) {
        const int32_t k = findControl(list, id);
        if (k >= 0) drawControl(window, list->items, k);
    };
    // A size as the end of an edit leaves it: clamped into its range and shown.
    const auto clampField = [&](uint32_t id, char16_t* text, int32_t lo, int32_t hi) {
        const int32_t v = readNumber(text);
        const int32_t clamped = std::clamp(v, lo, hi);
        // The text is rewritten when the value moved or the field is empty; "0720" already reads
        // as 720 and, if that is in range, stays as typed.
        if (clamped != v || !text[0]) {
            writeNumber(text, clamped);
            redraw(id);
        }
        return clamped;
    };
    // Goes straight from the controls to the settings, so a later Cancel doesn't undo it. The
    // header isn't touched.
    const auto storeDefaults = [&] {
        settings.newProjectWidth = readNumber(widthText);
        settings.newProjectHeight = readNumber(heightText);
        settings.newProjectFieldOrder = getChoiceValue(list, kFieldOrderId);
        settings.newProjectPixelAspect = getChoiceValue(list, kAspectId);
        settings.newProjectFocalLength = float(getChoiceValue(list, kFocalId));
        // The clamp keeps the index inside the table, whose last entry is 13 (120 fps).
        settings.newProjectFrameRate = kProjectFrameRates[std::clamp(getChoiceValue(list, kRateId), 0, 13)];
    };

    // Its own loop: a template pick is answered on the button's press, and
    // only Ok and Cancel end it (not the quit flag).
    int32_t result = -1;
    for (bool done = false; !done;) {
        const GuiEvent e = waitEvent(window, list, 0);
        if (e.code == kGuiEventNone) break;   // the display is gone: no answer can come
        // This loop holds the thread while the dialog is open, so the timer event is where the
        // host gets to render a frame that is due. The dialog's window is redrawn after it.
        if (e.code == kGuiEventTimer) {
            if (mainWindowRecord.mainLoopRunning && dialogHost.renderDueFrame) dialogHost.renderDueFrame();
            redrawWindowNow(window);
            continue;
        }
        // Events that belong to no control carry a negative index and must not reach the items
        // lookup.
        if (e.control < 0) continue;
        const uint32_t id = list->items[e.control].id;
        // Picking the first template writes 720 and 576 into the fields and sets rate entry 5,
        // field order 1 and aspect 1. The last entry has no row in videoTemplates and leaves these
        // values as they are. The header waits for Ok either way.
        if (e.code == kGuiEventLeftDown && id == kTemplateId) {
            const int32_t picked = getChoiceValue(list, kTemplateId);
            if (picked >= 0 && picked < videoTemplateCount - 1) {
                const VideoTemplate& t = videoTemplates[picked];
                writeNumber(widthText, t.width);
                writeNumber(heightText, t.height);
                setChoiceValue(window, list, kRateId, t.rateEntry);
                setChoiceValue(window, list, kFieldOrderId, t.fieldOrder);
                setChoiceValue(window, list, kAspectId, t.pixelAspect);
            }
            redraw(kWidthId);
            redraw(kHeightId);
            // Outside the range check, so every pick resets the focal length, the last entry
            // included.
            setChoiceValue(window, list, kFocalId, kDefaultFocalEntry);
            redrawWindowNow(window);
            continue;
        }
        // From here on just releases count; a press on Ok or Cancel does nothing until the button
        // comes up.
        if (e.code != kGuiEventLeftUp) continue;
        switch (id) {
        case kWidthId: clampField(kWidthId, widthText, kMinVideoWidth, kMaxVideoWidth); break;
        case kHeightId: clampField(kHeightId, heightText, kMinVideoHeight, kMaxVideoHeight); break;
        case kOkId: {
            // An emptied or unfinished field is clamped as the end of its edit would.
            header.videoWidth = clampField(kWidthId, widthText, kMinVideoWidth, kMaxVideoWidth);
            header.videoHeight = clampField(kHeightId, heightText, kMinVideoHeight, kMaxVideoHeight);
            header.fieldOrder = getChoiceValue(list, kFieldOrderId);
            header.pixelAspect = uint32_t(getChoiceValue(list, kAspectId));
            cameraFocalLengthIndex(header) = float(getChoiceValue(list, kFocalId));
            header.frameRate = kProjectFrameRates[std::clamp(getChoiceValue(list, kRateId), 0, 13)];
            // Compares the rate the header came in with against the table rate now stored. The
            // header already holds the new rate at this call, so both are passed. Mode 1 skips the
            // retiming.
            if (mode == 0 && header.frameRate != oldRate) retimeForFrameRate(oldRate, header.frameRate);
            result = 0;
            done = true;
            break;
        }
        case kCancelId: result = 1, done = true; break;
        // Doesn't set done, so the dialog stays open after the defaults are stored.
        case kApplyId: storeDefaults(); break;
        default: break;
        }
    }
    // Needs the control list, so it has to come before the frame closes.
    for (const ChoiceSkin& c : choices) freeControlBitmaps(list, c.id);
    // The private loop bypasses frame.run, so its result has to be handed to the frame here.
    frame.finish(result);
    return frame.close(0);
}
