"""Random velk programs dense in calls in tail position (generate.py --tail).

A call that is the last thing its caller does may leave the caller's frame
before the callee runs; everything a program prints must stay as it was.
These programs put such calls next to everything that could tell the frame
is gone: helpers made in the caller (bound in its blocks, in nested blocks,
or in names bound outside it) that read the caller's parameters and names;
functions passed as arguments, returned, and called through parameters;
functions rebound while they run (their own name, the name of the function
that called them, names holding helpers), so that the last reference to a
function value is dropped while a call it made in tail position still runs;
a caller called again by the function it left for in tail position, which
leaves a helper or a copy behind and runs it (a third of the programs);
built-ins called through parameters; errors and warnings between calls;
mutual recursion, and recursion that calls itself again after its helper was
made.

Termination: every function takes a counter `n` first and calls a function
(of the program, a helper or a parameter) only inside `if(n, { ... })`,
passing `mathsub(n, 1)`; counters start small and nothing assigns `n`,
`if` or `mathsub`. Every function value a program makes follows that rule,
so any call chain is as long as the first counter at most. A few programs
(`endless`) end with a tail recursion without a counter on purpose: the
core before tail calls ran out of stack on it, the new one runs until the
time limit (run.sh counts those apart).
"""

import random

FUNCTIONS = ["f", "g", "loop", "even", "odd", "walk", "relay"]
HOLDERS = ["hold", "keep", "slot"]       # names bound to helpers from inside calls
DATA = ["v", "w", "tag", "acc"]
SECOND = ["x", "y"]                      # second parameter: data or a function
WORDS = ["in", "out", "deep", "top", "kept", "new", "old"]


class TailGen:
    def __init__(self, seed):
        self.r = random.Random(seed * 7919 + 17)
        self.seed = seed

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    # Values that never call anything: safe anywhere.
    def plain(self, names):
        choice = self.r.randint(0, 9)
        if choice <= 2:
            return str(self.r.randint(0, 9))
        if choice <= 4 and names:
            return self.pick(names)
        if choice == 5:
            return '"%s"' % self.pick(WORDS)
        if choice == 6 and names:
            return "mathadd(%s, %d)" % (self.pick(names), self.r.randint(1, 3))
        if choice == 7:
            return self.pick(["{ }", "ghost", "mathsub(\"s\", 1)"])
        return self.pick(DATA)

    def counter_arg(self):
        return "mathsub(n, 1)"

    # A call of a user function (always inside if(n, ...)).
    def call(self, names, self_name, params):
        callees = list(FUNCTIONS) + list(HOLDERS)
        if self_name:
            callees += [self_name] * 3
        callees += [p for p in params if p in SECOND] * 2
        callee = self.pick(callees)
        second = self.second_arg(names, params)
        if self.chance(0.05):
            return "%s(%s)" % (callee, self.counter_arg())  # wrong count
        return "%s(%s, %s)" % (callee, self.counter_arg(), second)

    def second_arg(self, names, params):
        choice = self.r.randint(0, 9)
        if choice <= 3:
            return self.plain(names)
        if choice <= 6:
            return self.pick(FUNCTIONS + HOLDERS)  # a copy of a function
        if choice == 7:
            return self.pick(["puts", "mathadd", "if"])  # a built-in
        return self.pick(params) if params else "0"

    def definition(self, depth, self_name=None):
        params = ["n", self.pick(SECOND)]
        if self.chance(0.1):
            params.append("x" if params[1] == "y" else "y")
        body = self.body(depth, self_name, params)
        return "[%s]{ %s }" % (", ".join(params), " ".join(body))

    def helper(self, depth):
        # A helper reading names of where it was made: data, the caller's
        # parameters, names bound in the caller's blocks.
        if self.chance(0.5) or depth <= 0:
            reads = self.pick(DATA + ["n", "x", "y"])
            if self.chance(0.3):
                return "[n, x]{ puts(\"helper \", %s) %s }" % (self.pick(DATA + ["x", "y"]), reads)
            return "[n, x]{ %s }" % reads
        return self.definition(depth - 1)

    def statement(self, depth, self_name, params, names):
        choice = self.r.randint(0, 19)
        if choice <= 3:
            name = self.pick(DATA)
            names.append(name)
            return "%s = %s" % (name, self.plain(names))
        if choice <= 5:
            return "puts(%s)" % ", ".join(self.plain(names + params) for _ in range(self.r.randint(1, 3)))
        if choice <= 8:
            return "%s = %s" % (self.pick(HOLDERS + DATA), self.helper(depth))
        if choice == 9 and depth > 0:
            # Rebind a function of the program (perhaps the running one).
            target = self_name if self_name and self.chance(0.4) else self.pick(FUNCTIONS)
            if self.chance(0.3):
                return "%s = %s" % (target, self.plain(names))
            return "%s = %s" % (target, self.definition(depth - 1, target))
        if choice == 10 and depth > 0:
            # Call a function, rebind one (perhaps the one that called this
            # one in tail position), then call what a call left in a holder.
            target = self.pick(FUNCTIONS)
            replacement = self.plain(names) if self.chance(0.5) else self.definition(depth - 1, target)
            return "if(n, { %s %s = %s %s(%s, %s) })" % (
                self.call(names, self_name, params), target, replacement,
                self.pick(HOLDERS), self.counter_arg(), self.second_arg(names, params))
        if choice == 11:
            # A helper made only in some calls (when the counter is 0).
            return "if(n, { %s }, { %s = %s })" % (self.plain(names), self.pick(HOLDERS), self.helper(depth))
        if choice <= 12:
            inner = [self.statement(depth, self_name, params, list(names)) for _ in range(self.r.randint(1, 3))]
            return "{ %s }" % " ".join(inner)
        if choice <= 15:
            return "if(n, { %s }, { %s })" % (self.call(names, self_name, params), self.plain(names))
        if choice == 16:
            return "puts(%s)" % self.pick(params + HOLDERS + FUNCTIONS)
        if choice == 17:
            return "mathadd(%s, %s)" % (self.plain(names + params), self.plain(names + params))
        return "%s = %s" % (self.pick(DATA), self.pick(["n", params[1], "{ }"]))

    def tail(self, depth, self_name, params, names):
        # The last statement: a call in tail position, inside if(n, ...),
        # maybe in a nested block that binds names.
        call = self.call(names, self_name, params)
        last = self.plain(names + params)
        if self.chance(0.2):
            last = self.pick(HOLDERS + [p for p in params if p != "n"])  # a function returned
        if self.chance(0.3):
            inner = self.statement(depth, self_name, params, names)
            form = self.pick([
                "if(n, { %s %s }, { %s })" % (inner, call, last),
                "if(n, { %s }, { %s %s })" % (call, inner, last),
            ])
        else:
            form = "if(n, { %s }, { %s })" % (call, last)
        if self.chance(0.3):
            return "{ %s = %s %s }" % (self.pick(DATA), self.plain(names), form)
        return form

    def body(self, depth, self_name, params):
        names = []
        stmts = [self.statement(depth, self_name, params, names) for _ in range(self.r.randint(0, 3))]
        stmts.append(self.tail(depth, self_name, params, names))
        return stmts

    def reentry(self):
        """A caller leaves in tail position for a function that calls the
        caller again (which leaves a helper, a copy or a definition behind),
        perhaps rebinds it, and then runs what it left."""
        r = self.r
        caller, callee = self.pick(FUNCTIONS), self.pick(FUNCTIONS)
        holder = self.pick(HOLDERS)
        binds = self.pick(["", "v = 5", "v = n w = 7", "{ w = n }", "v = [n, x]{ n }"])
        read = self.pick(["n", "x", "v", "w", "mathadd(n, 10)"] + [name for name in DATA if name + " =" in binds] * 3)
        leave = self.pick([
            "%s = [n, x]{ %s }" % (holder, read),
            "%s = [n, x]{ %s } 0" % (self.pick(DATA), read),
            "peek",
            "x",
            "{ %s = [n, x]{ %s } %s }" % (holder, read, self.pick(["peek", "0", holder])),
        ])
        rebind = self.pick(["", "%s = 1" % caller, "%s = [n, x]{ \"new\" }" % caller, "%s = 2" % holder])
        use = self.pick([
            "%s(mathsub(n, 1), x)" % holder,
            "%s(n, x)" % holder,
            "apply(n, %s(0, x))" % caller,
            "puts(%s(0, x))" % caller,
            "apply(n, %s)" % holder,
        ])
        if caller == callee:
            callee = "relay" if caller != "relay" else "walk"
        stmts = [
            "%s = 0" % holder,
            "peek = [n, x]{ puts(\"peek \", %s) %s }" % (read, read),
            "apply = [n, p]{ if(n, { p(mathsub(n, 1), 0) }, { p }) }",
            "%s = [n, x]{ %s if(n, { %s(mathsub(n, 1), x) }, { %s }) }" % (caller, binds, callee, leave),
        ]
        reenter = "%s(0, x)" % caller if self.chance(0.7) else "{ %s(0, x) }" % caller
        stmts.append("%s = [n, x]{ if(n, { %s %s %s }, { 0 }) }" % (callee, reenter, rebind, use))
        for _ in range(r.randint(1, 3)):
            stmts.append("puts(%s(%d, %s))" % (caller, r.randint(1, 3), self.pick(["peek", "0", "0", '"s"', holder])))
        stmts.append("puts(%s(1, 0), %s)" % (holder, self.pick([holder, caller, "v"])))
        return stmts

    def statements(self):
        r = self.r
        if self.chance(0.35):
            return self.reentry()
        stmts = []
        for name in HOLDERS:
            if self.chance(0.7):
                stmts.append("%s = 0" % name)
        if self.chance(0.5):
            stmts.append("%s = %s" % (self.pick(DATA), self.plain([])))
        for name in FUNCTIONS:
            stmts.append("%s = %s" % (name, self.definition(2, name)))
        for _ in range(r.randint(3, 8)):
            callee = self.pick(FUNCTIONS + HOLDERS)
            second = self.pick(FUNCTIONS + HOLDERS + ["0", '"s"', "puts", "{ }"])
            stmts.append("puts(%s(%d, %s))" % (callee, r.randint(0, 4), second))
            if self.chance(0.3):
                stmts.append("puts(%s)" % self.pick(FUNCTIONS + HOLDERS + DATA))
            if self.chance(0.15):
                stmts.append("%s = %s" % (self.pick(FUNCTIONS), self.definition(1, None)))
        if self.chance(0.02):
            stmts.append("endless = [n, x]{ endless(n, x) }")
            stmts.append("endless(1, 0)")
        stmts.append(self.pick(FUNCTIONS + HOLDERS + DATA))
        return stmts

    def program(self):
        return "\n".join(self.statements()) + "\n"


def program_bytes(seed):
    return TailGen(seed).program().encode("latin-1")
