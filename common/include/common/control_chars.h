// Text from outside (files, paths, the core's messages) made safe to print on
// a terminal: control characters are shown as escapes instead of being acted on.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Returns text with every control character but LF and TAB written as \xHH
// (lower-case hex, one escape per byte): C0, DEL, and C1 (U+0080..U+009F,
// both of its UTF-8 bytes). A byte 0x80..0x9F that is not part of well-formed
// UTF-8 is escaped too, as an 8-bit terminal would read it as C1. All other
// bytes, ill-formed ones included, are kept as they are.
std::string VisibleControls(std::string_view text);

}  // namespace kestrune
