// header_fields.h: project header fields that the stored layout names by
// their offset, under the names the dialogs and editors use.
#pragma once

#include "project/project.h"

// The camera's focal length as an index into the focal-length choices
// (0 = 12 mm .. 7 = 70 mm .. 14 = 800 mm), kept as a float holding a whole number.
inline float& cameraFocalLengthIndex(ProjectHeader& header) { return header.sceneValue158920; }
inline float cameraFocalLengthIndex(const ProjectHeader& header) { return header.sceneValue158920; }
