// undo_names.h: the UndoCodes the editing commands record by name (what each
// saves, from where and how it merges: the table in undo_codes.cpp). Constants
// only, so a command includes it without the rest of the undo history.
#pragma once

// Camera settings and camera keys
constexpr int kUndoCameraFollows = 1;         // what the generated camera follows (choice 751)
constexpr int kUndoCameraMovement = 2;        // calm movement (choice 760)
constexpr int kUndoCameraProfile = 3;         // camera profile (choice 752)
constexpr int kUndoZoomCorrection = 4;        // camera zoom correction (knob 753 and its steppers)
constexpr int kUndoCameraRoll = 5;            // roll movement toggle
constexpr int kUndoSunTimes = 6;              // "Set time": start and arrival day, minute and year
constexpr int kUndoFixedCameraPose = 7;       // camera mode 2: the fixed pose into camera key 0
constexpr int kUndoCameraKeyView = 8;         // camera modes 3 and 4: range and angles of the key
constexpr int kUndoCameraKeyPose = 9;         // extended camera: range, pitch, heading, roll, sun
constexpr int kUndoCameraKeyValues = 10;      // every value of the key
constexpr int kUndoCameraKeyDeleted = 11;     // the current camera key deleted
constexpr int kUndoCameraKeyAdded = 12;       // a camera key added (recorded after it was made)
constexpr int kUndoTimeBase = 13;             // local or GMT time (choice 659)
// Route structure
constexpr int kUndoWaypointMove = 15;
constexpr int kUndoRouteStarted = 16;         // a route's first waypoint made
constexpr int kUndoStageAdded = 17;
constexpr int kUndoStageDuration = 67;        // the current stage's section time (knob 7004)
constexpr int kUndoWaypointEaseIn = 137;      // the current waypoint's ease-in (knob 509)
constexpr int kUndoWaypointEaseOut = 138;     // the current waypoint's ease-out (knob 513)
constexpr int kUndoInsertPoint = 19;          // a waypoint added (recorded after it was added)
constexpr int kUndoWaypointDeleted = 20;      // the current waypoint deleted (recorded before)
constexpr int kUndoPointKind = 21;            // waypoint or stopover point
constexpr int kUndoCurveShape = 22;           // round or angular alignment
constexpr int kUndoWaypointStay = 23;         // frames at the current waypoint (knob 505)
constexpr int kUndoLineBreak = 24;            // route-line choice 2500
constexpr int kUndoLineArtDistance = 28;      // line-art distance of the waypoint's line slot (no saving step)
constexpr int kUndoCourseCalculation = 29;
constexpr int kUndoLineProgression = 30;
constexpr int kUndoLineCourse = 31;           // route-line course toggle 364
constexpr int kUndoLineStaticWidth = 329;     // static route-line width toggle 374
constexpr int kUndoLineFadeOffMode = 37;
// Easy assist
constexpr int kUndoEasyFontSize = 39;        // font size of font style 0 (knob 5613)
constexpr int kUndoEasyLineSize = 40;        // the easy line size and every size that follows it (knob 5600)
constexpr int kUndoEasyTextHeight = 41;      // knob 5610
constexpr int kUndoEasyWaypointText = 43;    // the waypoint's text on or off (toggle 5300)
constexpr int kUndoEasyTextFacing = 42;
constexpr int kUndoEasyTextEffect = 44;
constexpr int kUndoEasyTextFade = 45;
constexpr int kUndoEasyStopoverObjectOn = 46;
constexpr int kUndoEasyStopoverObject = 47;
constexpr int kUndoEasyObjectEffect = 48;
constexpr int kUndoEasyObjectFade = 49;
constexpr int kUndoEasyTransportOn = 50;
constexpr int kUndoEasyTransportObject = 51;
constexpr int kUndoEasyCalmMovement = 52;      // calm movement of the easy stage's first waypoint (choice 5202)
constexpr int kUndoEasyTransportFade = 53;
constexpr int kUndoEasyMotionMode = 54;         // motion mode of the easy stage's first waypoint (choice 5204)
constexpr int kUndoEasyStageFlightAltitude = 55;  // flight altitude of the easy stage's first waypoint (knob 5205)
constexpr int kUndoEasyLineOn = 56;
constexpr int kUndoEasyLineShape = 57;        // the stage's transport preset (line shape)
constexpr int kUndoEasyAcceleration = 60;
constexpr int kUndoEasyRoundedLine = 61;
constexpr int kUndoCompassRosePreset = 62;
constexpr int kUndoViewpointPreset = 63;
constexpr int kUndoEasyStopTime = 64;
constexpr int kUndoEasyWaterReflection = 65;
constexpr int kUndoEasyStageDuration = 66;    // the current easy stage's section time (knob 5003)
// Stopover and head objects, free objects and texts
constexpr int kUndoStopoverObjectKind = 68;   // choice 520; a new kind removes the old scene object
constexpr int kUndoStopoverObjectModel = 70;
constexpr int kUndoHeadObjectKind = 117;      // choice 615; the head object is built again
constexpr int kUndoHeadObjectModel = 118;
constexpr int kUndoHeadObjectCalmMovement = 120;  // the head object's calm movement (choice 645)
constexpr int kUndoHeadObjectMotionMode = 121;    // the head object's motion mode (choice 648)
constexpr int kUndoFreeObjectDrop = 139;      // a free object added; the current one, the last of the list
constexpr int kUndoObjectModel = 140;         // the current free object got another model or picture
constexpr int kUndoObjectRemoved = 141;
constexpr int kUndoMoveFreeObject = 147;
constexpr int kUndoStopoverTextFontSize = 257;   // size of the waypoint text's font style (knob 4364)
constexpr int kUndoFreeTextFontSize = 261;       // size of the free text's font style (knob 4164)
constexpr int kUndoStopoverTextOn = 204;      // the stopover text on or off (toggle 550)
constexpr int kUndoStopoverTextStyle = 205;
constexpr int kUndoFreeTextAdded = 218;
constexpr int kUndoFreeTextRemoved = 219;
constexpr int kUndoFreeTextStyle = 221;
constexpr int kUndoMoveFreeText = 226;
constexpr int kUndoStopoverTextAlignment = 249;
constexpr int kUndoFreeTextAlignment = 250;
constexpr int kUndoWholeFontStyle = 256;      // a font style loaded or its font chosen
// Each element's effect switches (rotate x, y, z, bounce, scale, scale mode, move
// around), fades and automatic rotation
constexpr int kUndoStopoverObjectRotateXSwitch = 88, kUndoStopoverObjectRotateYSwitch = 89,
              kUndoStopoverObjectRotateZSwitch = 90, kUndoStopoverObjectBounceSwitch = 91,
              kUndoStopoverObjectScaleSwitch = 96, kUndoStopoverObjectScaleMode = 97,
              kUndoStopoverObjectMoveAroundSwitch = 98;
constexpr int kUndoStopoverObjectFadeIn = 80, kUndoStopoverObjectFadeOut = 81;
constexpr int kUndoStopoverObjectAutoRotation = 79;
constexpr int kUndoHeadObjectRotateXSwitch = 104, kUndoHeadObjectRotateYSwitch = 105,
              kUndoHeadObjectRotateZSwitch = 106, kUndoHeadObjectBounceSwitch = 107,
              kUndoHeadObjectScaleSwitch = 112, kUndoHeadObjectScaleMode = 113,
              kUndoHeadObjectMoveAroundSwitch = 114;
constexpr int kUndoHeadObjectFadeIn = 133, kUndoHeadObjectFadeOut = 135;
constexpr int kUndoHeadObjectAutoRotation = 132;
constexpr int kUndoStopoverTextRotateXSwitch = 182, kUndoStopoverTextRotateYSwitch = 183,
              kUndoStopoverTextRotateZSwitch = 184, kUndoStopoverTextBounceSwitch = 185,
              kUndoStopoverTextScaleSwitch = 188, kUndoStopoverTextScaleMode = 189,
              kUndoStopoverTextMoveAroundSwitch = 192;
constexpr int kUndoStopoverTextFadeIn = 214, kUndoStopoverTextFadeOut = 217;
constexpr int kUndoStopoverTextAutoRotation = 202;
constexpr int kUndoFreeObjectRotateXSwitch = 154, kUndoFreeObjectRotateYSwitch = 155,
              kUndoFreeObjectRotateZSwitch = 156, kUndoFreeObjectBounceSwitch = 157,
              kUndoFreeObjectScaleSwitch = 160, kUndoFreeObjectScaleMode = 161,
              kUndoFreeObjectMoveAroundSwitch = 164;
constexpr int kUndoFreeObjectFadeIn = 174, kUndoFreeObjectFadeOut = 175;
constexpr int kUndoFreeObjectAutoRotation = 167;
constexpr int kUndoFreeTextRotateXSwitch = 233, kUndoFreeTextRotateYSwitch = 234, kUndoFreeTextRotateZSwitch = 235,
              kUndoFreeTextBounceSwitch = 236, kUndoFreeTextScaleSwitch = 239, kUndoFreeTextScaleMode = 240,
              kUndoFreeTextMoveAroundSwitch = 243;
constexpr int kUndoFreeTextFades = 252;   // fade-in and fade-out in one step
constexpr int kUndoFreeTextAutoRotation = 246;
// Optical effects
constexpr int kUndoAtmosphereEffect = 267;    // check box 663, the whole atmosphere box
constexpr int kUndoAtmosphereObjects = 268;   // toggle 664
constexpr int kUndoAtmosphereImages = 269;    // toggle 665
constexpr int kUndoAtmosphereTexts = 270;     // toggle 666
constexpr int kUndoAtmosphereRouteLines = 271;  // toggle 660
constexpr int kUndoMoonAndStars = 272;        // toggle 2710
constexpr int kUndoDepthOfField = 274;        // check box 2700
constexpr int kUndoWaterMirroring = 280;      // toggle 4525
constexpr int kUndoDynamicShadow = 287;       // toggle 667
constexpr int kUndoStaticShadow = 288;        // toggle 672
constexpr int kUndoParticles = 292;           // toggle 668
constexpr int kUndoLensFlare = 293;           // toggle 695
constexpr int kUndoProfileShadow = 311;       // toggle 8003
constexpr int kUndoElevationScale = 312;      // toggle 8040
constexpr int kUndoCurrentElevation = 313;    // toggle 8041
constexpr int kUndoProfileCoordinates = 314;  // toggle 8042
constexpr int kUndoCloudsShown = 324;         // check box 698, the whole clouds box
// Optical effects: the knobs of the scene settings
constexpr int kUndoDepthOfFieldStrength = 275;
constexpr int kUndoDepthOfFieldFocalLength = 276;
constexpr int kUndoWaveHeight = 278;
constexpr int kUndoWaveDirection = 279;
constexpr int kUndoCloudShiftX = 282;
constexpr int kUndoCloudShiftY = 283;
constexpr int kUndoWindDirection = 284;
constexpr int kUndoWindSpeed = 285;
constexpr int kUndoCloudHeight = 286;
constexpr int kUndoGlobal3DObjectSize = 289;
constexpr int kUndoGlobalImageObjectSize = 290;
constexpr int kUndoGlobalTextObjectSize = 291;
constexpr int kUndoCompassRoseX = 298;
constexpr int kUndoCompassRoseY = 299;
constexpr int kUndoCompassRoseSize = 300;
constexpr int kUndoCompassRoseOpacity = 301;
constexpr int kUndoProfileX = 316;
constexpr int kUndoProfileY = 317;
constexpr int kUndoProfileSize = 318;
constexpr int kUndoNavigationBallEarth = 302;  // the orientation guide's earth style (choice 860)
constexpr int kUndoNavigationBallMark = 319;   // its mark (choice 861)
constexpr int kUndoNavigationBallX = 320;
constexpr int kUndoNavigationBallY = 321;
constexpr int kUndoNavigationBallSize = 322;
constexpr int kUndoDynamicShadowIntensity = 327;
constexpr int kUndoStaticShadowIntensity = 328;
constexpr int kUndoStaticShadowDistance = 330;
constexpr int kUndoStaticShadowAngle = 331;
// Optical effects: pages and presets
constexpr int kUndoWaterWaves = 277;
constexpr int kUndoCloudType = 281;
constexpr int kUndoWaterReflections = 294;
constexpr int kUndoCompassRose = 297;
constexpr int kUndoElevationProfile = 303;
constexpr int kUndoGpsFormat = 315;
constexpr int kUndoWholeWaypoint = 332;       // every field of the waypoint and its keys
