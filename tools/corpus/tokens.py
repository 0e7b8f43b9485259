# tools/corpus/tokens.py: programs made of tokens: calls with and without refinements, operators,
# parens, set-words, conditionals and counted loops, words rebound to other natives or operators,
# blocks changed in place while they run, exits, errors and a recursion into the frame limit.
#
# The loops and recursions the prelude makes end soon, whatever the tokens rebind: f stops past 12
# and the while loop counts with natives no token rebinds. A block the tokens store in a word and
# then run from itself (`a: [try a ...]`) would recurse into the frame limit and, run again at each
# level as the tries return (`repeat n 2 a`), take time exponential in the depth: programs that
# store a block literal in a, b, c or n are not made (`code` is the block the tokens change).

# The words tokens rebind, put back after each program by the harness (cr-restore).
REBOUND = "either if unless loop repeat while + - * <"

PRELUDE = """a: 1 b: 2 c: 0 n: 3 dd: 0
f: func [x] [either any [x < 2 x > 12] [x] [(f x - 1) + (f x - 2)]]
g: func [x /twice /local y] [y: x if twice [y: y * 2] return y + 1]
h: does [a: a + 1 exit]
deep: func [k] [dd: dd + 1 deep k + 1]
code: copy [a: a + 1 b: b * 2]
self-mod: func [] [poke code 2 'b do code]
p: func [x] [cr-probe x]
o: make object! [x: 1 on-change*: func [w old new] [dd: add dd 1]]
"""

SHOWN = "a b c n dd code"

TOKENS = [
    "a", "b", "c", "n", "a:", "b:", "c:", "n:", "0", "1", "2", "-1", "2147483647", "-2147483648",
    "+", "-", "*", "<", "=", "/", "//", "f", "g", "g/twice", "h", "either", "if", "unless",
    "[", "]", "(", ")", "return", "exit", "break", "continue", "throw 'x", "catch", "try",
    "loop 2", "repeat n 2", "while [lesser? c 3] [c: add c 1]", "do code", "self-mod", "deep 0",
    "append code [c: c + 1]", "clear code", "insert code [a]", "reverse code", "bind code self",
    "set 'either :if", "set 'if :unless", "set '+ :-", "set '< :*", "set 'a :+", "f: :g",
    "g: func [x] [x - 1]", "either: func [c t f] [t]", "'a", ":a", "none", "true", "false",
    "\"s\"", "[1 2]", "reduce", "compose", "do", "quote", "x/y", "f 10", "(f n)", "n - 1",
    "either a < 2 [a] [b]", "if c = 0 [n]", "unless: :if", "a: b * 3 - c", "[a]",
]

# Tokens that sample the stacks where they stand, and other roads into a call.
EXTRA = [
    "cr-probe", "(cr-probe)", "p a", "p n - 1", "g/twice cr-probe", "apply :g [n]",
    "apply :g [n true]", "do [cr-probe]", "either a < 2 [cr-probe] [cr-probe]",
    "loop 2 [cr-probe]", "cr-probe + 1",
]

# Inputs a fuzzer kept, as the tokens they stood for.
KEPT = [
    "f g/twice 2 1 + ( reduce [ a ] ) [ 1 2 ]",
    "either a < 2 [a] [b] clear code do code",
    "try [ 1 / 0 ] catch [ throw 'x ] g 2 break continue",
    "loop 2 [ return exit ] repeat n 2 [ break ] h h deep 0",
    "set 'either :if either a < 2 [a] [b] set '+ :- a: b * 3 - c",
]

ALL = TOKENS + EXTRA


def balanced(tokens):
    """The text of the tokens with brackets and parens nested: a closer with nothing of its kind
    open on top is left out, and those left open are closed at the end."""
    out, open_ = [], []
    for t in tokens:
        if t in ("]", ")"):
            want = "[" if t == "]" else "("
            if not open_ or open_[-1] != want:
                continue
            open_.pop()
        elif t in ("[", "("):
            open_.append(t)
        out.append(t)
    out.extend("]" if o == "[" else ")" for o in reversed(open_))
    return " ".join(out)


def stores_block(tokens):
    """Whether the tokens store a block literal in one of the prelude's words, directly or through
    other set-words and parens (`b: a: [`, `a: ([`)."""
    for i, t in enumerate(tokens):
        if t not in ("a:", "b:", "c:", "n:"):
            continue
        k = i + 1
        while k < len(tokens) and (tokens[k] == "(" or (len(tokens[k]) > 1 and tokens[k].endswith(":"))):
            k += 1
        if k < len(tokens) and tokens[k] == "[":
            return True
    return False


NUMBERS = ["a", "b", "c", "n", "0", "1", "2", "-1", "7", "dd", "o/x", "1.5", "2147483647"]
OPS = ["+", "-", "*", "//", "+", "-"]
COMPARE = ["<", "=", ">", "<>", "<=", ">="]


def number(rng, depth):
    """An expression that gives a number, mostly: the roads past argument gathering are taken."""
    if depth > 3 or rng.below(3) == 0:
        return rng.pick(NUMBERS)
    d = depth + 1
    e = lambda: number(rng, d)
    forms = [
        lambda: "%s %s %s" % (e(), rng.pick(OPS), rng.pick(NUMBERS)),
        lambda: "%s %s %s" % (rng.pick(NUMBERS), rng.pick(OPS), rng.pick(NUMBERS)),
        lambda: "%s %s" % (rng.pick(["a:", "b:", "c:", "n:", "o/x:"]), e()),
        lambda: "(f %s)" % rng.pick(["n", "a", "b + 3", "10"]), lambda: "g %s" % e(),
        lambda: "g/twice %s" % e(), lambda: "add %s %s" % (e(), e()), lambda: "(%s)" % e(),
        lambda: "either %s [%s] [%s]" % (condition(rng, d), e(), e()), lambda: "p %s" % e(),
        lambda: "apply :g [%s]" % e(), lambda: "apply :g [%s true]" % e(),
        lambda: "do [%s %s]" % (statements(rng, d), e()), lambda: "cr-probe",
        lambda: "any [%s %s]" % (e(), e()), lambda: "(func [x] [%s x]) %s" % (statements(rng, d), e()),
        lambda: "first reduce [%s %s]" % (e(), e()), lambda: "length? code",
        lambda: "%s / %s" % (e(), rng.pick(["2", "0", "c", "1.5"])),
    ]
    return rng.pick(forms)()


def condition(rng, depth):
    d = depth + 1
    forms = [
        lambda: "%s %s %s" % (number(rng, d), rng.pick(COMPARE), rng.pick(NUMBERS)),
        lambda: "odd? %s" % number(rng, d), lambda: "true", lambda: "false",
        lambda: "not %s" % condition(rng, d), lambda: "(%s %s)" % (statements(rng, d), condition(rng, d)),
    ]
    return rng.pick(forms)()


def statement(rng, depth):
    if depth > 3:
        return number(rng, depth)
    d = depth + 1
    b = lambda: statements(rng, d)
    c = lambda: condition(rng, d)
    forms = [
        lambda: number(rng, d), lambda: number(rng, d), lambda: number(rng, d),
        lambda: "if %s [%s]" % (c(), b()), lambda: "unless %s [%s]" % (c(), b()),
        lambda: "either %s [%s] [%s]" % (c(), b(), b()), lambda: "loop 2 [%s]" % b(),
        lambda: "repeat i 3 [%s]" % b(), lambda: "while [lesser? dd 6] [dd: add dd 1 %s]" % b(),
        lambda: "foreach w [1 2] [%s]" % b(), lambda: "case [%s [%s] true [%s]]" % (c(), b(), b()),
        lambda: "try [%s]" % b(), lambda: "catch [%s]" % b(), lambda: "(%s)" % b(),
        lambda: rng.pick(["break", "continue", "exit", "return %s" % number(rng, d),
                          "throw %s" % number(rng, d), "h", "self-mod", "set 'if :unless",
                          "set '+ :-", "append code [c: c + 1]", "clear code", "f: :g",
                          "either: func [c t f] [t]", "loop 1 [break/return %s]" % number(rng, d),
                          "deep 0" if depth == 0 else "h"]),
    ]
    return rng.pick(forms)()


def statements(rng, depth):
    return " ".join(statement(rng, depth) for _ in range(1 + rng.below(3)))


def make(rng, count):
    """`count` programs, half of tokens, half of expressions: (id, body text, traced?)."""
    programs = [("tok-kept-%d" % i, text, i % 2 == 1) for i, text in enumerate(KEPT)]
    while len(programs) < count:
        if rng.below(2):
            programs.append(("expr-%d" % len(programs), statements(rng, 0), rng.below(8) == 0))
            continue
        size = 1 + rng.below(rng.pick([8, 24, 48, 96]))
        tokens = [rng.pick(ALL) for _ in range(size)]
        if stores_block(tokens):
            continue
        # a traced program with `deep 0` calls the tracer some 60,000 times: few are traced
        traced = rng.below(8) == 0 and "deep 0" not in tokens
        programs.append(("tok-%d" % len(programs), balanced(tokens), traced))
    return programs
