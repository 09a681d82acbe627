// ui_text_ids.h: the UI texts the program names in code (the captions of the
// main window's controls are in their tables). Constants only.
#pragma once

#include "project/text_ids.h"   // the stage names' and coordinates' formats

// Value formats
constexpr int kTextIntFormat = 509;         // "%d"
constexpr int kTextPercentFormat = 510;     // "%d%%"
constexpr int kTextDegreesFormat = 511;     // "%d°"
constexpr int kTextTwoPlacesFormat = 512;   // "%.2f%%"
constexpr int kTextOnePlaceFormat = 516;    // "%.1f%%"
constexpr int kTextClockFormat = 517;       // minute of the day: hours and minutes
constexpr int kTextNoValue = 194;           // "---"
constexpr int kTextOffValue = 244;          // "Off"
// The fly-in and fly-out lists' entries on the globe and on the flat map
constexpr int kTextGlobeFlyIn = 449, kTextGlobeFlyOut = 450, kTextFlatMapFlyIn = 452, kTextFlatMapFlyOut = 453;
// Messages, file-chooser filters, list tails
constexpr int kTextOutOfMemory = 9;
constexpr int kTextNoBackground = 10;
constexpr int kTextFreeSomeMemory = 11;
constexpr int kTextBlank = 49;              // the empty text
constexpr int kTextNoCameraTrack = 474;     // "... first create the route with at least two waypoints!"
constexpr int kTextMapNotGeoreferenced = 491;   // "This function is not available in the 'Simple map mode' ..."
constexpr int kTextOutsideTheMap = 493;     // "The GPS coordinates are outside the map and can therefore not be used!"
constexpr int kTextPackageListTail = 553;   // the favourite and last-used entries of a package choice
constexpr int kTextObjectLoadError = 30;    // "Error loading object!"
constexpr int kTextObjectPackage = 44;      // "The object package"
constexpr int kTextPackageObsolete = 45;    // "is obsolete and does not contain 64Bit components"
constexpr int kTextPackageUnusable = 46;    // "and can therefore not be used."
constexpr int kTextVideoFilter = 571;
constexpr int kTextAllGpsFormats = 573;
// Start-up steps shown on the start screen
constexpr int kTextLoadingModels = 980;
constexpr int kTextLoadingFonts = 981;
constexpr int kTextStartingEngine = 982;
constexpr int kTextLoadingGps = 983;
// Dialog titles, captions and choice lists
constexpr int kTextProjectSettingsTitle = 575;  // "Project settings"
constexpr int kTextApplyAsDefault = 600;    // "Apply settings as default"
constexpr int kTextProgramSettingsTitle = 664;  // "Program settings"
constexpr int kTextSizeCaption = 696;       // "Size"
constexpr int kTextChooseColour = 267;      // "Choose color"
constexpr int kTextMainCategory = 531;      // "Main category"
constexpr int kTextSubcategory = 533;       // "Subcategory"
constexpr int kTextAddFavourite = 551;      // "Place the object in the favorites list"
constexpr int kTextRemoveFavourite = 552;   // "Remove object from favorite list"
constexpr int kTextBoundaryModes = 610;     // "Off|Land|Land and sea"
constexpr int kTextCityNameModes = 611;     // "Off|Fade|Level"
constexpr int kTextVideoOutputTitle = 721;  // "Video output settings"
constexpr int kTextNoFurtherOptions = 738;  // "No further options available."
constexpr int kTextOptimiseWaypointsTitle = 904;  // "Waypoints optimise"
constexpr int kTextRouteWaypointCount = 905;  // "Route contains %d waypoints"
constexpr int kTextRouteStageCount = 906;   // "Route contains %d stages"
constexpr int kTextRouteOneStage = 907;     // "Route contains 1 stage"
constexpr int kTextSearchPlaceTitle = 923;  // "Search place"
constexpr int kTextPopulationChoices = 930; // "All|from 50.000|..."
constexpr int kTextAllPlaces = 937;         // "All continents, countries, places|"
constexpr int kTextAllRegions = 938;        // "All regions|"
constexpr int kTextVisibilityTitle = 942;   // "Visibility settings"
constexpr int kTextVisibilityModes = 944;   // "Always visible|Fade IN|Fade Out"
constexpr int kTextCopyPasteTitle = 985;    // "Copy & Paste"
constexpr int kTextToggleOn = 83;           // "On"
constexpr int kTextToggleOff = 84;          // "Off"
// Start-up, the window title and object loading
constexpr int kTextCannotInitButtons = 3;   // "Error, can't init buttons!"
constexpr int kTextFreeMemoryAndRetry = 4;  // "Free some memory and try again!"
constexpr int kTextProgramStarting = 984;   // "Kestrane is starting..."
constexpr int kTextWindowTitle = 90;        // the program and edition, then the project
constexpr int kTextNoOpenProject = 91;      // "no open project"
constexpr int kTextNotSaved = 92;           // "    (alteration not saved!)"
// The Camera tab's point buttons: their tooltips over the camera points
constexpr int kTextFirstCameraPointTip = 811;     // "Go to first point"
constexpr int kTextPreviousCameraPointTip = 816;  // "Go to the previous camera point"
constexpr int kTextNextCameraPointTip = 817;      // "Go to the next camera point"
constexpr int kTextLastCameraPointTip = 818;      // "Go to last point"
// The titles of the side panel's boxes: the element pages
constexpr int kTextKeyObjectOptionsTitle = 172;         // "Settings for the key object"
constexpr int kTextStopoverObjectSettingsTitle = 174;   // "Stopover object settings"
constexpr int kTextStopoverObjectSelectionTitle = 175;  // "Object selection for stopover points"
constexpr int kTextFreeObjectSettingsTitle = 195;       // "Free object settings"
constexpr int kTextFreeObjectSelectionTitle = 196;      // "Object selection for the free object"
constexpr int kTextLinkToStopoverTitle = 199;           // "Link to stopover point"
constexpr int kTextFreeObjectOptionsTitle = 200;        // "Settings for the free object"
constexpr int kTextHeadObjectSettingsTitle = 299;       // "Head object settings"
constexpr int kTextHeadObjectSelectionTitle = 300;      // "Object selection for the header object"
constexpr int kTextHeadObjectOptionsTitle = 311;        // "Settings for the head object"
// ... the effects of an element
constexpr int kTextRotateXTitle = 965, kTextRotateYTitle = 966, kTextRotateZTitle = 967;
constexpr int kTextBounceTitle = 969, kTextScaleTitle = 974, kTextMoveAroundTitle = 975;
// ... the optical effects
constexpr int kTextGlobalObjectSizeTitle = 269;   // "Global size setting for objects"
constexpr int kTextLightTitle = 330;              // "Light settings"
constexpr int kTextDynamicShadowTitle = 343;      // "Shadow settings for dynamic objects"
constexpr int kTextEffectsTitle = 347;            // "Settings for different effects"
constexpr int kTextWaterTitle = 351;              // "Settings for water"
constexpr int kTextStaticShadowTitle = 379;       // "Shadow settings for static objects"
constexpr int kTextCompassRoseTitle = 383;        // "Settings for a compass rose"
constexpr int kTextOrientationGuideTitle = 390;   // "Settings for orientation guide"
constexpr int kTextElevationProfileTitle = 395;   // "Elevation profile settings"
constexpr int kTextProfileBackgroundTitle = 396;  // "Background presentation"
constexpr int kTextProfileTextTitle = 397;        // "Text settings"
// The object picker's title and captions (beside kTextMainCategory and kTextSubcategory)
constexpr int kTextObjectSelectionTitle = 555;    // "Object selection"
constexpr int kTextParticleCaption = 536;         // "Particle"
constexpr int kTextAppearanceCaption = 539;       // "Appearance"
constexpr int kTextImportAllOfType = 541;         // "Import all objects of this type"
constexpr int kTextImportInRealSize = 542;        // "Import object in real size"
constexpr int kTextGpsCoordinatesCaption = 548;   // "GPS coordinates"
// The AVI writer's results, as its one table of result codes shows them
constexpr int kTextAviSuccess = 769;             // "Success"
constexpr int kTextAviBadFormat = 770;           // "The file is not in AVI format or is corrupted!"
constexpr int kTextAviMemory = 771;              // "Not enough memory to process the AVI file!"
constexpr int kTextAviFileRead = 772;            // "Error while reading the AVI file!"
constexpr int kTextAviFileOpen = 773;            // "Error while opening the AVI file!"
constexpr int kTextAviClassNotRegistered = 774;  // "System error, the class ... was not found in the registry!"
constexpr int kTextAviReadOnly = 775;            // "The AVI file is write protected!"
constexpr int kTextAviNoCompressor = 776, kTextAviUnsupported = 777, kTextAviInternal = 778;
constexpr int kTextAviBadFlags = 779, kTextAviBadParam = 780, kTextAviBadSize = 781, kTextAviBadHandle = 782;
constexpr int kTextAviFileWrite = 783;           // "Error while writing the AVI file!"
constexpr int kTextAviCompressor = 784, kTextAviNoData = 785, kTextAviBufferTooSmall = 786;
constexpr int kTextAviCantCompress = 787, kTextAviUserAbort = 788, kTextAviError = 789;
constexpr int kTextAviUnknownResult = 790;       // "unknown avi result code"
