# Checks the editor grammars, the page's highlighter and the fuzz dictionary.
# The TextMate grammar must parse as JSON and name its scope and file type;
# the Vim syntax file must define the velk syntax (and load without errors,
# where vim is installed). Each of them must name exactly the built-ins of
# builtins/builtin_list.h, read from its X(...) rows:
#   - the TextMate grammar, in the \b(...) groups of repository.builtin-call;
#   - the Vim syntax file, in its "syn keyword" lines;
#   - web/page/velk_language.js, in its BUILTINS set and its name === '...'
#     tests;
#   - fuzz/velk.dict, an entry "NAME(" for each (only presence is checked:
#     the dictionary also holds calls of other names).
# Every mismatch found is listed before the check fails.
#   cmake -DROOT=... -P check_grammars.cmake
cmake_minimum_required(VERSION 3.25)

# The built-ins: the first field of each row of the list.
set(list_file builtins/builtin_list.h)
# Each row from its X( to its ")", leaving out the backslash that ends the
# line (in a CMake list it would escape the separator).
file(READ ${ROOT}/${list_file} list_text)
string(REGEX MATCHALL "\n[ \t]*X\\([^)\n]*\\)" rows "${list_text}")
set(builtins "")
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^\n[ \t]*X\\(([A-Za-z]+), *[A-Z0-9_]+, *[A-Za-z0-9_]+, *(true|false)\\)$")
    string(STRIP "${row}" row)
    message(FATAL_ERROR "${list_file}: cannot read the row '${row}'")
  endif()
  list(APPEND builtins ${CMAKE_MATCH_1})
endforeach()
if(NOT builtins)
  message(FATAL_ERROR "${list_file}: no X(...) rows found")
endif()

set(problems "")
# expect_exactly(WHAT NAMES...): the names WHAT lists as built-ins are the
# built-ins, each one at least once, and nothing else.
function(expect_exactly what)
  set(found ${ARGN})
  foreach(name IN LISTS builtins)
    if(NOT name IN_LIST found)
      list(APPEND problems "${what} misses the built-in ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS found)
    if(NOT name IN_LIST builtins)
      list(APPEND problems "${what} names ${name} as a built-in, and ${list_file} does not")
    endif()
  endforeach()
  set(problems ${problems} PARENT_SCOPE)
endfunction()

# The TextMate grammar.
set(textmate editors/textmate/velk.tmLanguage.json)
file(READ ${ROOT}/${textmate} grammar)
string(JSON scope ERROR_VARIABLE json_error GET "${grammar}" scopeName)
if(json_error)
  message(FATAL_ERROR "the TextMate grammar is not valid JSON: ${json_error}")
endif()
if(NOT scope STREQUAL "source.velk")
  message(FATAL_ERROR "the TextMate grammar's scope is '${scope}'")
endif()
string(JSON file_type GET "${grammar}" fileTypes 0)
if(NOT file_type STREQUAL "vlk")
  message(FATAL_ERROR "the TextMate grammar's file type is '${file_type}'")
endif()
string(JSON builtin_match ERROR_VARIABLE json_error GET "${grammar}" repository builtin-call match)
if(json_error)
  message(FATAL_ERROR "the TextMate grammar has no repository.builtin-call.match: ${json_error}")
endif()
# The match is \b(if)\s*(?=\()|\b(mathadd|...)\s*(?=\(): every \b(a|b) group.
string(REGEX MATCHALL "\\\\b\\([A-Za-z|]+\\)" groups "${builtin_match}")
set(found "")
foreach(group IN LISTS groups)
  string(REGEX REPLACE "^\\\\b\\((.*)\\)$" "\\1" group "${group}")
  string(REPLACE "|" ";" group "${group}")
  list(APPEND found ${group})
endforeach()
expect_exactly("${textmate} (repository.builtin-call)" ${found})

# The Vim syntax file.
set(vim editors/vim/syntax/velk.vim)
file(READ ${ROOT}/${vim} vim_syntax)
string(FIND "${vim_syntax}" "b:current_syntax = \"velk\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the Vim syntax file does not define the velk syntax")
endif()
file(STRINGS ${ROOT}/${vim} keyword_lines REGEX "^[ \t]*syn(tax)?[ \t]+keyword[ \t]")
set(found "")
foreach(line IN LISTS keyword_lines)
  # syn keyword GROUP NAME...: the words after the group.
  string(REGEX REPLACE "^[ \t]*syn(tax)?[ \t]+keyword[ \t]+[A-Za-z]+[ \t]*" "" words "${line}")
  string(REGEX MATCHALL "[^ \t]+" words "${words}")
  list(APPEND found ${words})
endforeach()
expect_exactly("${vim} (syn keyword)" ${found})
find_program(VIM vim)
if(VIM)
  execute_process(COMMAND ${VIM} -u NONE -N -es
      "+set runtimepath^=${ROOT}/editors/vim" "+syntax on" "+set filetype=velk"
      "+if !exists('b:current_syntax') | cquit 1 | endif" "+qall!"
    INPUT_FILE ${ROOT}/examples/fib.vlk RESULT_VARIABLE vim_status OUTPUT_VARIABLE vim_out ERROR_VARIABLE vim_err)
  if(NOT vim_status EQUAL 0)
    message(FATAL_ERROR "vim could not load the velk syntax: ${vim_out}${vim_err}")
  endif()
endif()

# The page's highlighter: const BUILTINS = new Set(['puts', ...]); and the
# names it tests one by one (name === 'if').
set(page web/page/velk_language.js)
file(READ ${ROOT}/${page} highlighter)
if(NOT highlighter MATCHES "const BUILTINS = new Set\\(\\[([^]]*)\\]\\)")
  message(FATAL_ERROR "${page} has no 'const BUILTINS = new Set([...])'")
endif()
string(REGEX MATCHALL "'[^']*'" quoted "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "name === '[^']*'" tests "${highlighter}")
set(found "")
foreach(item IN LISTS quoted tests)
  string(REGEX REPLACE "^(name === )?'([^']*)'$" "\\2" item "${item}")
  list(APPEND found ${item})
endforeach()
expect_exactly("${page} (BUILTINS and name === tests)" ${found})

# The fuzz dictionary: an entry "NAME(" for each built-in.
set(dict fuzz/velk.dict)
file(STRINGS ${ROOT}/${dict} entries)
foreach(name IN LISTS builtins)
  if(NOT "\"${name}(\"" IN_LIST entries)
    list(APPEND problems "${dict} misses the entry \"${name}(\" of the built-in ${name}")
  endif()
endforeach()

list(JOIN builtins ", " names)
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "the built-ins of ${list_file} are ${names}, but:\n  ${text}")
endif()
message(STATUS "editor grammars: valid; the grammars, the page and the fuzz dictionary name the built-ins ${names}")
