// camera_key_view.h: the camera keys as the editor shows them, for the folders
// that change keys or the current key below the editor: the globe's view
// put on the current key, the key strip scrolled and drawn again, the point
// navigation buttons brought up to date. The program fills the table in its
// one wiring function; an entry left null does nothing (tests install
// recording fakes).
#pragma once

struct CameraKeyViewServices {
    // The globe's camera on the current camera key (the Camera tab's view).
    void (*showCurrentCameraKey)();
    // The key strip scrolled so that the current key shows.
    void (*scrollKeyStripToCurrent)();
    // The key strip drawn again (KeyStripFlags of editor/key_strip.h).
    void (*refreshCameraKeyStrip)(int flags);
    // The previous / next point buttons enabled as the current point allows.
    void (*updatePointNavigationButtons)();
};

// Installs the entries (copied); a default-constructed table removes them all.
void setCameraKeyViewServices(const CameraKeyViewServices& services);
const CameraKeyViewServices& cameraKeyViewServices();
