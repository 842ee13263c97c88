"""Embedding velk in Python through ctypes on the shared library (the
standard library only): a host function written in Python, output and
diagnostics through callbacks, a value set and read back, a call of the
script's function, a limit, and the refusals a host gets as status codes.

    python3 embed.py /path/to/libvelk.so.0.1
"""
import ctypes
import sys

OK = 0
STOP_TIME_LIMIT = 4


class Result(ctypes.Structure):
    _fields_ = [("value", ctypes.c_void_p), ("stopped", ctypes.c_int), ("diagnostics", ctypes.c_size_t)]


TEXT_FN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_size_t)
HOST_FN = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                           ctypes.POINTER(ctypes.c_void_p), ctypes.c_size_t)


def load(path):
    lib = ctypes.CDLL(path)
    pointer, status, size = ctypes.c_void_p, ctypes.c_int, ctypes.c_size_t
    signatures = {
        "velk_version": (ctypes.c_char_p, []),
        "velk_new": (pointer, []),
        "velk_free": (None, [pointer]),
        "velk_last_error": (ctypes.c_char_p, [pointer]),
        "velk_set_output": (status, [pointer, TEXT_FN, pointer]),
        "velk_set_diagnostics": (status, [pointer, TEXT_FN, pointer]),
        "velk_set_time_limit": (status, [pointer, ctypes.c_double]),
        "velk_run": (status, [pointer, ctypes.c_char_p, size, ctypes.c_char_p, ctypes.POINTER(Result)]),
        "velk_call": (status, [pointer, pointer, ctypes.POINTER(pointer), size, ctypes.POINTER(Result)]),
        "velk_define": (status, [pointer, ctypes.c_char_p, HOST_FN, pointer]),
        "velk_set": (status, [pointer, ctypes.c_char_p, pointer]),
        "velk_get": (status, [pointer, ctypes.c_char_p, ctypes.POINTER(pointer)]),
        "velk_value_new_integer": (status, [ctypes.c_int64, ctypes.POINTER(pointer)]),
        "velk_value_new_string": (pointer, [ctypes.c_char_p, size]),
        "velk_value_new_error": (pointer, [ctypes.c_char_p]),
        "velk_value_free": (None, [pointer]),
        "velk_value_kind": (ctypes.c_int, [pointer]),
        "velk_value_integer": (status, [pointer, ctypes.POINTER(ctypes.c_int32)]),
        "velk_value_string": (status, [pointer, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(size)]),
        "velk_value_text": (status, [pointer, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(size)]),
        "velk_text_free": (None, [ctypes.c_char_p]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(lib, name)
        function.restype, function.argtypes = result, arguments
    return lib


def main():
    lib = load(sys.argv[1])
    vm = lib.velk_new()
    printed, diagnostics = [], []
    # The callbacks must live as long as the interpreter uses them.
    keep = [TEXT_FN(lambda _, text, length: printed.append(text[:length].decode())),
            TEXT_FN(lambda _, text, length: diagnostics.append(text[:length].decode()))]
    lib.velk_set_output(vm, keep[0], None)
    lib.velk_set_diagnostics(vm, keep[1], None)

    def integer(number):
        made = ctypes.c_void_p()
        status = lib.velk_value_new_integer(number, ctypes.byref(made))
        return made.value if status == OK else None

    def string(value):
        """The bytes of a string value, or None for another kind."""
        data, length = ctypes.c_void_p(), ctypes.c_size_t()
        if lib.velk_value_string(value, ctypes.byref(data), ctypes.byref(length)) != OK:
            return None
        return ctypes.string_at(data, length.value).decode()

    def text(value):
        form, length = ctypes.c_char_p(), ctypes.c_size_t()
        lib.velk_value_text(value, ctypes.byref(form), ctypes.byref(length))
        shown = ctypes.string_at(form, length.value).decode()
        lib.velk_text_free(form)
        return shown

    words = []

    def shout(_user, _vm, arguments, count):
        """shout(s...): keeps its string arguments upper-cased; fails on anything else."""
        for i in range(count):
            word = string(arguments[i])
            if word is None:
                return lib.velk_value_new_error(b"shout wants strings, not " + text(arguments[i]).encode())
            words.append(word.upper())
        return integer(len(words))

    keep.append(HOST_FN(shout))
    lib.velk_define(vm, b"shout", keep[-1], None)
    base = integer(100)
    lib.velk_set(vm, b"base", base)
    lib.velk_value_free(base)

    script = b'puts("shouted ", shout("a", "b")) shout(1) scale = [n]{ mathmul(n, base) } 7'
    result = Result()
    lib.velk_run(vm, script, len(script), b"script", ctypes.byref(result))
    print("printed:", "".join(printed), end="")
    print("diagnostics: %d, %s" % (result.diagnostics, "".join(diagnostics)), end="")
    print("value:", text(result.value))
    lib.velk_value_free(result.value)
    print("words:", words)

    scale = ctypes.c_void_p()
    lib.velk_get(vm, b"scale", ctypes.byref(scale))
    arguments = (ctypes.c_void_p * 1)(integer(5))
    lib.velk_call(vm, scale, arguments, 1, ctypes.byref(result))
    number = ctypes.c_int32()
    lib.velk_value_integer(result.value, ctypes.byref(number))
    print("scale(5):", number.value)
    for value in (result.value, arguments[0], scale):
        lib.velk_value_free(value)

    lib.velk_set_time_limit(vm, 0.05)
    endless = b"spin = [n]{ if(n, { spin(mathsub(n, 1)) spin(mathsub(n, 1)) }) } spin(40)"
    lib.velk_run(vm, endless, len(endless), b"endless", ctypes.byref(result))
    print("stopped by the time limit:", "yes" if result.stopped == STOP_TIME_LIMIT else "no")
    lib.velk_value_free(result.value)

    wide = ctypes.c_void_p()
    print("3000000000 as a value: status", lib.velk_value_new_integer(3000000000, ctypes.byref(wide)))
    print("define my_func: status %d, %s" % (lib.velk_define(vm, b"my_func", keep[-1], None),
                                             lib.velk_last_error(vm).decode()))
    missing = ctypes.c_void_p()
    print("get missing: status", lib.velk_get(vm, b"missing", ctypes.byref(missing)))
    lib.velk_free(vm)


if __name__ == "__main__":
    main()
