"""wqd.open and wqd.Document against the program's own reader: the data as
wqdtool exports them (CSV keeps every bit of a finite number and tells inf
from -inf), the settings and details as `wqdtool export --format json` gives
them, the problems as `wqdtool info --json` names them; the files it refuses
with the program's messages; the arrays over the record's memory; saving."""

import gc
import os

import numpy as np
import pytest

import wqd

# Each plain name and the record's field it stands for; preamp_gain is not
# in the file, which leaves it at 0.
RECORD_FIELDS = {
    "actinic_amplitude": "m_nActinicAmplitude",
    "actinic_duration": "m_nActinicDuration",
    "probe_amplitude": "m_nProbeAmplitude",
    "probe_duration": "m_nProbeDuration",
    "samples": "m_nPulses",
    "separation_min": "m_nSeparationMin",
    "separation_max": "m_nSeparationMax",
    "averages": "m_nAverages",
    "period": "m_nRepetition",
    "scale": "m_dScale",
    "offset": "m_dOffset",
    "integration_gain": "m_nIntegrationGain",
    "adc_time": "m_dAdcTime",
    "adc_sample_lock": "m_bAdcSampleLock",
}
UNITS = {"actinic_amplitude": "mA", "actinic_duration": "us", "probe_amplitude": "mA",
         "probe_duration": "us", "separation_min": "us", "separation_max": "us", "period": "s",
         "adc_time": "us"}

SHORT = "The file ends inside the data: 10125 of 24653 bytes."
PROBLEMS = {"plain": [], "annotated": [], "not_finite": [], "step": [], "short": [SHORT],
            "damaged": ["The measurement details could not be read: {details_problem}."]}


def exported_csv(wqdtool, path):
    lines = wqdtool.run("export", path, "--format", "csv").stdout.splitlines()
    values = np.array([[float(field) for field in line.split(",")] for line in lines[1:]])
    return lines[0].split(","), values


@pytest.mark.parametrize("kind", sorted(PROBLEMS))
def test_open_reads_what_the_program_reads(kind, documents, wqdtool):
    path = documents[kind]
    doc = wqd.open(str(path))
    header, values = exported_csv(wqdtool, path)
    exported = wqdtool.json("export", path, "--format", "json")
    info = wqdtool.json("info", "--json", path)

    assert header == (["time_us"] + [f"average_{n}" for n in range(1, len(doc.averages) + 1)]
                      + ["mean"])
    np.testing.assert_array_equal(doc.time_us, values[:, 0])
    np.testing.assert_array_equal(doc.averages, values[:, 1:-1].T)
    np.testing.assert_array_equal(doc.mean, values[:, -1])
    assert doc.averages.shape == (exported["settings"]["m_nAveragesDone"],
                                  exported["settings"]["m_nPoints"])

    for name, field in RECORD_FIELDS.items():
        value = doc.settings[name]
        assert value == exported["settings"][field] and type(value) is type(
            exported["settings"][field]), name
    assert doc.settings["preamp_gain"] == 0
    assert list(doc.settings) == list(doc.units)
    assert doc.units == {name: UNITS.get(name, "") for name in doc.settings}

    assert doc.details == exported["details"] == info["details"]
    assert doc.problems == [problem.format(**info) for problem in PROBLEMS[kind]]
    assert doc.path == str(path)


def test_paths_may_be_path_objects(documents, tmp_path):
    doc = wqd.open(documents["plain"])
    assert doc.path == str(documents["plain"])
    doc.save(tmp_path / "copy.wqd")
    doc.to_nexus(tmp_path / "copy.nxs")
    assert [row["file"] for row in wqd.list(tmp_path)] == ["copy.wqd"]


def test_details_of_a_run_and_of_the_user(documents):
    step = wqd.open(str(documents["step"])).details
    assert step["run"]["device"] == "sim" and step["run"]["outcome"] == "completed"
    assert step["series"] == {"name": "light", "step": 2}
    annotated = wqd.open(str(documents["annotated"])).details
    assert (annotated["sample"], annotated["operator"], annotated["notes"]) == (
        "leaf 3 – Ø 5 mm", "Ann", "dark-adapted\nline two")
    assert wqd.open(str(documents["plain"])).details == {}


def refused(folder):
    """Files the program refuses to open, by name, with what they hold."""
    example = open(os.path.join(os.environ["WQD_SOURCE_DIR"], "docs", "example.wqd"), "rb").read()
    files = {
        "settings.wqs": b"\x71\x78\xad\x61" + example[4:77],
        "fifty.wqd": example[:50],
        "empty.wqd": b"",
    }
    for name, content in files.items():
        (folder / name).write_bytes(content)
    (folder / "folder.wqd").mkdir()
    return list(files) + ["folder.wqd", "missing.wqd"]


def test_a_file_the_program_refuses_raises_its_message(tmp_path, wqdtool):
    for name in refused(tmp_path):
        path = str(tmp_path / name)
        # `wqdtool fit` opens as File › Open does and prints the message box.
        message = wqdtool.run("fit", path, check=False).stderr.splitlines()[0]
        with pytest.raises(wqd.FileError) as error:
            wqd.open(path)
        assert str(error.value) == message, name
    assert str(error.value) == f"Cannot open file {tmp_path}/missing.wqd: No such file or directory."


def test_arrays_are_the_records_memory(example):
    doc = wqd.open(example)
    for name in ("time_us", "averages", "mean"):
        first, second = getattr(doc, name), getattr(doc, name)
        assert first.base is doc, name
        assert not first.flags.owndata and not first.flags.writeable, name
        assert np.shares_memory(first, second), name
        with pytest.raises(ValueError):
            first[0] = 1.0
    # One row of the record's ten per average, over the valid points only.
    assert doc.averages.strides == (256 * 8, 8)


def test_arrays_keep_their_document_alive(example, wqdtool):
    mean = wqd.open(example).mean
    averages = wqd.open(example).averages
    gc.collect()
    _, values = exported_csv(wqdtool, example)
    np.testing.assert_array_equal(mean, values[:, -1])
    np.testing.assert_array_equal(averages, values[:, 1:-1].T)


@pytest.mark.parametrize("kind", ["plain", "annotated", "damaged", "step"])
def test_save_writes_the_file_as_the_program_does(kind, documents, tmp_path):
    copy = tmp_path / "copy.wqd"
    copy.write_bytes(b"old")
    wqd.open(str(documents[kind])).save(str(copy))
    assert copy.read_bytes() == documents[kind].read_bytes()


def test_save_that_fails_raises_the_programs_message(example, tmp_path):
    with pytest.raises(wqd.FileError) as error:
        wqd.open(example).save(str(tmp_path / "missing" / "copy.wqd"))
    assert str(error.value) == (
        f"Cannot save file {tmp_path}/missing/copy.wqd: No such file or directory.")
