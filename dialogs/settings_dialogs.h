// settings_dialogs.h: the dialogs that edit the program settings and the
// project's header: mode selection of a new project, ...
//
// Each takes the records it edits as arguments (the shell passes
// programSettings and the open project's header, or a scratch header for a
// new project) and, as its last two arguments, the size of the area it is
// centred in.
#pragma once

#include <cstdint>

struct SettingsBlock;
struct ProjectHeader;

// ---- Mode selection ------------------------------------------------------------

// The eight pictures of the mode selection, 116 x 116, three bytes R, G, B per
// pixel: for easy assist, expert mode, globe and flat map (in this order) a
// plain form and a lit form framed in blue.
constexpr int32_t kModePictureSize = 116;
enum ModePicture : int32_t { kModeEasyAssist, kModeExpert, kModeGlobe, kModeFlatMap, kModePictureCount };
const uint8_t* modePicture(ModePicture subject, bool lit);

// Easy assist or expert mode, globe or flat map, starting from the defaults
// for a new project. 1 Ok (the choices stored as the defaults and into the
// header), 2 Cancel (nothing stored), -1 quit or not buildable.
int32_t ModeSelectionDialog(SettingsBlock& settings, ProjectHeader& header, int32_t areaWidth, int32_t areaHeight);
