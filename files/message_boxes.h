// message_boxes.h: the modal boxes over the main window that the lower folders
// show (the progress box, the message box, the error box and the colour
// requester), as one table the program fills with the toolkit's boxes
// (app/wiring/shell_wiring.cpp).
//
// Every box is centred over the main window (the colour requester over the
// area it is given). A null entry does nothing and answers 0 (the progress box
// then counts as open, which only means it is closed again); callers take a
// missing colour requester as Cancel. Tests install recording fakes.
#pragma once

#include <cstdint>

struct MessageBoxServices {
    // Opens the progress box titled `title` (a Cancel button when withCancel
    // is 1): 0 opened, -1 not (then neither update nor close).
    int (*openProgressBox)(const char16_t* title, int withCancel);
    // percent 0..100; drawn at most every 0.1 s: 1 when Cancel was clicked.
    int (*updateProgressBox)(double percent);
    // restoreMode 1 leaves the screen to the caller's own repaint; 0 restores it.
    void (*closeProgressBox)(int restoreMode);
    // The message box with the toolkit's flags (icon and buttons): the button clicked.
    int (*messageRequester)(const char16_t* text, int flags);
    // The system error box with four lines.
    void (*errorBox)(const char16_t* line1, const char16_t* line2, const char16_t* line3, const char16_t* line4);
    // The colour requester on a colour word (bytes B, G, R, A), centred in an area of the
    // main window; flags bit 0: the transparency is edited. 0 Ok (the colour written), 1 Cancel.
    int (*colorRequester)(uint8_t* colour, int flags, int areaWidth, int areaHeight);
};

// Installs the table (copied); a default-constructed one removes every entry.
void setMessageBoxServices(const MessageBoxServices& services);
const MessageBoxServices& messageBoxServices();
