// Compile-time proof of the record layouts: every size and offset of the
// project file format. A failing assert here means a file format changed.
#include "project/project.h"

#include <cstddef>

// Key
static_assert(offsetof(Key, time) == 0, "Key::time at +0");
// offsetof gives only where a field starts, so each check bounds the width of the field before it.
// Here time has the 8 bytes from +0 to +7. Widening it, or inserting a field ahead of value, moves
// value and stops the build. Changing a type to another of the same width and alignment, such as
// float to a 32-bit integer, passes unnoticed although the stored bits would then be read
// differently.
static_assert(offsetof(Key, value) == 8, "Key::value at +8");
// As the highest offset checked for Key, this fixes where kind begins but not how wide it is. A
// wider kind could enlarge Key, and with it the stride of an array of keys, without failing any of
// these three checks.
static_assert(offsetof(Key, kind) == 16, "Key::kind at +16");

// KeyChannel
static_assert(offsetof(KeyChannel, count) == 0, "KeyChannel::count at +0");
// The 8 bytes from +0 belong to count together with any padding after it. A 4-byte count followed
// by an 8-byte aligned member lands here, because the compiler rounds +4 up to +8. A member
// aligned to 4 would land at +4 instead, so this check also depends on the alignment rules of the
// target platform.
static_assert(offsetof(KeyChannel, keys) == 8, "KeyChannel::keys at +8");

// PoolObjectRecord
static_assert(offsetof(PoolObjectRecord, shorts) == 0, "PoolObjectRecord::shorts at +0");
// The space before value8 is 8 bytes, which is room for four 16-bit values. Adding a fifth would
// push value8 and everything behind it along, also inside the records that embed this one.
static_assert(offsetof(PoolObjectRecord, value8) == 8, "PoolObjectRecord::value8 at +8");
static_assert(offsetof(PoolObjectRecord, floats) == 12, "PoolObjectRecord::floats at +12");
// From +12 to +44 there are 32 bytes, enough for eight 4-byte floats. The element count is
// therefore as much a part of the format as the order of the fields: a ninth float would move
// colour to +48.
static_assert(offsetof(PoolObjectRecord, colour) == 44, "PoolObjectRecord::colour at +44");
static_assert(offsetof(PoolObjectRecord, packageName) == 48, "PoolObjectRecord::packageName at +48");
// packageName runs from +48 to +111 and objectFolder from +112 to +175, so each has 64 bytes.
// Whatever terminator the text carries has to fit inside those 64 bytes as well. Lengthening one
// name shifts the next, so a longer limit is a format change and not a local edit.
static_assert(offsetof(PoolObjectRecord, objectFolder) == 112, "PoolObjectRecord::objectFolder at +112");
static_assert(offsetof(PoolObjectRecord, displayName) == 176, "PoolObjectRecord::displayName at +176");

// FontStyle
static_assert(offsetof(FontStyle, fontFile) == 0, "FontStyle::fontFile at +0");
// The font file name has the first 160 bytes to itself. The two colours follow in 4-byte slots at
// +160 and +164, so a colour type of another size would be caught at outlineColour or at
// reserved168.
static_assert(offsetof(FontStyle, textColour) == 160, "FontStyle::textColour at +160");
static_assert(offsetof(FontStyle, outlineColour) == 164, "FontStyle::outlineColour at +164");
static_assert(offsetof(FontStyle, reserved168) == 168, "FontStyle::reserved168 at +168");
static_assert(offsetof(FontStyle, reserved172) == 172, "FontStyle::reserved172 at +172");
static_assert(offsetof(FontStyle, outlineOn) == 180, "FontStyle::outlineOn at +180");
static_assert(offsetof(FontStyle, sizeMode) == 182, "FontStyle::sizeMode at +182");
// This is the last offset checked in a style, so growth behind it shows up elsewhere: the header
// multiplies sizeof(FontStyle) by the style count and compares the end of the array with a fixed
// offset. Enlarging fontSize can pass here and still fail there.
static_assert(offsetof(FontStyle, fontSize) == 184, "FontStyle::fontSize at +184");

// MapLayerSettings
static_assert(offsetof(MapLayerSettings, kind) == 0, "MapLayerSettings::kind at +0");
static_assert(offsetof(MapLayerSettings, name) == 4, "MapLayerSettings::name at +4");
// name has 64 bytes, from +4 to +67, and format has 16, from +68 to +83. The 4 bytes ahead of name
// hold kind and any padding it needs.
static_assert(offsetof(MapLayerSettings, format) == 68, "MapLayerSettings::format at +68");
static_assert(offsetof(MapLayerSettings, fileName) == 84, "MapLayerSettings::fileName at +84");
// fileName spans 604 - 84 = 520 bytes, the room of 260 two-byte characters. The same 520-byte
// width recurs for the two picture fields of WaypointRecord, so a change to a shared length
// constant or string type would show up in both records.
static_assert(offsetof(MapLayerSettings, path) == 604, "MapLayerSettings::path at +604");
// From path to width there are 524 bytes. A 520-byte path would end at +1124, which is not a
// multiple of 8, so an 8-byte aligned width is moved on to +1128 and 4 bytes of padding remain.
// Packing the struct would remove that padding and shift width and all fields behind it.
static_assert(offsetof(MapLayerSettings, width) == 1128, "MapLayerSettings::width at +1128");
static_assert(offsetof(MapLayerSettings, height) == 1136, "MapLayerSettings::height at +1136");
static_assert(offsetof(MapLayerSettings, minLevel) == 1144, "MapLayerSettings::minLevel at +1144");
static_assert(offsetof(MapLayerSettings, maxLevel) == 1148, "MapLayerSettings::maxLevel at +1148");
static_assert(offsetof(MapLayerSettings, tileSize) == 1152, "MapLayerSettings::tileSize at +1152");
static_assert(offsetof(MapLayerSettings, option1156) == 1156, "MapLayerSettings::option1156 at +1156");
static_assert(offsetof(MapLayerSettings, option1157) == 1157, "MapLayerSettings::option1157 at +1157");
// The three options occupy single-byte steps at +1156, +1157 and +1158. If the last is one byte
// too, the data ends at 1,159 and 8-byte alignment rounds the record up to 1,160. One more
// single-byte option would then fit into the tail padding without changing the size, whereas two
// would enlarge every layer in the header's array.
static_assert(offsetof(MapLayerSettings, option1158) == 1158, "MapLayerSettings::option1158 at +1158");

// StyleGroup
static_assert(offsetof(StyleGroup, form) == 0, "StyleGroup::form at +0");
static_assert(offsetof(StyleGroup, texture) == 2, "StyleGroup::texture at +2");
static_assert(offsetof(StyleGroup, surface) == 4, "StyleGroup::surface at +4");
static_assert(offsetof(StyleGroup, reserved) == 6, "StyleGroup::reserved at +6");
static_assert(offsetof(StyleGroup, height) == 8, "StyleGroup::height at +8");
// Fields sit 2 bytes apart, so a 16-bit width ends the group at 12 bytes. The group tables in the
// header have a distance of 600 bytes each, which is 50 groups of 12. Note that height comes
// before width here, the reverse of MapLayerSettings.
static_assert(offsetof(StyleGroup, width) == 10, "StyleGroup::width at +10");

// WaypointRecord
static_assert(offsetof(WaypointRecord, headOption0) == 0, "WaypointRecord::headOption0 at +0");
static_assert(offsetof(WaypointRecord, stopoverOption2) == 2, "WaypointRecord::stopoverOption2 at +2");
static_assert(offsetof(WaypointRecord, pointKind) == 4, "WaypointRecord::pointKind at +4");
static_assert(offsetof(WaypointRecord, curvePoint) == 6, "WaypointRecord::curvePoint at +6");
static_assert(offsetof(WaypointRecord, stay) == 8, "WaypointRecord::stay at +8");
static_assert(offsetof(WaypointRecord, flightAltitude) == 10, "WaypointRecord::flightAltitude at +10");
// headOption13 has one byte, since lineSwitch starts at +14. Byte-wide and two-byte fields are
// mixed throughout this record, and several odd offsets such as this one, +21 and +29 can hold
// only byte-aligned types unless the struct is packed.
static_assert(offsetof(WaypointRecord, headOption13) == 13, "WaypointRecord::headOption13 at +13");
static_assert(offsetof(WaypointRecord, lineSwitch) == 14, "WaypointRecord::lineSwitch at +14");
static_assert(offsetof(WaypointRecord, transportCategory) == 16, "WaypointRecord::transportCategory at +16");
static_assert(offsetof(WaypointRecord, lineOn) == 20, "WaypointRecord::lineOn at +20");
static_assert(offsetof(WaypointRecord, headOption21) == 21, "WaypointRecord::headOption21 at +21");
static_assert(offsetof(WaypointRecord, lineSize) == 24, "WaypointRecord::lineSize at +24");
static_assert(offsetof(WaypointRecord, routeLineSlot) == 26, "WaypointRecord::routeLineSlot at +26");
static_assert(offsetof(WaypointRecord, stopoverObjectKind) == 28, "WaypointRecord::stopoverObjectKind at +28");
static_assert(offsetof(WaypointRecord, stopoverOption29) == 29, "WaypointRecord::stopoverOption29 at +29");
static_assert(offsetof(WaypointRecord, stopoverOption32) == 32, "WaypointRecord::stopoverOption32 at +32");
static_assert(offsetof(WaypointRecord, stopoverOption36) == 36, "WaypointRecord::stopoverOption36 at +36");
static_assert(offsetof(WaypointRecord, stopoverOption40) == 40, "WaypointRecord::stopoverOption40 at +40");
// The 8 bytes from +40 to +47 lie between stopoverOption40 and this field. Narrowing the option
// would not necessarily close the space, but it could let stopoverObjectSize slide forward,
// because a 2-byte field needs only an even offset.
static_assert(offsetof(WaypointRecord, stopoverObjectSize) == 48, "WaypointRecord::stopoverObjectSize at +48");
static_assert(offsetof(WaypointRecord, generatedCurve) == 50, "WaypointRecord::generatedCurve at +50");
static_assert(offsetof(WaypointRecord, generatedKeyFlags) == 51, "WaypointRecord::generatedKeyFlags at +51");
static_assert(offsetof(WaypointRecord, stopoverOption52) == 52, "WaypointRecord::stopoverOption52 at +52");
static_assert(offsetof(WaypointRecord, stopoverOption54) == 54, "WaypointRecord::stopoverOption54 at +54");
static_assert(offsetof(WaypointRecord, stopoverOption55) == 55, "WaypointRecord::stopoverOption55 at +55");
// The serial slot is 4 bytes wide, ending where stopoverObject begins at +60. The slots of
// ProjectHeader::nextSerial, FreeObjectRecord::linkedStopoverSerial and
// FreeTextRecord::freeTextLinkSerial have the same width, so serial numbers keep their full range
// in all four places. Widening one means widening the others.
static_assert(offsetof(WaypointRecord, serial) == 56, "WaypointRecord::serial at +56");
static_assert(offsetof(WaypointRecord, stopoverObject) == 60, "WaypointRecord::stopoverObject at +60");
// stopoverObject has 304 - 60 = 244 bytes, the same distance that the pool record has inside
// FreeObjectRecord (800 - 556). The placement begins at a multiple of 8 and has 48 bytes, room for
// six 8-byte values.
static_assert(offsetof(WaypointRecord, stopoverPlacement) == 304, "WaypointRecord::stopoverPlacement at +304");
static_assert(offsetof(WaypointRecord, stopoverValue352) == 352, "WaypointRecord::stopoverValue352 at +352");
static_assert(offsetof(WaypointRecord, objectFadeIn) == 360, "WaypointRecord::objectFadeIn at +360");
static_assert(offsetof(WaypointRecord, objectFadeInKind) == 362, "WaypointRecord::objectFadeInKind at +362");
// The object timing runs fade-in, its kind, stop, fade-out, its kind, in 2-byte steps from +360.
// The free object and free text records use the same interleaved order, but the text timing
// further down in this record does not, so code cannot treat the two blocks as one layout.
static_assert(offsetof(WaypointRecord, objectStop) == 364, "WaypointRecord::objectStop at +364");
static_assert(offsetof(WaypointRecord, objectFadeOut) == 366, "WaypointRecord::objectFadeOut at +366");
static_assert(offsetof(WaypointRecord, objectFadeOutKind) == 368, "WaypointRecord::objectFadeOutKind at +368");
static_assert(offsetof(WaypointRecord, stopoverPicture) == 370, "WaypointRecord::stopoverPicture at +370");
// stopoverPicture fills 890 - 370 = 520 bytes, so it starts and ends on an offset that is even but
// not a multiple of 4. That suits two-byte characters; an element type with stricter alignment
// would move the picture to +372.
static_assert(offsetof(WaypointRecord, headObjectKind) == 890, "WaypointRecord::headObjectKind at +890");
static_assert(offsetof(WaypointRecord, headOption892) == 892, "WaypointRecord::headOption892 at +892");
static_assert(offsetof(WaypointRecord, headOption896) == 896, "WaypointRecord::headOption896 at +896");
static_assert(offsetof(WaypointRecord, headOption904) == 904, "WaypointRecord::headOption904 at +904");
static_assert(offsetof(WaypointRecord, headOption912) == 912, "WaypointRecord::headOption912 at +912");
static_assert(offsetof(WaypointRecord, headObject) == 916, "WaypointRecord::headObject at +916");
// headObject has 1156 - 916 = 240 bytes, 4 fewer than the distance between stopoverObject and its
// placement. The difference is what alignment accounts for: 60 + 240 = 300, which is not a
// multiple of 8, so an 8-byte aligned placement goes to +304, while a picture of two-byte
// characters can follow at once.
static_assert(offsetof(WaypointRecord, headPicture) == 1156, "WaypointRecord::headPicture at +1156");
static_assert(offsetof(WaypointRecord, hasText) == 1676, "WaypointRecord::hasText at +1676");
static_assert(offsetof(WaypointRecord, textOption1680) == 1680, "WaypointRecord::textOption1680 at +1680");
static_assert(offsetof(WaypointRecord, textLines) == 1684, "WaypointRecord::textLines at +1684");
// textLines spans 2096 - 1684 = 412 bytes. freeTextLines in FreeTextRecord has exactly the same
// span, 476 - 64, so the text block of a waypoint and that of a free text can change size only
// together if they are to stay the same.
static_assert(offsetof(WaypointRecord, textPlacement) == 2096, "WaypointRecord::textPlacement at +2096");
static_assert(offsetof(WaypointRecord, textFontStyle) == 2144, "WaypointRecord::textFontStyle at +2144");
static_assert(offsetof(WaypointRecord, textOption2145) == 2145, "WaypointRecord::textOption2145 at +2145");
static_assert(offsetof(WaypointRecord, textOption2146) == 2146, "WaypointRecord::textOption2146 at +2146");
static_assert(offsetof(WaypointRecord, textOption2147) == 2147, "WaypointRecord::textOption2147 at +2147");
static_assert(offsetof(WaypointRecord, textOrientation) == 2148, "WaypointRecord::textOrientation at +2148");
static_assert(offsetof(WaypointRecord, textFadeInKind) == 2150, "WaypointRecord::textFadeInKind at +2150");
static_assert(offsetof(WaypointRecord, textFadeOutKind) == 2152, "WaypointRecord::textFadeOutKind at +2152");
// Here both kinds come first, at +2150 and +2152, followed by fade-in, stop and fade-out. Copying
// timing between this block and the object block or FreeTextRecord has to go field by field; a
// block copy would put a kind where a duration belongs.
static_assert(offsetof(WaypointRecord, textFadeIn) == 2154, "WaypointRecord::textFadeIn at +2154");
static_assert(offsetof(WaypointRecord, textStop) == 2156, "WaypointRecord::textStop at +2156");
static_assert(offsetof(WaypointRecord, textFadeOut) == 2158, "WaypointRecord::textFadeOut at +2158");
static_assert(offsetof(WaypointRecord, departurePause) == 2160, "WaypointRecord::departurePause at +2160");
static_assert(offsetof(WaypointRecord, arrivalPause) == 2164, "WaypointRecord::arrivalPause at +2164");
static_assert(offsetof(WaypointRecord, departureSwitch) == 2168, "WaypointRecord::departureSwitch at +2168");
static_assert(offsetof(WaypointRecord, arrivalSwitch) == 2170, "WaypointRecord::arrivalSwitch at +2170");
// arrivalSwitch starts at +2170, so 6 bytes separate it from easeIn. A 2-byte switch ends at
// +2172, and an 8-byte aligned easeIn is then rounded up to +2176.
static_assert(offsetof(WaypointRecord, easeIn) == 2176, "WaypointRecord::easeIn at +2176");
static_assert(offsetof(WaypointRecord, easeOut) == 2184, "WaypointRecord::easeOut at +2184");
// easeOut has only 4 bytes, while easeIn has the 8 bytes from +2176 to +2183. The pair must not be
// handled as an array of two equal elements: stepping by 4 from easeIn would miss easeOut, and
// stepping by 8 from easeOut would skip legDuration.
static_assert(offsetof(WaypointRecord, legDuration) == 2188, "WaypointRecord::legDuration at +2188");
static_assert(offsetof(WaypointRecord, stageEnd) == 2192, "WaypointRecord::stageEnd at +2192");
static_assert(offsetof(WaypointRecord, keyCurve) == 2193, "WaypointRecord::keyCurve at +2193");
static_assert(offsetof(WaypointRecord, dayMinute) == 2194, "WaypointRecord::dayMinute at +2194");
static_assert(offsetof(WaypointRecord, dayOfYear) == 2196, "WaypointRecord::dayOfYear at +2196");
static_assert(offsetof(WaypointRecord, effects) == 2198, "WaypointRecord::effects at +2198");
// effects covers 2296 - 2198 = 98 bytes, which is 49 two-byte units. It starts at an even offset
// that is not a multiple of 4, so an element type aligned to 4 would move it to +2200.
static_assert(offsetof(WaypointRecord, zero2296) == 2296, "WaypointRecord::zero2296 at +2296");
// The year is stored apart from dayMinute and dayOfYear, which lie about 100 bytes earlier at
// +2194 and +2196. Code that copies a date from one waypoint to another has to take all three
// fields, not just the adjacent pair.
static_assert(offsetof(WaypointRecord, year) == 2300, "WaypointRecord::year at +2300");

// FreeTextRecord
static_assert(offsetof(FreeTextRecord, freeTextLinkSerial) == 4 && offsetof(FreeTextRecord, freeTextLines) == 64 &&
                  offsetof(FreeTextRecord, freeTextLinkRoute) == 476 && offsetof(FreeTextRecord, fadeIn) == 480 &&
                  offsetof(FreeTextRecord, effects) == 490,
              "FreeTextRecord fields");
// FreeObjectRecord
static_assert(offsetof(FreeObjectRecord, objectKind) == 0, "FreeObjectRecord::objectKind at +0");
// objectVariant follows size in a 2-byte step: size is at +544 and faceCamera at +548. These three
// are fixed by two separate asserts, so moving one of them can produce two different messages.
static_assert(offsetof(FreeObjectRecord, objectVariant) == 546, "FreeObjectRecord::objectVariant at +546");
static_assert(offsetof(FreeObjectRecord, fadeIn) == 852, "FreeObjectRecord::fadeIn at +852");
static_assert(offsetof(FreeObjectRecord, stop) == 856, "FreeObjectRecord::stop at +856");
static_assert(offsetof(FreeObjectRecord, fadeOut) == 858, "FreeObjectRecord::fadeOut at +858");
// The conditions are joined with &&, so any single mismatch reports the same message and the
// offending field has to be found by testing the terms separately. The sum 556 + 176 = 732 ties
// the nested record to its container: moving displayName inside PoolObjectRecord breaks it even
// when poolRecord itself stays put. Position and rotation have 24 bytes each, room for three
// 8-byte values.
static_assert(offsetof(FreeObjectRecord, animationOn) == 1 && offsetof(FreeObjectRecord, size) == 544 &&
                  offsetof(FreeObjectRecord, faceCamera) == 548 && offsetof(FreeObjectRecord, linkedStopoverSerial) == 552 &&
                  offsetof(FreeObjectRecord, poolRecord) == 556 &&
                  offsetof(FreeObjectRecord, poolRecord) + offsetof(PoolObjectRecord, displayName) == 732 &&
                  offsetof(FreeObjectRecord, freeObjectPosition) == 800 &&
                  offsetof(FreeObjectRecord, freeObjectRotation) == 824 && offsetof(FreeObjectRecord, linkCompanion) == 848 &&
                  offsetof(FreeObjectRecord, sizeStatic) == 850 && offsetof(FreeObjectRecord, fadeInEffect) == 854 &&
                  offsetof(FreeObjectRecord, fadeOutEffect) == 860 && offsetof(FreeObjectRecord, effects) == 872,
              "FreeObjectRecord fields read by the side panel");

// FreeTextRecord
static_assert(offsetof(FreeTextRecord, fontStyle) == 8, "FreeTextRecord::fontStyle at +8");
// The offset +480 is also part of the combined assert on this record above. When fadeIn moves,
// both fail, and this one has the message that names the field.
static_assert(offsetof(FreeTextRecord, fadeIn) == 480, "FreeTextRecord::fadeIn at +480");
static_assert(offsetof(FreeTextRecord, stop) == 484, "FreeTextRecord::stop at +484");
static_assert(offsetof(FreeTextRecord, fadeOut) == 486, "FreeTextRecord::fadeOut at +486");
// Longitude comes before latitude, then altitude and the three rotations, each 8 bytes apart from
// +16 to +56. The last ends at +64, where freeTextLines begins. Swapping longitude and latitude in
// the struct would keep every size equal, so only checks by name such as these can notice it.
static_assert(offsetof(FreeTextRecord, freeTextAlignment) == 10 && offsetof(FreeTextRecord, freeTextPlacement) == 12 &&
                  offsetof(FreeTextRecord, freeTextFaceCamera) == 14 && offsetof(FreeTextRecord, freeTextLongitude) == 16 &&
                  offsetof(FreeTextRecord, freeTextLatitude) == 24 && offsetof(FreeTextRecord, freeTextAltitude) == 32 &&
                  offsetof(FreeTextRecord, freeTextRotationX) == 40 && offsetof(FreeTextRecord, freeTextRotationY) == 48 &&
                  offsetof(FreeTextRecord, freeTextRotationZ) == 56 && offsetof(FreeTextRecord, freeTextFadeInEffect) == 482 &&
                  offsetof(FreeTextRecord, freeTextFadeOutEffect) == 488 && offsetof(FreeTextRecord, effects) == 490,
              "FreeTextRecord fields of the remembered text settings");

// ProjectHeader
static_assert(offsetof(ProjectHeader, magic) == 0, "ProjectHeader::magic at +0");
// Identification and version lie in the first 8 bytes. A reader can therefore examine both before
// it interprets any field further on, which only works as long as they keep this place in every
// revision of the format.
static_assert(offsetof(ProjectHeader, version) == 4, "ProjectHeader::version at +4");
static_assert(offsetof(ProjectHeader, pixelAspect) == 12, "ProjectHeader::pixelAspect at +12");
// frameRate has 8 bytes and starts at a multiple of 8, which fits a double. pixelAspect before it
// has only 4 bytes, so the two values differ in precision and width.
static_assert(offsetof(ProjectHeader, frameRate) == 16, "ProjectHeader::frameRate at +16");
static_assert(offsetof(ProjectHeader, fieldOrder) == 24, "ProjectHeader::fieldOrder at +24");
static_assert(offsetof(ProjectHeader, videoWidth) == 28, "ProjectHeader::videoWidth at +28");
static_assert(offsetof(ProjectHeader, videoHeight) == 32, "ProjectHeader::videoHeight at +32");
static_assert(offsetof(ProjectHeader, routeInUse) == 36, "ProjectHeader::routeInUse at +36");
static_assert(offsetof(ProjectHeader, currentPoint) == 60, "ProjectHeader::currentPoint at +60");
static_assert(offsetof(ProjectHeader, currentSlot) == 104, "ProjectHeader::currentSlot at +104");
static_assert(offsetof(ProjectHeader, option108) == 108, "ProjectHeader::option108 at +108");
static_assert(offsetof(ProjectHeader, option109) == 109, "ProjectHeader::option109 at +109");
static_assert(offsetof(ProjectHeader, option110) == 110, "ProjectHeader::option110 at +110");
static_assert(offsetof(ProjectHeader, unused112) == 112, "ProjectHeader::unused112 at +112");
static_assert(offsetof(ProjectHeader, unused116) == 116, "ProjectHeader::unused116 at +116");
static_assert(offsetof(ProjectHeader, lineFadeOffLength) == 120, "ProjectHeader::lineFadeOffLength at +120");
static_assert(offsetof(ProjectHeader, lightColour) == 124, "ProjectHeader::lightColour at +124");
static_assert(offsetof(ProjectHeader, ambientColour) == 128, "ProjectHeader::ambientColour at +128");
static_assert(offsetof(ProjectHeader, zero132) == 132, "ProjectHeader::zero132 at +132");
static_assert(offsetof(ProjectHeader, wholeRouteColour) == 136, "ProjectHeader::wholeRouteColour at +136");
static_assert(offsetof(ProjectHeader, option140) == 140, "ProjectHeader::option140 at +140");
// Since sidePanelTab follows at +148, the counter has 4 bytes, matching the serial fields in the
// waypoint and free text records. Storing a wider counter would shift the remainder of the header.
static_assert(offsetof(ProjectHeader, nextSerial) == 144, "ProjectHeader::nextSerial at +144");
static_assert(offsetof(ProjectHeader, sidePanelTab) == 148, "ProjectHeader::sidePanelTab at +148");
static_assert(offsetof(ProjectHeader, zero150) == 150, "ProjectHeader::zero150 at +150");
static_assert(offsetof(ProjectHeader, cameraMode) == 152, "ProjectHeader::cameraMode at +152");
static_assert(offsetof(ProjectHeader, cameraOption153) == 153, "ProjectHeader::cameraOption153 at +153");
static_assert(offsetof(ProjectHeader, cameraFollows) == 154, "ProjectHeader::cameraFollows at +154");
static_assert(offsetof(ProjectHeader, sidePanelPages) == 156, "ProjectHeader::sidePanelPages at +156");
static_assert(offsetof(ProjectHeader, freeObjectCount) == 174, "ProjectHeader::freeObjectCount at +174");
static_assert(offsetof(ProjectHeader, freeTextCount) == 176, "ProjectHeader::freeTextCount at +176");
// The three current selections are not in the same order as the counts: free object, font style,
// free text at +178, +180 and +182, while the counts at +174 and +176 have nothing between them.
// Indexing from a count to its selection by a fixed distance would give 4 bytes for objects but 6
// for texts.
static_assert(offsetof(ProjectHeader, currentFreeObject) == 178, "ProjectHeader::currentFreeObject at +178");
static_assert(offsetof(ProjectHeader, currentFontStyle) == 180, "ProjectHeader::currentFontStyle at +180");
static_assert(offsetof(ProjectHeader, currentFreeText) == 182, "ProjectHeader::currentFreeText at +182");
static_assert(offsetof(ProjectHeader, dynamicShadowIntensity) == 184, "ProjectHeader::dynamicShadowIntensity at +184");
static_assert(offsetof(ProjectHeader, mapOption186) == 186, "ProjectHeader::mapOption186 at +186");
static_assert(offsetof(ProjectHeader, staticShadowIntensity) == 188, "ProjectHeader::staticShadowIntensity at +188");
static_assert(offsetof(ProjectHeader, option190) == 190, "ProjectHeader::option190 at +190");
static_assert(offsetof(ProjectHeader, option192) == 192, "ProjectHeader::option192 at +192");
static_assert(offsetof(ProjectHeader, extraObjectOn) == 194, "ProjectHeader::extraObjectOn at +194");
static_assert(offsetof(ProjectHeader, option196) == 196, "ProjectHeader::option196 at +196");
static_assert(offsetof(ProjectHeader, option216) == 216, "ProjectHeader::option216 at +216");
// The nested object has 464 - 220 = 244 bytes before zero464, the same room as the stopover object
// and the free object's pool record.
static_assert(offsetof(ProjectHeader, extraObject) == 220, "ProjectHeader::extraObject at +220");
static_assert(offsetof(ProjectHeader, zero464) == 464, "ProjectHeader::zero464 at +464");
static_assert(offsetof(ProjectHeader, option512) == 512, "ProjectHeader::option512 at +512");
static_assert(offsetof(ProjectHeader, option514) == 514, "ProjectHeader::option514 at +514");
static_assert(offsetof(ProjectHeader, option516) == 516, "ProjectHeader::option516 at +516");
// The array has 2400 - 520 = 1,880 bytes, and a later assert requires sizeof(FontStyle) *
// kFontStyleCount to fill it exactly. Ten styles of 188 bytes do so. Raising the count or the
// style size moves option2400 and everything after it.
static_assert(offsetof(ProjectHeader, fontStyles) == 520, "ProjectHeader::fontStyles at +520");
static_assert(offsetof(ProjectHeader, option2400) == 2400, "ProjectHeader::option2400 at +2400");
static_assert(offsetof(ProjectHeader, option2404) == 2404, "ProjectHeader::option2404 at +2404");
static_assert(offsetof(ProjectHeader, option2405) == 2405, "ProjectHeader::option2405 at +2405");
static_assert(offsetof(ProjectHeader, option2406) == 2406, "ProjectHeader::option2406 at +2406");
static_assert(offsetof(ProjectHeader, option2408) == 2408, "ProjectHeader::option2408 at +2408");
static_assert(offsetof(ProjectHeader, option2410) == 2410, "ProjectHeader::option2410 at +2410");
static_assert(offsetof(ProjectHeader, option2411) == 2411, "ProjectHeader::option2411 at +2411");
static_assert(offsetof(ProjectHeader, viewSwitches2412) == 2412, "ProjectHeader::viewSwitches2412 at +2412");
static_assert(offsetof(ProjectHeader, zero2420) == 2420, "ProjectHeader::zero2420 at +2420");
static_assert(offsetof(ProjectHeader, colour2428) == 2428, "ProjectHeader::colour2428 at +2428");
static_assert(offsetof(ProjectHeader, option2432) == 2432, "ProjectHeader::option2432 at +2432");
// The static shadow is described in two places: angle and distance here, intensity at +188 near
// the start of the header. Resetting or copying that shadow needs all three fields.
static_assert(offsetof(ProjectHeader, staticShadowAngle) == 2434, "ProjectHeader::staticShadowAngle at +2434");
static_assert(offsetof(ProjectHeader, staticShadowDistance) == 2436, "ProjectHeader::staticShadowDistance at +2436");
static_assert(offsetof(ProjectHeader, zero2440) == 2440, "ProjectHeader::zero2440 at +2440");
static_assert(offsetof(ProjectHeader, layerOptions2444) == 2444, "ProjectHeader::layerOptions2444 at +2444");
static_assert(offsetof(ProjectHeader, profileOption2450) == 2450, "ProjectHeader::profileOption2450 at +2450");
// The colours have 2480 - 2452 = 28 bytes, which is seven 4-byte values.
static_assert(offsetof(ProjectHeader, profileColours) == 2452, "ProjectHeader::profileColours at +2452");
static_assert(offsetof(ProjectHeader, profileOption2480) == 2480, "ProjectHeader::profileOption2480 at +2480");
static_assert(offsetof(ProjectHeader, profileOption2482) == 2482, "ProjectHeader::profileOption2482 at +2482");
static_assert(offsetof(ProjectHeader, profileOption2484) == 2484, "ProjectHeader::profileOption2484 at +2484");
static_assert(offsetof(ProjectHeader, elevationProfileX) == 2486, "ProjectHeader::elevationProfileX at +2486");
static_assert(offsetof(ProjectHeader, elevationProfileY) == 2488, "ProjectHeader::elevationProfileY at +2488");
static_assert(offsetof(ProjectHeader, elevationProfileSize) == 2490, "ProjectHeader::elevationProfileSize at +2490");
static_assert(offsetof(ProjectHeader, profileOption2491) == 2491, "ProjectHeader::profileOption2491 at +2491");
static_assert(offsetof(ProjectHeader, zero2492) == 2492, "ProjectHeader::zero2492 at +2492");
static_assert(offsetof(ProjectHeader, generatorPose) == 2744, "ProjectHeader::generatorPose at +2744");
// generatorPose takes 48 bytes, and the 192 bytes from +2792 to +2983 hold four more blocks of
// that size. A pose that grew by one 8-byte value would shift shellPoses to +2800 and fail here
// first.
static_assert(offsetof(ProjectHeader, shellPoses) == 2792, "ProjectHeader::shellPoses at +2792");
static_assert(offsetof(ProjectHeader, sceneSwitches2984) == 2984, "ProjectHeader::sceneSwitches2984 at +2984");
static_assert(offsetof(ProjectHeader, flyMoves2988) == 2988, "ProjectHeader::flyMoves2988 at +2988");
static_assert(offsetof(ProjectHeader, waterOption2994) == 2994, "ProjectHeader::waterOption2994 at +2994");
static_assert(offsetof(ProjectHeader, waveHeight) == 2996, "ProjectHeader::waveHeight at +2996");
static_assert(offsetof(ProjectHeader, waveDirection) == 2998, "ProjectHeader::waveDirection at +2998");
static_assert(offsetof(ProjectHeader, terrainOption3000) == 3000, "ProjectHeader::terrainOption3000 at +3000");
static_assert(offsetof(ProjectHeader, cloudHeight) == 3002, "ProjectHeader::cloudHeight at +3002");
static_assert(offsetof(ProjectHeader, copyHeadObjectRoll) == 3004, "ProjectHeader::copyHeadObjectRoll at +3004");
// West, south, east and north are stored in that order, 8 bytes apart, and end at +3040.
// flatMapExtent at +3632 also spans 32 bytes, so it has room for the same number of 8-byte values.
static_assert(offsetof(ProjectHeader, flatMapWest) == 3008, "ProjectHeader::flatMapWest at +3008");
static_assert(offsetof(ProjectHeader, flatMapSouth) == 3016, "ProjectHeader::flatMapSouth at +3016");
static_assert(offsetof(ProjectHeader, flatMapEast) == 3024, "ProjectHeader::flatMapEast at +3024");
static_assert(offsetof(ProjectHeader, flatMapNorth) == 3032, "ProjectHeader::flatMapNorth at +3032");
static_assert(offsetof(ProjectHeader, windDirection) == 3040, "ProjectHeader::windDirection at +3040");
static_assert(offsetof(ProjectHeader, windSpeed) == 3042, "ProjectHeader::windSpeed at +3042");
static_assert(offsetof(ProjectHeader, cloudOption3044) == 3044, "ProjectHeader::cloudOption3044 at +3044");
static_assert(offsetof(ProjectHeader, flatMapMercator) == 3045, "ProjectHeader::flatMapMercator at +3045");
static_assert(offsetof(ProjectHeader, option3046) == 3046, "ProjectHeader::option3046 at +3046");
static_assert(offsetof(ProjectHeader, option3048) == 3048, "ProjectHeader::option3048 at +3048");
static_assert(offsetof(ProjectHeader, compassRosePreset) == 3049, "ProjectHeader::compassRosePreset at +3049");
static_assert(offsetof(ProjectHeader, option3050) == 3050, "ProjectHeader::option3050 at +3050");
static_assert(offsetof(ProjectHeader, navigationBallPreset) == 3051, "ProjectHeader::navigationBallPreset at +3051");
static_assert(offsetof(ProjectHeader, depthOfFieldStrength) == 3052, "ProjectHeader::depthOfFieldStrength at +3052");
static_assert(offsetof(ProjectHeader, depthOfFieldFocalLength) == 3054, "ProjectHeader::depthOfFieldFocalLength at +3054");
static_assert(offsetof(ProjectHeader, easyTextHeight) == 3056, "ProjectHeader::easyTextHeight at +3056");
static_assert(offsetof(ProjectHeader, easyStageDuration) == 3060, "ProjectHeader::easyStageDuration at +3060");
// easyStageDuration spans 3160 - 3060 = 100 bytes, or 50 two-byte entries. The tables from
// easyMotionMode to easyTransport are 50 bytes each, which gives 50 entries at one byte. A new
// capacity would therefore move all of them, not just the durations.
static_assert(offsetof(ProjectHeader, easyStageCount) == 3160, "ProjectHeader::easyStageCount at +3160");
static_assert(offsetof(ProjectHeader, currentEasyStage) == 3162, "ProjectHeader::currentEasyStage at +3162");
static_assert(offsetof(ProjectHeader, easyMotionMode) == 3164, "ProjectHeader::easyMotionMode at +3164");
static_assert(offsetof(ProjectHeader, easyHeadFade) == 3214, "ProjectHeader::easyHeadFade at +3214");
static_assert(offsetof(ProjectHeader, easyOption3264) == 3264, "ProjectHeader::easyOption3264 at +3264");
static_assert(offsetof(ProjectHeader, easyLineShown) == 3314, "ProjectHeader::easyLineShown at +3314");
static_assert(offsetof(ProjectHeader, easySmooth) == 3364, "ProjectHeader::easySmooth at +3364");
static_assert(offsetof(ProjectHeader, easyEase) == 3414, "ProjectHeader::easyEase at +3414");
static_assert(offsetof(ProjectHeader, easyTransport) == 3464, "ProjectHeader::easyTransport at +3464");
static_assert(offsetof(ProjectHeader, easyStageStart) == 3514, "ProjectHeader::easyStageStart at +3514");
// easyStageStart has 3616 - 3514 = 102 bytes, one two-byte entry more than the 50 durations. Loops
// over the starts and the durations thus have different upper limits, and using 51 on the
// durations would run into easyStageCount.
static_assert(offsetof(ProjectHeader, easyLineSize) == 3616, "ProjectHeader::easyLineSize at +3616");
static_assert(offsetof(ProjectHeader, easyTextOrientation) == 3618, "ProjectHeader::easyTextOrientation at +3618");
static_assert(offsetof(ProjectHeader, easyStopSeconds) == 3619, "ProjectHeader::easyStopSeconds at +3619");
static_assert(offsetof(ProjectHeader, easyAssist) == 3622, "ProjectHeader::easyAssist at +3622");
static_assert(offsetof(ProjectHeader, option3623) == 3623, "ProjectHeader::option3623 at +3623");
static_assert(offsetof(ProjectHeader, option3624) == 3624, "ProjectHeader::option3624 at +3624");
static_assert(offsetof(ProjectHeader, flatMapExtent) == 3632, "ProjectHeader::flatMapExtent at +3632");
static_assert(offsetof(ProjectHeader, flatMapScale) == 3664, "ProjectHeader::flatMapScale at +3664");
static_assert(offsetof(ProjectHeader, option3672) == 3672, "ProjectHeader::option3672 at +3672");
static_assert(offsetof(ProjectHeader, cameraZoomCorrection) == 3674, "ProjectHeader::cameraZoomCorrection at +3674");
static_assert(offsetof(ProjectHeader, colour3676) == 3676, "ProjectHeader::colour3676 at +3676");
static_assert(offsetof(ProjectHeader, flatMapMode) == 3680, "ProjectHeader::flatMapMode at +3680");
static_assert(offsetof(ProjectHeader, displayOptions3682) == 3682, "ProjectHeader::displayOptions3682 at +3682");
static_assert(offsetof(ProjectHeader, routeDateYear) == 3688, "ProjectHeader::routeDateYear at +3688");
static_assert(offsetof(ProjectHeader, option3690) == 3690, "ProjectHeader::option3690 at +3690");
static_assert(offsetof(ProjectHeader, sunFollowsCameraKeys) == 3692, "ProjectHeader::sunFollowsCameraKeys at +3692");
static_assert(offsetof(ProjectHeader, option3694) == 3694, "ProjectHeader::option3694 at +3694");
// The 8 bytes here belong with editorView at +3808, whose 40 bytes have room for five 8-byte
// values; this field adds a sixth at a separate place. Saving or restoring the view as one block
// of 48 bytes from +3808 would overwrite routeViewSizeCamera and the fields behind it.
static_assert(offsetof(ProjectHeader, editorViewSixth) == 3696, "ProjectHeader::editorViewSixth at +3696");
static_assert(offsetof(ProjectHeader, panelOptions3704) == 3704, "ProjectHeader::panelOptions3704 at +3704");
static_assert(offsetof(ProjectHeader, compassRoseKind) == 3720, "ProjectHeader::compassRoseKind at +3720");
static_assert(offsetof(ProjectHeader, compassRoseX) == 3722, "ProjectHeader::compassRoseX at +3722");
static_assert(offsetof(ProjectHeader, compassRoseY) == 3724, "ProjectHeader::compassRoseY at +3724");
static_assert(offsetof(ProjectHeader, compassRoseSize) == 3726, "ProjectHeader::compassRoseSize at +3726");
static_assert(offsetof(ProjectHeader, compassRoseOpacity) == 3728, "ProjectHeader::compassRoseOpacity at +3728");
static_assert(offsetof(ProjectHeader, compassRoseOption) == 3730, "ProjectHeader::compassRoseOption at +3730");
static_assert(offsetof(ProjectHeader, navigationBallKind) == 3732, "ProjectHeader::navigationBallKind at +3732");
static_assert(offsetof(ProjectHeader, navigationBallStyle) == 3734, "ProjectHeader::navigationBallStyle at +3734");
// The navigation ball has a style between its kind and X, so X lies 4 bytes after the kind. In the
// compass rose X lies 2 bytes after the kind, at +3722 against +3720, and an option follows the
// opacity instead. One shared struct cannot describe both blocks.
static_assert(offsetof(ProjectHeader, navigationBallX) == 3736, "ProjectHeader::navigationBallX at +3736");
static_assert(offsetof(ProjectHeader, navigationBallY) == 3738, "ProjectHeader::navigationBallY at +3738");
static_assert(offsetof(ProjectHeader, navigationBallSize) == 3740, "ProjectHeader::navigationBallSize at +3740");
static_assert(offsetof(ProjectHeader, navigationBallOpacity) == 3742, "ProjectHeader::navigationBallOpacity at +3742");
static_assert(offsetof(ProjectHeader, keyThumbnailCount) == 3744, "ProjectHeader::keyThumbnailCount at +3744");
static_assert(offsetof(ProjectHeader, option3748) == 3748, "ProjectHeader::option3748 at +3748");
static_assert(offsetof(ProjectHeader, layerSelection3752) == 3752, "ProjectHeader::layerSelection3752 at +3752");
static_assert(offsetof(ProjectHeader, defaultKeyCurve) == 3776, "ProjectHeader::defaultKeyCurve at +3776");
static_assert(offsetof(ProjectHeader, mapOption3780) == 3780, "ProjectHeader::mapOption3780 at +3780");
static_assert(offsetof(ProjectHeader, mapOption3782) == 3782, "ProjectHeader::mapOption3782 at +3782");
static_assert(offsetof(ProjectHeader, terrainEnabled) == 3783, "ProjectHeader::terrainEnabled at +3783");
static_assert(offsetof(ProjectHeader, mapColour3784) == 3784, "ProjectHeader::mapColour3784 at +3784");
static_assert(offsetof(ProjectHeader, cameraDayMinute) == 3788, "ProjectHeader::cameraDayMinute at +3788");
static_assert(offsetof(ProjectHeader, cameraDayOfYear) == 3790, "ProjectHeader::cameraDayOfYear at +3790");
static_assert(offsetof(ProjectHeader, zero3792) == 3792, "ProjectHeader::zero3792 at +3792");
static_assert(offsetof(ProjectHeader, globalSizes) == 3796, "ProjectHeader::globalSizes at +3796");
static_assert(offsetof(ProjectHeader, editorView) == 3808, "ProjectHeader::editorView at +3808");
static_assert(offsetof(ProjectHeader, routeViewSizeCamera) == 3848, "ProjectHeader::routeViewSizeCamera at +3848");
static_assert(offsetof(ProjectHeader, routeViewSizeEditor) == 3850, "ProjectHeader::routeViewSizeEditor at +3850");
static_assert(offsetof(ProjectHeader, newFreeObjectKind) == 3852, "ProjectHeader::newFreeObjectKind at +3852");
// Minute and day of the route date are here, but the year is at +3688. The camera date is split in
// the same way, with minute and day at +3788 and +3790 and the year at +13172.
static_assert(offsetof(ProjectHeader, routeDayMinute) == 3854, "ProjectHeader::routeDayMinute at +3854");
static_assert(offsetof(ProjectHeader, routeDayOfYear) == 3856, "ProjectHeader::routeDayOfYear at +3856");
static_assert(offsetof(ProjectHeader, smoothRouteDefault) == 3858, "ProjectHeader::smoothRouteDefault at +3858");
static_assert(offsetof(ProjectHeader, cloudOptions3860) == 3860, "ProjectHeader::cloudOptions3860 at +3860");
static_assert(offsetof(ProjectHeader, cloudOption3868) == 3868, "ProjectHeader::cloudOption3868 at +3868");
static_assert(offsetof(ProjectHeader, cloudShiftX) == 3870, "ProjectHeader::cloudShiftX at +3870");
static_assert(offsetof(ProjectHeader, cloudOption3872) == 3872, "ProjectHeader::cloudOption3872 at +3872");
// cloudOption3872 lies between the two shifts, so X and Y are 4 bytes apart although each has a
// 2-byte slot. They cannot be addressed as a two-element array of 16-bit values.
static_assert(offsetof(ProjectHeader, cloudShiftY) == 3874, "ProjectHeader::cloudShiftY at +3874");
// Eight layers of 1,160 bytes make 9,280, and 3880 + 9280 = 13160, where mapOption13160 starts.
// The start is a multiple of 8 and so is the layer size, which keeps the 8-byte fields of each
// element aligned.
static_assert(offsetof(ProjectHeader, mapLayers) == 3880, "ProjectHeader::mapLayers at +3880");
static_assert(offsetof(ProjectHeader, mapOption13160) == 13160, "ProjectHeader::mapOption13160 at +13160");
static_assert(offsetof(ProjectHeader, zero13164) == 13164, "ProjectHeader::zero13164 at +13164");
static_assert(offsetof(ProjectHeader, viewLight13168) == 13168, "ProjectHeader::viewLight13168 at +13168");
static_assert(offsetof(ProjectHeader, cameraDateYear) == 13172, "ProjectHeader::cameraDateYear at +13172");
static_assert(offsetof(ProjectHeader, editedObjectGroup) == 13174, "ProjectHeader::editedObjectGroup at +13174");
static_assert(offsetof(ProjectHeader, lineKind) == 13274, "ProjectHeader::lineKind at +13274");
// This table and the two object group tables are 600 bytes each, 50 slots of 12 bytes. The tables
// around them have 100 bytes for two-byte entries and 200 for the colours, so one slot number can
// index all of them, and slot 49 is the last valid one.
static_assert(offsetof(ProjectHeader, bodyGroup) == 13374, "ProjectHeader::bodyGroup at +13374");
static_assert(offsetof(ProjectHeader, objectGroup1) == 13974, "ProjectHeader::objectGroup1 at +13974");
static_assert(offsetof(ProjectHeader, objectGroup2) == 14574, "ProjectHeader::objectGroup2 at +14574");
static_assert(offsetof(ProjectHeader, viewMode) == 15174, "ProjectHeader::viewMode at +15174");
static_assert(offsetof(ProjectHeader, colour1) == 15176, "ProjectHeader::colour1 at +15176");
static_assert(offsetof(ProjectHeader, colour2) == 15376, "ProjectHeader::colour2 at +15376");
static_assert(offsetof(ProjectHeader, stripePattern) == 15576, "ProjectHeader::stripePattern at +15576");
static_assert(offsetof(ProjectHeader, lineArtDistance) == 15676, "ProjectHeader::lineArtDistance at +15676");
static_assert(offsetof(ProjectHeader, lineSlotInUse) == 15776, "ProjectHeader::lineSlotInUse at +15776");
// stageDuration has 19876 - 15876 = 4,000 bytes, which is 2,000 two-byte entries. That equals
// kMaxStages * kRouteCount as fixed by the size of the stage names.
static_assert(offsetof(ProjectHeader, stageDuration) == 15876, "ProjectHeader::stageDuration at +15876");
static_assert(offsetof(ProjectHeader, stageCount) == 19876, "ProjectHeader::stageCount at +19876");
static_assert(offsetof(ProjectHeader, currentStage) == 19896, "ProjectHeader::currentStage at +19896");
static_assert(offsetof(ProjectHeader, stageStart) == 19916, "ProjectHeader::stageStart at +19916");
// stageStart before it spans 23936 - 19916 = 4,020 bytes, 20 more than stageDuration. This leaves
// ten additional two-byte entries, and the stageCount and currentStage blocks also have 20 bytes
// each. The tables of starts and durations therefore have different strides or lengths and must
// not share an index calculation.
static_assert(offsetof(ProjectHeader, stageName) == 23936, "ProjectHeader::stageName at +23936");
static_assert(offsetof(ProjectHeader, mapOptionTables) == 151936, "ProjectHeader::mapOptionTables at +151936");
// mapOptionTables and layerOptionBlocks have 3,480 bytes each: 155416 - 151936 and 158896 -
// 155416. Growth in the first is reported here.
static_assert(offsetof(ProjectHeader, layerOptionBlocks) == 155416, "ProjectHeader::layerOptionBlocks at +155416");
static_assert(offsetof(ProjectHeader, layerSelection158896) == 158896, "ProjectHeader::layerSelection158896 at +158896");
static_assert(offsetof(ProjectHeader, sceneValue158920) == 158920, "ProjectHeader::sceneValue158920 at +158920");
static_assert(offsetof(ProjectHeader, layerOptions158924) == 158924, "ProjectHeader::layerOptions158924 at +158924");
static_assert(offsetof(ProjectHeader, elementSettingsMemory) == 158936, "ProjectHeader::elementSettingsMemory at +158936");

// Regions of the header that other records fill.
static_assert(offsetof(ProjectHeader, fontStyles) + sizeof(FontStyle) * kFontStyleCount == 2400, "font styles end at +2399");
// An offset check on the next field alone could pass when padding absorbs a difference. This sum
// requires the layers to end exactly at +13160, so sizeof and the count are checked together,
// including tail padding inside each layer.
static_assert(offsetof(ProjectHeader, mapLayers) + sizeof(MapLayerSettings) * kMapLayerCount == 13160, "map layers end at +13159");
// (15876 - 15776) / 2 makes kRouteLineSlotCount 50. The factor 2 is written out and not taken from
// the element type, so a change of that type is caught by the offset of stageDuration and not by
// this sum.
static_assert(offsetof(ProjectHeader, lineSlotInUse) + 2 * kRouteLineSlotCount == 15876, "route-line slots end at +15875");
// Each name has 32 two-byte units, 64 bytes, and 128,000 / 64 = 2,000 names. Only the product of
// the two constants is tested: doubling one and halving the other would pass here, though it would
// change which name an index reaches.
static_assert(offsetof(ProjectHeader, stageName) + sizeof(char16_t) * 32 * kMaxStages * kRouteCount == 151936, "stages end at +151935");
// sizeof on the member needs no header object. The block ends at 158936 + 1160 = 160,096, a
// multiple of 8, so a header that ends there needs no tail padding.
static_assert(sizeof(ProjectHeader::elementSettingsMemory) == 1160, "ElementSettingsMemory is 1,160 bytes");
// Field offsets that are multiples of 8 give aligned addresses only when the header itself starts
// on such an address, so a buffer for it needs that alignment too. The exact comparison works both
// ways: packing to one byte would lower the value, and a member with 16-byte alignment would raise
// it.
static_assert(alignof(ProjectHeader) == 8, "the header is read into 8-byte aligned memory");
