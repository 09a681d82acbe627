// skins_on_first_use.h: a control's state bitmaps made when each is first drawn.
//
// A skin builder of skins.h makes every state of a control at once; wrapped
// here it makes now only the states the control already holds (a rebuild,
// as for a change of language) and each other state when a draw first needs
// it (gui/pending_images.h): a control on a page not shown holds nothing, a
// shown one its normal look, and its hover and pressed looks once the pointer
// has been over it and pressed it. Every state, made early or late, is byte
// for byte what the builder makes at once.
#pragma once

#include <cstdint>
#include <functional>

struct ControlList;

// One skin builder call for the control `id` of `list`, with everything it
// needs captured by value (captions copied: the texts change with the language).
using SkinBuild = std::function<int32_t(ControlList* list, uint32_t id)>;
// 0, or the builder's result for the states made now; -1 when the id names no control.
int32_t renderSkinOnFirstUse(ControlList* list, uint32_t id, SkinBuild build);
// Inside a build: whether this run makes state bitmap i (0 normal .. 5 on
// pressed, 6 the mask); always true outside one. For builds that allocate
// the bitmaps themselves.
bool skinStateWanted(int32_t i);

// renderIconToggleSkinSimple whose on-pressed look is its hover look (the
// main window's icon radios, whose press shows the chosen look at once).
int32_t renderIconRadioSkin(ControlList* list, uint32_t id, const uint8_t* icon1, const uint8_t* icon2,
                            const uint8_t* icon3, int32_t position);
