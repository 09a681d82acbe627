// pending_images.h: state bitmaps made when a control first needs them.
//
// A builder may leave a control's bitmaps to be made when they are first read:
// it keeps a maker beside the control's record, and the first draw, pop-up or
// dump of the control runs it once, on the thread that reads, then forgets it.
// Freeing the control's bitmaps or its list, or building them at once, forgets
// a maker that has not run. Choice buttons of pages that are not shown hold no
// cells this way until their page is first shown.
//
// Sections
//   1. Keeping and forgetting a maker
//   2. Making
#pragma once

#include <cstdint>
#include <functional>

struct Control;
struct ControlList;

// ---- 1. Keeping and forgetting a maker ------------------------------------------------
using ControlImageMaker = std::function<void(Control&)>;
// Keeps the maker of c's bitmaps, replacing one that has not run.
void setPendingImages(Control& c, ControlImageMaker maker);
// True while c has a maker that has not run.
bool hasPendingImages(const Control& c);
// Forgets c's maker without running it.
void forgetPendingImages(const Control& c);
// Forgets the makers of count records from items (a list being freed).
void forgetPendingImagesIn(const Control* items, int32_t count);

// ---- 2. Making --------------------------------------------------------------------------
// Runs and forgets c's maker; true when one ran.
bool makePendingImages(Control& c);
// Runs the makers of every record of the list.
void makePendingImagesIn(ControlList* list);
// How many makers are kept (all lists).
int32_t pendingImageCount();
