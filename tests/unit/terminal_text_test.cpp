// Unit tests of the characters the line editor makes of a terminal's bytes:
// what each locale decodes, and that every text comes back byte for byte.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

struct text_case {
    const char* locale;
    std::string bytes;
    std::wstring characters;
};

// Debian always has C.UTF-8; elsewhere it may be missing.
bool have_locale(const char* name) {
    const locale_t found = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (found) freelocale(found);
    return found != nullptr;
}

// U+DC00 plus the byte: a byte that begins no character.
constexpr wchar_t byte(unsigned char value) { return static_cast<wchar_t>(0xdc00 + value); }

const text_case text_cases[] = {
    {"C.UTF-8", "caf\xc3\xa9", L"caf\u00e9"},
    {"C.UTF-8", "\xc3\xb8\xc7\xb8\xe2\x82\xac\xf0\x9f\x98\x80", L"\u00f8\u01f8\u20ac\U0001F600"},
    {"C.UTF-8", "\xf8\"", {byte(0xf8), L'"'}},                                          // a Latin-1 byte
    {"C.UTF-8", "\xc3\"", {byte(0xc3), L'"'}},                                          // a character cut short
    {"C.UTF-8", "\xe2\x82", {byte(0xe2), byte(0x82)}},                                  // cut short at the end
    {"C.UTF-8", "\xc0\xaf", {byte(0xc0), byte(0xaf)}},                                  // an overlong "/"
    {"C.UTF-8", "\xed\xb3\xb8", {byte(0xed), byte(0xb3), byte(0xb8)}},                  // U+DCF8 encoded
    {"C.UTF-8", "\xf4\x90\x80\x80", {byte(0xf4), byte(0x90), byte(0x80), byte(0x80)}},  // past U+10FFFF
    // The 5- and 6-byte forms of the first UTF-8, which glibc decodes.
    {"C.UTF-8", "\xf8\x88\x80\x80\x80", {byte(0xf8), byte(0x88), byte(0x80), byte(0x80), byte(0x80)}},
    {"C.UTF-8", "\xfc\xa7\xa7\xa7\xa7\xa7", {byte(0xfc), byte(0xa7), byte(0xa7), byte(0xa7), byte(0xa7), byte(0xa7)}},
    {"C.UTF-8", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    {"C", "caf\xc3\xa9", {L'c', L'a', L'f', byte(0xc3), byte(0xa9)}},
    {"C", "\xf8\x80\xff", {byte(0xf8), byte(0x80), byte(0xff)}},
};

TEST(TerminalText, DecodesInTheLocaleAndGivesBackEveryByte) {
    for (const text_case& each : text_cases) {
        SCOPED_TRACE(std::string(each.locale) + ": " + each.bytes);
        if (!have_locale(each.locale)) continue;
        const editing_locale locale(each.locale);
        const editing_locale::scope in_force(locale);
        const std::wstring characters = characters_of(each.bytes);
        EXPECT_EQ(characters, each.characters);
        EXPECT_EQ(bytes_of(characters), each.bytes);
    }
}

TEST(TerminalText, WaitsForTheRestOfACharacter) {
    if (!have_locale("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    const editing_locale locale("C.UTF-8");
    const editing_locale::scope in_force(locale);
    character_decoder decoder;
    wchar_t character = 0;
    decoder.add(0xe2);
    decoder.add(0x82);
    EXPECT_FALSE(decoder.next(character));
    EXPECT_TRUE(decoder.holds_bytes());
    decoder.add(0xac);
    ASSERT_TRUE(decoder.next(character));
    EXPECT_EQ(character, L'\u20ac');
    EXPECT_FALSE(decoder.holds_bytes());
    // A byte that ends the wait without finishing the character: the first
    // byte is one of its own, and the next is read again.
    decoder.add(0xc3);
    decoder.add('x');
    ASSERT_TRUE(decoder.next(character));
    EXPECT_EQ(character, byte(0xc3));
    ASSERT_TRUE(decoder.next(character));
    EXPECT_EQ(character, L'x');
    EXPECT_FALSE(decoder.next(character));
    // A byte that begins no character needs no wait.
    decoder.add(0xf8);
    ASSERT_TRUE(decoder.next(character));
    EXPECT_EQ(character, byte(0xf8));
}

TEST(TerminalText, ACharacterTheLocaleCannotWriteIsAQuestionMark) {
    const editing_locale locale("C");
    const editing_locale::scope in_force(locale);
    EXPECT_EQ(bytes_of(L"\u00e9!"), "?!");
}

TEST(TerminalText, AnUnknownLocaleIsTheCLocale) {
    const editing_locale locale("no_SUCH.locale");
    const editing_locale::scope in_force(locale);
    EXPECT_EQ(characters_of("\xc3\xa9"), std::wstring({byte(0xc3), byte(0xa9)}));
}

}  // namespace
}  // namespace velk
