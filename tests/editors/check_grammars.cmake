# Checks the editor grammars: the TextMate grammar must parse as JSON and name
# its scope, file type and every built-in; the Vim syntax file must define the
# velk syntax (and load without errors, where vim is installed).
#   cmake -DROOT=... -P check_grammars.cmake
file(READ ${ROOT}/editors/textmate/velk.tmLanguage.json grammar)
string(JSON scope ERROR_VARIABLE json_error GET "${grammar}" scopeName)
if(json_error)
  message(FATAL_ERROR "the TextMate grammar is not valid JSON: ${json_error}")
endif()
if(NOT scope STREQUAL "source.velk")
  message(FATAL_ERROR "the TextMate grammar's scope is '${scope}'")
endif()
string(JSON file_type GET "${grammar}" fileTypes 0)
string(JSON builtins GET "${grammar}" repository builtin-call match)
foreach(name if mathadd mathsub mathmul puts)
  string(FIND "${builtins}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the TextMate grammar misses the built-in ${name}")
  endif()
endforeach()
if(NOT file_type STREQUAL "vlk")
  message(FATAL_ERROR "the TextMate grammar's file type is '${file_type}'")
endif()

file(READ ${ROOT}/editors/vim/syntax/velk.vim vim_syntax)
string(FIND "${vim_syntax}" "b:current_syntax = \"velk\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the Vim syntax file does not define the velk syntax")
endif()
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
message(STATUS "editor grammars: valid")
