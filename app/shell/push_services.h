// push_services.h: the editor, dialog, globe and export entry points the push
// buttons' commands and the shell's start-up call (filled by the wiring; a
// null entry does nothing and answers 0 / false). UI thread only.
#pragma once

#include <cstdint>

struct GpsPoint;
namespace KST {
class Itinerary;
}  // namespace KST

// A place chosen in the places browser.
struct PlacePick {
    float latitude = 0, longitude = 0;    // degrees
    char16_t lines[5][41] = {};           // the name lines as edited in the dialog
    int32_t makeText = 0;                 // the dialog's tick box (modes with bit 0)
};

// The state of the realtime preview panel (owned by the panel's dialog).
struct RealtimePanelState {
    int32_t currentFrame = 0;
    int32_t rangeStart = 0, rangeEnd = 0;        // frames
    int32_t left = 0, top = 0;                   // panel edges in the main window
    int32_t pictureWidth = 0, pictureHeight = 0;
};

struct PushServices {
    // editor: routes from points (null points: one point at longitude, latitude;
    // append 1 adds to the route; last 1 recalculates, draws and flies to the start)
    void (*addWaypointList)(const GpsPoint* points, int count, double longitude, double latitude, int append,
                            int last);
    void (*recallStopoverTextSettings)();
    void (*recallFreeTextSettings)();
    void (*rebuildEasyStageChoice)();            // choice 5000 from the easy stage count
    void (*rebuildAllRouteLineVisuals)();
    void (*invalidateObjectPositions)();
    void (*refreshDronesCamera)();
    void (*setMainControlCaptions)();
    // the followed object of the current route (false: none)
    bool (*followedObject)(double* longitude, double* latitude, double* minimumAltitude);
    // dialogs: 0 chosen / Ok unless said
    int (*placesBrowser)(int mode, int areaWidth, int areaHeight, PlacePick* place);
    int (*gpsImportOptions)(int mode, int areaWidth, int areaHeight, int* pointCount);
    int (*videoOutput)(int mode, int areaWidth, int areaHeight);
    int (*programSettings)(int areaWidth, int areaHeight);         // 0 Ok, 1 Cancel, 2 Ok with language change
    int (*mapManager)(int mode, int areaWidth, int areaHeight);    // bit 1 project changed, bit 2 a map changed
    // font chooser: 1 with the chosen file in chosen[80]
    int (*fontChooser)(const char16_t* currentFile, int withColour, int areaWidth, int areaHeight, char16_t* chosen);
    // file chooser (gui pickFile over the main window); null: the toolkit's own
    int (*pickFileOverMain)(char16_t* path, const char16_t* filter, int type, int* filterIndex);
    // globe
    void (*setFieldOfView)(double degrees);
    double (*lensIndexToAngle)(int index);
    void (*setEyePosition)(double latitude, double longitude, double altitude);
    void (*lookAtPosition)(double latitude, double longitude, double altitude);
    void (*runUpdateTraversal)();
    bool (*hitsGlobe)(int x, int y);
    void (*interpolateRoutePosition)(double* longitude, double* latitude);
    double (*evalRouteChannel)(int channel);
    void (*minimiseMainWindow)();
    // export: the movie of the chosen format (its row of kMovieFormats), and the view as an image
    int (*exportMovie)(const char16_t* path);
    int (*saveMapImage)(const char16_t* path, int imageType);
    // realtime preview panel
    RealtimePanelState* (*realtimePanel)();
    void (*renderRealtimePreviewFrame)(int frame, int flag);
    void (*drawRealtimePreviewProgress)();
    void (*runRealtimePreview)(int rangeOnly);
    // the cleared marker strip, then the start and end markers at x (main-window pixels)
    void (*drawRangeMarkers)(int stripX, int stripY, int stripW, int stripH, int startX, int endX, int markerY);
    // opens a document with the desktop's default program; null: xdg-open
    void (*openDocument)(const char* path);
    // redrawWindowNow of the main window
    void (*redrawMainWindow)();
    // the control-point icon a route object shows at a waypoint; null: taken from the record
    int (*controlPointIcon)(KST::Itinerary* route, int index);
    // editor: the remembered settings given to the new or changed element
    void (*recallFreeObjectSettings)();
    void (*recallStopoverObjectSettings)();
    void (*recallWaypointSettings)();
    // the EXIF position of a photo; false when it carries none
    bool (*readPhotoGpsPosition)(const char16_t* path, double* longitude, double* latitude);
    // the progress box over the main window without a Cancel button; null: the toolkit's own
};
extern PushServices pushServices;
