# tools/corpus/parse_programs.py: random parse rules over random inputs.
#
# The bytes choose an input (a string, file, tag, binary, block or paren) and four rule blocks made
# of every keyword of the dialect, repetition counts and ranges, literals, datatypes, sub-rules that
# call each other (recursion included) and parens that edit the input or the rules while they run,
# call parse again, raise errors or leave by break, return and throw. Rules that may rightly loop
# for ever (while over a rule that consumes nothing, any over an insert that grows the input as it
# advances) only run under a trace callback that stops parsing after a fixed number of events, or
# once the input has grown past a few thousand items. The callback keeps the first events.
import os

from runner import ROOT

KEPT = os.path.join(ROOT, "tests", "fuzz", "corpus", "parse")
SHOWN = "in x t n fz-tick fz-ev"

PRELUDE = '\nfz-grow: func [s] [if 64 > length? head s [either any-block? s [append s [1 a "b"]] [append s "ab"]]]\nfz-cut: func [s] [clear skip head s (length? head s) / 2]\nfz-rule: func [r] [if 32 > length? r [append r [skip]]]\nfz-tick: 0\n; a full collection takes milliseconds: a rule looping over one until the trace stops it would\n; outlast the timeout, so only the first few of a run collect\nfz-recycles: 0\nfz-recycle: func [] [if 20 > fz-recycles: fz-recycles + 1 [recycle]]\n; a paren that copies the input and an insert of the copy double the input at every pass, so the\n; events alone would let it reach gigabytes: the input\'s length stops parsing too\nfz-ev: copy []\nfz-stop: func [event match? rule input stack] [\n    fz-tick: fz-tick + 1\n    if fz-tick < 200 [append/only fz-ev reduce [event match? index? input length? stack]]\n    all [fz-tick < 1500 4096 > length? head input 4096 > length? head in]\n]\ncs: charset "ab^(0)^(FF)"\nts: make typeset! [integer! string! word!]\nn: 2\nt: copy []\nts-str: copy "x"\n'

# recycle answers the memory in use, which differs from build to build: the corpus's collections
# answer 0 instead, so that a paren's value is the same everywhere
PRELUDE = PRELUDE.replace("[recycle]]", "[recycle] 0]")

PARENS = ['(fz-grow in)', '(fz-cut in)', '(clear in)', '(remove head in)', '(insert head in first head in)', '(fz-rule r1)', '(clear r1)', '(r2: [skip])', '(r1: copy r3)', '(clear r0)', '(parse/trace in r2 :fz-stop)', '(parse/case in [any skip])', '(x: parse in [collect [keep skip]])', '(break)', '(return 1)', '(throw 2)', '(continue)', '(1 / 0)', '(fz-recycle)', '(exit)', '(in: next in)', '(true)', '(none)', '(false)', '(n: 0)', '(n: 3)', '(t: copy in)', '(x)', '(clear t)', '(t: tail t)', '(clear ts-str)', '(fz-rule r3 append/only r3 r3)', '(x: tail in)']

KEYWORDS = ['some', 'any', 'opt', 'not', 'ahead', 'to', 'thru', 'into', 'copy x', 'set x', 'collect', 'keep', 'keep pick', 'change', 'change only', 'insert', 'insert only', 'remove', 'if', 'fail', 'reject', 'break', 'end', 'skip', 'quote', 'case true', 'case false', '|', 'none', 'x:', ':x', 'copy t', 'collect into t', 'collect after t', 'collect set x', 'collect into ts-str', 'remove x', 'change x', 'insert x', 'then', 'keep x', 'collect into x', 'into x', 'case', 'copy', 'set', 'quote |', 'to end', 'thru end', 'skip skip', 'any skip', 'collect keep', 'keep 2 skip']

LITERALS = ['"a"', '"b"', '"ab"', '""', '#"a"', '#"^(0)"', 'cs', '1', "'a", 'a', '<t>', '%f', 'integer!', 'word!', 'string!', 'block!', 'ts', '#{61}', '#{}', '2', '0', '-1', '1 2', '2 1', '0 0', 'n', '1 n', 'n 1', '3 3', '2147483647', '-2147483648', '0 2147483647', 'none!', '[]', '"A"', '#"B"', '1.5', 'a/b', "'a/b", '[1 a]', '#"^(FF)"', '(1)']


class Bytes:
    def __init__(self, data):
        self.data, self.at, self.endless = data, 0, False

    def next(self):
        if self.at >= len(self.data):
            return 0
        self.at += 1
        return self.data[self.at - 1]

    def more(self):
        return self.at < len(self.data)

    def pick(self, items):
        return items[self.next() % len(items)]


def element(b, out, depth):
    k = b.next()
    kind = k % 8
    if kind < 2:
        word = b.pick(KEYWORDS)
        if word.startswith("insert") or word.startswith("change"):
            b.endless = True
        out.append(word)
    elif kind < 4:
        out.append(b.pick(LITERALS))
    elif kind == 4:
        out.append(b.pick(PARENS))
    elif kind == 5:
        out.append("r%d" % (b.next() % 4))
    elif kind == 6:
        if depth < 4:
            rule_block(b, out, depth + 1)
        else:
            out.append("skip")
    else:
        if k & 8:
            b.endless = True
        out.append("while" if k & 8 else ("any" if k & 16 else "some"))
    out.append(" ")


def rule_block(b, out, depth):
    out.append("[")
    n = b.next() % 8
    i = 0
    while i < n and b.more():
        element(b, out, depth)
        i += 1
    out.append("]")


ITEMS = ["1", "a", "\"b\"", "[c 1]", "x", "#\"a\"", "2.5", "<t>", "'a", "(1)", "#{0102}", "%f", "[]",
         "[[a] \"ab\"]"]
ALPHABET = [ord("a"), ord("b"), ord("A"), ord("B"), 0, 0xFF, ord("|"), ord("x")]


def input_text(b, out):
    """A string (kinds 0, 1 as a file!, 4 as a tag!), a binary (2) or a block (3, 5 as a paren!)
    whose items include series for into."""
    kind = b.next() % 6
    n = b.next() % 12
    if kind in (3, 5):
        out.append("in: copy [" + "".join(b.pick(ITEMS) + " " for _ in range(n)))
        out.append("]\nin: to paren! in\n" if kind == 5 else "]\n")
        return
    out.append("in: copy #{" if kind == 2 else "in: copy \"")
    for _ in range(n):
        c = b.next() if kind == 2 else ALPHABET[b.next() % len(ALPHABET)]
        out.append("%02X" % c if kind == 2 else "^(%02X)" % c)
    out.append("}\n" if kind == 2 else "\"\n")
    if kind == 1:
        out.append("in: to file! in\n")
    if kind == 4:
        out.append("in: to tag! in\n")


PARTS = [" next in", " tail in", " 1.#NaN", " 1e300", " -1.5", " \"x\"", " 0"]


def program(data):
    b = Bytes(data)
    mode = b.next()
    out = []
    input_text(b, out)
    for i in range(4):
        out.append("r%d: " % i)
        rule_block(b, out, 0 if i == 0 else 1)
        out.append("\n")
    traced = bool(mode & 1) or b.endless
    out.append("\nx: none fz-tick: 0\n")
    call = "parse"
    if mode & 2:
        call += "/case"
    if mode & 4:
        call += "/part"
    if traced:
        call += "/trace"
    call += " in r0"
    if mode & 4:
        call += " %d" % (b.next() - 8) if mode & 8 else b.pick(PARTS)
    if traced:
        call += " :fz-stop"
    guard = "try/all" if mode & 16 else "try"
    out.append("catch [loop 1 [fz: func [] [%s [%s]] fz]]\n" % (guard, call))
    return "".join(out)


def make(rng, count):
    """`count` programs: (id, text); the fuzzer's kept inputs first."""
    programs = []
    for name in sorted(os.listdir(KEPT)):
        with open(os.path.join(KEPT, name), "rb") as f:
            programs.append(("parse-kept-" + name, program(f.read())))
    while len(programs) < count:
        programs.append(("parse-%d" % len(programs), program(rng.bytes(8 + rng.below(120)))))
    return programs
