#pragma once
// UTF-8 as the app reads it back unchanged: no overlong form, surrogate or value past U+10FFFF.
#include <cstddef>
#include <string>

namespace front {

// The length of the well-formed character at the start of `p` (at most `left` bytes), with its
// code point in `cp`; 0 when none is there.
size_t utf8Char(const char* p, size_t left, unsigned* cp);
bool isUtf8(const std::string& text);

} // namespace front
