// velk web playground: the editor's look, in the page's colours (the CSS
// variables of style.css), so that it follows the light or dark scheme.
import { EditorView } from '@codemirror/view';

export const editorTheme = EditorView.theme({
  '&': {
    height: '100%',
    color: 'var(--text)',
    backgroundColor: 'var(--editor-background)',
  },
  '.cm-scroller': {
    fontFamily: 'var(--monospace)',
    fontSize: 'var(--code-size)',
    lineHeight: '1.5',
  },
  '.cm-content': { caretColor: 'var(--text)' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--text)' },
  '&.cm-focused': { outline: '2px solid var(--focus)', outlineOffset: '-2px' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection': {
    backgroundColor: 'var(--selection)',
  },
  '.cm-activeLine': { backgroundColor: 'var(--active-line)' },
  '.cm-gutters': {
    backgroundColor: 'var(--gutter-background)',
    color: 'var(--muted)',
    borderRight: '1px solid var(--border)',
  },
  '.cm-activeLineGutter': { backgroundColor: 'var(--active-line)', color: 'var(--text)' },
  '&.cm-focused .cm-matchingBracket': { backgroundColor: 'var(--bracket-match)', outline: '1px solid var(--bracket-outline)' },
  '&.cm-focused .cm-nonmatchingBracket': { backgroundColor: 'var(--bracket-mismatch)' },
  '.cm-diagnostic-gutter .cm-gutterElement': { padding: '0 2px', cursor: 'default' },
});
