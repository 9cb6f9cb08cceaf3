/*
 * Converts between UTF-8 and UTF-16, compares names ignoring ASCII case, and inspects UTF-8
 * boundaries. Neither converter throws: malformed input becomes U+FFFD. utf8SequenceLength checks
 * one character strictly, while wholeUtf8Prefix only finds where an unfinished trailing character
 * starts; both use leadLength's table of valid lead bytes.
 */
#include "host/Text.h"

namespace host {

// The lead byte's top bits give the payload bits and how many continuation bytes follow. A bad
// lead, or a short or broken run, yields one U+FFFD and advances a single byte, so decoding
// resumes at the next byte. E.g. 0xC3 0xA9: cp starts as 0x03, then (0x03<<6)|0x29 = 0xE9.
std::u16string utf16(std::string_view in) {
    std::u16string out;
    // Output never has more units than input has bytes: a four-byte sequence gives two units, and
    // any other sequence gives at most one.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            // The size test catches a sequence cut off at the end of the text.
            if (i + k >= in.size() || (static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        // Code points above U+FFFF become a surrogate pair. E.g. U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // A high surrogate followed by a low one joins into one code point and consumes both
        // units.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate cannot be written as UTF-8
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Only a to z are folded, by subtracting 32; every other character, accented letters included,
// must match exactly.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

namespace {

// The length of the sequence a byte leads, counting only the leads of
// shortest forms up to U+10FFFF; 0 for any other byte.
size_t leadLength(unsigned char lead) {
    // 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and 0xF5 up would start code
    // points past U+10FFFF, so all of them give 0.
    return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

} // namespace

size_t utf8SequenceLength(std::string_view utf8) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    // An empty text gives 0 and an ASCII byte gives 1 at once. A multi-byte lead needs all n bytes
    // present, each marked 10xxxxxx.
    size_t n = utf8.empty() ? 0 : leadLength(byte(0));
    if (n <= 1) return n;
    if (utf8.size() < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // The second byte tells overlong forms, surrogates and code points beyond
    // U+10FFFF from the rest.
    unsigned char lead = byte(0), second = byte(1);
    // E.g. E0 80 80 would be an overlong U+0000, and ED A0 80 a surrogate.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return n;
}

// Scans back at most four bytes, past continuation bytes, to the last lead. If that lead needs
// more bytes than remain, the prefix ends before it. E.g. "a" then E2 82: back reaches E2 at 2,
// leadLength 3 > 2, so 1 is returned.
size_t wholeUtf8Prefix(std::string_view utf8) {
    size_t end = utf8.size();
    for (size_t back = 1; back <= 4 && back <= end; ++back) {
        auto byte = static_cast<unsigned char>(utf8[end - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        // A lead of length 0 is never greater than back, so the prefix ends after it and the bytes
        // are left to the decoder.
        return leadLength(byte) > back ? end - back : end;
    }
    // A text whose last four bytes are all continuation bytes, or which holds only continuation
    // bytes, counts whole.
    return end;
}

} // namespace host
