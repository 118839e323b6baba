#!/usr/bin/env python3
"""Checks that the committed outputs of the generators are what the generators make.

Copies the checked-out files (those git tracks) into a scratch folder, runs every
tools/make_*.py there twice, under two different string-hash seeds, and compares: a file
that differs from the checked-out one, a file a generator makes that is not committed, or
an output that differs between the two runs (a generator that depends on chance or on the
order of a set) is listed, and the check fails (exit 1). A generator that fails is listed
with its error output. Generators whose outputs are not committed take the folder to write
into as their one argument (make_bench_scene.py): they are run into the scratch folder,
and only the two runs are compared.

Usage: tools/check_generated.py   (from anywhere; `make check-generated`)
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# Generators that write into a folder named on their command line; their outputs are made
# where they are used and never committed.
OUTSIDE = {"make_bench_scene.py"}


def tracked_files():
    out = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], check=True, capture_output=True).stdout
    return [f for f in out.decode().split("\0") if f and os.path.isfile(os.path.join(ROOT, f))]


def copy_tree(files, into):
    for f in files:
        target = os.path.join(into, f)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, f), target, follow_symlinks=False)


def all_files(folder):
    found = set()
    for base, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        for n in names:
            found.add(os.path.relpath(os.path.join(base, n), folder))
    return found


def run(tool, cwd, seed, args, problems):
    env = dict(os.environ, PYTHONHASHSEED=str(seed), PYTHONDONTWRITEBYTECODE="1")
    r = subprocess.run([sys.executable, os.path.join(cwd, "tools", tool)] + args, cwd=cwd, env=env,
                       capture_output=True, text=True)
    if r.returncode != 0:
        problems.append("%s failed (exit %d):\n%s" % (tool, r.returncode, r.stderr.strip()))
        return False
    return True


def main():
    tools = sorted(t for t in os.listdir(os.path.join(ROOT, "tools")) if t.startswith("make_") and t.endswith(".py"))
    files = tracked_files()
    problems = []
    with tempfile.TemporaryDirectory(prefix="skyward-generated-") as scratch:
        runs = []
        for seed in (1, 2):
            tree = os.path.join(scratch, "run%d" % seed)
            copy_tree(files, tree)
            for tool in tools:
                args = [os.path.join(scratch, "outside%d" % seed, tool[:-3])] if tool in OUTSIDE else []
                run(tool, tree, seed, args, problems)
            runs.append(tree)
        if problems:
            print("\n".join(problems))
            return 1
        first, second = runs
        committed = set(files)
        made = all_files(first) | all_files(second)
        for f in sorted(made):
            a, b = os.path.join(first, f), os.path.join(second, f)
            if not (os.path.isfile(a) and os.path.isfile(b) and filecmp.cmp(a, b, shallow=False)):
                problems.append("%s: differs between two runs of the generators" % f)
            elif f not in committed:
                problems.append("%s: made by a generator but not committed" % f)
            elif not filecmp.cmp(a, os.path.join(ROOT, f), shallow=False):
                problems.append("%s: differs from what its generator makes" % f)
        for tool in sorted(OUTSIDE & set(tools)):
            a = os.path.join(scratch, "outside1", tool[:-3])
            b = os.path.join(scratch, "outside2", tool[:-3])
            for f in sorted(all_files(a) | all_files(b)):
                fa, fb = os.path.join(a, f), os.path.join(b, f)
                if not (os.path.isfile(fa) and os.path.isfile(fb) and filecmp.cmp(fa, fb, shallow=False)):
                    problems.append("%s: %s differs between two runs" % (tool, f))
    if problems:
        print("check-generated: the generated files do not match tools/ (re-run the generator and commit):")
        for p in problems:
            print("  " + p)
        return 1
    print("check-generated: %d generators, every output as committed" % len(tools))
    return 0


if __name__ == "__main__":
    sys.exit(main())
