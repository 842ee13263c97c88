// velk web playground: marks the editor's lines that a run reported
// diagnostics on, with a line decoration (cm-diagnostic-line and
// cm-diagnostic-line-error or -warning) and a marker in a gutter of its own,
// both titled with the line's messages. The marks follow edits.
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutter } from '@codemirror/view';

// A flood of errors is all in the diagnostics output; the editor marks the
// first lines only, so that editing stays quick.
const MAX_MARKED_LINES = 1000;

// { pos, severity, text }: pos is anywhere on the line to mark.
const addMarks = StateEffect.define();
const clearMarks = StateEffect.define();

class DiagnosticMarker extends GutterMarker {
  constructor(severity, title) {
    super();
    this.severity = severity;
    this.title = title;
  }

  eq(other) {
    return other.severity === this.severity && other.title === this.title;
  }

  toDOM() {
    const marker = document.createElement('span');
    marker.className = `cm-diagnostic-marker cm-diagnostic-marker-${this.severity}`;
    marker.textContent = this.severity === 'error' ? '●' : '▲';
    marker.title = this.title;
    return marker;
  }
}

function titleOf(messages) {
  return messages.join('').trimEnd();
}

// Entries are kept one per line, at the line's start, sorted.
function merge(entries, additions, doc) {
  const byLine = new Map();
  const take = (from, severity, messages) => {
    const start = doc.lineAt(Math.min(Math.max(from, 0), doc.length)).from;
    const known = byLine.get(start);
    if (known) {
      if (severity === 'error') known.severity = 'error';
      known.messages.push(...messages);
    } else if (byLine.size < MAX_MARKED_LINES) {
      byLine.set(start, { from: start, severity, messages: [...messages] });
    }
  };
  for (const entry of entries) take(entry.from, entry.severity, entry.messages);
  for (const addition of additions) take(addition.pos, addition.severity, [addition.text]);
  return [...byLine.values()].sort((a, b) => a.from - b.from);
}

function build(entries) {
  const lines = Decoration.set(entries.map((entry) => Decoration.line({
    class: `cm-diagnostic-line cm-diagnostic-line-${entry.severity}`,
    attributes: { title: titleOf(entry.messages) },
  }).range(entry.from)));
  const markers = RangeSet.of(entries.map((entry) =>
    new DiagnosticMarker(entry.severity, titleOf(entry.messages)).range(entry.from)));
  return { entries, lines, markers };
}

const empty = build([]);

// Sizes the gutter before any line is marked.
class SpacerMarker extends GutterMarker {
  toDOM() {
    const spacer = document.createElement('span');
    spacer.className = 'cm-diagnostic-spacer';
    spacer.textContent = '●';
    return spacer;
  }
}

const marksField = StateField.define({
  create: () => empty,
  update(value, transaction) {
    let entries = value.entries;
    if (transaction.docChanged && entries.length) {
      const moved = entries.map((entry) => ({ ...entry, from: transaction.changes.mapPos(entry.from) }));
      entries = merge(moved, [], transaction.state.doc);
    }
    for (const effect of transaction.effects) {
      if (effect.is(clearMarks)) entries = [];
      else if (effect.is(addMarks)) entries = merge(entries, effect.value, transaction.state.doc);
    }
    if (entries === value.entries) return value;
    return entries.length ? build(entries) : empty;
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.lines),
});

const marksGutter = gutter({
  class: 'cm-diagnostic-gutter',
  markers: (view) => view.state.field(marksField).markers,
  initialSpacer: () => new SpacerMarker(),
});

export const diagnosticMarks = [marksField, marksGutter];

export function markDiagnostics(view, additions) {
  if (additions.length) view.dispatch({ effects: addMarks.of(additions) });
}

export function clearDiagnosticMarks(view) {
  if (view.state.field(marksField).entries.length) view.dispatch({ effects: clearMarks.of(null) });
}
