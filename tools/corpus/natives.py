# tools/corpus/natives.py: programs that call natives and actions with arguments from a pool
# (natives.vyn), each program a string of bytes that picks the calls.
import os

from runner import HERE, ROOT

KEPT = os.path.join(ROOT, "tests", "fuzz", "corpus", "natives")


def driver():
    with open(os.path.join(HERE, "natives.vyn"), encoding="utf-8") as f:
        return f.read()


def text(data):
    return "random/seed 1 fz/run #{%s}" % data.hex().upper()


def make(rng, count):
    """`count` programs: (id, text); the fuzzer's kept inputs first."""
    programs = []
    for name in sorted(os.listdir(KEPT)):
        with open(os.path.join(KEPT, name), "rb") as f:
            programs.append(("nat-kept-" + name, text(f.read()[:64])))
    while len(programs) < count:
        programs.append(("nat-%d" % len(programs), text(rng.bytes(2 + rng.below(63)))))
    return programs
