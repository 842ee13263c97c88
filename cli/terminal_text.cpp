// velk command line: the characters of a terminal's bytes, and back.
#include "cli/terminal_text.h"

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

// Whether `character`, decoded from `bytes`, writes back as them. (A
// character that does not is taken as its bytes: every byte typed must
// reach the script as it was.)
bool writes_as(wchar_t character, const unsigned char* bytes, std::size_t count) {
    if (is_byte_character(character)) return false;
    char written[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(written, character, &state);
    return length == count && std::memcmp(written, bytes, count) == 0;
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
    wchar_t decoded = 0;
    std::mbstate_t state{};
    const auto* text = reinterpret_cast<const char*>(bytes_.data());
    std::size_t length = std::mbrtowc(&decoded, text, count_, &state);
    if (length == static_cast<std::size_t>(-2) && !end && count_ < bytes_.size()) return false;
    if (length == 0) length = 1;  // the byte 0
    if (length <= count_ && writes_as(decoded, bytes_.data(), length)) {
        character = decoded;
    } else {
        character = as_character(bytes_[0]);
        length = 1;
    }
    count_ -= length;
    std::memmove(bytes_.data(), bytes_.data() + length, count_);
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
