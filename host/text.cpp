// The stand-in host's view of text characters in messages: UTF-8 decoding
// and the spelling of one character.
#include <cstdio>

#include "host.h"

namespace host {

std::size_t utf8_sequence(const std::string &text, std::size_t pos, char32_t *code_point) {
    if (pos >= text.size()) return 0;
    const unsigned char c = (unsigned char)text[pos];
    if (c < 0x80) {
        if (code_point) *code_point = c;
        return 1;
    }
    std::size_t n;
    char32_t v, least;
    if ((c & 0xe0) == 0xc0) {
        n = 2, v = c & 0x1f, least = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
        n = 3, v = c & 0x0f, least = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
        n = 4, v = c & 0x07, least = 0x10000;
    } else {
        return 0;  // a continuation byte, or a lead byte UTF-8 never uses
    }
    if (text.size() - pos < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = (unsigned char)text[pos + k];
        if ((d & 0xc0) != 0x80) return 0;
        v = v << 6 | (d & 0x3f);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are invalid.
    if (v < least || (v >= 0xd800 && v <= 0xdfff) || v > 0x10ffff) return 0;
    if (code_point) *code_point = v;
    return n;
}

std::string describe_character(const std::string &text, std::size_t pos) {
    char buf[32];
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(text, pos, &cp);
    if (n == 0) {
        if (pos >= text.size()) return "the end of the text";
        snprintf(buf, sizeof buf, "byte 0x%02x", (unsigned)(unsigned char)text[pos]);
        return buf;
    }
    if (cp >= 0x20 && cp < 0x7f) return std::string("'") + (char)cp + "'";
    snprintf(buf, sizeof buf, "U+%04X", (unsigned)cp);
    if (cp < 0xa0) return buf;  // control characters: the code point alone
    return "'" + text.substr(pos, n) + "' (" + buf + ")";
}

}  // namespace host
