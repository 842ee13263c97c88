// velk web playground: the script editor, CodeMirror with velk highlighting,
// history, bracket matching, line numbers and diagnostic marks. Marks are
// placed on the text the run was given, carried through edits made since.
import { ChangeSet, EditorState, Prec } from '@codemirror/state';
import {
  EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, keymap, lineNumbers,
} from '@codemirror/view';
import { bracketMatching, indentOnInput, indentUnit } from '@codemirror/language';
import { defaultKeymap, history, historyKeymap, indentWithTab, isolateHistory } from '@codemirror/commands';
import { velkLanguage } from './velk_language.js';
import { velkHighlighting } from './velk_highlight.js';
import { diagnosticMarks, markDiagnostics, clearDiagnosticMarks } from './diagnostic_marks.js';
import { editorTheme } from './editor_theme.js';

export function createEditor(parent, { doc, onRun, onFormat, onChange }) {
  let runDoc = null;
  let runChanges = null;

  const runKey = () => {
    onRun();
    return true;
  };
  const formatKey = () => {
    onFormat();
    return true;
  };
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc,
      extensions: [
        lineNumbers(),
        diagnosticMarks,
        highlightActiveLineGutter(),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        highlightActiveLine(),
        velkLanguage,
        velkHighlighting,
        indentUnit.of('    '),
        EditorState.tabSize.of(4),
        // Ahead of the default Mod-Enter (insert a blank line).
        Prec.highest(keymap.of([
          { key: 'Mod-Enter', run: runKey },
          { key: 'Ctrl-Enter', run: runKey },
          { key: 'Shift-Alt-f', run: formatKey },
        ])),
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        EditorView.contentAttributes.of({ 'aria-label': 'velk script' }),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          if (runChanges) runChanges = runChanges.compose(update.changes);
          onChange();
        }),
        editorTheme,
      ],
    }),
  });

  // Where line LINE, column COLUMN (1-based, in bytes) of the run's text is now.
  function positionOf(line, column) {
    const source = runDoc || view.state.doc;
    const clamped = Math.min(Math.max(line, 1), source.lines);
    const start = source.line(clamped);
    const pos = start.from + offsetOfByteColumn(start.text, column || 1);
    return runChanges ? runChanges.mapPos(pos) : pos;
  }

  return {
    view,
    getCode: () => view.state.doc.toString(),
    setCode(text) {
      clearDiagnosticMarks(view);
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
    // Replaces the text with TEXT as one edit of its own, which one undo
    // takes back. Only the part that differs is replaced, so that a cursor
    // before or after it stays where it was in the text.
    replaceWith(text) {
      const old = view.state.doc.toString();
      if (old === text) return;
      let from = 0;
      while (from < old.length && from < text.length && old[from] === text[from]) ++from;
      let end = 0;
      while (end < old.length - from && end < text.length - from
        && old[old.length - 1 - end] === text[text.length - 1 - end]) ++end;
      clearDiagnosticMarks(view);
      view.dispatch({
        changes: { from, to: old.length - end, insert: text.slice(from, text.length - end) },
        annotations: isolateHistory.of('full'),
        userEvent: 'input.format',
      });
    },
    beginRun() {
      clearDiagnosticMarks(view);
      runDoc = view.state.doc;
      runChanges = ChangeSet.empty(runDoc.length);
    },
    // diagnostics: { line, column, severity, text }, line 1-based, not null.
    mark(diagnostics) {
      markDiagnostics(view, diagnostics.map((d) => ({
        pos: positionOf(d.line, d.column), severity: d.severity, text: d.text,
      })));
    },
    goTo(line, column) {
      const pos = positionOf(line, column);
      view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
      view.focus();
    },
    focus: () => view.focus(),
    // The cursor's line and column, 1-based, the column in characters.
    cursor() {
      const head = view.state.selection.main.head;
      const line = view.state.doc.lineAt(head);
      return { line: line.number, column: head - line.from + 1 };
    },
  };
}

// velk counts columns in bytes of UTF-8, the editor in UTF-16 code units.
function offsetOfByteColumn(text, column) {
  let bytes = 0;
  let offset = 0;
  while (offset < text.length && bytes < column - 1) {
    const code = text.codePointAt(offset);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    offset += code >= 0x10000 ? 2 : 1;
  }
  return offset;
}
