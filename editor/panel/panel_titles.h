// panel_titles.h: the UI texts the side panel's painters draw themselves: the
// titles of their section boxes, the lines of their information boxes and the
// captions no control-registry row holds. Constants only.
#pragma once

// Route tab
constexpr int kTextTravelSectionTitle = 990;      // "Travel section" (also Easy Assist's stage panel's)
constexpr int kTextStopoverTimeTitle = 133;       // "Time settings at stopover point" (also the Camera tab's)
constexpr int kTextStopoverEasingTitle = 310;     // "Accelerate and Brake at stopover points" (also the Camera tab's)
constexpr int kTextChangeWaypointTitle = 74;      // "Change waypoint"
constexpr int kTextNextWaypointTitle = 75;        // "Next waypoint set as"
constexpr int kTextLineArtTitle = 166;            // "Settings for line art"
constexpr int kTextLineBodyTitle = 168;           // "Settings for line body"
constexpr int kTextLineObjectTitle = 169;         // "Settings for line object"
constexpr int kTextExtendedLineTitle = 139;       // "Extended line settings"
constexpr int kTextLineProgressionTitle = 252;    // "Settings for the line progression"
constexpr int kTextLineDesignTitle = 254;         // "Design settings for the line"
constexpr int kTextBodyCaption = 155;             // "Body": the line body's profile choice
constexpr int kTextObjectCaption = 159;           // "Object": the same choice for line objects
// The information boxes of the Route, Objects and Texts tabs: no route yet, a supporting point
constexpr int kTextRouteCreationTitle = 112;      // "Information for route creation"
constexpr int kTextRouteCreationLine1 = 113, kTextRouteCreationLine2 = 114;
constexpr int kTextSupportingPointTitle = 108;    // "Information on supporting point"
constexpr int kTextSupportingPointLine1 = 109, kTextSupportingPointLine2 = 110;

// Camera tab and Easy Assist's navigation box
constexpr int kTextFlyInOutTitle = 444;           // "Settings for Fly In/Out"
constexpr int kTextSunPositionTitle = 432;        // "Settings for sun positioning"
constexpr int kTextCameraAlignmentTitle = 454;    // "Automatic alignment of camera to object"
constexpr int kTextCameraInformationTitle = 121;  // "Information about camera settings"
constexpr int kTextCameraNeedsPointLine1 = 122, kTextCameraNeedsPointLine2 = 123;   // "... you must first set a waypoint!"
constexpr int kTextNavigationAndViewTitle = 1046; // "Navigation and View"

// Easy Assist's stage panel
constexpr int kTextStageRouteLineTitle = 998;     // "Route line for stage"
constexpr int kTextStageTransportTitle = 1004;    // "Transportation for stage"
constexpr int kTextWaypointObjectTitle = 1026;    // "Object at waypoint"
constexpr int kTextWaypointTextTitle = 1021;      // "Text at waypoint"

// Texts tab
constexpr int kTextStopoverTextTitle = 228;       // "Text at stopover point" (behind its switch)
constexpr int kTextStopoverTextObjectTitle = 229; // "Settings for the stopover text object"
constexpr int kTextSelectTextObjectTitle = 210;   // "Select text object"
constexpr int kTextFreeTextTitle = 211;           // "Text for free text object"
constexpr int kTextTextLinkTitle = 207;           // "Link to stopover point"
constexpr int kTextFreeTextObjectTitle = 208;     // "Settings for the free text object"
constexpr int kTextFontSettingsTitle = 273;       // "Font settings"

// Tools tab
constexpr int kTextInvertRouteTitle = 949;        // "Invert the process of the route"
constexpr int kTextCopyRouteTitle = 953;          // "Copy or shift route"
constexpr int kTextStartTransferTitle = 958;      // "Start transfer and action"

// Shared
constexpr int kTextNavigationAidTitle = 414;      // "Aid to navigation": the mini map's box
constexpr int kTextEffectModeCaption = 972;       // "Mode": an effect's mode choice
