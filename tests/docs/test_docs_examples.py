"""The docs test on small pages of its own: what passes, what fails and why,
what is skipped. Run by Debian's pytest."""

import os
import shutil
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import docs_examples  # noqa: E402

FENCE = "```"

# (name, page, the start of the one failure it must report, or None)
CASES = [
    ("output as shown", "    $ printf 'a\\tb  \\n\\n'\n    a\tb\n", None),
    ("other output", "    $ echo 1\n    2\n", "`echo 1` printed:"),
    ("output the page does not show", "    $ echo 1\n", "`echo 1` printed:"),
    ("a failing script", "    true\n    false\n    true\n", ":2: `false` exited with 1, not 0"),
    ("a failing pipeline", "    true\n    false | cat\n",
     ":2: `false | cat` exited with 1, not 0"),
    ("an expected status", "<!-- exit status: 3 -->\n\n    $ sh -c 'echo no; exit 3'\n    no\n",
     None),
    ("an unexpected status", "    $ sh -c 'echo no; exit 3'\n    no\n",
     "`sh -c 'echo no; exit 3'` exited with 3"),
    ("an expected status not given", "<!-- exit status: 1 -->\n\n    $ echo yes\n    yes\n",
     "`echo yes` exited with 0, not 1"),
    ("elisions", "    $ seq 6\n    1\n    …\n    4\n    ...\n    6\n", None),
    ("an elision holds no line out of order", "    $ seq 4\n    1\n    …\n    3\n    2\n",
     "`seq 4` printed:"),
    ("varying output", "    $ echo 2027-01-05T05:50:42Z 2027-01-05 06:50 05:50:42.000123 "
     "/dev/pts/7 process 4711\n"
     "    2026-12-16T10:41:07Z 2026-12-16 10:41 10:15:02.113402 /dev/pts/N process 17\n", None),
    ("standard error with standard output",
     "    $ sh -c 'echo out; echo err >&2'\n    out\n    err\n", None),
    ("commands after a failed one are not run",
     "    $ true\n    $ echo 1\n    2\n    $ touch ran\n\nThen:\n\n    test ! -e ran\n",
     ":2: `echo 1` printed:"),
    ("a cd carries over",
     "    mkdir sub && cd sub\n\nThen:\n\n    $ basename \"$PWD\"\n    sub\n", None),
    ("the Python blocks share a namespace and the folder",
     f"    mkdir sub && cd sub\n\n{FENCE}python\nimport os\nhere = os.getcwd()\n{FENCE}\n\n"
     f"{FENCE}python\nassert here.endswith('/sub'), here\n"
     f"open('made.txt', 'w').close()\n{FENCE}\n\n"
     "    test -f made.txt\n", None),
    ("a failing Python block", f"{FENCE}python\nraise ValueError('planted')\n{FENCE}\n",
     ":1: `raise ValueError('planted')` exited with 1"),
    ("a failing fenced script", f"Then:\n\n{FENCE}sh\ntrue\nfalse\n{FENCE}\n",
     ":5: `false` exited with 1"),
    ("a fence without a language is read as an indented block", f"{FENCE}\nfalse\n{FENCE}\n",
     ":2: `false` exited with 1"),
    ("a file marker", f"<!-- file: plan.json -->\n\n{FENCE}json\n{{\"a\": 1}}\n{FENCE}\n\n"
     "    $ cat plan.json\n    {\"a\": 1}\n", None),
    ("not run", "<!-- not run: needs a bridge -->\n\n    false\n", None),
    ("shown text is not run", "One line per bridge:\n\n    FTDI bridge 0: serial A800c6Jg\n", None),
    ("the simulated instrument and folders of the page's own",
     "    test \"$WQD_DEVICE\" = sim && test \"$XDG_CONFIG_HOME\" != /the/users/config\n"
     "    test \"${XDG_CONFIG_HOME%/config}\" = \"${HOME%/home}\"\n"
     "    test \"${XDG_STATE_HOME%/state}\" = \"${HOME%/home}\"\n", None),
]


@pytest.fixture
def project(tmp_path, monkeypatch):
    monkeypatch.setenv("WQD_DEVICE", "ftdi")
    monkeypatch.setenv("XDG_CONFIG_HOME", "/the/users/config")
    os.makedirs(tmp_path / "project" / "docs")
    return tmp_path / "project"


def check(project, page):
    (project / "docs" / "page.md").write_text(page, encoding="utf-8")
    lines = []
    ran, skipped, failures = docs_examples.check_page(
        "docs/page.md", shutil.which("true"), str(project), lines.append)
    return ran, skipped, failures, lines


@pytest.mark.parametrize("name, page, failure", CASES, ids=[case[0] for case in CASES])
def test_page(project, name, page, failure):
    _, _, failures, _ = check(project, page)
    if failure is None:
        assert failures == []
    else:
        assert len(failures) == 1, failures
        assert failures[0].startswith("docs/page.md:"), failures[0]
        assert failure in failures[0].splitlines()[0], failures[0]


def test_what_is_skipped_is_listed_with_why(project):
    page = ("<!-- not run: needs a bridge -->\n\n    wqdtool selftest --loopback\n\n"
            "Prints:\n\n    loopback through the bridge\n\n"
            f"<!-- file: p.json -->\n\n{FENCE}json\n{{}}\n{FENCE}\n\n    $ echo ran\n    ran\n")
    ran, skipped, failures, lines = check(project, page)
    assert (ran, skipped, failures) == (1, 2, [])
    assert lines == [
        "docs/page.md: ran 1 block, wrote 1 file, skipped 2",
        "  skipped docs/page.md:3 `wqdtool selftest --loopback`: not run: needs a bridge",
        "  skipped docs/page.md:7 `loopback through the bridge`: text, not a command",
    ]


def running(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def test_a_process_left_running_is_ended_with_its_block(project, tmp_path):
    pid_file = tmp_path / "pid"
    _, _, failures, _ = check(project, f"    sleep 600 &\n    echo $! > {pid_file}\n")
    assert failures == []
    pid = int(pid_file.read_text())
    deadline = time.monotonic() + 10
    while running(pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert not running(pid)


def test_a_comment_before_a_block_that_is_no_marker_is_refused(project):
    with pytest.raises(ValueError, match="is no marker"):
        check(project, "<!-- not-run: typo -->\n\n    false\n")
