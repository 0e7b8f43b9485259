# tools/corpus/batches.py: the corpus's programs, grouped into the batches that run in one process
# each and the shards (files under tests/corpus/, one test each) that hold them.
import glob
import os
import re

import natives
import parse_programs
import tokens
from prng import Prng
from runner import HERE, ROOT

SEED = 20240601
TOKEN_PROGRAMS = 1600
TOKEN_BATCHES = 4
NATIVE_PROGRAMS = 400
PARSE_PROGRAMS = 400

# Script tests that wait on the outside world (network, processes, the terminal, the clipboard),
# take long, end the process, or whose output names where the checkout lies are not run again under
# the tracer.
SCRIPT_AREAS_LEFT_OUT = {"http", "process", "clipboard", "console", "tui", "view", "vid", "draw", "files",
                         "system", "help", "richtext", "image"}
SCRIPT_SIDE_FILES = (".stdin", ".args", ".console", ".env", ".status")
SCRIPT_BATCHES = 2


def fixed(name):
    """The programs of programs/NAME.vyn: (id, shown words, text) for each `;; == id [words]`."""
    with open(os.path.join(HERE, "programs", name + ".vyn"), encoding="utf-8") as f:
        text = f.read()
    out = []
    for m in re.finditer(r"^;; == (\S+) \[([^\]]*)\]\n(.*?)(?=^;; == |\Z)", text, re.M | re.S):
        out.append((name + "-" + m.group(1), m.group(2), m.group(3).rstrip("\n")))
    return out


def token_batches(seed, count, parts):
    programs = tokens.make(Prng(seed), count)
    entries = [{"id": pid, "modes": ("trace " if traced else "") + ("keep" if n % 2 else ""),
                "shown": tokens.SHOWN, "setup": tokens.PRELUDE, "text": text}
               for n, (pid, text, traced) in enumerate(programs)]
    size = (len(entries) + parts - 1) // parts
    return [{"name": "tokens-%d" % (i + 1), "programs": entries[i * size:(i + 1) * size]} for i in range(parts)]


def native_batch(seed, count):
    entries = [{"id": pid, "text": text} for pid, text in natives.make(Prng(seed + 1), count)]
    return {"name": "natives", "driver": natives.driver(), "programs": entries}


def parse_batch(seed, count):
    entries = [{"id": pid, "setup": parse_programs.PRELUDE, "shown": parse_programs.SHOWN, "text": text}
               for pid, text in parse_programs.make(Prng(seed + 2), count)]
    return {"name": "parse", "programs": entries}


def fixed_batches():
    out = []
    for name, modes in (("limits", "keep"), ("bench", ""), ("road", "keep")):
        entries = [{"id": pid, "modes": modes, "shown": shown, "text": text} for pid, shown, text in fixed(name)]
        out.append({"name": name, "programs": entries})
    for pid, _, text in fixed("exits"):
        out.append({"name": "exits", "plain": True, "programs": [{"id": pid, "text": text}]})
    return out


def script_tests():
    found = []
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "script", "*", "*.vyn"))):
        area = os.path.basename(os.path.dirname(path))
        if area in SCRIPT_AREAS_LEFT_OUT or area == "fixtures":
            continue
        if any(os.path.exists(path[:-4] + side) for side in SCRIPT_SIDE_FILES):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            if re.search(r"\b(quit|halt)\b", f.read()):
                continue
        found.append(os.path.relpath(path, ROOT))
    return found


def script_batches(parts):
    paths = script_tests()
    return [{"name": "scripts-%d" % (i + 1), "programs": [{"id": p, "script": p} for p in paths[i::parts]]}
            for i in range(parts)]


def all_batches(seed=SEED, scale=1):
    """Every batch; `scale` multiplies the generated programs' counts (the recorded corpus is 1)."""
    return (token_batches(seed, TOKEN_PROGRAMS * scale, TOKEN_BATCHES * scale)
            + [native_batch(seed, NATIVE_PROGRAMS * scale), parse_batch(seed, PARSE_PROGRAMS * scale)]
            + fixed_batches() + script_batches(SCRIPT_BATCHES))
