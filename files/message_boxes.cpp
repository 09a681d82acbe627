/*
 * Keeps one shared table, replaced whole and read by reference.
 */
#include "files/message_boxes.h"

namespace {
// Braces make every entry start null.
MessageBoxServices gMessageBoxes{};
}  // namespace

void setMessageBoxServices(const MessageBoxServices& services) { gMessageBoxes = services; }
const MessageBoxServices& messageBoxServices() { return gMessageBoxes; }
