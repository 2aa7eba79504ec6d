#!/usr/bin/env python3
"""Prints the include graph of the C and C++ sources grouped by folder, and
fails when an edge points up the layers: the common library at the bottom,
then the core's primitives and error model, its file types, its manager, its
entry points, and the shell above, which reaches the core only through the
core's C interface. The signing layer sits beside the core, on the common
library alone: neither of the two includes the other, and the shell's may use
it.
Usage: scripts/include-graph.py   (from anywhere in the checkout; exit status 1 on an upward edge)"""
import os
import re
import subprocess
import sys
from collections import Counter

ROOT = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                      check=True).stdout.strip()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Product folders, lowest first; a folder may include its own and lower ranks
# only, and never a folder of the same rank but another name.
RANKS = {
    "common": 0,
    "core/crypto": 1, "core/derr": 1,
    "core/types": 2,
    "core/data": 0,  # the embedded word list: data, includes nothing
    "core/manager": 3,
    "core/include": 4,  # the C interface the entry points implement
    "core": 5,  # the entry points, the set-up and the batch pipeline

    # The signing layer: what its families share, then one folder a family.
    "signing/shared": 1,
    "signing/evm": 2, "signing/keys": 2, "signing/solana": 2,
    "signing/tron": 2,
    "signing/batch": 3,  # the JSON Lines batch over every family

    "shell/bridge": 6,
    "shell/summary": 7,
    "shell/runner": 8,
    "shell/commands": 9,
    "shell/queue": 10,
    "shell/lib": 11,
    "shell/cli": 12, "shell": 12,
}
# What the shell may see of the core: its C interface.
CORE_FACE = {"core/include"}
# Subsystems side by side: neither may include the other, whatever the ranks.
APART = {("core", "signing"), ("signing", "core")}


def group(path):
    parts = path.split("/")
    if parts[0] == "common":
        return "common/testing" if len(parts) > 2 and parts[1] == "testing" else "common"
    if parts[0] in ("core", "shell", "signing") and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def resolve(src, name, roots):
    for base in [os.path.dirname(src)] + roots:
        cand = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(ROOT, cand)):
            return cand
    return None


def main():
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "common", "core",
                            "signing", "shell"],
                           capture_output=True, text=True, cwd=ROOT, check=True).stdout.split()
    files = [f for f in files if f.endswith((".c", ".cpp", ".h", ".hpp")) and "node_modules" not in f]
    roots = ["common/include", "common/testing/include", "core", "core/include", "signing", "shell"]
    roots += sorted({os.path.dirname(f) for f in files})
    edges = Counter()
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as fh:
            for name in INCLUDE.findall(fh.read()):
                target = resolve(f, name, roots)
                if target is None:
                    continue  # generated (version header, embedded pages) or a system header
                a, b = group(f), group(target)
                if a != b:
                    edges[(a, b)] += 1
    bad = []
    for (a, b), n in sorted(edges.items()):
        verdict = ""
        if (a.split("/")[0], b.split("/")[0]) in APART:
            verdict = "UPWARD (between the core and the signing layer)"
        elif a in RANKS and b in RANKS:
            if a.startswith("shell") and b.startswith("core") and b not in CORE_FACE:
                verdict = "UPWARD (the shell past the core's C interface)"
            elif RANKS[b] > RANKS[a] or (RANKS[b] == RANKS[a]):
                verdict = "UPWARD"
        elif b in RANKS or b == "common/testing":
            # Tests, benchmarks, fuzz targets and drivers sit above their own
            # subsystem; the shell's never reach into the core's insides.
            if a.startswith("shell") and b.startswith("core") and b not in CORE_FACE:
                verdict = "UPWARD (shell test code past the core's C interface)"
        else:
            if a.split("/")[0] != b.split("/")[0] and b.split("/")[0] != "common":
                verdict = "UPWARD (into another subsystem's test code)"
        print(f"{a:18} -> {b:18} {n:4}  {verdict}".rstrip())
        if verdict:
            bad.append((a, b))
    print(f"{len(edges)} edges between folders, {len(bad)} pointing up")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
