#!/usr/bin/env python3
# tools/corpus/corpus.py: the evaluator's behaviour frozen as a corpus of programs and what they
# print, and the tools around it.
#
#   corpus.py record --vyn BIN [--check BIN2]   run every batch, write tests/corpus/*.jsonl.gz
#   corpus.py replay --vyn BIN FILE...           run the recorded batches again, report differences
#   corpus.py diff OLD NEW [--seed N] [--scale K] [--only NAME]
#                                                run freshly made programs under two binaries
#
# Record runs each batch twice (and once under --check, the release build): a program whose output
# differs between runs or builds is left out and the batch run again, as is a program that ends its
# batch's process early.
import argparse
import concurrent.futures
import difflib
import gzip
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import batches  # noqa: E402
import runner  # noqa: E402

CORPUS = os.path.join(runner.ROOT, "tests", "corpus")


def recording(vyn, batch):
    prefix, pieces, status = runner.run(vyn, batch)
    return {"prefix": prefix, "pieces": pieces, "status": status}


def suspects(batch, first, again, check):
    """The ids of the programs to leave out of the batch, with why."""
    out = {}
    ids = [p["id"] for p in batch["programs"]]
    present = [i for i in ids if i in first["pieces"]]
    if not batch.get("plain") and len(present) < len(ids):
        out[present[-1] if present else ids[0]] = "ends the process"
    for i in present:
        piece = first["pieces"][i]
        if again["pieces"].get(i) != piece:
            out.setdefault(i, "differs between runs")
        elif check and check["pieces"].get(i) != piece:
            out.setdefault(i, "differs under the check build")
    return out


def settle(vyn, check, batch, log):
    """The batch with its recording, after leaving out what is not deterministic."""
    while True:
        runs = [recording(vyn, batch), recording(vyn, batch)]
        if check:
            runs.append(recording(check, batch))
        left_out = suspects(batch, runs[0], runs[1], runs[2] if check else None)
        if batch.get("plain") and runs[0]["status"] != runs[1]["status"]:
            left_out[batch["programs"][0]["id"]] = "exit status differs"
        if not left_out:
            break
        for i, why in left_out.items():
            log.append("%s: %s left out: %s" % (batch["name"], i, why))
        batch = dict(batch, programs=[p for p in batch["programs"] if p["id"] not in left_out])
        if not batch["programs"]:
            return None
    rec = runs[0]
    programs = [dict(p, expect=rec["pieces"][p["id"]]) for p in batch["programs"]]
    return dict(batch, programs=programs, prefix=rec["prefix"], status=rec["status"])


def write_shards(recorded):
    os.makedirs(CORPUS, exist_ok=True)
    for old in os.listdir(CORPUS):
        if old.endswith(".jsonl.gz"):
            os.remove(os.path.join(CORPUS, old))
    shards = {}
    for b in recorded:
        shards.setdefault(b["name"], []).append(b)
    for name, group in shards.items():
        lines = "".join(json.dumps(b, ensure_ascii=True, sort_keys=True) + "\n" for b in group)
        with open(os.path.join(CORPUS, name + ".jsonl.gz"), "wb") as f:
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
                z.write(lines.encode("ascii"))


def record(args):
    log = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        done = list(pool.map(lambda b: settle(args.vyn, args.check, b, log), batches.all_batches()))
    write_shards([b for b in done if b])
    for line in log:
        print(line)
    print("recorded %d programs" % sum(len(b["programs"]) for b in done if b))


def load(path):
    with gzip.open(path, "rt", encoding="ascii") as f:
        return [json.loads(line) for line in f]


def show_difference(batch, program, expected, got):
    print("--- %s: %s differs" % (batch["name"], program["id"]))
    text = program.get("text") or program.get("script")
    print("program: " + (text if len(text) < 600 else text[:600] + " ..."))
    diff = difflib.unified_diff(expected.split("\n"), got.split("\n"), "expected", "got", lineterm="", n=2)
    for line in list(diff)[:40]:
        print(line)


def compare(batch, expected, got, limit):
    """The number of programs whose output differs; the first `limit` are shown."""
    bad = 0
    if expected["prefix"] != got["prefix"]:
        show_difference(batch, {"id": "(driver)", "text": batch.get("driver", "")}, expected["prefix"], got["prefix"])
        bad += 1
    for p in batch["programs"]:
        want, have = expected["pieces"].get(p["id"]), got["pieces"].get(p["id"])
        if want != have:
            if bad < limit:
                show_difference(batch, p, want if want is not None else "(no output)",
                                have if have is not None else "(no output: the process ended before it)")
            bad += 1
    if expected["status"] != got["status"]:
        print("--- %s: exit status %s, expected %s" % (batch["name"], got["status"], expected["status"]))
        bad += 1
    return bad


def replay(args):
    bad = total = 0
    for path in args.files:
        for batch in load(path):
            expected = {"prefix": batch["prefix"], "status": batch["status"],
                        "pieces": {p["id"]: p["expect"] for p in batch["programs"]}}
            bad += compare(batch, expected, recording(args.vyn, batch), args.show)
            total += len(batch["programs"])
    print("%d programs, %d differ" % (total, bad))
    return 1 if bad else 0


def diff(args):
    chosen = [b for b in batches.all_batches(args.seed, args.scale) if not args.only or b["name"].startswith(args.only)]

    def both(b):
        return b, recording(args.old, b), recording(args.new, b)

    bad = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for b, old, new in pool.map(both, chosen):
            bad += compare(b, old, new, args.show)
    print("%d batches, %d differences" % (len(chosen), bad))
    return 1 if bad else 0


def main():
    ap = argparse.ArgumentParser(description="record, replay or compare the evaluator corpus")
    sub = ap.add_subparsers(dest="command", required=True)
    r = sub.add_parser("record")
    r.add_argument("--vyn", required=True)
    r.add_argument("--check", help="a second build that must give the same output")
    r.add_argument("-j", "--jobs", type=int, default=3)
    p = sub.add_parser("replay")
    p.add_argument("--vyn", required=True)
    p.add_argument("--show", type=int, default=3, help="differences shown in full")
    p.add_argument("files", nargs="+")
    d = sub.add_parser("diff")
    d.add_argument("old")
    d.add_argument("new")
    d.add_argument("--seed", type=int, default=batches.SEED)
    d.add_argument("--scale", type=int, default=1)
    d.add_argument("--only", help="batches whose name starts so")
    d.add_argument("--show", type=int, default=3)
    d.add_argument("-j", "--jobs", type=int, default=3)
    args = ap.parse_args()
    return {"record": record, "replay": replay, "diff": diff}[args.command](args) or 0


if __name__ == "__main__":
    sys.exit(main())
