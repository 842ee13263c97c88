// velk command line: the characters that a terminal's bytes encode, for the
// line editor, which edits characters (wide ones) where velk reads bytes.
// The encoding is the user's locale's (LC_ALL, LC_CTYPE or LANG: UTF-8,
// Latin-1, ...), in force only inside an `editing_locale::scope`: the rest of
// the program, the interpreter included, stays in the "C" locale, so nothing
// a script does depends on the user's locale.
//
// Every byte comes back as it was typed: a byte that begins no character of
// the encoding (a byte past 127 in the "C" locale, a Latin-1 byte in a UTF-8
// one) is a character of its own, U+DC00 plus the byte, which turns back into
// that byte. (No encoding has those: they are UTF-16's low surrogates.)
// libedit shows such a character as its number ("\U+DCF8").
#pragma once

#include <locale.h>

#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace velk {

class editing_locale {
public:
    // The locale of that name for characters (LC_CTYPE); "" is the user's,
    // from the environment. The "C" locale when there is no such locale.
    explicit editing_locale(const char* name);
    ~editing_locale();
    editing_locale(const editing_locale&) = delete;
    editing_locale& operator=(const editing_locale&) = delete;

    // The locale in force on the calling thread until the scope ends, for
    // the functions below and libedit (its display of characters, their
    // widths and its output to the terminal go by the thread's locale).
    class scope {
    public:
        explicit scope(const editing_locale& locale);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;

    private:
        locale_t previous_;
    };

private:
    locale_t locale_;
};

// Bytes into characters, in the locale in force (inside a scope).
class character_decoder {
public:
    void add(unsigned char byte);
    // The next character of the bytes added, when they hold one whole, or
    // they are known not to begin one (then the first byte is a character of
    // its own). At `end` no more bytes come: unfinished, they are characters.
    bool next(wchar_t& character, bool end = false);
    // Whether bytes were added that are no character yet.
    bool holds_bytes() const { return count_ > 0; }
    void clear() { count_ = 0; }

private:
    std::array<unsigned char, MB_LEN_MAX> bytes_{};
    std::size_t count_ = 0;
};

// A text's characters, and back, in the locale in force (inside a scope):
// `bytes_of(characters_of(text))` is `text`. A character the locale cannot
// write (an editing command's upper case of a Latin-1 letter may be one) is
// a "?".
std::wstring characters_of(std::string_view text);
std::string bytes_of(std::wstring_view characters);

}  // namespace velk
