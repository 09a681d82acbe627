// shell_open.h: handing a document or web address to the desktop's handler.
#pragma once

// Starts "xdg-open target" (found on PATH) with an argument vector, never
// through a shell, and reaps it in the background. false when it could not be
// started. The caller decides what may be opened.
bool shellOpen(const char* target);
