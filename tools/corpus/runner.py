# tools/corpus/runner.py: a batch of programs turned into one script, run under a vyn binary, and
# its output cut back into one piece per program.
#
# A batch is a dict: `name`, `driver` (language text run once before the programs), `programs`
# (dicts with `id` and either `text` with `setup`, `modes` and `shown`, or `script`, a script
# test's path from the repository root) and `plain` when its one program runs as the script itself,
# with no harness, so that its exit status is its own. The recording of a batch is its `prefix` (what the driver
# printed), one `expect` per program and the exit `status`.
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPTS_LINK = "scripts"  # in the batch folder, the script tests
MARK = "~~ "


def vyn_string(text):
    """A string literal whose value is `text`: quoted, one line, ^-escapes."""
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('^"')
        elif ch == "^":
            out.append("^^")
        elif ch == "\n":
            out.append("^/")
        elif code < 32 or code == 127:
            out.append("^(%02X)" % code)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def program_call(p):
    if "script" in p:
        # through the batch folder's link to the script tests, so that the paths the tracer shows
        # (molded to a fixed length) are the same in every checkout
        path = os.path.join(SCRIPTS_LINK, os.path.relpath(p["script"], os.path.join("tests", "script")))
        return "cr-script %s to file! %s" % (vyn_string(p["id"]), vyn_string(path))
    return "cr-run %s [%s] [%s] %s %s" % (
        vyn_string(p["id"]), p.get("modes", ""), p.get("shown", ""),
        vyn_string(p.get("setup", "")), vyn_string(p["text"]))


def script_text(batch):
    if batch.get("plain"):
        return "Vyn []\n" + batch["programs"][0]["text"] + "\n"
    with open(os.path.join(HERE, "harness.vyn"), encoding="utf-8") as f:
        harness = f.read()
    lines = ["Vyn []", harness, batch.get("driver", "")]
    lines += [program_call(p) for p in batch["programs"]]
    return "\n".join(lines) + "\n"


def split(output):
    """(prefix, {id: piece}) of a batch's output; a piece starts after its marker line."""
    prefix, pieces, current, lines = [], {}, None, []
    for line in output.split("\n"):
        if line.startswith(MARK):
            if current is not None:
                pieces[current] = "\n".join(lines)
            current, lines = line[len(MARK):], []
        elif current is None:
            prefix.append(line)
        else:
            lines.append(line)
    if current is not None:
        pieces[current] = "\n".join(lines)
    return "\n".join(prefix), pieces


def run(vyn, batch, timeout=900, env=None):
    """Runs the batch: (prefix, pieces, status)."""
    # /tmp whatever TMPDIR says: the batch folder's path has the same length on every machine
    with tempfile.TemporaryDirectory(prefix="vyn-corpus-", dir="/tmp") as tmp:
        os.symlink(os.path.join(ROOT, "tests", "script"), os.path.join(tmp, SCRIPTS_LINK))
        path = os.path.join(tmp, "batch.vyn")
        with open(path, "w", encoding="utf-8") as f:
            f.write(script_text(batch))
        try:
            done = subprocess.run([os.path.abspath(vyn), "batch.vyn"], cwd=tmp, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout,
                                  env=env)
            output, status = done.stdout.decode("utf-8", "surrogateescape"), done.returncode
        except subprocess.TimeoutExpired as e:
            output, status = (e.stdout or b"").decode("utf-8", "surrogateescape"), "timeout"
        # where the batch and the checkout lie changes from run to run and machine to machine
        output = output.replace(os.path.realpath(tmp), "<batch>").replace(tmp, "<batch>").replace(ROOT, "<root>")
    if batch.get("plain"):
        return "", {batch["programs"][0]["id"]: output}, status
    prefix, pieces = split(output)
    return prefix, pieces, status
