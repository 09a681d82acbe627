// Recording fakes of the services the undo history calls, and a small project.
#pragma once

#include "project/fakes.h"
#include "undo/undo.h"

#include <string>
#include <vector>

struct UndoLog {
    std::vector<std::string> calls;
    bool loadFails = false;       // loadPoolObject / createImage / createText answer null
    int count(const std::string& prefix) const;
};

// Installs project and undo fakes; scene objects are fakeObject(16..63), handed out in turn.
UndoLog& installUndoFakes();
// Index of a fake scene object, -1 for null.
int fakeIndex(KST::Object* o);

// A project with route 0 of `points` waypoints (stopover, head and text objects
// on each), 3 camera keys, 5 free objects and 4 free texts, all with distinct bytes.
void buildUndoFixture(int points = 5);

// The used parts of the project tables, for byte comparison.
std::vector<uint8_t> snapshotProject();

// The live bytes of field `f` of a code in the project's current selection.
uint8_t* undoFieldBytes(const UndoCodeDesc& d, const UndoField& f);
// Flips every byte the code saves (an edit of all of them).
void flipUndoFields(int code);
// The bytes the code saves, in field order.
std::vector<uint8_t> undoFieldSnapshot(int code);
