#!/usr/bin/env python3
"""Prints one random velk program, determined by the seed: generate.py SEED.
(generate.py --batch FIRST COUNT DIR writes DIR/SEED.vlk for COUNT seeds;
generate.py --features FIRST COUNT tells how many of them use each construct;
--tail before the others takes the programs of tail_programs.py instead.)

The programs are small and always terminate. They lean on the rules that a
faster core is most likely to get wrong: scopes that keep their names, names
bound in an outer block while an inner one runs, parameters holding nothing,
parameters hidden by later assignments, functions rebound while they run or
while their own arguments are evaluated, built-ins replaced in the root,
functions defined inside functions (and called after those returned), copies
of functions passed and returned, blocks deleted while copies hang from them,
recursion through copies, every error message and every text form.

How termination is guaranteed
-----------------------------
The only repetition is recursion, so every call a generated program can make
must lead, in a bounded number of steps, to one that makes no call.

* Every function name has a *signature*: a rank, one type per parameter and
  a kind of return value. Every function ever bound to that name (its first
  definition, a redefinition, a definition made inside another function) has
  that signature; other values bound to the name are data (calling them is an
  error) or *call-free* functions (bodies without any call).
* The body of a function of rank r calls only: functions of rank < r (named,
  or held by a parameter whose type says so), built-ins, and at most once a
  function of the same rank -- its own name, or a parameter typed to hold a
  function of its own signature. That one call stands inside
  `if(n, { ... })` where n is the counter (always the first parameter), and
  passes `mathsub(n, 1)` as the new counter.
* A counter only ever receives a *plain* value: a small non-negative integer,
  something that is not an integer, or `mathsub(n, 1)` of a counter known to
  be non-zero. So a chain of same-rank calls counts down to 0 (or to an
  error value, which is false) and stops.
* Counter names, names of parameters that hold functions, and the names `if`
  and `mathsub` are never assigned, so no scope can bind them to anything
  else. `if` and `mathsub` are only ever replaced by values that keep the
  above true (data, functions of the wrong arity, a `mathsub` giving 0).
* Names that hold data are never called inside function bodies (a data
  parameter may hold a function of any rank, say one passed by `f(f = ...)`).
  Parameters named like `puts`, `mathadd` or `mathmul` only ever receive
  those built-ins or call-free functions.
* Each function body makes at most two lower-rank calls, and counters are
  capped per rank, so the total work stays far below a millisecond-scale
  budget.
Syntax errors are only written where they cannot move code across a block
boundary: as statements of their own, or at the very end of the text.
"""

import random
import sys

INF = 1 << 30

# Counter caps by the rank of the function receiving the counter.
COUNTER_CAP = {0: 24, 1: 8, 2: 4, 3: 3}

FN_NAMES = ["walk", "step", "show", "make", "keep", "run", "apply", "twice",
            "emit", "probe", "peek", "spin", "leaf", "relay", "fold", "count",
            "inner", "helper", "build", "echo", "outer", "maker", "nest", "hop"]
DATA_NAMES = ["x", "y", "z", "w", "tag", "seen", "level", "note", "acc",
              "mark", "val", "last", "where", "secret"]
PARAM_ONLY_DATA = ["a", "b", "c", "p", "q", "v"]
COUNTER_NAMES = ["n", "m", "k", "i"]
FN_PARAM_NAMES = ["g", "h", "op", "fn", "cb", "then"]
BUILTIN_PARAM_NAMES = ["puts", "mathadd", "mathmul"]
GHOST_NAMES = ["nope", "ghost", "missing", "absent"]
WORDS = ["hi", "top", "inner", "outer", "done", "first", "again", "s", "ok",
         "kept", "set", "base", "deep", "x", "alpha", "beta", "root", "old",
         "new", "here", "there", "two words", "end"]
ODD_STRINGS = ["", " ", "tab\there", "line\nbreak", "{ not a block }",
               "$x", "f( 1, )", "[ a, ]", "mathadd(1, 2)", "(", ")", ";",
               "##INTERNAL", "caf\xe9"]
BIG_INTS = [2147483647, 2147483646, 2147483600, 1073741824, 1073741823,
            65536, 65535, 46341, 46340, 100000, 999999999, 2000000000,
            2147483]


class Sig:
    """A signature: rank, parameter types, return kind.

    Parameter types: ("C",) counter, ("D",) data, ("B",) built-in holder,
    ("F", rel, sig_id) function of signature sig_id (None: any) whose rank is
    below ("lt") or at most ("le", only the own signature) the holder's.
    Return: None (anything) or the id of the signature of the function
    returned (or a non-function)."""

    def __init__(self, ident, rank, ptypes, ret):
        self.id = ident
        self.rank = rank
        self.ptypes = ptypes
        self.ret = ret

    @property
    def has_counter(self):
        return bool(self.ptypes) and self.ptypes[0][0] == "C"


class Fn:
    def __init__(self, name, sig):
        self.name = name
        self.sig = sig
        self.reads = []     # names its definitions so far read


class Ctx:
    """Where code is being generated."""

    def __init__(self, kind, fn=None, params=(), visible=(), rank=INF):
        self.kind = kind            # "top" or "fn"
        self.fn = fn                # the function whose body this is
        self.params = list(params)  # (name, ptype) of that function
        self.rank = rank
        self.visible = list(visible)  # data names worth referring to
        self.guarded = False        # inside if(counter, { here })
        self.depth = 0              # block nesting
        self.defdepth = 0           # definition nesting
        self.budget = {"calls": INF, "self": 0}

    def child(self, **changes):
        c = Ctx.__new__(Ctx)
        c.__dict__.update(self.__dict__)
        c.__dict__.update(changes)
        return c

    @property
    def counter(self):
        for name, t in self.params:
            if t[0] == "C":
                return name
        return None

    def param_of_type(self, kind):
        return [(n, t) for n, t in self.params if t[0] == kind]


CHAIN_NAMES = ["ra", "rb", "rc", "rd"]


def chain_prelude(seed, features):
    """A function that calls a copy of itself, passed as its first argument,
    at every level: each level's callee is a copy made before it ran, so its
    own slots are empty and an assignment replaces the nearest binding that
    holds a value, further out along the chain of copies. Assignments before
    and after the call, some at one level only, reads of names bound nowhere
    yet or only further out, a parameter named like one of them, an inner
    function reading them. Its own random stream and names (ring, rq and
    CHAIN_NAMES, used nowhere else), so the rest of the program is the same
    with or without it; it is written first, while the built-ins are intact,
    so it always terminates: the recursion counts its second parameter
    down."""
    r = random.Random(seed * 7919 + 17)
    if r.random() < 0.6:
        return ""
    features["chain of copies passed down"] = 1
    names = CHAIN_NAMES[:r.randint(1, 4)]
    extra = r.choice(names) if r.random() < 0.3 else None
    params = ["p", "n"] + ([extra] if extra else [])

    def value():
        return r.choice(["n", "1", '"s"', "mathadd(n, 1)", "{}", "{ n }", "[x]{ x }"])

    def stmt():
        name = r.choice(names)
        kind = r.randint(0, 7)
        if kind <= 2:
            return "%s = %s" % (name, value())
        if kind == 3:
            return "puts(%s)" % name
        if kind == 4:
            return "if(mathsub(n, %d), {}, { %s = n })" % (r.randint(0, 6), name)
        if kind == 5:
            return "if(n, {}, { %s = 0 })" % name
        if kind == 6:
            features["inner function of a chain of copies"] = 1
            return "rq = [%s]{ puts(%s) } rq(%s)" % (r.choice(names + ["x"]), r.choice(names), value())
        return name

    before = [stmt() for _ in range(r.randint(0, 4))]
    after = [stmt() for _ in range(r.randint(0, 3))]
    args = ["p", "mathsub(n, 1)"] + ([r.choice([extra, "n", "{}"])] if extra else [])
    inner = ([stmt()] if r.random() < 0.4 else []) + ["p(%s)" % ", ".join(args)]
    call = "if(n, { %s }, { %s })" % (" ".join(inner), r.choice(["0"] + names))
    body = " ".join(before + [call] + after)
    out = []
    for name in names:
        if r.random() < 0.3:
            out.append("%s = %s" % (name, r.choice(['"top"', "7"])))
    top_args = ["ring", str(r.randint(0, 40))] + (["5"] if extra else [])
    out.append("ring = [%s]{ %s }" % (", ".join(params), body))
    out.append("puts(ring(%s))" % ", ".join(top_args))
    for name in names:
        if r.random() < 0.5:
            out.append("puts(%s)" % name)
    return "\n".join(out) + "\n"


class Gen:
    def __init__(self, seed):
        self.seed = seed
        self.r = random.Random(seed)
        r = self.r
        # A built-in replaced: from a function body (when it runs), or at the
        # top level in the second half of the program.
        self.builtin_replacements = 1 if r.random() < 0.2 else 0
        self.top_builtin_replacement = r.random() < 0.2
        self.noise_left = r.choice([0, 0, 1, 1, 2, 3])
        self.features = {}
        self.make_signatures()
        self.make_names()

    # ------------------------------------------------------------ helpers
    def feat(self, name):
        """Counts a construct written (see --features)."""
        self.features[name] = self.features.get(name, 0) + 1

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    def weighted(self, options):
        """options: list of (weight, value); weight 0 entries are skipped."""
        total = sum(w for w, _ in options if w > 0)
        x = self.r.uniform(0, total)
        for w, v in options:
            if w <= 0:
                continue
            x -= w
            if x <= 0:
                return v
        return [v for w, v in options if w > 0][-1]

    def sep_stmt(self):
        return self.weighted([(6, " "), (5, "\n"), (1, "; "), (1, " ;\n"), (1, "\n\n")])

    def call_text(self, name, args):
        # Commas between arguments are optional; no argument starts with "("
        # or "=", so a blank always separates two of them.
        seps = [", "] * 6 + [",", " ", ";", " , "]
        parts = []
        for i, a in enumerate(args):
            parts.append(a)
            if i + 1 < len(args):
                parts.append(self.pick(seps))
        trail = "," if args and self.chance(0.08) else ""
        gap = " " if self.chance(0.06) else ""
        return "%s%s(%s%s)" % (name, gap, "".join(parts), trail)

    def block_text(self, stmts):
        if not stmts:
            return self.pick(["{}", "{ }", "{\n}"])
        inner = ""
        for i, s in enumerate(stmts):
            inner += s
            if i + 1 < len(stmts):
                inner += self.sep_stmt()
        return "{ " + inner + " }"

    # ------------------------------------------------------------ setup
    def make_signatures(self):
        r = self.r
        levels = self.weighted([(2, 1), (3, 2), (4, 3), (1, 4)])
        self.sigs = []
        for rank in range(levels):
            for _ in range(self.weighted([(3, 1), (3, 2), (1, 3)])):
                ident = len(self.sigs)
                ptypes = []
                has_counter = self.chance(0.7)
                if has_counter:
                    ptypes.append(("C",))
                extra = self.weighted([(3, 0), (4, 1), (3, 2), (1, 3)])
                lower = [s.id for s in self.sigs if s.rank < rank]
                for _ in range(extra):
                    options = [(5, ("D",)), (1, ("B",)), (2, ("F", "lt", None))]
                    if lower:
                        options.append((4, ("F", "lt", "LOWER")))
                    if has_counter and not any(t[0] == "F" and t[1] == "le" for t in ptypes):
                        options.append((2, ("F", "le", ident)))
                    t = self.weighted(options)
                    if t == ("F", "lt", "LOWER"):
                        t = ("F", "lt", self.pick(lower))
                    ptypes.append(t)
                self.sigs.append(Sig(ident, rank, ptypes, None))
        # Return kinds: some functions return functions (of any signature).
        for s in self.sigs:
            if self.chance(0.3):
                s.ret = self.pick(self.sigs).id

    def make_names(self):
        r = self.r
        names = FN_NAMES[:]
        r.shuffle(names)
        self.fns = []
        for s in self.sigs:
            for _ in range(self.weighted([(5, 1), (3, 2)])):
                self.fns.append(Fn(names.pop(), s))
        # Some names are only ever defined inside function bodies: bound
        # nowhere outside, they stay in the block that made them (and in
        # the copies of that function).
        self.inner_only = [f for f in self.fns if len(self.fns) >= 3 and r.random() < 0.3]
        data = DATA_NAMES[:]
        r.shuffle(data)
        self.data_names = data[: r.randint(5, 8)]
        # Root names are bound at the start; local names are first bound by
        # an assignment deeper down, so they land in blocks, branches and
        # function blocks and stay there.
        n_root = r.randint(2, len(self.data_names) - 2)
        self.root_data = self.data_names[:n_root]
        self.local_data = self.data_names[n_root:]
        # Data parameters mostly reuse data names, so parameters hide them.
        self.data_param_pool = r.sample(self.data_names, 3) + r.sample(PARAM_ONLY_DATA, 3)
        self.param_only = [p for p in self.data_param_pool if p in PARAM_ONLY_DATA]
        self.counter_pool = r.sample(COUNTER_NAMES, 2)
        self.fn_param_pool = r.sample(FN_PARAM_NAMES, 4)
        self.ghosts = r.sample(GHOST_NAMES, 2)

    # ------------------------------------------------------------ literals
    def small_int(self, cap=9):
        return str(self.r.randint(0, cap))

    def any_int(self):
        return self.weighted([
            (6, lambda: self.small_int()),
            (2, lambda: str(self.r.randint(10, 1000))),
            (2, lambda: str(self.pick(BIG_INTS))),
        ])()

    def string_lit(self):
        s = self.weighted([(8, lambda: self.pick(WORDS)), (2, lambda: self.pick(ODD_STRINGS))])()
        return '"' + s + '"'

    # ------------------------------------------------------------ plain values
    def gen_plain(self, ctx, d, cap=3):
        """A value fit for a counter: small non-negative, or not an integer."""
        options = [
            (10 if ctx.kind == "top" else 6, lambda: self.small_int(cap)),
            (1, lambda: self.string_lit()),
            (1, lambda: "{}"),
        ]
        if ctx.counter:
            options.append((4, lambda: ctx.counter))
            if ctx.guarded:
                options.append((4, lambda: "mathsub(%s, 1)" % ctx.counter))
        if d > 0:
            # Small whichever of mathadd, mathmul or puts the name holds.
            a = self.r.randint(0, 2)
            b = self.r.randint(0, 3 - a if a < 2 else 1)
            options.append((1, lambda: "%s(%d, %d)" % (self.pick(["mathadd", "mathmul"]), a, b)))
            a = self.r.randint(0, 3)
            options.append((1, lambda: "mathsub(%d, %d)" % (a, self.r.randint(0, a))))
            options.append((1, lambda: self.gen_if_value(ctx, d - 1, lambda c, dd: self.gen_plain(c, dd, cap))))
            options.append((1, lambda: self.block_text(
                self.gen_stmts(ctx.child(depth=ctx.depth + 1), d - 1, 0, 1)
                + [self.gen_plain(ctx, d - 1, cap)])))
        return self.weighted(options)()

    # ------------------------------------------------------------ function values
    def fn_candidates(self, ctx, sig_id, bound):
        """Names and parameters that yield a function fit for a position
        holding signature sig_id (None: any) of rank <= bound."""
        out = []
        for f in self.fns:
            if (sig_id is None or f.sig.id == sig_id) and f.sig.rank <= bound:
                out.append(f.name)
        if ctx.kind == "fn":
            for name, t in ctx.params:
                if t[0] == "B" and bound >= -1:
                    out.append(name)
                if t[0] != "F":
                    continue
                rel, s = t[1], t[2]
                if rel == "le":
                    if (sig_id is None or sig_id == s) and ctx.rank <= bound:
                        out.append(name)
                elif s is None:
                    if sig_id is None and ctx.rank - 1 <= bound:
                        out.append(name)
                elif (sig_id is None or sig_id == s) and self.sigs[s].rank <= bound:
                    out.append(name)
        return out

    def gen_fnval(self, ctx, sig_id, bound, d):
        cands = self.fn_candidates(ctx, sig_id, bound)

        def passed():
            name = self.pick(cands)
            self.feat("function passed as an argument")
            if ctx.kind == "fn" and any(n == name for n, t in ctx.params):
                self.feat("function parameter passed on")
            return name

        def builtin():
            self.feat("built-in passed as an argument")
            return self.pick(["puts", "mathadd", "mathmul"])

        options = [
            (10 if cands else 0, passed),
            (2, builtin),
            (2, lambda: "{}"),
            (1, lambda: self.pick([self.small_int(), self.string_lit()])),
        ]
        if sig_id is None:
            options.append((1, lambda: "mathsub"))
        makers = [f for f in self.callable_fns(ctx)
                  if f.sig.ret is not None
                  and (sig_id is None or f.sig.ret == sig_id)
                  and self.sigs[f.sig.ret].rank <= bound]
        def made():
            self.feat("returned function passed as an argument")
            return self.gen_named_call(ctx, d - 1, self.pick(makers))

        if makers and d > 0:
            options.append((5, made))
        assignable = [f for f in self.fns
                      if (sig_id is None or f.sig.id == sig_id) and f.sig.rank <= bound]
        if assignable and d > 0 and ctx.defdepth < 2:
            options.append((2, lambda: self.gen_fn_assignment(ctx, self.pick(assignable), d - 1)))
        return self.weighted(options)()

    # ------------------------------------------------------------ calls
    def callable_fns(self, ctx):
        if ctx.budget["calls"] <= 0:
            return []
        fns = [f for f in self.fns if f.sig.rank < ctx.rank]
        if ctx.kind == "top" and self.chance(0.9):
            # From the top, a name made only inside functions is unknown.
            fns = [f for f in fns if f not in self.inner_only] or fns
        return fns

    def pick_inner(self, fns):
        inner = [f for f in fns if f in self.inner_only]
        return self.pick(inner if inner and self.chance(0.7) else fns)

    def gen_args(self, ctx, sig, callee_rank, d):
        args = []
        for t in sig.ptypes:
            if t[0] == "C":
                cap = COUNTER_CAP[min(callee_rank, 3)] if ctx.kind == "top" else 3
                args.append(self.gen_plain(ctx, d, cap))
            elif t[0] == "D":
                if self.chance(0.1):
                    self.feat("argument that is an empty block")
                    args.append(self.pick(["{}", "{ }"]))
                else:
                    args.append(self.gen_any(ctx, d))
            elif t[0] == "B":
                own = [n for n, tt in ctx.param_of_type("B")] if ctx.kind == "fn" else []
                args.append(self.weighted([
                    (6, lambda: self.pick(["puts", "mathadd", "mathmul"])),
                    (2 if own else 0, lambda: self.pick(own)),
                    (1, lambda: self.small_int()),
                    (1, lambda: "{}"),
                ])())
            else:
                rel, s = t[1], t[2]
                bound = callee_rank if rel == "le" else callee_rank - 1
                args.append(self.gen_fnval(ctx, s, bound, d))
        return args

    def gen_named_call(self, ctx, d, fn=None):
        """A call of a function name allowed here (ctx budget permitting)."""
        if fn is None:
            cands = self.callable_fns(ctx)
            if not cands:
                return None
            fn = self.pick(cands)
        ctx.budget["calls"] -= 1
        if self.chance(0.07):
            # Wrong number of arguments: they are not evaluated (unless the
            # name now holds a call-free function of that arity).
            arity = len(fn.sig.ptypes)
            n = self.pick([c for c in (arity - 1, arity + 1, arity + 1, arity + 2) if c >= 0])
            self.feat("wrong argument count")
            return self.call_text(fn.name, [self.gen_any(ctx, max(d - 1, 0)) for _ in range(n)])
        args = self.gen_args(ctx, fn.sig, fn.sig.rank, max(d - 1, 0))
        if args and self.chance(0.08) and ctx.defdepth < 2:
            # The callee rebound while its own arguments are evaluated.
            positions = [i for i, t in enumerate(fn.sig.ptypes) if t[0] == "D"]
            cpos = [i for i, t in enumerate(fn.sig.ptypes) if t[0] == "C"]
            if positions:
                self.feat("callee rebound in its own arguments")
                args[self.pick(positions)] = self.gen_fn_assignment(ctx, fn, max(d - 1, 0))
            elif cpos:
                self.feat("callee rebound in its own arguments")
                args[cpos[0]] = "%s = %s" % (fn.name, self.small_int(3))
        return self.call_text(fn.name, args)

    def runners_for(self, ctx, fn):
        """(runner, position): calls allowed here that may be handed fn."""
        out = []
        for r in self.callable_fns(ctx):
            for i, t in enumerate(r.sig.ptypes):
                if t[0] != "F":
                    continue
                if t[1] == "lt" and (t[2] is None or t[2] == fn.sig.id) and fn.sig.rank < r.sig.rank:
                    out.append((r, i))
                elif t[1] == "le" and t[2] == fn.sig.id:
                    out.append((r, i))
        return out

    def gen_pass_probe(self, ctx, d):
        """A function run directly, then handed to another one: the copy
        carries the names its block holds by then, and hangs from here."""
        choices = [(f, rs) for f in self.fns for rs in [self.runners_for(ctx, f)] if rs]
        if not choices:
            return None
        in_block = ctx.kind == "top" and self.chance(0.5)
        if in_block:
            # Prefer a function that reads a name bound nowhere yet.
            reading = [(f, rs) for f, rs in choices if set(f.reads) & set(self.local_data)]
            choices = reading or choices
        fn, runners = self.pick(choices)
        runner, pos = self.pick(runners)
        stmts = []
        if in_block or self.chance(0.6):
            # Bind, here, a name the function reads: a copy made here finds it.
            own = [n for n, t in ctx.params if n]
            names = [n for n in fn.reads if n in self.data_names and n not in own] or self.local_data or self.data_names
            local = [n for n in names if n in self.local_data]
            name = self.pick(local if local and self.chance(0.8) else names)
            stmts.append("%s = %s" % (name, self.pick([self.string_lit(), self.small_int()])))
        if ctx.budget["calls"] >= 2 and fn in self.callable_fns(ctx) and self.chance(0.7):
            stmts.append(self.gen_named_call(ctx, d, fn))
        ctx.budget["calls"] -= 1
        args = self.gen_args(ctx, runner.sig, runner.sig.rank, d)
        args[pos] = fn.name
        stmts.append(self.call_text(runner.name, args))
        self.feat("function run, then handed to another")
        if in_block:
            # In a block of its own: the copy hangs from that block.
            return self.block_text(stmts)
        return self.sep_stmt().join(stmts)

    def gen_param_call(self, ctx, d):
        """A call through a parameter of the function being written."""
        if ctx.kind != "fn":
            return None
        opts = []
        if ctx.budget["calls"] > 0:
            for name, t in ctx.params:
                if t[0] == "F" and t[1] == "lt":
                    opts.append((name, t))
        bs = ctx.param_of_type("B")
        if not opts and not bs:
            return None
        if bs and (not opts or self.chance(0.3)):
            name, _ = self.pick(bs)
            return self.call_text(name, [self.gen_any(ctx, max(d - 1, 0)) for _ in range(self.r.randint(0, 3))])
        name, t = self.pick(opts)
        ctx.budget["calls"] -= 1
        s = t[2]
        if s is not None and self.chance(0.85):
            sig = self.sigs[s]
            return self.call_text(name, self.gen_args(ctx, sig, sig.rank, max(d - 1, 0)))
        # Unknown signature: only plain values, in a count that a function
        # it may hold has.
        arity = self.pick([len(f.sig.ptypes) for f in self.fns if f.sig.rank < ctx.rank] * 3 + [0, 1])
        return self.call_text(name, [self.gen_plain(ctx, max(d - 1, 0)) for _ in range(arity)])

    def gen_self_call(self, ctx, d):
        """The one same-rank call of a body: guarded, counting down."""
        fn = ctx.fn
        targets = [fn.name]
        for name, t in ctx.params:
            if t[0] == "F" and t[1] == "le":
                targets.append(name)
        target = self.pick(targets)
        self.feat("recursion" if target == fn.name else "recursion through a parameter (copies)")
        args = ["mathsub(%s, 1)" % ctx.counter]
        for (name, t) in ctx.params[1:]:
            if t[0] == "D":
                args.append(self.weighted([
                    (3, lambda: name if name else self.gen_any(ctx, d)),
                    (3, lambda: "%s(%s, %s)" % (self.pick(["mathadd", "mathmul"]), name or "1", ctx.counter)),
                    (2, lambda: self.gen_any(ctx, d)),
                ])())
            elif t[0] in ("B", "F"):
                args.append(name if self.chance(0.8) else self.gen_args(ctx, Sig(-1, fn.sig.rank, [t], None),
                                                                        fn.sig.rank, d)[0])
        # A parameter with an empty name cannot be forwarded; any value will do.
        args = [a if a else "0" for a in args]
        return self.call_text(target, args)

    # ------------------------------------------------------------ values of any kind
    def data_refs(self, ctx):
        """Names worth reading here, the likelier bound ones more often."""
        names = self.root_data * 3 + self.local_data + ctx.visible
        if ctx.kind == "fn":
            # Own parameters, and names only parameters bind: from a copy,
            # those may be found in the frame of whoever made the copy.
            names = names + [n for n, t in ctx.params if t[0] in ("D",) and n] * 3 + self.param_only
        return names

    def data_ref(self, ctx):
        """A name read here; a function's definitions remember what they read."""
        name = self.pick(self.data_refs(ctx))
        if ctx.fn is not None:
            ctx.fn.reads.append(name)
        return name

    def local_or_any(self, p_local=0.6):
        if self.local_data and self.chance(p_local):
            return self.pick(self.local_data)
        return self.pick(self.data_names)

    def gen_if_value(self, ctx, d, branch_gen):
        cond = self.gen_cond(ctx, d)
        then = self.block_text(self.gen_stmts(ctx.child(depth=ctx.depth + 1), d, 0, 1)
                               + [branch_gen(ctx.child(depth=ctx.depth + 1), d)])
        if self.chance(0.75):
            other = self.block_text(self.gen_stmts(ctx.child(depth=ctx.depth + 1), d, 0, 1)
                                    + [branch_gen(ctx.child(depth=ctx.depth + 1), d)])
            return "if(%s, %s, %s)" % (cond, then, other)
        return "if(%s, %s)" % (cond, then)

    def gen_cond(self, ctx, d):
        return self.weighted([
            (3, lambda: self.data_ref(ctx)),
            (2, lambda: self.any_int() if self.chance(0.5) else self.pick(["0", "1"])),
            (1, lambda: self.string_lit()),
            (2, lambda: self.gen_any(ctx, d)),
            (1 if ctx.counter else 0, lambda: ctx.counter),
            (1, lambda: "{ %s }" % self.gen_any(ctx, d)),
            (1, lambda: "%s = %s" % (self.local_or_any(), self.pick(["0", "1", '""', '"t"']))),
        ])()

    def gen_math(self, ctx, d):
        op = self.weighted([(4, "mathadd"), (3, "mathmul"), (4, "mathsub")])
        if op == "mathsub":
            n = self.weighted([(10, 2), (1, 1), (1, 3), (1, 0)])
        else:
            n = self.weighted([(1, 0), (2, 1), (6, 2), (2, 3)])
        args = []
        for _ in range(n):
            args.append(self.weighted([
                (4, lambda: self.any_int()),
                (3, lambda: self.data_ref(ctx)),
                (2 if ctx.counter else 0, lambda: ctx.counter),
                (2, lambda: self.gen_any(ctx, d)),
                (1, lambda: self.string_lit()),
            ])())
        return self.call_text(op, args)

    def gen_any(self, ctx, d):
        """A value of any kind (never fed to a counter)."""
        options = [
            (6, lambda: self.any_int()),
            (3, lambda: self.string_lit()),
            (7, lambda: self.data_ref(ctx)),
            (0.3, lambda: self.pick(self.ghosts)),
            (0.7, lambda: self.pick([f.name for f in self.fns])),
            (0.3, lambda: self.pick(["puts", "mathadd", "mathsub", "mathmul", "if"])),
            (0.8, lambda: "{}"),
        ]
        if ctx.counter:
            options.append((4, lambda: ctx.counter))
        if ctx.kind == "fn":
            fparams = [n for n, t in ctx.params if t[0] in ("F", "B")]
            if fparams:
                options.append((1, lambda: self.pick(fparams)))
        if d > 0:
            dd = d - 1
            options += [
                (6, lambda: self.gen_math(ctx, dd)),
                (1.5, lambda: self.call_text("puts", [self.gen_any(ctx, dd) for _ in range(self.r.randint(0, 2))])),
                (2, lambda: self.gen_if_value(ctx, dd, self.gen_any)),
                (1.5, lambda: self.block_text(self.gen_stmts(ctx.child(depth=ctx.depth + 1), dd, 0, 2)
                                              + [self.gen_any(ctx, dd)])),
                (1.5, lambda: "%s = %s" % (self.pick(self.data_names), self.gen_rhs(ctx, dd))),
                (0.3, lambda: self.gen_fn_value_error()),
            ]
            if self.callable_fns(ctx):
                options.append((9, lambda: self.gen_named_call(ctx, dd) or "0"))
            if ctx.kind == "fn":
                options.append((3, lambda: self.gen_param_call(ctx, dd) or "1"))
            options.append((0.3, lambda: self.call_text(self.pick(self.ghosts), [self.small_int()])))
            if ctx.defdepth < 2:
                options.append((0.7, lambda: self.gen_fn_assignment(ctx, self.pick(self.fns), dd)))
        return self.weighted(options)()

    def gen_fn_value_error(self):
        # A definition written where a value is expected.
        return self.pick(["[ ]{ }", "[a]{ a }", "[x, y]{ mathadd(x, y) }"])

    def gen_rhs(self, ctx, d):
        """The right-hand side of an assignment to a data name: bound as
        written, never evaluated, so anything but a definition goes."""
        return self.weighted([
            (5, lambda: self.small_int()),
            (4, lambda: self.string_lit()),
            (2, lambda: self.pick(self.data_refs(ctx) + self.ghosts)),
            (2, lambda: self.dead_call(d)),
            (2, lambda: self.dead_block(d)),
            (1, lambda: "%s = %s" % (self.pick(self.data_names), self.pick(['"chain"', "3", "0", "{}"]))),
            (1, lambda: "%s = %s" % (self.pick(self.data_names), self.dead_def())),
            (1, lambda: str(self.pick(BIG_INTS)) if self.chance(0.3) else "0"),
        ])()

    def dead_call(self, d):
        name = self.pick([f.name for f in self.fns] + ["mathadd", "mathsub", "puts", "if"] + self.ghosts)
        args = [self.weighted([(3, lambda: self.any_int()), (2, lambda: self.pick(self.data_names)),
                               (1, lambda: self.string_lit()), (1, lambda: "{}"),
                               (1 if d > 0 else 0, lambda: self.dead_call(d - 1))])()
                for _ in range(self.r.randint(0, 3))]
        return self.call_text(name, args)

    def dead_block(self, d):
        stmts = []
        for _ in range(self.r.randint(0, 2)):
            stmts.append(self.weighted([
                (2, lambda: self.dead_call(d)),
                (2, lambda: "%s = %s" % (self.pick(self.data_names), self.small_int())),
                (1, lambda: self.string_lit()),
                (1 if d > 0 else 0, lambda: self.dead_block(d - 1)),
            ])())
        return self.block_text(stmts)

    def dead_def(self):
        return "[%s]{ %s }" % (", ".join(self.r.sample(PARAM_ONLY_DATA, self.r.randint(0, 2))),
                               self.pick(["1", '"d"', "a", "puts(a)", ""]))

    # ------------------------------------------------------------ definitions
    def param_names_for(self, sig):
        names = []
        used_f = []
        used_b = []
        for t in sig.ptypes:
            if t[0] == "C":
                names.append(self.pick(self.counter_pool))
            elif t[0] == "D":
                prev = [n for n, tt in zip(names, sig.ptypes) if tt[0] == "D"]
                x = self.r.random()
                if prev and x < 0.08:
                    self.feat("duplicate parameter name")
                    names.append(self.pick(prev))      # duplicate: the later wins
                elif x < 0.13:
                    self.feat("empty parameter name")
                    names.append("")                   # unreachable parameter
                else:
                    names.append(self.pick(self.data_param_pool))
            elif t[0] == "B":
                free = [b for b in BUILTIN_PARAM_NAMES if b not in used_b]
                b = self.pick(free) if free else None
                if b is None:
                    # Out of built-in names: a plain data name (never called).
                    names.append(self.pick(PARAM_ONLY_DATA))
                    continue
                used_b.append(b)
                names.append(b)
            else:
                free = [f for f in self.fn_param_pool if f not in used_f]
                f = self.pick(free)
                used_f.append(f)
                names.append(f)
        return names

    def param_list_text(self, names):
        if not names:
            return self.pick(["[ ]", "[]", "[  ]"])
        seps = [", ", ",", " , ", ",\n"]
        out = "["
        if self.chance(0.3):
            out += " "
        for i, n in enumerate(names):
            out += n
            if i + 1 < len(names):
                out += self.pick(seps)
        if not names[-1]:
            out += ","          # the last piece, when empty, is dropped
        elif self.chance(0.05):
            out += ","          # so a trailing comma adds no parameter
        if self.chance(0.3):
            out += " "
        return out + "]"

    def gen_def(self, fn, outer, d):
        """A definition of fn's signature, written inside `outer`."""
        sig = fn.sig
        pnames = self.param_names_for(sig)
        ptext = self.param_list_text(pnames)
        ptypes = list(sig.ptypes)
        while len(ptypes) < len(pnames):
            ptypes.append(("D",))
        params = []
        for n, t in zip(pnames, ptypes):
            params.append((n, t))
        # Duplicate names: only the last parameter of a name is seen.
        seen = {}
        for idx, (n, t) in enumerate(params):
            seen[n] = idx
        effective = [(n, t) if seen[n] == idx else ("", ("D",)) for idx, (n, t) in enumerate(params)]
        # Functions defined inside another function see its data names.
        visible = list(outer.visible)
        if outer.kind == "fn":
            visible += [n for n, t in outer.params if t[0] in ("C", "D") and n]
        ctx = Ctx("fn", fn=fn, params=effective, visible=visible, rank=sig.rank)
        ctx.defdepth = outer.defdepth + 1
        ctx.budget = {"calls": 2, "self": 1 if sig.has_counter and ctx.counter else 0}
        body = self.gen_body(ctx, d)
        return "%s%s" % (ptext, self.block_text(body))

    def gen_callfree_def(self, ret_any, arity=None):
        """A function whose body makes no call."""
        self.feat("call-free function bound")
        if arity is None:
            arity = self.weighted([(2, 0), (3, 1), (3, 2), (1, 3)])
        names = self.r.sample(PARAM_ONLY_DATA, arity)
        body = []
        for _ in range(self.r.randint(0, 2)):
            body.append(self.weighted([
                (2, lambda: "%s = %s" % (self.pick(self.data_names), self.pick(['"cf"', "2", "{}"]))),
                (1, lambda: self.string_lit()),
                (1, lambda: "{ %s }" % self.small_int()),
            ])())
        if ret_any and names and self.chance(0.5):
            body.append(self.pick(names))
        else:
            body.append(self.pick([self.string_lit(), self.small_int(5), '"replaced"']))
        return "%s%s" % (self.param_list_text(names), self.block_text(body))

    def gen_fn_assignment(self, ctx, fn, d):
        """fn = a definition of its signature (or rarely data / call-free)."""
        x = self.r.random()
        if ctx.fn is fn:
            self.feat("function rebinds itself while running")
        if x < 0.1:
            self.feat("function name bound to data")
            rhs = self.pick([self.small_int(), self.string_lit(), "{}", self.dead_call(1)])
        elif x < 0.2:
            rhs = self.gen_callfree_def(fn.sig.ret is None)
        else:
            rhs = self.gen_def(fn, ctx, min(d, 2))
        return "%s%s=%s%s" % (fn.name, self.pick([" ", "", " "]), self.pick([" ", "", " "]), rhs)

    def gen_body(self, ctx, d):
        r = self.r
        stmts = []
        n_pre = self.weighted([(2, 0), (4, 1), (3, 2), (1, 3)])
        stmts += self.gen_stmts(ctx, d, n_pre, n_pre)
        if any(t[0] in ("F", "B") and t[1:2] != ("le",) for n, t in ctx.params) and self.chance(0.7):
            # A function handed in is mostly also run.
            call = self.gen_param_call(ctx, max(d - 1, 0))
            if call:
                stmts.insert(self.r.randint(0, len(stmts)), call)
        recursion_last = False
        if ctx.budget["self"] and self.chance(0.8):
            recursion_last = self.chance(0.5)
            stmts.append(self.gen_recursion(ctx, d, recursion_last))
        if not recursion_last:
            n_post = self.weighted([(3, 0), (3, 1), (1, 2)])
            stmts += self.gen_stmts(ctx, d, n_post, n_post)
            stmts.append(self.gen_return(ctx, d))
        return stmts

    def gen_return(self, ctx, d):
        sig = ctx.fn.sig
        if sig.ret is None:
            return self.weighted([
                (5, lambda: self.gen_any(ctx, d)),
                (2, lambda: self.data_ref(ctx)),
                (1, lambda: "puts(%s)" % self.gen_any(ctx, max(d - 1, 0))),
            ])()
        target = self.sigs[sig.ret]
        names = [f for f in self.fns if f.sig.id == target.id]
        if names and self.chance(0.55) and ctx.defdepth < 3:
            # A function made here and handed out: it outlives this call.
            f = self.pick_inner(names)
            self.feat("function made inside a function and returned")
            return "%s %s" % (self.gen_fn_assignment_strict(ctx, f, max(d - 1, 0)), f.name)
        return self.gen_fnval(ctx, target.id, INF, max(d - 1, 0))

    def gen_fn_assignment_strict(self, ctx, fn, d):
        return "%s = %s" % (fn.name, self.gen_def(fn, ctx, d))

    def gen_recursion(self, ctx, d, is_last):
        """if(counter, { ... one same-rank call ... }, { base })"""
        ctx.budget["self"] = 0
        n = ctx.counter
        inner = ctx.child(guarded=True, depth=ctx.depth + 1)
        pre = self.gen_stmts(inner, max(d - 1, 0), 0, 2)
        if self.chance(0.4):
            # Names read before and after the inner call: an inner activation
            # may bind them in this function's block meanwhile.
            self.feat("name read around a recursive call")
            probe = self.data_ref(ctx)
            pre.append("puts(%s, %s)" % (self.string_lit(), probe))
        call = self.gen_self_call(inner, max(d - 1, 0))
        if self.chance(0.3) and not is_last:
            call = "puts(%s, %s)" % (self.string_lit(), call)
        post = self.gen_stmts(inner, max(d - 1, 0), 0, 1)
        if self.chance(0.3) and not is_last:
            post.append("puts(%s, %s)" % (self.string_lit(), self.data_ref(ctx)))
        then = pre + [call] + ([] if is_last else post)
        base_ctx = ctx.child(depth=ctx.depth + 1)
        base = self.gen_stmts(base_ctx, max(d - 1, 0), 0, 2)
        if self.chance(0.15) and ctx.defdepth < 3:
            # Rebound at the bottom of its own recursion.
            self.feat("function rebinds itself at the bottom of its recursion")
            base.append(self.gen_fn_assignment(base_ctx, ctx.fn, 1))
        if is_last:
            base.append(self.gen_return(base_ctx, max(d - 1, 0)))
        else:
            base.append(self.pick([self.string_lit(), self.small_int(), n]))
        if not base and self.chance(0.2):
            return "if(%s, %s)" % (n, self.block_text(then))
        return "if(%s, %s, %s)" % (n, self.block_text(then), self.block_text(base))

    # ------------------------------------------------------------ statements
    def gen_stmts(self, ctx, d, lo, hi):
        return [self.gen_stmt(ctx, d) for _ in range(self.r.randint(lo, hi))]

    def gen_puts(self, ctx, d):
        args = [self.gen_any(ctx, d) for _ in range(self.weighted([(1, 0), (6, 1), (4, 2), (2, 3)]))]
        if self.chance(0.4):
            args.insert(0, self.string_lit())
        return self.call_text("puts", args)

    def gen_data_assignment(self, ctx, d):
        names = self.data_names + self.local_data
        if ctx.kind == "fn":
            names += [n for n, t in ctx.params if t[0] == "D" and n] * 2
        return "%s%s=%s%s" % (self.pick(names), self.pick([" ", ""]), self.pick([" ", ""]), self.gen_rhs(ctx, d))

    def gen_builtin_replacement(self, ctx):
        self.builtin_replacements -= 1
        target = self.weighted([(4, "mathadd"), (3, "mathmul"), (2, "mathsub"), (1, "if"), (1, "puts")])
        self.feat("built-in %s replaced %s" % (target, "at the top" if ctx.kind == "top" else "from a function"))
        if target in ("mathadd", "mathmul"):
            rhs = self.weighted([(3, lambda: self.gen_callfree_def(True, 2)),
                                 (2, lambda: self.gen_callfree_def(True)),
                                 (1, lambda: self.pick(['"gone"', "5", "{}"]))])()
        elif target == "mathsub":
            rhs = self.weighted([
                (3, lambda: "[%s]{ %s }" % (", ".join(self.r.sample(PARAM_ONLY_DATA, 2)), self.pick(["0", '""', "{}"]))),
                (2, lambda: self.gen_callfree_def(True, self.pick([0, 1, 3]))),
                (1, lambda: self.pick(['"gone"', "7", "{}"])),
            ])()
        elif target == "if":
            rhs = self.weighted([(2, lambda: self.gen_callfree_def(True, self.pick([1, 4]))),
                                 (1, lambda: self.pick(["3", '"no"', "{}"]))])()
        else:
            rhs = self.weighted([(2, lambda: self.gen_callfree_def(True, 1)),
                                 (1, lambda: self.pick(["1", '"quiet"']))])()
        return "%s = %s" % (target, rhs)

    def gen_error_stmt(self, ctx, d):
        self.feat("error statement")
        data = self.pick(self.data_names)
        options = [
            (2, lambda: "puts(mathsub(%s))" % self.gen_any(ctx, d)),
            (2, lambda: "puts(mathsub(%s, %s))" % (self.string_lit(), self.gen_any(ctx, d))),
            (1, lambda: "mathsub(%s, %s, %s)" % (self.small_int(), self.small_int(), self.small_int())),
            (2, lambda: "if(%s)" % self.gen_any(ctx, d)),
            (1, lambda: "if(1, %s)" % self.pick([data, "2", "x"])),
            (1, lambda: "if(%s, { 1 }, 3)" % self.small_int(1)),
            (1, lambda: "puts(if(%s, { 1 }, { 2 }, { 3 }))" % self.small_int(1)),
            (2, lambda: "puts(%s)" % self.pick(self.ghosts)),
            (2, lambda: self.call_text(self.pick(self.ghosts), [self.gen_any(ctx, d)])),
            (1, lambda: self.gen_fn_value_error()),
            (1, lambda: "puts(%s)" % self.gen_fn_value_error()),
            (2, lambda: "mathadd(%s, %s)" % (self.string_lit(), self.gen_any(ctx, d))),
        ]
        if ctx.kind == "top":
            # Calling a data name: only where no parameter can answer to it.
            options.append((3, lambda: "%s()" % self.pick(self.data_names)))
            options.append((2, lambda: "%s = %s %s(%s)" % (data, self.pick(["5", '"text"', "{ 1 }", "f()", "y"]),
                                                           data, self.small_int())))
        return self.weighted(options)()

    def gen_noise(self):
        self.noise_left -= 1
        self.feat("syntax error statement")
        return self.pick([
            ")", ",", "]", "x = ;", "puts(1 $ 2)", "puts(\"a\" ( \"b\")", "puts(1, ])",
            "puts(2147483648)", "puts(99999999999, 1)", "e = [a] e()", "puts(_)",
            "puts(mathadd(1, 2) - 3)", "[a, b]", "puts(f(1) = 3)", "puts(\"x\") )",
        ])

    def gen_block_stmt(self, ctx, d):
        self.feat("nested block")
        inner = ctx.child(depth=ctx.depth + 1)
        stmts = self.gen_stmts(inner, d, 1, 3)
        if self.chance(0.4):
            # A name bound inside stays inside; an existing one changes outside.
            name = self.local_or_any()
            stmts.insert(0, "%s = %s" % (name, self.pick([self.string_lit(), self.small_int()])))
            stmts.append("puts(%s, %s)" % (self.string_lit(), name))
        return self.block_text(stmts)

    def gen_if_stmt(self, ctx, d):
        cond = self.gen_cond(ctx, d)
        inner = ctx.child(depth=ctx.depth + 1)
        then = self.block_text(self.gen_stmts(inner, d, 0, 2))
        if self.chance(0.6):
            return "if(%s, %s, %s)" % (cond, then, self.block_text(self.gen_stmts(inner, d, 0, 2)))
        return "if(%s, %s)" % (cond, then)

    def gen_persistence_probe(self, ctx):
        self.feat("name probed then bound (persistence)")
        name = self.local_or_any(0.7)
        value = self.pick([self.string_lit(), self.small_int(), "{ 1 }"])
        return "if(%s, { puts(%s, %s) }, { puts(%s) }) %s = %s" % (
            name, self.string_lit(), name, self.string_lit(), name, value)

    def gen_param_probe(self, ctx):
        """Reads a parameter, then assigns it: if it held nothing, the name is
        bound in the block and hides the parameter from then on."""
        self.feat("parameter read then assigned")
        name = self.pick([n for n, t in ctx.params if t[0] == "D" and n])
        return "puts(%s, %s) %s = %s" % (self.string_lit(), name, name,
                                         self.pick([self.string_lit(), self.small_int(), "{ 2 }"]))

    def gen_stmt(self, ctx, d):
        dd = max(d - 1, 0)
        options = [
            (8, lambda: self.gen_puts(ctx, dd)),
            (4, lambda: self.gen_data_assignment(ctx, dd)),
            (2, lambda: self.gen_persistence_probe(ctx)),
            (1.2, lambda: self.gen_error_stmt(ctx, dd)),
        ]
        if self.callable_fns(ctx):
            options.append((6, lambda: self.gen_named_call(ctx, dd) or "1"))
            options.append((2 if ctx.kind == "top" else 1, lambda: self.gen_pass_probe(ctx, dd) or "4"))
            options.append((3, lambda: "puts(%s)" % (self.gen_named_call(ctx, dd) or "2")))
        if ctx.kind == "fn":
            options.append((3, lambda: self.gen_param_call(ctx, dd) or "3"))
            if any(t[0] == "D" and n for n, t in ctx.params):
                options.append((2, lambda: self.gen_param_probe(ctx)))
            if ctx.defdepth < 3:
                options.append((2, lambda: self.gen_fn_assignment(ctx, ctx.fn, dd)))
                options.append((3, lambda: self.gen_inner_def(ctx, dd)))
            if ctx.budget["self"] and ctx.counter:
                options.append((3, lambda: self.gen_recursion(ctx, dd, False)))
            options.append((1, lambda: self.pick([")", ",", "x = ;"])))
        if ctx.defdepth < 3:
            options.append((2, lambda: self.gen_fn_assignment(ctx, self.pick(self.fns), dd)))
        if d > 0 and ctx.depth < 3:
            options.append((3, lambda: self.gen_block_stmt(ctx, dd)))
            options.append((3, lambda: self.gen_if_stmt(ctx, dd)))
        if self.builtin_replacements > 0 and ctx.defdepth < 3:
            options.append((1, lambda: self.gen_builtin_replacement(ctx)))
        return self.weighted(options)()

    def gen_inner_def(self, ctx, d):
        """A function defined in this body; called here when its rank allows,
        otherwise kept for later (it stays bound in this block)."""
        f = self.pick_inner(self.fns)
        text = "%s = %s" % (f.name, self.gen_def(f, ctx, min(d, 2)))
        self.feat("function defined inside a function")
        if f in self.inner_only:
            self.feat("function defined inside a function, bound in its block")
        if f.sig.rank < ctx.rank and ctx.budget["calls"] > 0 and self.chance(0.7):
            self.feat("function defined inside a function, called there")
            text += self.sep_stmt() + self.gen_named_call(ctx, d, f)
        return text

    # ------------------------------------------------------------ the program
    def gen_top_stmt(self, ctx):
        d = self.weighted([(2, 1), (4, 2), (3, 3)])
        options = [
            (10, lambda: "puts(%s)" % (self.gen_named_call(ctx, d) or "0")),
            (6, lambda: self.gen_named_call(ctx, d) or "0"),
            (5, lambda: self.gen_stmt(ctx, d)),
            (2, lambda: self.gen_text_forms(ctx)),
            (1, lambda: self.gen_arith_print(ctx)),
        ]
        if self.noise_left > 0:
            options.append((1, lambda: self.gen_noise()))
        return self.weighted(options)()

    def gen_text_forms(self, ctx):
        self.feat("text forms printed")
        things = []
        for _ in range(self.r.randint(1, 3)):
            things.append(self.weighted([
                (3, lambda: self.pick([f.name for f in self.fns])),
                (3, lambda: self.pick(self.data_names)),
                (1, lambda: self.pick(["puts", "mathadd", "if"])),
                (1, lambda: "%s = %s" % (self.pick(self.data_names), self.dead_block(1))),
                (1, lambda: "{ %s }" % self.gen_any(ctx, 1)),
            ])())
        return self.call_text("puts", things)

    def gen_arith_print(self, ctx):
        self.feat("wrap-around arithmetic")
        big = self.pick(BIG_INTS)
        return self.pick([
            "puts(mathadd(%d, %d))" % (big, self.r.randint(0, 3)),
            "puts(mathsub(0, %d))" % big,
            "puts(mathsub(mathsub(0, %d), %d))" % (big, self.r.randint(1, 3)),
            "puts(mathmul(%d, %d))" % (big, self.pick([2, 3, -0 + 65536, 46341])),
            "puts(mathmul(mathsub(0, 1), %d))" % big,
        ])

    def gen_tail(self):
        self.feat("broken end of text")
        return self.pick([
            'puts("unterminated',
            'puts(1, 2',
            'puts(puts(3)',
            'x =',
            '%s = [a, b' % self.pick([f.name for f in self.fns]),
            '} puts("never read") ( "',
            '"open string\nstill open',
            'puts("a", [n]',
            '{ puts("a block closed by the end of the text")',
            'puts("before a zero byte")\0puts("after it")',
        ])

    def statements(self):
        """The program's top-level statements, in order."""
        r = self.r
        top = Ctx("top")
        stmts = []
        # Most data names start out bound in the root, mostly to numbers.
        for name in self.root_data:
            if self.chance(0.9):
                stmts.append("%s = %s" % (name, self.weighted([
                    (6, lambda: self.any_int()), (3, lambda: self.string_lit()),
                    (1, lambda: self.gen_rhs(top, 1))])()))
        episodes = [self.gen_top_stmt for _ in range(r.randint(10, 24))]
        defs = []
        for f in self.fns:
            if f not in self.inner_only and self.chance(0.95):
                defs.append(f)
        # Definitions mostly come first, some after a use, some twice.
        body = []
        for f in defs:
            pos = 0 if self.chance(0.7) else r.randint(0, len(episodes))
            body.append((pos, r.random(), ("def", f)))
            if self.chance(0.12):
                body.append((r.randint(0, len(episodes)), r.random(), ("def", f)))
        for i, e in enumerate(episodes):
            body.append((i, 1 + r.random(), ("ep", e)))
        if self.top_builtin_replacement:
            body.append((r.randint(len(episodes) // 2, len(episodes)), 1.5, ("replace", None)))
        body.sort(key=lambda item: (item[0], item[1]))
        for _, _, (kind, what) in body:
            if kind == "def":
                stmts.append("%s = %s" % (what.name, self.gen_def(what, top, self.weighted([(1, 1), (3, 2), (2, 3)]))))
            elif kind == "replace":
                self.builtin_replacements += 1
                stmts.append(self.gen_builtin_replacement(top))
            else:
                stmts.append(what(top))
        # The last statement's value is printed by velk itself.
        stmts.append(self.weighted([
            (3, lambda: self.gen_any(top, 2)),
            (2, lambda: self.gen_named_call(top, 2) or "0"),
            (1, lambda: self.pick([f.name for f in self.fns])),
            (1, lambda: self.string_lit()),
        ])())
        if self.chance(0.07):
            stmts.append(self.gen_tail())
        return stmts

    def program(self):
        stmts = self.statements()
        out = chain_prelude(self.seed, self.features)
        for i, s in enumerate(stmts):
            out += s
            out += "\n" if self.chance(0.85) else self.pick([" ", "; "])
        if self.chance(0.03):
            self.feat("carriage returns")
            out = out.replace("\n", "\r\n")
        return out


def program_bytes(seed):
    return Gen(seed).program().encode("latin-1")


def feature_table(first, count):
    """How many of the programs use each construct, and how often."""
    programs = {}
    total = {}
    for seed in range(first, first + count):
        g = Gen(seed)
        g.program()
        for name, n in g.features.items():
            programs[name] = programs.get(name, 0) + 1
            total[name] = total.get(name, 0) + n
    width = max(len(n) for n in programs)
    lines = ["%-*s  %5s  %6s" % (width, "construct", "progs", "times")]
    for name in sorted(programs, key=lambda n: -programs[n]):
        lines.append("%-*s  %4d%%  %6d" % (width, name, 100 * programs[name] // count, total[name]))
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    global program_bytes
    if args and args[0] == "--tail":
        # The programs of tail_programs.py instead, dense in tail calls.
        import tail_programs
        program_bytes = tail_programs.program_bytes
        args = args[1:]
    if len(args) == 1 and args[0].isdigit():
        sys.stdout.buffer.write(program_bytes(int(args[0])))
        return 0
    if len(args) == 4 and args[0] == "--batch" and args[1].isdigit() and args[2].isdigit():
        # --batch FIRST COUNT DIR: writes DIR/SEED.vlk for COUNT seeds.
        first, count, directory = int(args[1]), int(args[2]), args[3]
        for seed in range(first, first + count):
            with open("%s/%d.vlk" % (directory, seed), "wb") as out:
                out.write(program_bytes(seed))
        return 0
    if len(args) == 3 and args[0] == "--features" and args[1].isdigit() and args[2].isdigit():
        # --features FIRST COUNT: which constructs those programs contain.
        sys.stdout.write(feature_table(int(args[1]), int(args[2])))
        return 0
    sys.stderr.write("usage: generate.py [--tail] SEED\n"
                     "       generate.py [--tail] --batch FIRST COUNT DIR\n"
                     "       generate.py --features FIRST COUNT\n")
    return 2


if __name__ == "__main__":
    sys.exit(main())
