// Editing of shader texts before they are compiled.
#pragma once

#include <string>

namespace KST {

// A shader's text with `lines` ("#define NAME\n" and the like) after its
// "#version" line, which must stay first; in front where it has none.
std::string withLinesAfterVersion(const std::string& text, const std::string& lines);

}  // namespace KST
