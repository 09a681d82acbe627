// The title of the main window: program name, project name, unsaved mark.
#include "files/files.h"

#include <string>

#include "files/ui_text_ids.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

void (*windowTitleSink)(const char16_t* title) = nullptr;

// The project's name: the file name of `path` cut at its last dot; a name
// without a dot gives "". File names end at '\' or, on this system, at '/'.
std::u16string_view projectNameOf(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(0, dot);
}

}  // namespace

void composeWindowTitle(const char16_t* projectPath, int modified, char16_t* title, size_t capacity) {
    std::u16string text = uiText(kTextWindowTitle);
    std::u16string_view path(projectPath ? projectPath : u"", textLength16(projectPath, kSettingsPathCapacity));
    std::u16string_view name = projectNameOf(path);
    text += name.empty() ? std::u16string_view(uiText(kTextNoOpenProject)) : name;
    if (modified == 1) text += uiText(kTextNotSaved);
    copyText16(title, capacity, text);  // a long title is cut at the capacity
}

void setWindowTitleSink(void (*sink)(const char16_t* title)) { windowTitleSink = sink; }

void updateWindowTitle() {
    char16_t title[kWindowTitleCapacity];
    composeWindowTitle(programSettings.projectPath, projectModified, title, kWindowTitleCapacity);
    if (windowTitleSink) windowTitleSink(title);
}
