// velk web playground: the velk language for CodeMirror, a stream tokenizer
// with the token classes of editors/textmate/velk.tmLanguage.json (strings,
// integers, parameter lists, built-in calls, calls, assignment targets,
// variables, punctuation, invalid bytes) and indentation by bracket depth.
import { StreamLanguage } from '@codemirror/language';

const BUILTINS = new Set(['puts', 'mathadd', 'mathsub', 'mathmul']);
const OPENERS = '{([';
const CLOSERS = '})]';

// The token names are @lezer/highlight tags; velk_highlight.js gives each
// its class.
const TOKEN = {
  string: 'string',
  integer: 'integer',
  parameter: 'variableName.local',
  keyword: 'controlKeyword',
  builtin: 'variableName.standard',
  call: 'variableName.function',
  assignmentTarget: 'variableName.definition',
  assignment: 'definitionOperator',
  variable: 'variableName',
  block: 'brace',
  arguments: 'paren',
  parameters: 'squareBracket',
  separator: 'separator',
  invalid: 'invalid',
};

function readString(stream, state) {
  // Every byte up to the next double quote belongs to the string, line
  // breaks included; there are no escapes.
  if (stream.skipTo('"')) {
    stream.next();
    state.inString = false;
  } else {
    stream.skipToEnd();
    state.inString = true;
  }
  return TOKEN.string;
}

function readParameter(stream, state) {
  if (stream.eat(']')) {
    state.inParameters = false;
    state.depth = Math.max(0, state.depth - 1);
    return TOKEN.parameters;
  }
  if (stream.eat(',')) return TOKEN.separator;
  stream.eatWhile(/[^,\]\s]/);
  return TOKEN.parameter;
}

function readName(stream) {
  // Like the grammar's \b: a name right after a digit or "_" is no built-in.
  const before = stream.pos > 0 ? stream.string.charAt(stream.pos - 1) : '';
  const atBoundary = !/\w/.test(before);
  stream.eatWhile(/[A-Za-z]/);
  const name = stream.current();
  // Only what follows on the same line decides, as in the grammar.
  const rest = stream.string.slice(stream.pos);
  if (/^\s*\(/.test(rest)) {
    if (atBoundary && name === 'if') return TOKEN.keyword;
    if (atBoundary && BUILTINS.has(name)) return TOKEN.builtin;
    return TOKEN.call;
  }
  if (/^\s*=/.test(rest)) return TOKEN.assignmentTarget;
  return TOKEN.variable;
}

function readPunctuation(ch, state) {
  if (OPENERS.includes(ch)) state.depth += 1;
  else if (CLOSERS.includes(ch)) state.depth = Math.max(0, state.depth - 1);
  if (ch === '{' || ch === '}') return TOKEN.block;
  if (ch === '(' || ch === ')') return TOKEN.arguments;
  if (ch === ',' || ch === ';') return TOKEN.separator;
  if (ch === ']' || ch === '=') return null;
  return TOKEN.invalid;
}

const velkParser = {
  name: 'velk',
  startState: () => ({ inString: false, inParameters: false, assignmentNext: false, depth: 0 }),
  token(stream, state) {
    if (state.inString) return readString(stream, state);
    if (stream.eatSpace()) return null;
    if (state.inParameters) return readParameter(stream, state);

    const assignmentNext = state.assignmentNext;
    state.assignmentNext = false;
    const ch = stream.peek();
    if (ch === '"') {
      stream.next();
      return readString(stream, state);
    }
    if (/[0-9]/.test(ch)) {
      stream.eatWhile(/[0-9]/);
      return TOKEN.integer;
    }
    if (/[A-Za-z]/.test(ch)) {
      const token = readName(stream);
      state.assignmentNext = token === TOKEN.assignmentTarget;
      return token;
    }
    stream.next();
    if (ch === '[') {
      state.inParameters = true;
      state.depth += 1;
      return TOKEN.parameters;
    }
    if (ch === '=' && assignmentNext) return TOKEN.assignment;
    return readPunctuation(ch, state);
  },
  indent(state, textAfter, context) {
    if (state.inString) return null;
    const closing = CLOSERS.includes(textAfter.charAt(0)) ? 1 : 0;
    return Math.max(0, state.depth - closing) * context.unit;
  },
  languageData: {
    indentOnInput: /^\s*[}\])]$/,
  },
};

export const velkLanguage = StreamLanguage.define(velkParser);
