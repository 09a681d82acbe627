// undo_codes.cpp: what every UndoCode saves, from where, into which slot of
// the record, how it merges with the newest step, which element panel page
// its undo shows and which action runs around it. One row per code; codes
// without a row have no saving step (recordUndo records nothing for them).
#include "undo/undo_internal.h"

namespace {

using E = UndoElement;
using M = UndoMerge;
using S = UndoSlot;
using Src = UndoSource;
using St = UndoStyleOf;

// Field helpers: header value into a general slot; record fields into images.
constexpr UndoField H(uint16_t off, uint16_t w, S slot, uint8_t i = 0) { return {Src::Header, off, w, slot, i}; }
// A row's place in the record is fixed by this slot argument. Most callers keep the default and
// send raw bytes to the image; codes 44, 45, 48 and 49 override it to put one byte in the general
// Byte slot. The offset and width are plain byte numbers into the waypoint record, so any change
// to that record's layout must be carried into these rows by hand.
constexpr UndoField P(uint16_t off, uint16_t w, S slot = S::Image) { return {Src::Point, off, w, slot, 0}; }
// The second member carries a key channel here, not a byte offset, and the width is fixed at 8
// bytes per value. K(0) and K(1) in code 15 therefore save two neighbouring channels, not two
// overlapping byte ranges.
constexpr UndoField K(uint16_t channel) { return {Src::KeyValue, channel, 8, S::Image, 0}; }
// Same trick as K with the channel in the offset place, but 4 bytes wide. Code 22 saves the kind
// for channels 0 and 1 together with the two bytes at offset 6, so that all three go back in one
// step.
constexpr UndoField KK(uint16_t channel) { return {Src::KeyKind, channel, 4, S::Image, 0}; }
// Offsets count from the start of a free-object record, so a row that uses this has to name
// E::FreeObject as its element. Ranges may overlap between codes: code 147 saves 24 bytes from
// 800, which is the three 8-byte values that codes 144 to 146 save singly at 800, 808 and 816.
constexpr UndoField O(uint16_t off, uint16_t w) { return {Src::FreeObject, off, w, S::Image, 0}; }
// Offsets count from the start of a free-text record, which is laid out differently from a
// waypoint's text. The block of text lines is 410 bytes long in both, but it starts at 64 here and
// at 1684 in the waypoint, so offsets cannot be copied from one group of rows to the other.
constexpr UndoField T(uint16_t off, uint16_t w) { return {Src::FreeText, off, w, S::Image, 0}; }
// The field gives only the offset inside a font style; which style is meant comes from the row's
// St value. F(182, 2) serves code 195 with St::PointText and code 222 with St::FreeText. Since
// hdr, pt, obj and txt all fill in St::None, rows with a style field are written out in full.
constexpr UndoField F(uint16_t off, uint16_t w) { return {Src::Style, off, w, S::Image, 0}; }
// The record read here is the stage's starting waypoint rather than the element the row selects.
// Offsets 10, 13, 22 and 916 return with the same widths in the P rows 122, 121, 120 and 118, so a
// change to the waypoint layout has to be made in both groups.
constexpr UndoField SS(uint16_t off, uint16_t w) { return {Src::StageStart, off, w, S::Image, 0}; }
// The byte goes to the single general Byte slot, so a row can hold one of these and no other Byte
// field. Code 56 keeps to this by sending its two colours to Ints instead.
constexpr UndoField EB(uint16_t off) { return {Src::EasyStage, off, 1, S::Byte, 0}; }
// The argument is used twice, as the choice of colour and as the index in Ints. That keeps codes
// 56 and 57, which save both colours, from writing one over the other: C(0) lands in Ints 0 and
// C(1) in Ints 1.
constexpr UndoField C(uint8_t which) { return {Src::SlotColour, which, 4, S::Ints, which}; }
// An entry of a route-line slot table (the current point's slot) into a general slot.
constexpr UndoField LW(uint16_t table) { return {Src::LineSlotWord, table, 2, S::Short, 0}; }
// The caller adds the table's start and the field's offset inside a group before the call, for
// example 13374 + 10 = 13384. The index i must differ between the fields of one row, because all
// of them go to Shorts; the body width and height rows use 0, 1 and 2 for their three tables.
constexpr UndoField LG(uint16_t tableAndField, uint8_t i) { return {Src::LineSlotGroup, tableAndField, 2, S::Shorts, i}; }

// ElementPanelPage words of the element panels.
constexpr int16_t kPgText = 162, kPgStopover = 164, kPgHead = 166, kPgFreeObject = 168, kPgFreeText = 170;

// A project-wide setting saved in one general slot.
constexpr UndoCodeDesc hdr(int16_t code, UndoField f, M merge = M::None, uint8_t act = kActNone) {
    // With E::None the step belongs to no element, and panel and page stay 0. Only one field fits,
    // so settings that must be restored together, such as those of code 6, need a full row. A
    // header value that also depends on an easy stage, as in codes 62 to 65, needs a full row too,
    // because the element is fixed here.
    return {code, E::None, merge, 0, 0, act, St::None, {f}};
}
// One field of the current waypoint (stopover object, head object, text, motion).
constexpr UndoCodeDesc pt(int16_t code, uint16_t off, uint16_t w, M merge, int16_t panel = 0,
                          int8_t page = 0) {
    // The bytes go to the image, and no action runs around the undo. A waypoint field whose change
    // must also refresh something else therefore needs a full row with its own action, as code 121
    // has with kActKeysStale. Callers that leave out panel and page get 0 for both, which names no
    // panel.
    return {code, E::Point, merge, panel, page, kActNone, St::None, {P(off, w)}};
}
// Page 0 is a real page of the panel, so a missing page is marked by -1 and not by 0.
constexpr UndoCodeDesc obj(int16_t code, uint16_t off, uint16_t w, M merge, int8_t page = -1) {
    // The panel follows from the page: obj(144, 800, 8, M::FreeObject, 0) gives panel 168 and page
    // 0, while obj(142, 552, 4, N) gives panel 0 and page -1. The conditional yields an int, and
    // the cast is needed because a brace initialiser refuses to narrow a value that is not a
    // constant.
    return {code, E::FreeObject, merge, int16_t(page < 0 ? 0 : kPgFreeObject), page, kActNone, St::None,
            {O(off, w)}};
}
// Works like obj, with the free-text record and its own panel. The merge rule is passed in each
// time because value fields use M::FreeText, while switches and whole blocks such as code 226 pass
// N and keep each change as a separate step.
constexpr UndoCodeDesc txt(int16_t code, uint16_t off, uint16_t w, M merge, int8_t page = -1) {
    // A negative page gives panel 0, and any other page gives kPgFreeText; txt(230, 492, 2,
    // M::FreeText, 3) becomes panel 170, page 3.
    return {code, E::FreeText, merge, int16_t(page < 0 ? 0 : kPgFreeText), page, kActNone, St::None,
            {T(off, w)}};
}
// Y is meant for rows whose element is E::Point. Project settings that merge use M::Code, and free
// objects and free texts have rules of their own, so pick the rule that fits the row's element
// when adding one.
constexpr M Y = M::Point;     // same-code rule on route and waypoint
constexpr M N = M::None;

// The members of a row are code, element, merge rule, panel, page, action, style and field list.
// An empty field list, as in codes 16 to 19, 139 and 218, saves no values, so the element and the
// action carry the whole step. A width is that of the source, not of the slot: code 42 reads one
// byte into Short and code 289 four bytes into Double. Fields in one row must not share a general
// slot or index. Blocks cover their parts: codes 206 to 210 save 82 bytes each from 1684 on, and 5
// x 82 = 410 is the block of code 203.
constexpr UndoCodeDesc kUndoCodes[] = {
    // Camera settings and camera keys (Camera page).
    hdr(1, H(154, 2, S::Short), N, kActCameraFollow),
    hdr(2, H(153, 1, S::Byte), N, kActCameraCalm),
    hdr(3, H(3690, 2, S::Short), N, kActCameraCalm),
    hdr(4, H(3674, 2, S::Short), M::Code, kActCameraZoom),
    hdr(5, H(3004, 4, S::Int), N, kActCameraFollow),
    {6, E::None, N, 0, 0, kActSunTimes, St::None,
     {H(110, 1, S::Byte), H(3856, 2, S::Shorts, 0), H(3854, 2, S::Shorts, 1), H(3688, 2, S::Shorts, 2),
      H(3790, 2, S::Shorts, 3), H(3788, 2, S::Shorts, 4), H(13172, 2, S::Shorts, 5)}},
    {7, E::None, N, 0, 0, kActStaticCamera, St::None,
     {H(3694, 2, S::Short), {Src::CameraKey0, 2194, 4}, {Src::CameraKey0, 2300, 2},
      H(2752, 8, S::KeyImage, 2), H(2744, 8, S::KeyImage, 3), H(2760, 8, S::KeyImage, 4),
      H(2776, 8, S::KeyImage, 5), H(2768, 8, S::KeyImage, 6), H(2784, 8, S::KeyImage, 7)}},
    {8, E::None, N, 0, 0, kActSimpleCamera, St::None,
     {H(3694, 2, S::Short), H(2760, 8, S::KeyImage, 4), H(2776, 8, S::KeyImage, 5),
      H(2768, 8, S::KeyImage, 6), H(2784, 8, S::KeyImage, 7)}},
    {9, E::CameraKey, N, 0, 0, kActCameraKeyValues, St::None,
     {H(3694, 2, S::Short), K(4), K(5), K(6), K(7), P(2193, 5), P(2300, 2)}},
    {10, E::CameraKey, N, 0, 0, kActCameraKeyValues, St::None,
     {H(3694, 2, S::Short), K(2), K(3), K(4), K(5), K(6), K(7), P(2193, 5), P(2300, 2), P(2188, 4),
      P(8, 2), P(2176, 4), P(2184, 4)}},
    {11, E::CameraKey, N, 0, 0, kActCameraKeyRecreate, St::None,
     {H(3694, 2, S::Short), K(2), K(3), K(4), K(5), K(6), K(7), P(2193, 5), P(2300, 2), P(8, 2),
      P(2176, 4), P(2184, 4)}},
    {12, E::CameraKey, N, 0, 0, kActCameraKeyRemove, St::None, {H(3694, 2, S::Short), P(2193, 1)}},
    hdr(13, H(3706, 2, S::Short), N, kActSunTimeBase),
    // Route structure (Route page).
    pt(14, 26, 2, N),
    {15, E::Point, N, 0, 0, kActMovePoint, St::None, {K(0), K(1)}},
    {16, E::PointNoSelect, N, 0, 0, kActRemoveFirstPoint, St::None, {}},
    {17, E::PointNoSelect, N, 0, 0, kActRemoveStage, St::None, {}},
    {18, E::PointNoSelect, N, 0, 0, kActAddStage, St::None, {}},
    {19, E::PointNoSelect, N, 0, 0, kActRemovePoint, St::None, {}},
    {20, E::PointNoSelect, N, 0, 0, kActRestorePoint, St::None,
     {P(0, sizeof(WaypointRecord)), {Src::Keys, 0, kKeyChannelCount}}},
    {21, E::Point, N, 0, 0, kActApplyStages, St::None, {P(4, 2)}},
    {22, E::Point, N, 0, 0, kActNone, St::None, {P(6, 2), KK(0), KK(1)}},
    pt(23, 8, 2, Y),
    pt(24, 14, 2, N),
    {28, E::Point, Y, 0, 0, kActLineSlotVisuals, St::None, {LW(15676)}},
    // Route display and easy-assist settings (Route page).
    hdr(29, H(3776, 4, S::Int), N, kActAllRouteGeometry),
    hdr(30, H(108, 1, S::Byte)),
    hdr(31, H(108, 1, S::Byte)),
    hdr(36, H(136, 4, S::Int)),
    hdr(37, H(109, 1, S::Byte)),
    hdr(38, H(120, 4, S::Int), M::Code),
    {39, E::None, M::Code, 0, 0, kActCurrentStyleSize, St::Zero, {F(184, 2)}},
    hdr(40, H(3616, 2, S::Short), M::Code, kActEasyLineSize),
    hdr(41, H(3056, 4, S::Int), M::Code, kActEasyTextHeight),
    hdr(42, H(3618, 1, S::Short), N, kActApplyEasy),
    // Easy assist: the current easy stage and its first waypoint.
    {43, E::EasyPoint, N, 0, 0, kActEasyText, St::None, {P(1676, 2), P(2145, 3), P(1684, 410)}},
    {44, E::EasyPoint, N, 0, 0, kActTextMovementPreset, St::None, {P(2145, 1, S::Byte)}},
    {45, E::EasyPoint, N, 0, 0, kActTextFadePreset, St::None, {P(2147, 1, S::Byte)}},
    {46, E::EasyPoint, N, 0, 0, kActStopoverOnOff, St::None, {P(28, 1), P(54, 2), P(352, 8), P(60, 240)}},
    {47, E::EasyPoint, N, 0, 0, kActStopoverChoice, St::None, {P(54, 2), P(352, 8), P(60, 240)}},
    {48, E::EasyPoint, N, 0, 0, kActPictureMovementPreset, St::None, {P(54, 1, S::Byte)}},
    {49, E::EasyPoint, N, 0, 0, kActPictureFadePreset, St::None, {P(55, 1, S::Byte)}},
    {50, E::EasyPoint, N, 0, 0, kActTransportOnOff, St::None, {EB(3164), SS(904, 8), SS(916, 240)}},
    {51, E::EasyPoint, N, 0, 0, kActTransportChoice, St::None, {SS(904, 8), SS(916, 240)}},
    {52, E::EasyPoint, N, 0, 0, kActNone, St::None, {SS(22, 1)}},
    {53, E::EasyPoint, N, 0, 0, kActEasyFade, St::None, {EB(3214)}},
    {54, E::EasyPoint, N, 0, 0, kActNone, St::None, {SS(13, 1)}},
    {55, E::EasyPoint, M::RouteEasyStage, 0, 0, kActNone, St::None, {SS(10, 2)}},
    {56, E::EasyPoint, N, 0, 0, kActEasyLineOnOff, St::None, {EB(3314), C(0), C(1)}},
    {57, E::EasyPoint, N, 0, 0, kActEasyLineShape, St::None, {EB(3464), C(0), C(1)}},
    {58, E::EasyPoint, N, 0, 0, kActEasyColour1, St::None, {C(0)}},
    {59, E::EasyPoint, N, 0, 0, kActEasyColour2, St::None, {C(1)}},
    {60, E::EasyPoint, N, 0, 0, kActApplyEasy, St::None, {EB(3414)}},
    {61, E::EasyPoint, N, 0, 0, kActEasyRounded, St::None, {EB(3364)}},
    {62, E::EasyPoint, N, 0, 0, kActCompassPreset, St::None, {H(3049, 1, S::Byte)}},
    {63, E::EasyPoint, N, 0, 0, kActNavigationPreset, St::None, {H(3051, 1, S::Byte)}},
    {64, E::EasyPoint, N, 0, 0, kActTimeline, St::None, {H(3619, 1, S::Byte)}},
    {65, E::EasyPoint, N, 0, 0, kActWater65, St::None, {H(3686, 2, S::Short)}},
    {66, E::EasyStage, M::EasyStage, 0, 0, kActEasyDuration, St::None, {{Src::EasyDuration, 3060, 2, S::Short}}},
    {67, E::Point, M::RouteStage, 0, 0, kActStageDuration, St::None,
     {{Src::RouteStageDuration, 15876, 2, S::Short}}},
    // Stopover object of the current waypoint (Objects page).
    {68, E::Point, N, 0, 0, kActStopoverKind, St::None, {P(28, 1)}},
    pt(69, 2, 2, N),
    {70, E::Point, N, 0, 0, kActStopoverObject, St::None, {P(328, 24), P(48, 2), P(60, 240)}},
    pt(71, 29, 1, N),
    pt(72, 48, 2, Y),
    pt(73, 304, 8, Y, kPgStopover, 0), pt(74, 312, 8, Y, kPgStopover, 0), pt(75, 320, 8, Y, kPgStopover, 0),
    pt(76, 328, 8, Y, kPgStopover, 1), pt(77, 336, 8, Y, kPgStopover, 1), pt(78, 344, 8, Y, kPgStopover, 1),
    pt(79, 52, 2, N),
    {80, E::Point, N, kPgStopover, 2, kActNone, St::None, {P(362, 2), P(360, 2)}},
    {81, E::Point, N, kPgStopover, 2, kActNone, St::None, {P(368, 2), P(366, 2)}},
    pt(82, 360, 2, Y, kPgStopover, 2), pt(83, 366, 2, Y, kPgStopover, 2), pt(84, 364, 2, Y, kPgStopover, 2),
    pt(85, 2200, 2, Y, kPgStopover, 3), pt(86, 2204, 2, Y, kPgStopover, 3), pt(87, 2208, 2, Y, kPgStopover, 3),
    pt(88, 2198, 2, N, kPgStopover, 3), pt(89, 2202, 2, N, kPgStopover, 3), pt(90, 2206, 2, N, kPgStopover, 3),
    pt(91, 2254, 2, N, kPgStopover, 3), pt(92, 2256, 2, Y, kPgStopover, 3), pt(93, 2258, 2, Y, kPgStopover, 3),
    pt(94, 2262, 2, Y, kPgStopover, 3), pt(95, 2264, 2, Y, kPgStopover, 3), pt(96, 2260, 2, N, kPgStopover, 3),
    pt(97, 2266, 2, N, kPgStopover, 3), pt(98, 2268, 2, N, kPgStopover, 3), pt(99, 2270, 2, Y, kPgStopover, 3),
    pt(100, 2272, 2, Y, kPgStopover, 3),
    // Head object and waypoint motion (Objects page).
    pt(101, 2224, 2, Y, kPgHead, 3), pt(102, 2228, 2, Y, kPgHead, 3), pt(103, 2232, 2, Y, kPgHead, 3),
    pt(104, 2222, 2, N, kPgHead, 3), pt(105, 2226, 2, N, kPgHead, 3), pt(106, 2230, 2, N, kPgHead, 3),
    pt(107, 2234, 2, N, kPgHead, 3), pt(108, 2236, 2, Y, kPgHead, 3), pt(109, 2238, 2, Y, kPgHead, 3),
    pt(110, 2242, 2, Y, kPgHead, 3), pt(111, 2244, 2, Y, kPgHead, 3), pt(112, 2240, 2, N, kPgHead, 3),
    pt(113, 2246, 2, N, kPgHead, 3), pt(114, 2248, 2, N, kPgHead, 3), pt(115, 2250, 2, Y, kPgHead, 3),
    pt(116, 2252, 2, Y, kPgHead, 3),
    {117, E::Point, N, 0, 0, kActHeadKind, St::None, {P(890, 2)}},
    {118, E::Point, N, 0, 0, kActHeadModel, St::None, {P(916, 240), K(8), K(12), K(13), K(14)}},
    pt(119, 912, 2, N), pt(120, 22, 1, N),
    {121, E::Point, N, 0, 0, kActKeysStale, St::None, {P(13, 1)}},
    pt(122, 10, 2, Y), pt(123, 21, 1, N), pt(124, 0, 2, N),
    {125, E::Point, Y, 0, 0, kActNone, St::None, {K(8)}},
    {126, E::Point, Y, kPgHead, 0, kActNone, St::None, {K(9)}},
    {127, E::Point, Y, kPgHead, 0, kActNone, St::None, {K(10)}},
    {128, E::Point, Y, kPgHead, 0, kActNone, St::None, {K(11)}},
    {129, E::Point, Y, kPgHead, 1, kActNone, St::None, {K(12)}},
    {130, E::Point, Y, kPgHead, 1, kActNone, St::None, {K(13)}},
    {131, E::Point, Y, kPgHead, 1, kActNone, St::None, {K(14)}},
    pt(132, 892, 2, N),
    {133, E::Point, N, kPgHead, 2, kActNone, St::None, {P(2168, 2), P(2160, 4)}},
    pt(134, 2160, 4, Y, kPgHead, 2),
    {135, E::Point, N, kPgHead, 2, kActNone, St::None, {P(2170, 2), P(2164, 4)}},
    pt(136, 2164, 4, Y, kPgHead, 2),
    pt(137, 2176, 4, Y), pt(138, 2184, 4, Y),
    // Free-object list actions.
    {139, E::FreeObject, N, 0, 0, kActRemoveFreeObject, St::None, {}},
    {140, E::FreeObject, N, 0, 0, kActFreeObjectModel, St::None, {O(556, 240), O(24, 520)}},
    {141, E::FreeObject, N, 0, 0, kActInsertFreeObject, St::None, {O(0, sizeof(FreeObjectRecord))}},
    obj(142, 552, 4, N),
    // Free objects (Objects page).
    obj(143, 544, 2, M::FreeObject),
    obj(144, 800, 8, M::FreeObject, 0), obj(145, 808, 8, M::FreeObject, 0), obj(146, 816, 8, M::FreeObject, 0),
    obj(147, 800, 24, N),
    obj(148, 824, 8, M::FreeObject, 1), obj(149, 832, 8, M::FreeObject, 1), obj(150, 840, 8, M::FreeObject, 1),
    obj(151, 874, 2, M::FreeObject, 3), obj(152, 878, 2, M::FreeObject, 3), obj(153, 882, 2, M::FreeObject, 3),
    obj(154, 872, 2, N), obj(155, 876, 2, N), obj(156, 880, 2, N), obj(157, 884, 2, N),
    obj(158, 886, 2, M::FreeObject, 3), obj(159, 888, 2, M::FreeObject, 3),
    obj(160, 890, 2, N), obj(161, 896, 2, N),
    obj(162, 892, 2, M::FreeObject, 3), obj(163, 894, 2, M::FreeObject, 3),
    obj(164, 898, 2, N),
    obj(165, 900, 2, M::FreeObject, 3), obj(166, 902, 2, M::FreeObject, 3),
    obj(167, 548, 2, N), obj(168, 850, 2, N),
    obj(171, 852, 2, M::FreeObject, 2), obj(172, 858, 2, M::FreeObject, 2), obj(173, 856, 2, M::FreeObject, 2),
    {174, E::FreeObject, N, kPgFreeObject, 2, kActNone, St::None, {O(854, 2), O(852, 2)}},
    {175, E::FreeObject, N, kPgFreeObject, 2, kActNone, St::None, {O(860, 2), O(858, 2)}},
    obj(177, 1, 1, N), obj(178, 564, 4, N),
    // Stopover text of the current waypoint (Texts page).
    pt(179, 2212, 2, Y, kPgText, 3), pt(180, 2216, 2, Y, kPgText, 3), pt(181, 2220, 2, Y, kPgText, 3),
    pt(182, 2210, 2, N, kPgText, 3), pt(183, 2214, 2, N, kPgText, 3), pt(184, 2218, 2, N, kPgText, 3),
    pt(185, 2274, 2, N, kPgText, 3), pt(186, 2276, 2, Y, kPgText, 3), pt(187, 2278, 2, Y, kPgText, 3),
    pt(188, 2280, 2, N, kPgText, 3), pt(189, 2286, 2, N, kPgText, 3), pt(190, 2282, 2, Y, kPgText, 3),
    pt(191, 2284, 2, Y, kPgText, 3), pt(192, 2288, 2, N, kPgText, 3), pt(193, 2290, 2, Y, kPgText, 3),
    pt(194, 2292, 2, Y, kPgText, 3),
    {195, E::Point, N, 0, 0, kActStyleOfPoint, St::PointText, {F(182, 2)}},
    pt(196, 2096, 8, Y, kPgText, 0), pt(197, 2104, 8, Y, kPgText, 0), pt(198, 2112, 8, Y, kPgText, 0),
    pt(199, 2120, 8, Y, kPgText, 1), pt(200, 2128, 8, Y, kPgText, 1), pt(201, 2136, 8, Y, kPgText, 1),
    pt(202, 2148, 2, N),
    {203, E::Point, N, 0, 0, kActTextLines, St::None, {P(1684, 410)}},
    {204, E::Point, N, 0, 0, kActTextOnOff, St::None,
     {P(1676, 2), P(2150, 10), P(2096, 48), P(2144, 1), P(2146, 1), P(2148, 2), P(1684, 410)}},
    {205, E::Point, N, 0, 0, kActPointFont, St::None, {P(2144, 1)}},
    {206, E::Point, N, 0, 0, kActTextLines, St::None, {P(1684, 82)}},
    {207, E::Point, N, 0, 0, kActTextLines, St::None, {P(1766, 82)}},
    {208, E::Point, N, 0, 0, kActTextLines, St::None, {P(1848, 82)}},
    {209, E::Point, N, 0, 0, kActTextLines, St::None, {P(1930, 82)}},
    {210, E::Point, N, 0, 0, kActTextLines, St::None, {P(2012, 82)}},
    pt(213, 2154, 2, Y),
    {214, E::Point, N, 0, 0, kActNone, St::None, {P(2150, 2), P(2154, 2)}},
    pt(215, 2156, 2, Y), pt(216, 2158, 2, Y),
    {217, E::Point, N, 0, 0, kActNone, St::None, {P(2152, 2), P(2158, 2)}},
    // Free texts: list actions, link, font.
    {218, E::FreeText, N, 0, 0, kActRemoveFreeText, St::None, {}},
    {219, E::FreeText, N, 0, 0, kActInsertFreeText, St::None, {T(0, sizeof(FreeTextRecord))}},
    txt(220, 4, 4, N),
    {221, E::FreeText, N, 0, 0, kActFreeTextFont, St::None, {T(8, 2)}},
    {222, E::FreeText, N, 0, 0, kActStyleOfFreeText, St::FreeText, {F(182, 2)}},
    // Free texts (Texts page).
    txt(223, 16, 8, M::FreeText, 0), txt(224, 24, 8, M::FreeText, 0), txt(225, 32, 8, M::FreeText, 0),
    txt(226, 16, 24, N),
    txt(227, 40, 8, M::FreeText, 1), txt(228, 48, 8, M::FreeText, 1), txt(229, 56, 8, M::FreeText, 1),
    txt(230, 492, 2, M::FreeText, 3), txt(231, 496, 2, M::FreeText, 3), txt(232, 500, 2, M::FreeText, 3),
    txt(233, 490, 2, N), txt(234, 494, 2, N), txt(235, 498, 2, N), txt(236, 502, 2, N),
    txt(237, 504, 2, M::FreeText, 3), txt(238, 506, 2, M::FreeText, 3),
    txt(239, 508, 2, N), txt(240, 514, 2, N),
    txt(241, 510, 2, M::FreeText, 3), txt(242, 512, 2, M::FreeText, 3),
    txt(243, 516, 2, N),
    txt(244, 518, 2, M::FreeText, 3), txt(245, 520, 2, M::FreeText, 3),
    txt(246, 14, 2, N), txt(247, 16, 16, N),
    {248, E::FreeText, N, 0, 0, kActFreeTextLines, St::None, {T(64, 410)}},
    {249, E::Point, N, 0, 0, kActNone, St::None, {P(2146, 1)}},
    txt(250, 10, 2, N),
    {251, E::FreeText, N, 0, 0, kActRebuildFreeText, St::None, {T(12, 2), T(16, 24)}},
    {252, E::FreeText, N, kPgFreeText, 2, kActNone, St::None, {T(482, 2), T(480, 2), T(488, 2), T(486, 2)}},
    txt(253, 480, 2, M::FreeText, 2), txt(254, 486, 2, M::FreeText, 2), txt(255, 484, 2, M::FreeText, 2),
    // Font styles.
    {256, E::None, N, 0, 0, kActWholeStyle, St::Current, {F(0, sizeof(FontStyle))}},
    {257, E::Point, M::PointStyle, 0, 0, kActStyleOfPoint, St::PointText, {F(184, 2)}},
    {258, E::Point, N, 0, 0, kActStyleOfPoint, St::PointText, {F(180, 1)}},
    {259, E::Point, N, 0, 0, kActStyleOfPoint, St::PointText, {F(160, 4)}},
    {260, E::Point, N, 0, 0, kActStyleOfPoint, St::PointText, {F(164, 4)}},
    {261, E::FreeText, M::FreeTextStyle, 0, 0, kActStyleOfFreeText, St::FreeText, {F(184, 2)}},
    {262, E::FreeText, N, 0, 0, kActStyleOfFreeText, St::FreeText, {F(180, 1)}},
    {263, E::FreeText, N, 0, 0, kActStyleOfFreeText, St::FreeText, {F(160, 4)}},
    {264, E::FreeText, N, 0, 0, kActStyleOfFreeText, St::FreeText, {F(164, 4)}},
    // Optical effects (Optical FX page) and the route line's static width.
    hdr(265, H(124, 4, S::Int)), hdr(266, H(128, 4, S::Int)),
    hdr(267, H(3044, 1, S::Byte)), hdr(268, H(2984, 1, S::Byte)), hdr(269, H(2985, 1, S::Byte)),
    hdr(270, H(2986, 1, S::Byte)), hdr(271, H(2987, 1, S::Byte)), hdr(272, H(3623, 1, S::Byte)),
    hdr(273, H(3000, 2, S::Short), M::Code),
    hdr(274, H(3050, 1, S::Byte), N, kActDofEnabled),
    hdr(275, H(3052, 2, S::Short), M::Code, kActDofStrength),
    hdr(276, H(3054, 2, S::Short), M::Code, kActDofFocus),
    hdr(277, H(2411, 1, S::Byte)),
    hdr(278, H(2996, 2, S::Short), M::Code), hdr(279, H(2998, 2, S::Short), M::Code),
    hdr(280, H(2994, 2, S::Short)),
    hdr(281, H(3866, 2, S::Short), N, kActCloudTexture),
    hdr(282, H(3870, 2, S::Short), M::Code), hdr(283, H(3874, 2, S::Short), M::Code),
    hdr(284, H(3040, 2, S::Short), M::Code), hdr(285, H(3042, 2, S::Short), M::Code),
    hdr(286, H(3002, 2, S::Short), M::Code),
    hdr(287, H(2400, 4, S::Int)), hdr(288, H(2432, 2, S::Int)),
    hdr(289, H(3796, 4, S::Double), M::Code), hdr(290, H(3800, 4, S::Double), M::Code),
    hdr(291, H(3804, 4, S::Double), M::Code),
    hdr(292, H(2408, 2, S::Short)), hdr(293, H(2410, 1, S::Short)),
    hdr(294, H(3686, 2, S::Short), N, kActWater294),
    hdr(295, H(3684, 2, S::Short)), hdr(296, H(3682, 2, S::Short)), hdr(297, H(3720, 2, S::Short)),
    hdr(298, H(3722, 2, S::Short), M::Code), hdr(299, H(3724, 2, S::Short), M::Code),
    hdr(300, H(3726, 2, S::Short), M::Code), hdr(301, H(3728, 2, S::Short), M::Code),
    hdr(302, H(3732, 2, S::Short), N, kActNavigationBall),
    hdr(303, H(2450, 2, S::Short), N, kActElevationProfile),
    hdr(304, H(2472, 4, S::Ints, 2), N, kActElevationProfile),
    hdr(305, H(2476, 4, S::Ints, 3), N, kActElevationProfile),
    hdr(306, H(2460, 4, S::Ints, 4), N, kActElevationProfile),
    hdr(307, H(2464, 4, S::Ints, 5), N, kActElevationProfile),
    hdr(308, H(2468, 4, S::Ints, 6), N, kActElevationProfile),
    hdr(309, H(2452, 4, S::Ints, 7), N, kActElevationProfile),
    hdr(310, H(2456, 4, S::Ints, 8), N, kActElevationProfile),
    hdr(311, H(2491, 1, S::Byte), N, kActElevationProfile),
    hdr(312, H(2480, 2, S::Short), N, kActElevationProfile),
    hdr(313, H(2482, 2, S::Short), N, kActElevationProfile),
    hdr(314, H(2484, 1, S::Byte), N, kActElevationProfile),
    hdr(315, H(2485, 1, S::Byte), N, kActElevationProfile),
    // Position and size of the elevation profile: knobs, so one step per drag.
    hdr(316, H(2486, 2, S::Short), M::Code, kActElevationProfile),
    hdr(317, H(2488, 2, S::Short), M::Code, kActElevationProfile),
    hdr(318, H(2490, 1, S::Byte), M::Code, kActElevationProfile),
    hdr(319, H(3734, 2, S::Short), N, kActNavigationBall),
    hdr(320, H(3736, 2, S::Short), M::Code), hdr(321, H(3738, 2, S::Short), M::Code),
    hdr(322, H(3740, 2, S::Short), M::Code), hdr(323, H(3742, 2, S::Short), M::Code),
    hdr(324, H(3864, 2, S::Int)),
    hdr(325, H(3868, 2, S::Int), M::Code), hdr(326, H(3872, 2, S::Int), M::Code),
    hdr(327, H(184, 2, S::Short), M::Code), hdr(328, H(188, 2, S::Short), M::Code),
    hdr(329, H(140, 4, S::Int)),
    hdr(330, H(2436, 4, S::Int), M::Code), hdr(331, H(2434, 2, S::Short), M::Code),
    // A whole waypoint replaced (no editor action records it).
    {332, E::Point, N, 0, 0, kActReplacePoint, St::None, {P(0, sizeof(WaypointRecord)), {Src::Keys, 2, 13}}},
    // Route-line sizes of the current point's slot (memory only, after the clearing code).
    {kUndoLineSize, E::Point, Y, 0, 0, kActLineSizes, St::None, {P(24, 2), LW(15676)}},
    {kUndoLineBodyWidth, E::Point, Y, 0, 0, kActLineSlotVisuals, St::None,
     {LG(13374 + 10, 0), LG(13974 + 10, 1), LG(14574 + 10, 2)}},
    {kUndoLineBodyHeight, E::Point, Y, 0, 0, kActLineSlotVisuals, St::None,
     {LG(13374 + 8, 0), LG(13974 + 8, 1), LG(14574 + 8, 2)}},
};
// Taken from the array itself, so a new row is counted without further edits. It is the upper
// bound for both the compile-time checks and the search.
constexpr int kUndoCodeCount = int(sizeof kUndoCodes / sizeof kUndoCodes[0]);

// Codes 1..332 that have no saving step: no editor action can be undone through them.
constexpr int kCodesWithoutStep[] = {25, 26, 27, 32, 33, 34, 35, 169, 170, 176, 211, 212};
// These rows have codes above 332 and are left out of the coverage sum below. Raise this number
// when another such row is added, or the sum no longer matches.
constexpr int kCodesAfterClearing = 3;   // kUndoLineSize .. kUndoLineBodyHeight
// The sum is 323 rows - 3 + 12 listed codes = 332. Giving a listed code such as 25 a row means
// taking it off the list in the same edit, so that the sum becomes 324 - 3 + 11. The check
// compares totals only, so a code must stand in exactly one of the two places.
static_assert(kUndoCodeCount - kCodesAfterClearing + int(sizeof kCodesWithoutStep / sizeof(int)) == 332,
              "every code 1..332 has a row or is listed as having no step");

// Runs at compile time on neighbouring rows. findUndoCode halves the table by code, so a row out
// of order could make existing codes impossible to find.
constexpr bool tableAscending() {
    // Starts at 1 because each row is compared with the one before it. The <= also rejects equal
    // codes, of which the search could return either.
    for (int i = 1; i < kUndoCodeCount; ++i)
        if (kUndoCodes[i].code <= kUndoCodes[i - 1].code) return false;
    return true;
}
// Since 332 comes just before the three line-size rows, this also forces their codes to be larger
// than 332.
static_assert(tableAscending(), "rows ascend by code, each code once");

}  // namespace

// Binary search over the sorted rows, at most nine probes for 323 of them. The pointer leads into
// the constant table, so it stays valid for the whole run and must not be freed.
const UndoCodeDesc* findUndoCode(int code) {
    int lo = 0, hi = kUndoCodeCount - 1;
    // Both ends are inclusive. For code 25, which has no row, the probes meet codes 171, 88, 47,
    // 20, 37, 28, 22, 23 and 24; then lo is 24, hi is 23 and the loop ends.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (kUndoCodes[mid].code == code) return &kUndoCodes[mid];
        // The probed row is already ruled out, so each branch steps past mid. Keeping mid in the
        // range could repeat the same probe forever.
        if (kUndoCodes[mid].code < code) lo = mid + 1;
        else hi = mid - 1;
    }
    // Reached for the listed codes without a step and for any number outside the table, including
    // zero and negatives. Callers have to test for null before reading the row.
    return nullptr;
}

// Gives access to all rows in ascending code order, including the three after 332. An index is not
// a code: code 28 stands at index 24, because 25 to 27 have no row.
const UndoCodeDesc* undoCodeTable(int* count) {
    // A caller that needs only the pointer may pass null for the count.
    if (count) *count = kUndoCodeCount;
    return kUndoCodes;
}
