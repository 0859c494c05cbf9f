"""Checks the two examples of docs/series.md as a reader would use them:
each JSON block saved under the plan name its command line gives, then
`wqdtool series --dry-run` run on it in a scratch folder with a profile of
its own. What the page shows of the output (the statement and the lines it
does not leave out with "…") must be what wqdtool prints.

usage: series_doc_test.py WQDTOOL PROJECT_FOLDER
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile


def main():
    wqdtool, project = (os.path.abspath(argument) for argument in sys.argv[1:3])
    page = open(os.path.join(project, "docs", "series.md"), encoding="utf-8").read()
    plans = re.findall(r"```json\n(.*?)```", page, re.S)
    runs = re.findall(r"^    \$ (wqdtool series .*)\n((?:    .*\n)+)", page, re.M)
    assert len(plans) == 2 and len(runs) == 2, (len(plans), len(runs))

    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"))
        for plan, (command, shown) in zip(plans, runs):
            arguments = shlex.split(command)
            with open(os.path.join(folder, arguments[2]), "w", encoding="utf-8") as file:
                file.write(plan)
            printed = subprocess.run([wqdtool] + arguments[1:], cwd=folder, env=environment,
                                     check=True, capture_output=True, text=True).stdout
            printed_lines = printed.splitlines()
            for line in (line[4:] for line in shown.splitlines()):
                if line.strip() != "…":
                    assert line in printed_lines, (line, printed)
            assert not os.path.exists(os.path.join(folder, arguments[4])), "a dry run wrote"
            print(printed_lines[0])
    print("series.md: both examples check and state themselves as the page shows")


if __name__ == "__main__":
    main()
