// velk command line: the libedit line reader. It drives libedit one key at
// a time (el_wgets in unbuffered mode) from its own wait for input, so that
// Ctrl-C ends the wait (interrupt_signal) and the line being typed is
// dropped cleanly: libedit's own signal handling is off, and libedit reads
// only when a key is there (the rest of a character or of a key sequence is
// read as it comes, in a read that Ctrl-C cuts short). The terminal is in libedit's editing mode
// only while a line is read; a run sees it as the session found it.
//
// Tab completes the name before the cursor (cli/completion.h); a Tab with
// nothing to complete, or one that comes with more input behind it, as in a
// paste, is a blank of the language and goes in as it is. An input recalled
// from the history is the whole input, its lines joined by line feeds,
// which libedit shows on lines of their own.
//
// libedit is given the characters that the terminal's bytes encode in the
// user's locale, and the line comes back as the bytes typed
// (cli/terminal_text.h); that locale is in force only while libedit works.
//
// Lines of any length are edited whole: libedit's own interface holds the
// line in its wide buffer, which grows as needed, and the reader takes the
// line from there. (Its readline emulation, used before, wrote through a
// stale pointer once a line passed about 1,020 bytes: cli/libedit.h.)
#include "cli/edit_line_reader.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

#include "cli/completion.h"
#include "cli/history_file.h"
#include "cli/signals.h"
#include "cli/terminal_text.h"

namespace velk {
namespace {

bool input_ended = false;  // read_key met the end of input
wchar_t last_key = 0;      // the last character read_key gave libedit
character_decoder typed;   // the bytes read that are no character yet
const libedit* loaded = nullptr;
const editing_locale* user_locale = nullptr;  // the terminal's encoding
EditLine* editor = nullptr;                   // made once, kept for the process
HistoryW* history = nullptr;                  // the session's inputs (the program saves them: cli/history_file.h)
const std::function<std::vector<std::string>()>* completion_source = nullptr;
std::string prompt_text;      // what the prompt function shows
wchar_t end_of_file_key = 4;  // Ctrl-D, unless the terminal says otherwise

char* show_prompt(EditLine*) { return prompt_text.data(); }

// libedit's reads: the next character the terminal's bytes encode
// (cli/terminal_text.h), read a byte at a time. Ctrl-D on an empty line is
// the end of input, taken here so that libedit does not draw it. A read cut
// short by Ctrl-C (in the middle of a key sequence or of a character) gives
// libedit nothing; the wait that follows sees the Ctrl-C.
int read_key(EditLine* edit, wchar_t* key) {
    wchar_t character = 0;
    while (!typed.next(character)) {
        unsigned char byte = 0;
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count != 1) {
            typed.clear();
            if (count < 0 && errno == EINTR) return 0;
            input_ended = true;
            return 0;
        }
        typed.add(byte);
    }
    if (character == end_of_file_key) {
        const LineInfoW* line = loaded->wide_line(edit);
        if (line->lastchar == line->buffer) {
            input_ended = true;
            return 0;
        }
    }
    last_key = character;
    *key = character;
    return 1;
}

std::size_t terminal_width() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Tab: completes the name before the cursor, lists the names that fit when
// there is no more in common, or goes in as a blank.
unsigned char complete_key(EditLine* edit, int) {
    pollfd more{STDIN_FILENO, POLLIN, 0};
    const bool pasted = typed.holds_bytes() || ::poll(&more, 1, 0) > 0;
    // Called from libedit's C code: nothing may be thrown through it.
    try {
        completion found;
        if (!pasted && completion_source) {
            const LineInfoW* line = loaded->wide_line(edit);
            found = complete_name(bytes_of({line->buffer, line->cursor}), (*completion_source)());
        }
        switch (found.what) {
        case completion::kind::none: loaded->wide_insert(edit, L"\t"); return CC_REFRESH;
        case completion::kind::insert: loaded->wide_insert(edit, characters_of(found.text).c_str()); return CC_REFRESH;
        case completion::kind::choices: break;
        }
        // As libedit lists its own completions: below the line, which is
        // then drawn again under the list.
        const std::string listed = "\n" + list_choices(found.choices, terminal_width());
        std::fwrite(listed.data(), 1, listed.size(), stdout);
        std::fflush(stdout);
        return CC_REDISPLAY;
    } catch (const std::bad_alloc&) {
        return CC_ERROR;  // a beep: no memory to complete with
    }
}

// The keys libedit's readline emulation adds to its Emacs keys, which users
// of that emulation know: incremental search, Home, End, Delete, Insert, and
// a word at a time with Ctrl-Left and Ctrl-Right.
void bind_keys(const libedit& edit) {
    struct binding {
        const char* keys;
        const char* command;
    };
    static constexpr binding bindings[] = {
        {"^R", "em-inc-search-prev"}, {"\\e[1~", "ed-move-to-beg"},      {"\\e[4~", "ed-move-to-end"},
        {"\\e[7~", "ed-move-to-beg"}, {"\\e[8~", "ed-move-to-end"},      {"\\e[H", "ed-move-to-beg"},
        {"\\e[F", "ed-move-to-end"},  {"\\e[3~", "ed-delete-next-char"}, {"\\e[2~", "ed-quoted-insert"},
        {"\\e[1;5C", "em-next-word"}, {"\\e[1;5D", "ed-prev-word"},      {"\\e[5C", "em-next-word"},
        {"\\e[5D", "ed-prev-word"},   {"\\e\\e[C", "em-next-word"},      {"\\e\\e[D", "ed-prev-word"},
    };
    for (const binding& each : bindings) edit.set(editor, EL_BIND, each.keys, each.command, nullptr);
}

// Load-bearing: the keys that typed text must not reach, set after
// ~/.editrc is read, in whichever editor it chose ("bind -v" or "bind -e"
// there sets that editor's keys afresh). libedit's Emacs keys take the
// characters U+0080 to U+00FF for Meta and a key, so that "é" (U+00E9) was
// Meta-i and "ø" (U+00F8) Meta-x; they are inserted as every character above
// them is. libedit's prompt for a command of its own (ed-command), which
// crashes on a line with an unclosed quote, is left with no key: Emacs' Meta-x
// and Meta-X (also sent as ESC x and ESC X) and vi's ":" in command mode (the
// alternate map, "-a") are every key libedit binds to it. A ~/.editrc that
// binds it to another key of its own choosing is the user's to keep.
void keep_text_from_commands(const libedit& edit) {
    for (wchar_t character = 0x80; character <= 0xff; ++character) {
        const wchar_t key[] = {character, L'\0'};
        edit.wide_set(editor, EL_BIND, key, L"ed-insert", nullptr);
    }
    for (const char* meta_x : {"\\ex", "\\eX"}) edit.set(editor, EL_BIND, "-r", meta_x, nullptr);
    edit.set(editor, EL_BIND, "-a", "-r", ":", nullptr);
}

}  // namespace

edit_line_reader::edit_line_reader(interrupt_signal& signals, const libedit& api,
                                   std::function<std::vector<std::string>()> names)
    : signals_(signals), edit_(api), names_(std::move(names)) {
    loaded = &api;
    completion_source = names_ ? &names_ : nullptr;
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0 && modes.c_cc[VEOF] != _POSIX_VDISABLE) end_of_file_key = modes.c_cc[VEOF];
    static const editing_locale users("");
    user_locale = &users;
    const editing_locale::scope characters(users);  // for ~/.editrc too
    if (!editor) {
        editor = edit_.init("velk", stdin, stdout, stderr);  // "velk" for the "velk:" lines of ~/.editrc
        history = edit_.history_init();
        if (!editor || !history) throw std::bad_alloc();  // libedit fails only for want of memory
        HistEventW event;
        edit_.history(history, &event, H_SETSIZE, static_cast<int>(history_capacity));
        edit_.wide_set(editor, EL_HIST, edit_.history, history);
        edit_.set(editor, EL_SIGNAL, 0);
        edit_.wide_set(editor, EL_GETCFN, read_key);
        edit_.set(editor, EL_PROMPT, show_prompt);
        edit_.set(editor, EL_EDITOR, "emacs");
        bind_keys(edit_);
        edit_.set(editor, EL_ADDFN, "velk-complete", "Complete the name before the cursor", complete_key);
        edit_.source(editor, nullptr);  // ~/.editrc
        keep_text_from_commands(edit_);
    }
    // Tab completes a name of the session, not a file name.
    edit_.set(editor, EL_BIND, "^I", "velk-complete", nullptr);
}

edit_line_reader::~edit_line_reader() {
    HistEventW event;
    edit_.history(history, &event, H_CLEAR);
    completion_source = nullptr;
}

void edit_line_reader::remember(std::string_view input) {
    HistEventW event;
    const editing_locale::scope characters(*user_locale);
    edit_.history(history, &event, H_ENTER, characters_of(input).c_str());
}

read_outcome edit_line_reader::read_line(std::string_view prompt, std::string& line) {
    input_ended = false;
    last_key = 0;
    prompt_text = prompt;
    std::fflush(stdout);
    // Only while libedit edits: what a run does never depends on the locale.
    const editing_locale::scope characters(*user_locale);
    // Enters editing mode with an empty line and shows the prompt.
    edit_.set(editor, EL_UNBUFFERED, 1);
    bool interrupted = false;
    bool finished = false;
    std::string text;
    while (!finished && !input_ended) {
        // Bytes read already (after one that began no character) are the
        // next key: no wait for it.
        const interrupt_signal::wait_outcome waited =
            typed.holds_bytes() ? interrupt_signal::wait_outcome::readable : signals_.wait_for_input(STDIN_FILENO);
        if (waited == interrupt_signal::wait_outcome::interrupted) {
            interrupted = true;
            break;
        }
        if (waited == interrupt_signal::wait_outcome::failed) {
            input_ended = true;
            break;
        }
        // One key; the line so far, which ends in a line feed once the line
        // is entered. Ctrl-D on an empty line, when the terminal's
        // end-of-file key is another one, leaves a lone Ctrl-D there.
        int count = 0;
        const wchar_t* edited = edit_.wide_gets(editor, &count);
        if (input_ended || !edited || count <= 0) continue;
        // The line ends in a line feed also when a recalled input's last
        // line was erased back to it: the line is entered only by Enter.
        const wchar_t last = edited[count - 1];
        const bool enter = last_key == '\r' || last_key == '\n';
        if (count == 1 && last == 4) {
            input_ended = true;
        } else if ((last == L'\n' || last == L'\r') && enter) {
            text = bytes_of({edited, static_cast<std::size_t>(count - 1)});
            finished = true;
        }
    }
    // Leaves editing mode; the next read starts an empty line.
    edit_.set(editor, EL_UNBUFFERED, 0);
    if (interrupted) {
        // In editing mode the terminal does not echo the key.
        std::fputs("^C\n", stdout);
        std::fflush(stdout);
        return read_outcome::interrupted;
    }
    if (!finished) return read_outcome::end;
    line = std::move(text);
    return read_outcome::line;
}

}  // namespace velk
