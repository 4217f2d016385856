#pragma once
// UTF-8 checks shared by every place where outside text enters the program (tags, file names,
// requests): one decoder, strict about overlong forms, surrogates and values above U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace nuvra {

// The length of the valid sequence at `i` and its code point in `cp`; 0 when it is not valid.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp);

bool valid_utf8(std::string_view bytes);

// The text with every byte that is not part of a valid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The first `n` characters (code points) of UTF-8 text, or all of it when it is shorter.
std::string truncate_chars(const std::string& text, std::size_t n);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Unicode white space removed at the start, at the end, or at both ends of UTF-8 text; bytes that
// are not valid UTF-8 are never taken for white space.
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);
std::string_view trim_unicode_view(std::string_view text);
std::string trim_unicode(std::string_view text);

}  // namespace nuvra
