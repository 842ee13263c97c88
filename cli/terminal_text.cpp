// velk command line: the characters of a terminal's bytes, and back.
#include "cli/terminal_text.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

namespace velk {
namespace {

// A byte that is no character, as a character: U+DC00 and the byte.
constexpr wchar_t byte_characters = 0xdc00;

wchar_t as_character(unsigned char byte) { return static_cast<wchar_t>(byte_characters + byte); }
bool is_byte_character(wchar_t character) {
    return character >= byte_characters && character <= byte_characters + UCHAR_MAX;
}

// What bytes begin: a character (`length` bytes long), or not yet one, or
// none (their first byte is then a character of its own).
struct decoding {
    enum class kind { character, unfinished, none };
    kind what = kind::none;
    wchar_t character = 0;
    std::size_t length = 1;
};

// UTF-8 as it is (at most 4 bytes, U+10FFFF at most, no surrogates, the
// shortest form only), decoded here: glibc also takes the 5- and 6-byte
// forms of its first draft, up to 0x7FFFFFFF, so that 0xF8 waited for four
// more bytes, and libedit aborts on a character that needs more than four
// (ct_encode_string, in its history search). Load-bearing.
decoding decode_utf8(const unsigned char* bytes, std::size_t count) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return {decoding::kind::character, lead, 1};
    std::size_t length = 0;
    wchar_t value = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
        if (lead == 0xe0) low = 0xa0;   // not overlong
        if (lead == 0xed) high = 0x9f;  // not a surrogate
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xf0) low = 0x90;   // not overlong
        if (lead == 0xf4) high = 0x8f;  // not past U+10FFFF
    } else {
        return {};
    }
    for (std::size_t at = 1; at < length; ++at) {
        if (at == count) return {decoding::kind::unfinished};
        const unsigned char next = bytes[at];
        if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xbf)) return {};
        value = static_cast<wchar_t>(value << 6 | (next & 0x3f));
    }
    return {decoding::kind::character, value, length};
}

// Any other encoding, as the locale decodes it. A character that does not
// write back as its bytes is taken as them: every byte typed must reach the
// script as it was.
decoding decode_in_locale(const unsigned char* bytes, std::size_t count) {
    wchar_t decoded = 0;
    std::mbstate_t state{};
    const std::size_t length = std::mbrtowc(&decoded, reinterpret_cast<const char*>(bytes), count, &state);
    if (length == static_cast<std::size_t>(-2)) return {decoding::kind::unfinished};
    if (length == static_cast<std::size_t>(-1) || is_byte_character(decoded)) return {};
    const std::size_t used = length == 0 ? 1 : length;  // 0 for the byte 0
    char written[MB_LEN_MAX];
    state = {};
    if (std::wcrtomb(written, decoded, &state) != used || std::memcmp(written, bytes, used) != 0) return {};
    return {decoding::kind::character, decoded, used};
}

}  // namespace

editing_locale::editing_locale(const char* name)
    : locale_(newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
    if (!locale_) locale_ = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
}

editing_locale::~editing_locale() {
    if (locale_) freelocale(locale_);
}

editing_locale::scope::scope(const editing_locale& locale)
    : previous_(locale.locale_ ? uselocale(locale.locale_) : static_cast<locale_t>(nullptr)) {}

editing_locale::scope::~scope() {
    if (previous_) uselocale(previous_);
}

void character_decoder::add(unsigned char byte) {
    // Never full: next(), asked after each byte, takes the first byte of a
    // full buffer as a character of its own.
    if (count_ == bytes_.size()) return;
    bytes_[count_++] = byte;
}

bool character_decoder::next(wchar_t& character, bool end) {
    if (count_ == 0) return false;
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    decoding found = utf8 ? decode_utf8(bytes_.data(), count_) : decode_in_locale(bytes_.data(), count_);
    if (found.what == decoding::kind::unfinished) {
        if (!end && count_ < bytes_.size()) return false;
        found.what = decoding::kind::none;
    }
    if (found.what == decoding::kind::none) found = {decoding::kind::character, as_character(bytes_[0]), 1};
    character = found.character;
    count_ -= found.length;
    std::memmove(bytes_.data(), bytes_.data() + found.length, count_);
    return true;
}

std::wstring characters_of(std::string_view text) {
    std::wstring characters;
    characters.reserve(text.size());
    character_decoder decoder;
    wchar_t character = 0;
    for (const char byte : text) {
        decoder.add(static_cast<unsigned char>(byte));
        while (decoder.next(character)) characters += character;
    }
    while (decoder.next(character, true)) characters += character;
    return characters;
}

std::string bytes_of(std::wstring_view characters) {
    std::string text;
    text.reserve(characters.size());
    char written[MB_LEN_MAX];
    for (const wchar_t character : characters) {
        if (is_byte_character(character)) {
            text += static_cast<char>(character - byte_characters);
            continue;
        }
        std::mbstate_t state{};
        const std::size_t length = std::wcrtomb(written, character, &state);
        if (length == static_cast<std::size_t>(-1)) {
            text += '?';
        } else {
            text.append(written, length);
        }
    }
    return text;
}

}  // namespace velk
