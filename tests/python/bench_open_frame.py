"""Prints the time to open 10 000 documents with wqd.open and put their data
into one pandas frame (pandas.concat of Document.to_dataframe, keyed by
file), as a notebook would; target: at most 2 s in all. The documents are
copies of docs/example.wqd (60 points, four averages) with measurement
details, made in a scratch folder first and not timed.

    PYTHONPATH=build/python python3 tests/python/bench_open_frame.py [COUNT]
"""

import os
import sys
import tempfile
import time

import pandas

import wqd
from conftest import RECORD, with_details


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    record = open(os.path.join(project, "docs", "example.wqd"), "rb").read()[:RECORD]
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for number in range(count):
            path = os.path.join(folder, f"run-{number:05d}.wqd")
            details = {"sample": f"leaf {number}", "notes": "dark-adapted",
                       "run": {"started": "2026-12-16T10:41:07Z", "device": "sim"}}
            with open(path, "wb") as file:
                file.write(with_details(record, details))
            paths.append(path)

        start = time.perf_counter()
        documents = [wqd.open(path) for path in paths]
        opened = time.perf_counter()
        frame = pandas.concat([document.to_dataframe() for document in documents], keys=paths,
                              names=["file", "point"])
        done = time.perf_counter()
    assert len(frame) == count * len(documents[0].time_us)
    print(f"documents {count}, rows {len(frame)}")
    print(f"open_s {opened - start:.3f}")
    print(f"frame_s {done - opened:.3f}")
    print(f"total_s {done - start:.3f}  (target: at most 2 s for 10000)")


if __name__ == "__main__":
    main()
