#!/usr/bin/env bash
# Checks that the documents tell the truth about the tree: every file path,
# folder and code identifier that README.md and docs/*.md name in backticks
# exists. Prints each name that does not, with its place, and exits 1 when
# there is one.
#   scripts/check-docs.sh [ROOT]   (default: the project folder)
#
# What counts as a name:
# - a path: has a slash or a file extension; it must exist beside the
#   document or from the root, and a bare file name somewhere in the tree.
#   Build outputs (build*/), absolute and home paths, variables, placeholders
#   in capitals (NAME, FILE) and bare names of files a reader makes (run.wqd)
#   are not the tree's and are skipped;
# - an identifier: `CWQDView::OnStart`, `m_nPulses`, `IDC_START`,
#   `AfxHost()`, `sequence_protocol`; it must be a word of a source file,
#   and a qualified one's parts words of one file (a class and its member
#   are declared together). Plain lower-case words (commands, option values)
#   are skipped.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

python3 - "$root" <<'PY'
import os
import re
import sys

root = sys.argv[1]
skip_dirs = re.compile(r"^(\.git|build.*)$")
source_ext = re.compile(r"\.(h|hpp|cpp|c|sh|py|txt|cmake|qrc|xml|in|rules|desktop|h2m|supp|json)$")

files = []
for folder, dirs, names in os.walk(root):
    dirs[:] = [d for d in dirs if not skip_dirs.match(d)]
    for name in names:
        files.append(os.path.relpath(os.path.join(folder, name), root))
basenames = {os.path.basename(f) for f in files}
words = set()
words_of_file = []
for f in files:
    if source_ext.search(f) or os.path.basename(f) in ("CMakeLists.txt", "run"):
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            words_of_file.append(set(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text.read())))
            words.update(words_of_file[-1])

documents = ["README.md"] + sorted(
    os.path.join("docs", d) for d in os.listdir(os.path.join(root, "docs")) if d.endswith(".md"))

path_like = re.compile(r"/|\.[A-Za-z0-9]{1,8}$")
identifier = re.compile(r"^~?[A-Za-z_][A-Za-z0-9_]*(::~?[A-Za-z_][A-Za-z0-9_]*)*(\(.*\))?$")
placeholder = re.compile(r"(^|[/.\-_])[A-Z][A-Z0-9]+([/.\-_]|$)")
# Bare file names are the tree's when they are sources; others (run.wqd,
# wire.log) are what a reader makes.
tree_file = re.compile(r"\.(h|cpp|md|sh|py|cmake|rules|qrc|xml|desktop)$")


def path_exists(document, name):
    name = name.rstrip("/")
    if "/" not in name:
        return name in basenames or os.path.exists(os.path.join(root, name))
    # A path may also be named from its layer's folder (sim/sim_backend.cpp).
    return any(os.path.exists(os.path.join(root, base, name))
               for base in ("", os.path.dirname(document))) or any(
        f.endswith("/" + name) or f.startswith(name + "/") or ("/" + name + "/") in f
        for f in files)


def check(document, name):
    """The reason a name is wrong, or None."""
    if " " in name or name.startswith(("/", "~", "$", "-", ".", "<")):
        return None
    if identifier.match(name):
        bare = name.split("(")[0]
        parts = [p.lstrip("~") for p in bare.split("::")]
        checked = "::" in bare or "_" in bare or any(c.isupper() for c in bare)
        if checked and not all(p in words for p in parts):
            return "no such identifier"
        if len(parts) > 1 and not any(set(parts) <= file_words for file_words in words_of_file):
            return "no such identifier"
        return None
    if path_like.search(name) and ":" not in name and not any(c in name for c in "*…?[]{}%"):
        if name.startswith("build") or placeholder.search(name):
            return None
        if "/" not in name and not tree_file.search(name):
            return None
        if not path_exists(document, name):
            return "no such file or folder"
    return None


failures = 0
for document in documents:
    fenced = False
    with open(os.path.join(root, document), encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced or line.startswith("    "):
                continue
            for name in re.findall(r"`([^`]+)`", line):
                reason = check(document, name.strip())
                if reason:
                    print(f"{document}:{number}: `{name}`: {reason}")
                    failures += 1

if failures:
    sys.exit(1)
print("docs: ok")
PY
