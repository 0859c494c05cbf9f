"""What the tests of the module wqd share: wqdtool, the program's own reader
and writer to compare with, and the documents and the series folder they are
tried on, made once per run.

ctest gives the paths in the environment: WQD_WQDTOOL (the built wqdtool),
WQD_SOURCE_DIR (the project), and PYTHONPATH holds the built module.
"""

import json
import os
import shutil
import struct
import subprocess
import zlib

import pytest

RECORD = 24653
DETAILS_MAGIC = b"WQDDETL1"


class Wqdtool:
    """The built wqdtool with a configuration folder of its own."""

    def __init__(self, path, config):
        self.path = path
        self.environment = dict(os.environ, XDG_CONFIG_HOME=str(config))

    def run(self, *arguments, cwd=None, check=True):
        return subprocess.run([self.path, *map(str, arguments)], cwd=cwd, env=self.environment,
                              capture_output=True, text=True, check=check)

    def json(self, *arguments, cwd=None):
        return json.loads(self.run(*arguments, cwd=cwd).stdout)


@pytest.fixture(scope="session")
def wqdtool(tmp_path_factory):
    return Wqdtool(os.environ["WQD_WQDTOOL"], tmp_path_factory.mktemp("config"))


@pytest.fixture(scope="session")
def example():
    return os.path.join(os.environ["WQD_SOURCE_DIR"], "docs", "example.wqd")


def with_details(record, details):
    """The bytes of a document: record (its first RECORD bytes) and a trailer
    holding details (a dict) as the program writes it."""
    text = json.dumps(details, separators=(",", ":")).encode("utf-8")
    trailer = DETAILS_MAGIC + struct.pack("<I", len(text)) + text
    crc = zlib.crc32(trailer, zlib.crc32(record[:77]))
    return record[:RECORD] + trailer + struct.pack("<I", crc)


@pytest.fixture(scope="session")
def documents(tmp_path_factory, wqdtool, example, series_folder):
    """Documents by kind: a plain record, one with the user's details, one
    with NaN and infinities, a short file, damaged details, and a series step
    as a run writes it."""
    folder = tmp_path_factory.mktemp("documents")
    paths = {}

    paths["plain"] = folder / "plain.wqd"
    shutil.copy(example, paths["plain"])

    paths["annotated"] = folder / "annotated.wqd"
    shutil.copy(example, paths["annotated"])
    wqdtool.run("annotate", paths["annotated"], "--sample", "leaf 3 – Ø 5 mm", "--operator",
                "Ann", "--notes", "dark-adapted\nline two")

    record = bytearray(open(example, "rb").read())
    struct.pack_into("<d", record, 22605, float("nan"))               # mean[0]
    struct.pack_into("<d", record, 2125 + 8, float("inf"))            # averages[0][1]
    struct.pack_into("<d", record, 2125 + 256 * 8 + 16, float("-inf"))  # averages[1][2]
    paths["not_finite"] = folder / "not_finite.wqd"
    paths["not_finite"].write_bytes(bytes(record))

    paths["short"] = folder / "short.wqd"
    paths["short"].write_bytes(open(example, "rb").read()[:77 + 2048 + 1000 * 8])

    annotated = bytearray(paths["annotated"].read_bytes())
    annotated[RECORD + 12 + 3] ^= 0x01  # a byte of the JSON: the CRC no longer matches
    paths["damaged"] = folder / "damaged.wqd"
    paths["damaged"].write_bytes(bytes(annotated))

    paths["step"] = series_folder / "light-002.wqd"
    return paths


@pytest.fixture(scope="session")
def series_folder(tmp_path_factory, wqdtool):
    """A light-response series of two steps measured on the simulated
    instrument, with a summary that reads and fits each step."""
    folder = tmp_path_factory.mktemp("series")
    (folder / "light.wqdseries").write_text(json.dumps({
        "name": "light",
        "settings": {"m_nAverages": 2, "m_nRepetition": 1, "m_nPulses": 30,
                     "m_nSeparationMax": 100000},
        "readouts_us": [100],
        "fit": {"components": 1},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 200, "to": 600,
                              "count": 2}}],
    }))
    wqdtool.run("series", "light.wqdseries", "-d", "out", "--device", "sim", "--quiet",
                cwd=folder)
    return folder / "out"
