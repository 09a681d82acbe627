// shown_box.h: the box the user has to answer now (a message box, a question,
// the file chooser), for what looks at the program from outside the box's own
// loop: a wait of the tests turns the program's loop, and a box opened inside
// a turn runs a loop of its own that such a wait would never see end.
#pragma once

// The innermost open box's text (a message's text, the file chooser's title);
// null while no box is open. UI thread only.
const char16_t* shownBoxText();

// Marks a box open for the life of the object; boxes opened inside it stack.
class ShownBox {
public:
    explicit ShownBox(const char16_t* text);
    ~ShownBox();
    ShownBox(const ShownBox&) = delete;
    ShownBox& operator=(const ShownBox&) = delete;
};
