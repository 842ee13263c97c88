// velk web playground: gives each velk token in the editor a class (vk-*),
// so that style.css colours them, in light and dark alike.
import { syntaxHighlighting } from '@codemirror/language';
import { tagHighlighter, tags } from '@lezer/highlight';

const highlighter = tagHighlighter([
  { tag: tags.string, class: 'vk-string' },
  { tag: tags.integer, class: 'vk-number' },
  { tag: tags.local(tags.variableName), class: 'vk-parameter' },
  { tag: tags.controlKeyword, class: 'vk-keyword' },
  { tag: tags.standard(tags.variableName), class: 'vk-builtin' },
  { tag: tags.function(tags.variableName), class: 'vk-call' },
  { tag: tags.definition(tags.variableName), class: 'vk-assignment' },
  { tag: tags.variableName, class: 'vk-variable' },
  { tag: tags.definitionOperator, class: 'vk-operator' },
  { tag: tags.brace, class: 'vk-punctuation vk-block' },
  { tag: tags.paren, class: 'vk-punctuation vk-arguments' },
  { tag: tags.squareBracket, class: 'vk-punctuation vk-parameters' },
  { tag: tags.separator, class: 'vk-punctuation vk-separator' },
  { tag: tags.invalid, class: 'vk-invalid' },
]);

export const velkHighlighting = syntaxHighlighting(highlighter);
