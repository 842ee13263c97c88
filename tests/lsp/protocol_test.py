#!/usr/bin/env python3
"""The language server's protocol edges, through its standard streams: the
lifecycle, framing, bad input, documents it does not have, a 50 MB document,
cancellation, interrupted runs, the run setting, and positions in UTF-16 and
UTF-8. Each case starts its own server.

    protocol_test.py VELK
"""
import json
import os
import queue
import subprocess
import sys
import threading
import time

VELK = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL:', what, flush=True)


class server:
    def __init__(self, init=True, **initialize_params):
        self.proc = subprocess.Popen([VELK, '--lsp'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.messages = queue.Queue()
        self.stderr = b''
        threading.Thread(target=self._read, daemon=True).start()
        self.stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.stderr_reader.start()
        self.next_id = 100
        if init:
            params = {'capabilities': {}}
            params.update(initialize_params)
            self.initialize_result = self.request('initialize', params)['result']
            self.notify('initialized', {})

    def _read(self):
        out = self.proc.stdout
        while True:
            header = b''
            while not header.endswith(b'\r\n\r\n'):
                byte = out.read(1)
                if not byte:
                    self.messages.put(None)
                    return
                header += byte
            length = int(header.split(b'Content-Length: ')[1].split(b'\r\n')[0])
            self.messages.put(json.loads(out.read(length)))

    def _read_stderr(self):
        self.stderr = self.proc.stderr.read()

    def wait(self):
        """The exit status, once the server has ended and its log is read whole."""
        status = self.proc.wait(timeout=30)
        self.stderr_reader.join(timeout=10)
        return status

    def write(self, data):
        os.write(self.proc.stdin.fileno(), data)

    @staticmethod
    def frame(message):
        body = json.dumps(message).encode() if not isinstance(message, bytes) else message
        return b'Content-Length: %d\r\n\r\n' % len(body) + body

    def send(self, message):
        self.write(self.frame(message))

    def notify(self, method, params):
        self.send({'jsonrpc': '2.0', 'method': method, 'params': params})

    def request(self, method, params=None, timeout=10):
        self.next_id += 1
        message = {'jsonrpc': '2.0', 'id': self.next_id, 'method': method}
        if params is not None:
            message['params'] = params
        self.send(message)
        return self.response(self.next_id, timeout)

    def take(self, wanted, timeout=10):
        """The next message for which wanted(message) holds; the others are kept in `seen`."""
        end = time.monotonic() + timeout
        while True:
            try:
                message = self.messages.get(timeout=max(0.01, end - time.monotonic()))
            except queue.Empty:
                return None
            if message is None:
                return None
            if wanted(message):
                return message
            if time.monotonic() > end:
                return None

    def response(self, id, timeout=10):
        return self.take(lambda m: 'method' not in m and m.get('id') == id, timeout)

    def diagnostics(self, version, final=True, timeout=10):
        """The diagnostics published for `version`; with `final`, those that include the run's value hint."""
        def wanted(m):
            if m.get('method') != 'textDocument/publishDiagnostics' or m['params'].get('version') != version:
                return False
            return not final or any(d['severity'] == 4 for d in m['params']['diagnostics'])
        message = self.take(wanted, timeout)
        return message['params']['diagnostics'] if message else None

    def open(self, text, uri='file:///t.vlk', version=1):
        self.notify('textDocument/didOpen',
                    {'textDocument': {'uri': uri, 'languageId': 'velk', 'version': version, 'text': text}})

    def change(self, text, version, uri='file:///t.vlk'):
        self.notify('textDocument/didChange',
                    {'textDocument': {'uri': uri, 'version': version}, 'contentChanges': [{'text': text}]})

    def finish(self, shutdown=True):
        if shutdown:
            self.request('shutdown')
        self.notify('exit', None)
        return self.wait()


def error_code(response):
    return response and response.get('error', {}).get('code')


def test_lifecycle():
    s = server(init=False)
    check(error_code(s.request('textDocument/hover', {})) == -32002, 'a request before initialize: ServerNotInitialized')
    check(error_code(s.request('initialize', [])) == -32602, 'initialize with parameters of the wrong shape')
    check(error_code(s.request('initialize', {'capabilities': 5})) == -32602, 'initialize with capabilities not an object')
    check(error_code(s.request('textDocument/hover', {})) == -32002, 'a failed initialize initializes nothing')
    result = s.request('initialize', {'capabilities': {}})['result']
    check(result['capabilities']['positionEncoding'] == 'utf-16', 'UTF-16 unless the client offers UTF-8')
    check(result['capabilities']['textDocumentSync']['change'] == 1, 'full document sync')
    check(s.request('shutdown')['result'] is None, 'shutdown answers null')
    check(error_code(s.request('textDocument/hover', {})) == -32600, 'a request after shutdown: InvalidRequest')
    s.notify('exit', None)
    check(s.wait() == 0, 'exit after shutdown: status 0')

    s = server()
    s.notify('exit', None)
    check(s.wait() == 1, 'exit without shutdown: status 1')

    s = server()
    s.proc.stdin.close()
    check(s.wait() == 1, 'the end of the input without exit: status 1')


# Bytes the client writes, and the response each must get (its error code),
# or None when it must get none, only a log line. After each the server must
# still answer a request.
BAD_INPUT = [
    ('not JSON', server.frame(b'{"jsonrpc": "2.0", "id": 1, "method": '), -32700),
    ('a JSON array', server.frame(b'[1, 2]'), -32600),
    ('a JSON number', server.frame(b'42'), -32600),
    ('an object without a method', server.frame({'jsonrpc': '2.0', 'id': 7}), -32600),
    ('an id that is an object', server.frame({'jsonrpc': '2.0', 'id': {}, 'method': 'shutdown'}), -32600),
    ('an unknown method', server.frame({'jsonrpc': '2.0', 'id': 8, 'method': 'velk/nothing'}), -32601),
    ('a method that is a number', server.frame({'jsonrpc': '2.0', 'id': 13, 'method': 5}), -32600),
    ('a cancellation whose method is a number', server.frame({'jsonrpc': '2.0', 'method': 5, 'params': {'id': 1}}),
     -32600),
    ('a hover of a document not open', server.frame(
        {'jsonrpc': '2.0', 'id': 9, 'method': 'textDocument/hover',
         'params': {'textDocument': {'uri': 'file:///none.vlk'}, 'position': {'line': 0, 'character': 0}}}), -32602),
    ('a hover without a position', server.frame(
        {'jsonrpc': '2.0', 'id': 10, 'method': 'textDocument/hover',
         'params': {'textDocument': {'uri': 'file:///t.vlk'}}}), -32602),
    ('parameters of the wrong type', server.frame(
        {'jsonrpc': '2.0', 'id': 11, 'method': 'textDocument/definition', 'params': [1]}), -32602),
    ('a position of the wrong type', server.frame(
        {'jsonrpc': '2.0', 'id': 12, 'method': 'textDocument/completion',
         'params': {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 'one', 'character': 0}}}), -32602),
    ('a line past 32 bits', server.frame(
        {'jsonrpc': '2.0', 'id': 14, 'method': 'textDocument/hover',
         'params': {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 2 ** 32, 'character': 0}}}), -32602),
    ('a line of 1e20', server.frame(
        {'jsonrpc': '2.0', 'id': 15, 'method': 'textDocument/hover',
         'params': {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 1e20, 'character': 0}}}), -32602),
    ('a version of 1e30', server.frame(
        {'jsonrpc': '2.0', 'method': 'textDocument/didOpen',
         'params': {'textDocument': {'uri': 'file:///v.vlk', 'version': 1e30, 'text': ''}}}), None),
    ('an unknown notification', server.frame({'jsonrpc': '2.0', 'method': 'velk/nothing', 'params': {}}), None),
    ('a change of a document not open', server.frame(
        {'jsonrpc': '2.0', 'method': 'textDocument/didChange',
         'params': {'textDocument': {'uri': 'file:///none.vlk', 'version': 2}, 'contentChanges': [{'text': ''}]}}),
     None),
    ('a close of a document not open', server.frame(
        {'jsonrpc': '2.0', 'method': 'textDocument/didClose', 'params': {'textDocument': {'uri': 'file:///x'}}}), None),
    ('a header without Content-Length', b'Content-Type: application/json\r\n\r\n', None),
    ('a Content-Length that is not a number', b'Content-Length: twelve\r\n\r\n', None),
    ('100 KB without a blank line', b'x' * 100000 + b'\r\n', None),
    ('a cancellation of nothing', server.frame(
        {'jsonrpc': '2.0', 'method': '$/cancelRequest', 'params': {'id': 12345}}), None),
]


def test_bad_input():
    s = server()
    s.open('x = 1\n')
    for what, data, code in BAD_INPUT:
        s.write(data)
        if code is not None:
            response = s.take(lambda m: 'method' not in m, 10)
            check(error_code(response) == code, '%s: error %s, got %s' % (what, code, response))
        alive = s.request('textDocument/hover',
                          {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 0, 'character': 0}})
        check(alive is not None and 'result' in alive, '%s: the server still answers (got %s)' % (what, alive))
    check(s.finish() == 0, 'bad input: a clean shutdown after it')
    log = s.stderr.decode()
    for line in ('a header without a valid Content-Length', 'not JSON', 'no open document file:///none.vlk',
                 'a header without its blank line', 'version must be an integer'):
        check(line in log, 'the log names the bad input: %r in %r' % (line, log))


def nested(levels, inner=b'0'):
    return b'[' * levels + inner + b']' * levels


# Bodies nesting arrays and objects around the bound of 512 levels, the
# response each must get (its error code and id, or None for none), and
# whether the document it opens must then be there.
NESTING = [
    ('300,000 arrays in the parameters, the id first',
     b'{"jsonrpc": "2.0", "id": 21, "method": "textDocument/hover", "params": ' + nested(300000) + b'}', -32600, 21),
    ('the id after 300,000 arrays',
     b'{"jsonrpc": "2.0", "method": "textDocument/hover", "params": ' + nested(300000) + b', "id": "x"}', -32600, 'x'),
    ('an id that is 300,000 arrays', b'{"jsonrpc": "2.0", "method": "shutdown", "id": ' + nested(300000) + b'}',
     -32600, None),
    ('300,000 arrays, never closed', b'{"jsonrpc": "2.0", "id": 22, "params": ' + b'[' * 300000, -32600, 22),
    ('a notification of 300,000 arrays',
     b'{"jsonrpc": "2.0", "method": "textDocument/didSave", "params": ' + nested(300000) + b'}', None, None),
    ('513 levels', b'{"jsonrpc": "2.0", "id": 23, "method": "textDocument/hover", "params": ' + nested(512) + b'}',
     -32600, 23),
    ('512 levels are read',
     b'{"jsonrpc": "2.0", "id": 24, "method": "textDocument/hover", "params": ' + nested(511) + b'}', -32602, 24),
    ('a cancellation of an id of 500 arrays',
     b'{"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": ' + nested(500) + b'}}', None, None),
    ('brackets in strings do not count',
     b'{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///b.vlk", '
     b'"text": "\\\\\\"' + b'[' * 300000 + b'\\\\"}}}', None, 'file:///b.vlk'),
]


def test_deep_messages():
    s = server()
    for what, body, code, id in NESTING:
        s.write(s.frame(body))
        if code is not None:
            response = s.take(lambda m: 'method' not in m, 10)
            check(error_code(response) == code and response.get('id') == id,
                  '%s: error %s for id %s, got %s' % (what, code, id, response))
        alive = s.request('textDocument/documentSymbol', {'textDocument': {'uri': 'file:///b.vlk'}})
        check(alive is not None, '%s: the server still answers' % what)
    check(alive and 'result' in alive, 'the document whose text holds brackets was opened: %s' % alive)
    check(s.finish() == 0, 'deep messages: a clean shutdown after them')
    check(b'more than 512 levels deep' in s.stderr, 'the log names the deep message')


def test_framing():
    s = server()
    # Two messages in one write, then one written a byte at a time, with a
    # header named in lower case and another header before it.
    s.write(s.frame({'jsonrpc': '2.0', 'id': 1, 'method': 'textDocument/documentSymbol',
                     'params': {'textDocument': {'uri': 'file:///none'}}}) +
            s.frame({'jsonrpc': '2.0', 'id': 2, 'method': 'velk/nothing'}))
    check(error_code(s.response(1)) == -32602 and error_code(s.response(2)) == -32601, 'two messages in one write')
    body = json.dumps({'jsonrpc': '2.0', 'id': 3, 'method': 'velk/nothing'}).encode()
    for byte in b'Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-length: %d\r\n\r\n' % len(
            body) + body:
        s.write(bytes([byte]))
    check(error_code(s.response(3)) == -32601, 'a message written a byte at a time, lower-case header')
    # A body announced larger than the server takes is dropped as it comes;
    # the input ending inside it ends the server (no shutdown: status 1).
    s.write(b'Content-Length: 4611686018427387904\r\n\r\n' + b'x' * 100000)
    s.proc.stdin.close()
    check(s.wait() == 1, 'an oversized message, then the end of the input: status 1')
    check(b'more than the' in s.stderr, 'the oversized message is logged')


def test_endless_input():
    """Input that is always ready: the server reads it in batches of a
    bounded size, and stops after a megabyte of input without a message."""
    import tempfile
    # A sanitizer's quarantine of freed memory would count as the server's.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get('ASAN_OPTIONS', '') + ':quarantine_size_mb=8')
    with tempfile.TemporaryFile() as messages:
        messages.write(server.frame({'jsonrpc': '2.0', 'method': '$/nothing'}) * 400000)
        messages.seek(0)
        for what, source, log in (('zeros', open('/dev/zero', 'rb'), b'bytes without a message'),
                                  ('400,000 notifications in a file', messages, b'')):
            proc = subprocess.Popen([VELK, '--lsp'], stdin=source, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, env=env)
            deadline = threading.Timer(30, proc.kill)
            deadline.start()
            stderr = proc.stderr.read()
            _, status, usage = os.wait4(proc.pid, 0)
            deadline.cancel()
            check(os.waitstatus_to_exitcode(status) == 1 and log in stderr,
                  '%s: the server stops with status 1 (%s): %r' % (what, status, stderr[-300:]))
            check(usage.ru_maxrss < 100 * 1024, '%s: read in %d KB' % (what, usage.ru_maxrss))


def test_cancellation():
    s = server()
    s.open('sq = [n]{ mathmul(n, n) }\n')
    request = {'jsonrpc': '2.0', 'id': 1, 'method': 'textDocument/hover',
               'params': {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 0, 'character': 0}}}
    cancel = {'jsonrpc': '2.0', 'method': '$/cancelRequest', 'params': {'id': 1}}
    s.write(s.frame(request) + s.frame(cancel))  # one write: the server sees both at once
    check(error_code(s.response(1)) == -32800, 'a request cancelled before it is answered: RequestCancelled')
    # A cancellation of a request already answered changes nothing.
    request['id'] = 2
    answered = s.request('textDocument/hover', request['params'])
    s.notify('$/cancelRequest', {'id': answered['id']})
    check('result' in answered and s.request('shutdown')['result'] is None, 'a late cancellation is ignored')
    s.notify('exit', None)
    check(s.wait() == 0, 'cancellation: clean exit')


def test_diagnostics_and_encodings():
    # "missing" follows a string holding a character outside the BMP and one
    # inside: bytes, UTF-16 units and UTF-8 bytes differ.
    text = 'puts("\U0001F600\u00e9", missing)\nmathadd(1, "a")\nputs(mathsub(1) "\n'
    for encodings, expected, name in ((None, 12, 'utf-16'), (['utf-8', 'utf-16'], 15, 'utf-8')):
        params = {'capabilities': {'general': {'positionEncodings': encodings}}} if encodings else {}
        s = server(**params)
        check(s.initialize_result['capabilities']['positionEncoding'] == name, 'encoding %s chosen' % name)
        s.open(text)
        found = s.diagnostics(1)
        check(found is not None, '%s: diagnostics published' % name)
        if found is None:
            s.finish()
            continue
        got = [(d['source'], d['severity'], d['message'], d['range']['start']['line'],
                d['range']['start']['character'], d['range']['end']['character']) for d in found if d['severity'] < 4]
        # The string left open fails the call around it, then the statement.
        want = [('velk', 1, 'Syntax error: unterminated string literal', 2, 16, 17),
                ('velk', 1, 'Syntax error: unknown object while parsing function call', 2, 16, 17),
                ('velk', 1, 'Unknown message type', 2, 16, 17),
                ('velk run', 1, "Runtime error: Unknown variable\n'missing' is not bound", 0, expected, expected + 7),
                ('velk run', 2, 'Runtime warning: Math operation on non-numeric type', 1, 0, 7)]
        check(got == want, '%s: diagnostics\n  got  %s\n  want %s' % (name, got, want))
        # Hover at the UTF-16 or UTF-8 place of "missing" finds that name.
        hover = s.request('textDocument/hover', {'textDocument': {'uri': 'file:///t.vlk'},
                                                 'position': {'line': 0, 'character': expected + 2}})['result']
        check(hover and '`missing`' in hover['contents']['value'], '%s: hover at a converted position' % name)
        check(s.finish() == 0, '%s: clean exit' % name)


def test_run_setting_and_value():
    s = server(initializationOptions={'run': False})
    s.open('puts("printed")\nputs(missing\n')
    found = s.diagnostics(1, final=False)
    check([d['message'] for d in found] == ['Syntax error: unterminated function call', 'Unknown message type'],
          'with runs off, only the check: %s' % found)
    s.notify('workspace/didChangeConfiguration', {'settings': {'velk': {'run': True}}})
    found = s.diagnostics(1)
    hint = [d['message'] for d in found if d['severity'] == 4]
    check(hint == ['value: 1\noutput:\nprinted'], 'runs turned on: the value and the output: %s' % hint)
    s.finish()


def test_run_backtraces():
    # A run's diagnostic carries the calls running in its message, one a
    # line, innermost first, with places as LINE:COLUMN; a name at fault
    # says first what it holds.
    s = server()
    s.open('half = [n]{ mathsub(n, "one") }\ntwice = [f, x]{ f(f(x)) }\ntwice(half, 8)\nbad = [n]{ n(1) }\nbad(3)\n')
    found = s.diagnostics(1)
    got = [d['message'] for d in (found or []) if d['severity'] < 4]
    want = ['Runtime error: called mathsub() with invalid arguments\nin f (2:19)\nin twice (3:1)',
            'Runtime error: called mathsub() with invalid arguments\nin f (2:17)\nin twice (3:1)',
            "Runtime error: Tried to call a non-function\n'n' holds 3, not a function\nin bad (5:1)"]
    check(got == want, 'backtraces in run diagnostics\n  got  %s\n  want %s' % (got, want))
    s.finish()


def test_interrupted_run():
    # Two calls a level, forty levels: it would run for days.
    runaway = 'f = [n]{ if(n, { f(mathsub(n, 1)) f(mathsub(n, 1)) }) }\nf(40)\n'
    s = server()
    s.open(runaway)
    found = s.diagnostics(1, timeout=15)
    # The fatal line carries the calls running when the run stopped.
    check(found and any(d['message'].startswith('Fatal error: time limit exceeded\nin f (1:') for d in found) and
          any(d['message'] == "stopped after 1.00 s (the editor's limit)" for d in found),
          'a runaway run stops at the time limit of a second: %s' % found)
    s.finish()
    # With a limit of 30 s, only the interruption can end it soon.
    s = server(initializationOptions={'timeLimit': 30})
    s.open(runaway)
    time.sleep(0.5)  # its run is under way
    start = time.monotonic()
    s.change('puts(3)\n', 2)
    found = s.diagnostics(2, timeout=20)
    took = time.monotonic() - start
    check(found is not None and took < 10,
          'a change interrupts the run in progress: the new diagnostics after %.2f s' % took)
    check(s.take(lambda m: m.get('params', {}).get('version') == 1, 0.5) is None,
          'nothing is published for the interrupted version')
    s.finish()


def test_large_document():
    s = server()
    line = 'x = mathadd(1, 2) puts(x)\n'
    text = line * (50 * 1024 * 1024 // len(line))
    start = time.monotonic()
    s.open(text)
    found = s.diagnostics(1, timeout=60)
    took = time.monotonic() - start
    check(found is not None, 'a 50 MB document: diagnostics published')
    if found:
        check([(d['source'], d['message']) for d in found if d['severity'] < 4] ==
              [('velk', 'Fatal error: out of memory'), ('velk', "the check stopped at the editor's limits (256 MiB, 10 s)"),
               ('velk run', 'Fatal error: out of memory')],
              "a 50 MB document: the check and the run stop at the editor's memory limits: %s" % found[:4])
    start = time.monotonic()
    s.send({'jsonrpc': '2.0', 'id': 1, 'method': 'textDocument/hover',
            'params': {'textDocument': {'uri': 'file:///t.vlk'}, 'position': {'line': 1000, 'character': 0}}})
    log = s.take(lambda m: m.get('method') == 'window/logMessage' and 'MiB; hover' in m['params']['message'], 60)
    hover = s.response(1, 10)
    check(hover and hover['result'] is None and log, 'a 50 MB document: hover answers null, with a log line')
    print('50 MB document: diagnostics after %.2f s, hover after %.2f s' % (took, time.monotonic() - start))
    # Under the bound, hover reads the names.
    s.change(line * (15 * 1024 * 1024 // len(line)), 2)
    start = time.monotonic()
    hover = s.request('textDocument/hover', {'textDocument': {'uri': 'file:///t.vlk'},
                                             'position': {'line': 1000, 'character': 0}}, timeout=60)
    check(hover and '`x` may be bound by' in hover['result']['contents']['value'], 'a 15 MB document: hover')
    print('15 MB document: hover after %.2f s' % (time.monotonic() - start))
    check(s.finish() == 0, 'a 50 MB document: clean exit')


# Scripts, the place of a name (line, character), and the places of the
# bindings definition must give for it (line, first character, last + 1),
# innermost first. They pin the reading rules the outline shares with the
# parser.
DEFINITIONS = [
    ('a parameter before an outer assignment', 'x = 1\nf = [x]{ puts(x) }\n', (1, 14), [(1, 5, 6), (0, 0, 1)]),
    ('blanks inside a parameter name', 'f = [a b]{ ab }\n', (0, 11), [(0, 5, 8)]),
    ('a block that has ended binds nothing after it', '{ y = 1 }\ny\n', (1, 0), []),
    ('"x = }" does not close the block', 'f = [p]{ a = } p }\n', (0, 15), [(0, 5, 6)]),
    ('a "}" in a call fails the call, not the block', 'f = [p]{ g(} p }\n', (0, 13), [(0, 5, 6)]),
    ('a brace in a string', 's = "{"\nt = 1\nt\n', (2, 0), [(1, 0, 1)]),
    ('a brace in a parameter list', 'f = [{]{ 1 }\ng = 2\ng\n', (2, 0), [(1, 0, 1)]),
    ('an assignment among the arguments of a call binds in the block',
     'puts(k = 1)\nk\n', (1, 0), [(0, 5, 6)]),
    ('a call being typed keeps its names', 'n = 3\nputs(mathadd(n, \n', (1, 13), [(0, 0, 1)]),
    ('a top-level "}" ends the script', 'z = 1 } z = 2\n', (0, 0), [(0, 0, 1)]),
]


def test_definitions():
    s = server()
    for number, (what, text, (line, character), want) in enumerate(DEFINITIONS):
        uri = 'file:///d%d.vlk' % number
        s.open(text, uri=uri)
        places = s.request('textDocument/definition', {'textDocument': {'uri': uri},
                                                       'position': {'line': line, 'character': character}})['result']
        got = [(p['range']['start']['line'], p['range']['start']['character'], p['range']['end']['character'])
               for p in places]
        check(got == want, '%s: definition gives %s, want %s' % (what, got, want))
    # Completion in a function's body: its parameter, the script's names and
    # the built-ins; not a name bound in a block that has ended.
    s.open('{ hidden = 1 }\ntotal = 0\nf = [count]{ puts() }\n', uri='file:///c.vlk')
    items = s.request('textDocument/completion', {'textDocument': {'uri': 'file:///c.vlk'},
                                                  'position': {'line': 2, 'character': 18}})['result']['items']
    labels = sorted(item['label'] for item in items)
    check(labels == ['count', 'f', 'if', 'mathadd', 'mathmul', 'mathsub', 'puts', 'total'],
          'completion in a body: %s' % labels)
    # Symbols: the top-level assignments, a function with its parameters.
    symbols = s.request('textDocument/documentSymbol', {'textDocument': {'uri': 'file:///c.vlk'}})['result']
    check([(x['name'], x['kind'], [c['name'] for c in x.get('children', [])]) for x in symbols] ==
          [('total', 13, []), ('f', 12, ['count'])], 'document symbols: %s' % symbols)
    s.finish()


def random_value(rng, depth=0):
    """A JSON value of the shapes the protocol's parameters take, and others."""
    r = rng.random()
    if depth > 3 or r < 0.3:
        return rng.choice([None, True, 0, -1, 2 ** 40, 1.5, '', 'file:///t.vlk', 'x\u00e9', [], {}])
    if r < 0.6:
        return [random_value(rng, depth + 1) for _ in range(rng.randint(0, 3))]
    keys = ['textDocument', 'uri', 'text', 'position', 'line', 'character', 'contentChanges', 'version', 'settings',
            'velk', 'run', 'timeLimit', 'id', 'range']
    return {rng.choice(keys): random_value(rng, depth + 1) for _ in range(rng.randint(0, 4))}


def test_random_messages():
    """Seeded random messages: every method with well-formed and random
    parameters and ids, opens, changes and closes racing the worker, some
    bodies cut short. The server must still shut down cleanly. (Closes
    racing the worker's pause once freed an entry it was waiting on, which
    AddressSanitizer caught here.)"""
    import random
    rng = random.Random(7)
    methods = ['textDocument/hover', 'textDocument/definition', 'textDocument/completion',
               'textDocument/documentSymbol', 'textDocument/formatting', 'textDocument/didOpen',
               'textDocument/didChange', 'textDocument/didClose', 'workspace/didChangeConfiguration',
               '$/cancelRequest', 'initialize', 'velk/nothing']
    alphabet = 'abxy(){}[],;="1 \n\u00e9\U0001F600$'
    for round_ in range(6):
        s = server()
        for i in range(200):
            if rng.random() < 0.5:
                text = ''.join(rng.choice(alphabet) for _ in range(rng.randint(0, 60)))
                params = {'textDocument': {'uri': 'file:///t.vlk', 'version': i, 'text': text},
                          'contentChanges': [{'text': text}],
                          'position': {'line': rng.randint(0, 3), 'character': rng.randint(0, 70)}}
            else:
                params = random_value(rng)
            message = {'jsonrpc': '2.0', 'method': rng.choice(methods), 'params': params}
            if rng.random() < 0.6:
                message['id'] = rng.choice([i, str(i), None, [], 1.5])
            body = json.dumps(message).encode()
            if rng.random() < 0.05:
                body = body[:rng.randint(0, len(body))]
            s.write(s.frame(body))
        try:
            answered = s.request('shutdown', timeout=30)
            s.notify('exit', None)
        except BrokenPipeError:
            answered = None
        status = s.wait()
        check(answered is not None and status == 0,
              'random messages, round %d: status %s, log %s' % (round_, status, s.stderr[-3000:]))


for test in (test_lifecycle, test_definitions, test_random_messages, test_bad_input, test_deep_messages, test_framing, test_endless_input, test_cancellation, test_diagnostics_and_encodings,
             test_run_setting_and_value, test_run_backtraces, test_interrupted_run, test_large_document):
    print('--', test.__name__, flush=True)
    test()
if failures:
    print('%d failed' % len(failures))
    sys.exit(1)
print('all passed')
