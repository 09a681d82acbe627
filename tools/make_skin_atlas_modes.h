// make_skin_atlas_modes.h: the skin maker's pictures of the mode selection,
// written as a source file that kst_dialogs compiles in.
#pragma once

// Draws the eight 116 x 116 pictures (easy assist, expert mode, globe, flat
// map; each plain, then lit in its blue frame) and writes them to outCpp as
// the array modePictureData[8][116 * 116 * 3 + 1], three bytes R, G, B per
// pixel. The globe and the flat map show the world picture (a JPEG in plate
// carree); without one (null or unreadable) they show a plain ocean with a
// graticule, and a warning says so. False, with a line on standard error,
// when the file cannot be written; a file already there is then kept.
bool writeModePictures(const char* outCpp, const char* worldPath);
