// files.h: project files, settings and track import (library kst_files).
//
// Sections (one header each, all included here)
//   1. Settings file, data folders, window title, fatal start-up exits (files/settings.h)
//   2. UI texts in four languages and the language rule              (files/ui_text.h)
//   3. Project files, backup, legacy versions, font styles, extensions (files/project_file.h)
//   4. GPS track import from eleven formats, track thinning          (files/gps_import.h)
//
// Pure logic: no X11, no OpenSceneGraph.
#pragma once

#include "files/settings.h"
#include "files/ui_text.h"
#include "files/project_file.h"
#include "files/gps_import.h"
