// pending_images.h: state bitmaps made when a control first needs them.
//
// A builder may leave a control's bitmaps to be made when they are first read:
// it keeps a maker beside the control's record, and the first draw, pop-up or
// dump of the control runs it, on the thread that reads. A whole maker makes
// every bitmap at once and is forgotten; a state maker is asked for the states
// a draw reads (normal at rest, hover while the pointer is over it, pressed
// while held) and is kept until it has made them all. Freeing the control's
// bitmaps or its list, or building them at once, forgets a maker that has not
// run. Choice buttons of pages that are not shown hold no cells this way until
// their page is first shown; the main window's buttons hold only the states drawn.
//
// Sections
//   1. States
//   2. Keeping and forgetting a maker
//   3. Making
#pragma once

#include <cstdint>
#include <functional>

struct Control;
struct ControlList;

// ---- 1. States ---------------------------------------------------------------------------
// Bit i stands for state bitmap i (normal, hover, pressed, on normal, on hover,
// on pressed); the mask has a bit of its own.
enum ControlStateBits : uint32_t {
    kStateNormal = 1u << 0, kStateHover = 1u << 1, kStatePressed = 1u << 2,
    kStateOnNormal = 1u << 3, kStateOnHover = 1u << 4, kStateOnPressed = 1u << 5,
    kStateMask = 1u << 6,
    kAllStates = (1u << 7) - 1,
};
// The states c holds now (a bit for every state bitmap and the mask present).
uint32_t heldStates(const Control& c);

// ---- 2. Keeping and forgetting a maker ------------------------------------------------
using ControlImageMaker = std::function<void(Control&)>;
// Asked for some states (bits above), it makes those of them c does not hold.
using ControlStateMaker = std::function<void(Control&, uint32_t states)>;
// Keeps the maker of c's bitmaps, replacing one that has not run.
void setPendingImages(Control& c, ControlImageMaker maker);
// Keeps the maker of the states `remaining` of c, replacing any maker kept for c.
void setPendingStates(Control& c, uint32_t remaining, ControlStateMaker maker);
// True while c has a maker that has not made everything.
bool hasPendingImages(const Control& c);
// Forgets c's maker without running it.
void forgetPendingImages(const Control& c);
// Forgets the makers of count records from items (a list being freed).
void forgetPendingImagesIn(const Control* items, int32_t count);

// ---- 3. Making --------------------------------------------------------------------------
// Makes every bitmap c's maker still owes and forgets it; true when one ran.
bool makePendingImages(Control& c);
// Makes what a reader of these states needs: a whole maker runs; a state maker
// makes those of them it still owes (and the mask with the first); true when one ran.
bool makePendingStates(Control& c, uint32_t states);
// Runs the makers of every record of the list.
void makePendingImagesIn(ControlList* list);
// How many makers are kept (all lists).
int32_t pendingImageCount();
