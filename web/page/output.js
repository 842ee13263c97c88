// velk web playground: the three outputs of a run, exactly as the command
// line writes them: #stdout the printed text, #stderr the diagnostic lines
// (one element each, classed error or warning, line feed included) and
// #value the value line without its line feed. A placed diagnostic starts
// with a button showing its LINE:COLUMN, drawn by the style sheet from an
// attribute, so that it adds no text to #stderr; so is the backtrace that
// follows a diagnostic (the calls running, as velk --backtrace writes them),
// below its line. Writes are gathered and made once a frame, so that a
// flood of output keeps the page responsive.
export function createOutput({ stdout, stderr, value }, { onDiagnostics }) {
  let text = '';
  let diagnostics = [];
  let frame = 0;
  // The element of the last diagnostic made, for a backtrace that comes
  // after its line was flushed.
  let lastElement = null;

  function flush() {
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    if (text) {
      stdout.append(text);
      text = '';
    }
    if (diagnostics.length) {
      const lines = document.createDocumentFragment();
      for (const diagnostic of diagnostics) {
        lastElement = lineElement(diagnostic);
        lines.append(lastElement);
      }
      stderr.append(lines);
      const batch = diagnostics;
      diagnostics = [];
      onDiagnostics(batch);
    }
  }

  function schedule() {
    if (!frame) frame = requestAnimationFrame(flush);
  }

  return {
    clear() {
      if (frame) cancelAnimationFrame(frame);
      frame = 0;
      text = '';
      diagnostics = [];
      lastElement = null;
      stdout.textContent = '';
      stderr.textContent = '';
      value.textContent = '';
    },
    appendStdout(chunk) {
      text += chunk;
      schedule();
    },
    appendDiagnostic(diagnostic) {
      diagnostics.push({ ...diagnostic, trace: '' });
      schedule();
    },
    // A line of the backtrace of the last diagnostic.
    appendTrace(line) {
      if (diagnostics.length) diagnostics[diagnostics.length - 1].trace += line;
      else if (lastElement) lastElement.dataset.trace = `${lastElement.dataset.trace || ''}${line}`;
    },
    // Ends the run's output; a null value (a stopped run) leaves #value empty.
    finish(valueLine) {
      flush();
      value.textContent = valueLine == null ? '' : valueLine;
    },
  };
}

function lineElement({ text, line, column, severity, trace }) {
  const element = document.createElement('div');
  element.className = `diagnostic ${severity === 'warning' ? 'warning' : 'error'}`;
  element.textContent = text;
  if (trace) element.dataset.trace = trace;
  if (line != null) {
    element.dataset.line = line;
    if (column != null) element.dataset.column = column;
    const where = column != null ? `line ${line}, column ${column}` : `line ${line}`;
    element.title = `At ${where}: click to go there`;
    const place = document.createElement('button');
    place.type = 'button';
    place.className = 'place';
    place.dataset.place = column != null ? `${line}:${column}` : String(line);
    place.setAttribute('aria-label', `Go to ${where}`);
    element.prepend(place);
  }
  return element;
}
