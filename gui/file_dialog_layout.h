// file_dialog_layout.h: where the file chooser's parts lie in its window
// (client pixels), shared with the tests that click them.
#pragma once

#include <cstdint>

struct FileDialogRect { int32_t x, y, w, h; };

constexpr int32_t kFileDialogWidth = 640, kFileDialogHeight = 420;
constexpr int32_t kFileDialogRowHeight = 16;
constexpr FileDialogRect kFileDialogFolderLabel = {10, 8, 620, 18};
constexpr FileDialogRect kFileDialogFolders = {10, 32, 200, 288};
constexpr FileDialogRect kFileDialogFiles = {220, 32, 410, 288};
constexpr FileDialogRect kFileDialogName = {10, 330, 620, 20};
constexpr FileDialogRect kFileDialogFilter = {10, 360, 400, 20};
constexpr FileDialogRect kFileDialogOk = {431, 388, 93, 24};
constexpr FileDialogRect kFileDialogCancel = {534, 388, 93, 24};
