" Vim syntax file for the velk scripting language (*.vlk).
if exists("b:current_syntax")
  finish
endif

syn region  velkString      start=+"+ end=+"+
syn match   velkNumber      "\<[0-9]\+"
syn match   velkNumber      "[0-9]\+"
syn keyword velkConditional if
syn keyword velkBuiltin     mathadd mathsub mathmul puts
syn match   velkCall        "\<[A-Za-z]\+\ze\s*("
syn match   velkAssign      "\<[A-Za-z]\+\ze\s*="
syn region  velkParams      matchgroup=velkDelimiter start="\[" end="\]" contains=velkParamSep
syn match   velkParamSep    "," contained
syn match   velkDelimiter   "[{}(),;]"
syn match   velkInvalid     "[^ \t\r\nA-Za-z0-9\"{}\[\](),;=]"

hi def link velkString      String
hi def link velkNumber      Number
hi def link velkConditional Conditional
hi def link velkBuiltin     Function
hi def link velkCall        Function
hi def link velkAssign      Identifier
hi def link velkParams      Identifier
hi def link velkParamSep    Delimiter
hi def link velkDelimiter   Delimiter
hi def link velkInvalid     Error

let b:current_syntax = "velk"
