// The realtime preview as the toolbar's button and the P key run it.
#pragma once

#include <cstdint>

// Plays the animation in the realtime preview dialog (startKey 0 from the button, or the
// key's character, which starts the playback at once) and gives the editor back after it:
// the particles reset, the clock, the view's place and a fresh frame. As the dialog closes
// it gives back the camera, the editor's own view as it stood before, with the camera-view
// switch on too (the playback leaves its last pose in the camera panel's working values),
// then the other routes' lines and the current route marked.
void playRealtimePreview(int32_t startKey);
