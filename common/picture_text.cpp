/*
 * Judges one key and value pair and keeps no state between calls. The key is held against two
 * refused names, then key and value are each checked as UTF-8, and last the value's long
 * base64-like runs are added up. The first check that fails settles the answer, so runs are
 * counted only in valid text.
 */
#include "picture_text.h"

#include <cctype>
#include <cstdint>

namespace kr32app {

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return true;
}

// Valid UTF-8 with no control character but tab, carriage return and line feed.
bool plain_text(std::string_view text) {
    for (size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
            ++k;
            continue;
        }
        // Bytes that must follow the lead byte: 0xE2 gives 2. A stray continuation byte, 0xC0,
        // 0xC1 or 0xF5 and above gives -1.
        const int more = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (more < 0 || k + size_t(more) >= text.size()) return false;
        // Keeps the lead byte's own bits of the code: five, four or three, for one, two or three
        // bytes to follow.
        uint32_t code = c & (0x3F >> more);
        for (int m = 1; m <= more; ++m) {
            const auto follow = static_cast<unsigned char>(text[k + size_t(m)]);
            if ((follow & 0xC0) != 0x80) return false;
            code = code << 6 | (follow & 0x3F);
        }
        const uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code < 0xA0))
            return false;  // overlong, beyond Unicode, a surrogate, a C1 control
        k += size_t(more) + 1;
    }
    return true;
}

bool base64_letter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

// Characters in runs of base64's alphabet of at least kEncodedRun.
size_t encoded_characters(std::string_view text) {
    size_t total = 0, run = 0;
    for (const char c : text) {
        if (base64_letter(c)) {
            ++run;
            continue;
        }
        if (run >= kEncodedRun) total += run;
        run = 0;
    }
    // A run that reaches the end of the text met no other character to close it, so it is added
    // here.
    return run >= kEncodedRun ? total + run : total;
}

}  // namespace

bool text_kept(std::string_view key, std::string_view value) {
    constexpr std::string_view kRawProfile = "raw profile type";
    if (same_letters(key, "XML:com.adobe.xmp")) return false;
    if (key.size() >= kRawProfile.size() && same_letters(key.substr(0, kRawProfile.size()), kRawProfile)) return false;
    return plain_text(key) && plain_text(value) && encoded_characters(value) < kKeptEncoded;
}

}  // namespace kr32app
