"""Runs the examples of docs/scripting.md as a reader would: the wqdtool
export and annotate commands on example.wqd, then every Python block in
order in one namespace, in a scratch folder. Then checks that the document
read with numpy alone holds exactly what wqdtool exported as CSV and JSON,
which pins the offsets of the file layout the page gives, and that the
details read with the standard library are those wqdtool reads.

usage: scripting_doc_test.py WQDTOOL PROJECT_FOLDER
"""

import contextlib
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

import numpy as np


def main():
    wqdtool, project = (os.path.abspath(argument) for argument in sys.argv[1:3])
    page = open(os.path.join(project, "docs", "scripting.md"), encoding="utf-8").read()
    blocks = re.findall(r"```python\n(.*?)```", page, re.S)
    commands = re.findall(r"^    (wqdtool (?:export|annotate) example\.wqd .*)$", page, re.M)
    assert len(blocks) == 4, f"{len(blocks)} Python blocks"
    assert len(commands) == 2, commands
    # The details are given before the exports, as the page's reader does.
    commands.sort(key=lambda command: "annotate" not in command)
    commands.append(re.search(r"`(wqdtool export example\.wqd --format json[^`]*)`", page)[1])

    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(project, "docs", "example.wqd"), folder)
        os.chdir(folder)
        for command in commands:
            arguments = shlex.split(command)
            subprocess.run([wqdtool] + arguments[1:], check=True)
        info = json.loads(subprocess.run([wqdtool, "info", "--json", "example.wqd"], check=True,
                                         capture_output=True, text=True).stdout)
        namespace = {}
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            for block in blocks:
                exec(compile(block, "scripting.md", "exec"), namespace)
        print(output.getvalue(), end="")

    record, time, averages, mean = (namespace[name] for name in ("record", "time", "averages", "mean"))
    data, document = namespace["data"], namespace["document"]
    assert len(time) == 60 and len(averages) == 4, (len(time), len(averages))
    assert np.array_equal(time, data["time_us"].to_numpy())
    assert np.array_equal(mean, data["mean"].to_numpy(), equal_nan=True)
    for row, curve in enumerate(averages):
        assert np.array_equal(curve, data[f"average_{row + 1}"].to_numpy(), equal_nan=True)
    settings = document["settings"]
    assert list(settings) == list(record.dtype.names[1:17]), list(settings)
    for name, value in settings.items():
        assert record[name] == value, (name, record[name], value)
    assert document["time_us"] == time.tolist()
    details = namespace["details"]
    assert details == info["details"] == document["details"], (details, info["details"])
    assert details["sample"] == "leaf 3", details
    print("scripting.md: the numpy reader, the CSV, the JSON and the details agree")


if __name__ == "__main__":
    main()
