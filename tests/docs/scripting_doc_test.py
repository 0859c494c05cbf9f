"""Checks the readers of docs/scripting.md against wqdtool: the document
read with the page's numpy record type holds exactly what wqdtool exports
as CSV and JSON, which pins the offsets of the file layout the page gives,
and the page's reader of the measurement details reads what wqdtool reads.
(docs_examples.py runs the page's blocks as written; this compares what
they read.)

usage: scripting_doc_test.py WQDTOOL PROJECT_FOLDER
"""

import contextlib
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np


def reader_blocks(page):
    """The page's Python blocks that define the readers, in their order."""
    blocks = re.findall(r"```python\n(.*?)```", page, re.S)
    readers = [block for block in blocks if re.search(r"^def read_(wqd|details)\(", block, re.M)]
    assert len(readers) == 2, f"{len(readers)} blocks define read_wqd or read_details"
    return readers


def wqdtool_output(wqdtool, *arguments):
    return subprocess.run([wqdtool, *arguments], check=True, capture_output=True, text=True).stdout


def main():
    wqdtool, project = (os.path.abspath(argument) for argument in sys.argv[1:3])
    with open(os.path.join(project, "docs", "scripting.md"), encoding="utf-8") as file:
        readers = reader_blocks(file.read())

    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        shutil.copy(os.path.join(project, "docs", "example.wqd"), "example.wqd")
        subprocess.run([wqdtool, "annotate", "example.wqd", "--sample", "leaf 3",
                        "--notes", "dark-adapted"], check=True)
        exported = json.loads(wqdtool_output(wqdtool, "export", "example.wqd", "--format", "json"))
        rows = list(csv.reader(io.StringIO(wqdtool_output(wqdtool, "export", "example.wqd",
                                                          "--format", "csv"))))
        info = json.loads(wqdtool_output(wqdtool, "info", "--json", "example.wqd"))
        namespace = {}
        with contextlib.redirect_stdout(io.StringIO()):
            for block in readers:
                exec(compile(block, "scripting.md", "exec"), namespace)
        record, time, averages, mean = namespace["read_wqd"]("example.wqd")
        details = namespace["read_details"]("example.wqd")

    assert len(time) == 60 and len(averages) == 4, (len(time), len(averages))
    header, values = rows[0], np.array(rows[1:], dtype=float)
    assert header == ["time_us"] + [f"average_{n}" for n in range(1, 5)] + ["mean"], header
    assert np.array_equal(values, np.column_stack([time, averages.T, mean]), equal_nan=True)
    settings = exported["settings"]
    assert list(settings) == list(record.dtype.names[1:17]), list(settings)
    for name, value in settings.items():
        assert record[name] == value, (name, record[name], value)
    assert exported["time_us"] == time.tolist()
    assert details == info["details"] == exported["details"], (details, info["details"])
    assert details["sample"] == "leaf 3", details
    print("scripting.md: the numpy reader, the CSV, the JSON and the details agree")


if __name__ == "__main__":
    main()
