"""Runs the examples of README.md and docs/*.md as a reader would run them,
page by page, each page in a scratch folder of its own on the simulated
instrument, and fails when a block exits with an error or prints something
other than what its page shows.

usage: docs_examples.py WQDTOOL PROJECT_FOLDER [--not-run PAGE=REASON]... [PAGE...]
       (the pages relative to the project folder; all of them by default;
       --not-run leaves a whole page out, listed with its reason, e.g. the
       Python module's page in a tree built without the module)

What is a block, and how it runs:
- Fenced blocks say their language: python runs, sh, bash, shell and
  console run as shell; any other (json) is data that is not run.
- An indented block whose lines begin with "$ " holds commands, each with
  what it prints below it (standard output and error together, as on a
  terminal). "…" or "..." alone on a line stands for any number of lines.
- An indented block without "$ " is a shell script when its first word is a
  command (a program on PATH, a path such as build/tools/wqdtool, or a word
  of the shell); otherwise it is shown text, an output or a formula.
- Shell runs under bash with -e and pipefail, one block (or one "$ "
  command) at a time; a "cd" carries over to the blocks after it. The
  Python blocks of a page run in one interpreter, one namespace, as in a
  notebook. What a block leaves running is ended with it.
- A failure names the page's line of the command that failed and shows the
  end of what it printed; the blocks after it still run.

A page may mark a block with an HTML comment just before it:
- <!-- not run: REASON -->  the block needs what is not here (a bridge, the
  program's windows, root); it is listed as skipped with the reason;
- <!-- file: NAME -->  the block is the file NAME, written into the page's
  folder before the blocks after it run;
- <!-- exit status: N -->  the block (a "$ " block: its last command) ends
  with the status N, not 0.

The scratch folder looks like the project folder: a copy of docs/,
build/tools/wqdtool the program under test, also on PATH as wqdtool, and
build/python the Python module of its build tree, when it has one.
HOME and the XDG folders (config, state, runtime) lie in the scratch folder,
WQD_DEVICE is sim, the locale C.UTF-8.

Before they are compared, the shown and the printed output are normalised
alike: trailing blanks of each line and trailing empty lines go; times in
ISO 8601, local date and time ("2026-12-16 10:41") and the log's time stamps
("10:15:02.113402") become <time>; /dev/pts/ and a number (or N) become
/dev/pts/N; "process" and a number become "process N". The simulated
instrument's noise comes from a fixed seed, so what it measures is the same
on every run and is compared as it is.
"""

import contextlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

from markdown_it import MarkdownIt

BLOCK_TIMEOUT_S = 300
SHELL_LANGUAGES = {"sh", "bash", "shell", "console"}
PYTHON_LANGUAGES = {"python", "py", "python3"}
SHELL_WORDS = {"cd", "for", "while", "if", "coproc", "echo", "printf", "export", "read",
               "set", "source", "exec", "kill", "wait", "test", "[", "{", "(", "!", "="}
ELISION = {"…", "..."}
MARKER = re.compile(r"<!--\s*(not run|file|exit status)\s*:\s*(.*?)\s*-->", re.S)
COMMENT = re.compile(r"<!--.*?-->", re.S)
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")

NORMALISATIONS = [
    (re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?(?:Z|[+-]\d\d:\d\d)?"), "<time>"),
    (re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d(?::\d\d)?"), "<time>"),
    (re.compile(r"\b\d\d:\d\d:\d\d\.\d+"), "<time>"),
    (re.compile(r"/dev/pts/(?:\d+|N)\b"), "/dev/pts/N"),
    (re.compile(r"\bprocess \d+"), "process N"),
]


def normalise(text):
    lines = []
    for line in text.splitlines():
        for pattern, replacement in NORMALISATIONS:
            line = pattern.sub(replacement, line)
        lines.append(line.rstrip())
    while lines and not lines[-1]:
        lines.pop()
    return lines


def output_matches(shown, printed):
    """Whether the printed lines are the shown ones, an elision line of the
    shown standing for any number of printed lines."""
    pattern = "".join(r"(?:[^\n]*\n)*?" if line.strip() in ELISION else re.escape(line) + "\n"
                      for line in normalise(shown))
    return re.fullmatch(pattern, "".join(line + "\n" for line in normalise(printed))) is not None


@dataclass
class Command:
    line: int  # its line in the block, from 1
    text: str
    shown: str  # what the page shows it prints


@dataclass
class Block:
    line: int  # where it starts on its page, from 1
    first_line: int  # where its text starts (after the fence of a fenced block)
    kind: str  # "shell", "commands" ("$ " lines with their output), "python", "data", "text"
    text: str
    not_run: str = None
    file: str = None
    exit_status: int = 0
    commands: list = field(default_factory=list)

    def title(self):
        """Its first command, or its first line."""
        lines = [line.strip() for line in self.text.splitlines() if line.strip()]
        commands = [line for line in lines if not line.startswith("#")]
        return (commands or lines or [""])[0][:70]


def split_commands(text):
    commands = []
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("$ "):
            commands.append(Command(number, line[2:], ""))
        elif commands and commands[-1].text.endswith("\\") and not commands[-1].shown:
            commands[-1].text += "\n" + line
        elif commands:
            commands[-1].shown += line + "\n"
        elif line.strip():
            raise ValueError(f"output before the first command: {line!r}")
    return commands


def first_word(text):
    """What the first command of a script runs: "(" for a subshell, "=" for
    assignments alone, "" for no command."""
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        for word in line.split():
            if not ASSIGNMENT.match(word):
                return "(" if word.startswith("(") else word
        return "="
    return ""


def is_command(word, path):
    return bool(word) and (word in SHELL_WORDS or "/" in word or shutil.which(word, path=path))


def read_markers(html, where):
    markers = MARKER.findall(html)
    if not markers and COMMENT.fullmatch(html.strip()):
        raise ValueError(f"{where}: {html.strip()!r} before a block is no marker "
                         "(not run:, file: or exit status:)")
    return markers


def read_blocks(page_text, page, path):
    """The code blocks of a page in their order, with their markers."""
    tokens = MarkdownIt("commonmark").parse(page_text)
    blocks = []
    for index, token in enumerate(tokens):
        if token.type not in ("code_block", "fence"):
            continue
        line = token.map[0] + 1
        text = token.content
        language = token.info.strip().split()[0].lower() if token.info.strip() else ""
        has_prompts = any(text_line.startswith("$ ") for text_line in text.splitlines())
        if language and language not in SHELL_LANGUAGES | PYTHON_LANGUAGES:
            kind = "data"
        elif language in PYTHON_LANGUAGES:
            kind = "python"
        elif has_prompts:
            kind = "commands"
        elif language in SHELL_LANGUAGES or is_command(first_word(text), path):
            kind = "shell"
        else:
            kind = "text"
        block = Block(line, line + (token.type == "fence"), kind, text)
        if index and tokens[index - 1].type == "html_block":
            for name, value in read_markers(tokens[index - 1].content, f"{page}:{line}"):
                if name == "not run":
                    block.not_run = value
                elif name == "file":
                    block.file = value
                else:
                    block.exit_status = int(value)
        if block.kind == "commands":
            block.commands = split_commands(text)
        blocks.append(block)
    return blocks


PYTHON_DRIVER = r"""
import json, os, sys, traceback
requests, replies = os.fdopen(int(sys.argv[1]), "r"), os.fdopen(int(sys.argv[2]), "w")
namespace = {"__name__": "__main__"}
for request in map(json.loads, requests):
    os.chdir(request["cwd"])
    output = os.open(request["output"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    os.dup2(output, 1)
    os.dup2(output, 2)
    os.close(output)
    status = 0
    try:
        exec(compile(request["code"], request["name"], "exec"), namespace)
    except SystemExit as exit:
        status = exit.code if isinstance(exit.code, int) else (0 if exit.code is None else 1)
    except BaseException:
        traceback.print_exc()
        status = 1
    sys.stdout.flush()
    sys.stderr.flush()
    replies.write(json.dumps({"status": status, "cwd": os.getcwd()}) + "\n")
    replies.flush()
"""


class PythonSession:
    """One interpreter for the Python blocks of a page."""

    def __init__(self, environment):
        self.requests_read, self.requests = os.pipe()
        self.replies, self.replies_write = os.pipe()
        self.process = subprocess.Popen(
            [sys.executable, "-c", PYTHON_DRIVER, str(self.requests_read), str(self.replies_write)],
            env=environment, stdin=subprocess.DEVNULL,
            pass_fds=(self.requests_read, self.replies_write), start_new_session=True)
        os.close(self.requests_read)
        os.close(self.replies_write)
        self.pending = b""

    def run(self, code, name, cwd, output):
        request = json.dumps({"code": code, "name": name, "cwd": cwd, "output": output}) + "\n"
        os.write(self.requests, request.encode())
        deadline = time.monotonic() + BLOCK_TIMEOUT_S
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.replies], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(self.replies, 65536) if ready else b""
            if not chunk:
                self.close()
                return None, cwd  # timed out, or the interpreter died
            self.pending += chunk
        reply, self.pending = self.pending.split(b"\n", 1)
        reply = json.loads(reply)
        return reply["status"], reply["cwd"]

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        for fd in (self.requests, self.replies):
            with contextlib.suppress(OSError):
                os.close(fd)


SHELL_PRELUDE = [
    "__docs_state=$DOCS_EXAMPLES_STATE; unset DOCS_EXAMPLES_STATE",
    "trap 'pwd > \"$__docs_state/cwd\"' EXIT",
    "trap 'echo \"$LINENO\" > \"$__docs_state/failed\"' ERR",
    "set -eo pipefail",
]


@dataclass
class ShellOutcome:
    status: int  # None when it did not end in time
    cwd: str  # the folder it ended in
    failed_line: int = None  # the line of the script where a command failed, from 1


def run_shell(script, cwd, environment, output, state):
    """Runs a script under bash in the folder cwd, its output into the file
    output. What it left running is ended with it."""
    for name in ("cwd", "failed"):
        with contextlib.suppress(FileNotFoundError):
            os.remove(os.path.join(state, name))
    wrapped = "\n".join(SHELL_PRELUDE + [script])
    with open(output, "wb") as out:
        process = subprocess.Popen(["bash", "-c", wrapped], cwd=cwd,
                                   env=dict(environment, DOCS_EXAMPLES_STATE=state),
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=BLOCK_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            status = None
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    outcome = ShellOutcome(status, cwd)
    with contextlib.suppress(FileNotFoundError):
        outcome.cwd = read_text(os.path.join(state, "cwd")).strip() or cwd
    with contextlib.suppress(FileNotFoundError):
        outcome.failed_line = int(read_text(os.path.join(state, "failed"))) - len(SHELL_PRELUDE)
    return outcome


class Scratch:
    """The folders a page runs in, under one temporary folder."""

    def __init__(self, root, wqdtool, project):
        self.root = root
        self.folder = os.path.join(root, "project")
        shutil.copytree(os.path.join(project, "docs"), os.path.join(self.folder, "docs"))
        tools = os.path.join(self.folder, "build", "tools")
        os.makedirs(tools)
        os.symlink(wqdtool, os.path.join(tools, "wqdtool"))
        # The Python module of the same build tree, as build/python.
        module = os.path.join(os.path.dirname(os.path.dirname(wqdtool)), "python")
        if os.path.isdir(module):
            os.symlink(module, os.path.join(self.folder, "build", "python"))
        bin_folder = os.path.join(root, "bin")
        os.makedirs(bin_folder)
        os.symlink(wqdtool, os.path.join(bin_folder, "wqdtool"))
        os.symlink(sys.executable, os.path.join(bin_folder, "python3"))
        for name in ("home", "config", "state", "runtime"):
            os.makedirs(os.path.join(root, name), mode=0o700)
        environment = {name: value for name, value in os.environ.items()
                       if not name.startswith(("WQD_", "XDG_"))}
        environment.update(
            PATH=bin_folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            HOME=os.path.join(root, "home"),
            XDG_CONFIG_HOME=os.path.join(root, "config"),
            XDG_STATE_HOME=os.path.join(root, "state"),
            XDG_RUNTIME_DIR=os.path.join(root, "runtime"),
            WQD_DEVICE="sim", LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen",
            PYTHONDONTWRITEBYTECODE="1")
        self.environment = environment
        self.output = os.path.join(root, "output.txt")
        self.state = os.path.join(root, "shell")
        os.makedirs(self.state)


def counted(number, noun):
    return f"{number} {noun}" + ("" if number == 1 else "s")


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def quoted(text, most=40):
    """Text set off as a quote, its last most lines."""
    lines = text.splitlines()
    before = [f"    | ({len(lines) - most} lines before)"] if len(lines) > most else []
    return "".join(line + "\n" for line in before + [f"    | {line}" for line in lines[-most:]]) \
        or "    | (nothing)\n"


class PageRun:
    """The state one page's blocks share: the folder they are in, the
    Python interpreter."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.cwd = scratch.folder
        self.python = None

    def shell(self, script):
        outcome = run_shell(script, self.cwd, self.scratch.environment, self.scratch.output,
                            self.scratch.state)
        self.cwd = outcome.cwd
        return outcome, read_text(self.scratch.output)

    def run_python(self, code, name):
        self.python = self.python or PythonSession(self.scratch.environment)
        status, self.cwd = self.python.run(code, name, self.cwd, self.scratch.output)
        return ShellOutcome(status, self.cwd), read_text(self.scratch.output)

    def close(self):
        if self.python:
            self.python.close()


def run_block(block, page, run, failures):
    """Runs one block and adds what went wrong to failures."""
    where = f"{page}:{block.line}"
    if block.kind == "python":
        check(where, block.title(), run.run_python(block.text, where), block.exit_status, None,
              failures)
    elif block.kind == "shell":
        outcome, printed = run.shell(block.text)
        lines = block.text.splitlines()
        if outcome.status != block.exit_status and 1 <= (outcome.failed_line or 0) <= len(lines):
            where = f"{page}:{block.first_line + outcome.failed_line - 1}"
            check(where, lines[outcome.failed_line - 1].strip(), (outcome, printed),
                  block.exit_status, None, failures)
        else:
            check(where, block.title(), (outcome, printed), block.exit_status, None, failures)
    else:
        for command in block.commands:
            expected = block.exit_status if command is block.commands[-1] else 0
            where = f"{page}:{block.first_line + command.line - 1}"
            if not check(where, command.text, run.shell(command.text), expected, command.shown,
                         failures):
                break


def check(where, text, ran, expected_status, shown, failures):
    """Adds the failure of one command to failures; whether it passed."""
    outcome, printed = ran
    if outcome.status is None:
        failures.append(f"{where}: `{text}` did not end within {BLOCK_TIMEOUT_S} s; it printed:\n"
                        + quoted(printed))
    elif outcome.status != expected_status:
        failures.append(f"{where}: `{text}` exited with {outcome.status}, not {expected_status}; "
                        "it printed:\n" + quoted(printed))
    elif shown is not None and not output_matches(shown, printed):
        failures.append(f"{where}: `{text}` printed:\n" + quoted(printed)
                        + "  and the page shows:\n" + quoted(shown))
    else:
        return True
    return False


def check_page(page, wqdtool, project, report):
    """Runs the blocks of one page in their order; returns (ran, skipped,
    failures)."""
    ran, written, skipped, failures = 0, 0, [], []
    with tempfile.TemporaryDirectory(prefix="docs-examples-") as root:
        run = PageRun(Scratch(root, wqdtool, project))
        # A block's first word is looked up as the block will run it.
        blocks = read_blocks(read_text(os.path.join(project, page)), page,
                             run.scratch.environment["PATH"])
        try:
            for block in blocks:
                where = f"{page}:{block.line}"
                if block.not_run is not None:
                    skipped.append(f"{where} `{block.title()}`: not run: {block.not_run}")
                elif block.file is not None:
                    with open(os.path.join(run.cwd, block.file), "w", encoding="utf-8") as file:
                        file.write(block.text)
                    written += 1
                elif block.kind in ("data", "text"):
                    skipped.append(f"{where} `{block.title()}`: {block.kind}, not a command")
                else:
                    run_block(block, page, run, failures)
                    ran += 1
        finally:
            run.close()
    files = f", wrote {counted(written, 'file')}" if written else ""
    report(f"{page}: ran {counted(ran, 'block')}{files}, skipped {len(skipped)}")
    for line in skipped:
        report(f"  skipped {line}")
    return ran, len(skipped), failures


def pages_of(project):
    docs = os.path.join(project, "docs")
    return ["README.md"] + sorted(os.path.join("docs", name) for name in os.listdir(docs)
                                  if name.endswith(".md"))


def main(arguments):
    wqdtool, project = (os.path.abspath(argument) for argument in arguments[:2])
    rest = arguments[2:]
    left_out = {}
    while len(rest) >= 2 and rest[0] == "--not-run":
        page, _, reason = rest[1].partition("=")
        left_out[page] = reason
        rest = rest[2:]
    pages = rest or pages_of(project)
    ran = skipped = 0
    failures = []
    for page in pages:
        if page in left_out:
            print(f"{page}: not run: {left_out[page]}")
            continue
        page_ran, page_skipped, page_failures = check_page(page, wqdtool, project, print)
        ran, skipped = ran + page_ran, skipped + page_skipped
        failures += page_failures
    print(f"{counted(len(pages), 'page')}: ran {counted(ran, 'block')}, skipped {skipped}")
    for failure in failures:
        print("FAIL " + failure, end="" if failure.endswith("\n") else "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
