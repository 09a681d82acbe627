// font_lookup.h: the program's one fontconfig lookup. A family's face is
// matched among the system's fonts and Wine's folder beside them (Wine's
// Tahoma lives outside fontconfig's folders on Debian).
#pragma once

#include <string>

// The file of the best face of `family` (bold or regular, italic or roman);
// empty when fontconfig cannot start or nothing matches. Safe from any thread.
std::string matchFontFile(const char* family, bool bold, bool italic);
