"""NeXus files read back with h5py, bit for bit against the documents they
were written from: Document.to_nexus for one document, `wqdtool export
FOLDER --format nexus` for a series folder; the kept fit's JSON as groups and
datasets."""

import csv
import json
import math
import os

import h5py
import numpy as np
import pytest

import wqd
from conftest import RECORD, with_details

KINDS = ["plain", "annotated", "not_finite", "short", "damaged", "step"]


def text(dataset):
    return dataset[()].decode("utf-8")


def same_bits(dataset, values):
    stored = dataset[()]
    assert stored.dtype == np.dtype("<f8")
    assert stored.shape == values.shape
    assert stored.tobytes() == values.tobytes()


def check_entry(entry, doc):
    """An NXentry holds exactly what the document holds."""
    details = doc.details
    run = details.get("run", {})
    assert entry.attrs["NX_class"] == "NXentry" and entry.attrs["default"] == "data"
    assert text(entry["title"]) == os.path.basename(doc.path)
    for key, name in (("started", "start_time"), ("ended", "end_time")):
        assert (text(entry[name]) if name in entry else None) == run.get(key)

    data = entry["data"]
    assert (data.attrs["NX_class"], data.attrs["signal"], data.attrs["axes"]) == (
        "NXdata", "mean", "time")
    assert data["time"].attrs["units"] == "us"
    same_bits(data["time"], doc.time_us)
    same_bits(data["mean"], doc.mean)
    same_bits(data["averages"], doc.averages)

    parameters = entry["parameters"]
    assert parameters.attrs["NX_class"] == "NXparameters"
    assert list(parameters) == list(doc.settings)
    for name, value in doc.settings.items():
        assert parameters[name][()] == value and type(value)(parameters[name][()]) == value, name
        assert parameters[name].attrs["units"] == doc.units[name], name

    assert entry["sample"].attrs["NX_class"] == "NXsample"
    assert text(entry["sample/name"]) == details.get("sample", "")
    notes = entry["notes"]
    assert notes.attrs["NX_class"] == "NXnote"
    assert (text(notes["author"]), text(notes["data"]), text(notes["type"])) == (
        details.get("operator", ""), details.get("notes", ""), "text/plain")

    instrument = entry["instrument"]
    assert instrument.attrs["NX_class"] == "NXinstrument"
    if run:
        assert text(instrument["device"]) == run["device"]
        assert text(instrument["serial_number"]) == run["serial_number"]
        assert instrument["revision"][()] == run["revision"]
    else:
        assert "device" not in instrument and "serial_number" not in instrument
    if "record" in details:
        modes = ["normal", "background", "scope-preamp", "scope-integrator"]
        assert text(instrument["mode"]) == modes[details["record"]["m_nMode"]]
    else:
        assert "mode" not in instrument
    assert ("fit" in entry) == ("fit" in details)


@pytest.mark.parametrize("kind", KINDS)
def test_a_document_reads_back_as_it_is(kind, documents, tmp_path):
    doc = wqd.open(str(documents[kind]))
    path = tmp_path / "out.nxs"
    path.write_bytes(b"old")
    doc.to_nexus(str(path))
    with h5py.File(path, "r") as file:
        assert list(file) == ["entry"]
        assert (file.attrs["NX_class"], file.attrs["default"], file.attrs["file_name"]) == (
            "NXroot", "entry", "out.nxs")
        assert file.attrs["creator"].startswith("WQD ")
        check_entry(file["entry"], doc)


def test_a_failed_write_raises_the_programs_message(documents, tmp_path):
    with pytest.raises(wqd.FileError) as error:
        wqd.open(str(documents["plain"])).to_nexus(str(tmp_path / "missing" / "out.nxs"))
    assert str(error.value) == (
        f"Cannot save file {tmp_path}/missing/out.nxs: No such file or directory.")


def test_the_kept_fit_is_its_json_as_groups_and_datasets(documents, wqdtool, tmp_path):
    result = wqdtool.json("fit", documents["plain"], "--components", "2", "--json")
    fit = {"format": 1, "model": "exponentials", "components": 2,
           "window_us": {"from": None, "to": 100000.0}, "fixed": {}, "bounds": {"tau2": [10, 1e6]},
           "weights": result["weights"], "result": result, "data": "fingerprint",
           # What a newer program may keep there, and names HDF5 has no room for.
           "a/b": 1, "": "empty", ".": True, "%": 2.5, "mixed": [1, "x", {"k": None}],
           "texts": ["a", "b"]}
    path = tmp_path / "kept.wqd"
    path.write_bytes(with_details(documents["plain"].read_bytes()[:RECORD], {"fit": fit}))
    doc = wqd.open(str(path))
    assert doc.details["fit"] == fit
    doc.to_nexus(str(tmp_path / "kept.nxs"))

    with h5py.File(tmp_path / "kept.nxs", "r") as file:
        kept = file["entry/fit"]
        assert kept.attrs["NX_class"] == "NXcollection"
        assert list(kept) == ["format", "model", "components", "window_us", "fixed", "bounds",
                              "weights", "result", "data", "a%2Fb", "%", "%2E", "%25", "mixed",
                              "texts"]
        assert kept["format"][()] == 1 and kept["format"].dtype == np.int64
        assert text(kept["model"]) == "exponentials"
        assert math.isnan(kept["window_us/from"][()]) and kept["window_us/to"][()] == 100000.0
        assert list(kept["fixed"]) == []
        assert kept["bounds/tau2"][()].tolist() == [10, 1000000]
        terms = kept["result/terms"]
        assert list(terms) == ["1", "2"]
        for number, term in enumerate(result["terms"], start=1):
            assert terms[f"{number}/tau_us/value"][()] == term["tau_us"]["value"]
            assert terms[f"{number}/amplitude/standard_error"][()] == (
                term["amplitude"]["standard_error"])
        covariance = kept["result/covariance"]
        assert [name.decode() for name in covariance["parameters"][()]] == (
            result["covariance"]["parameters"])
        np.testing.assert_array_equal(covariance["matrix"][()],
                                      np.array(result["covariance"]["matrix"], dtype=float))
        assert kept["result/residual_rms"][()] == result["residual_rms"]
        assert kept["a%2Fb"][()] == 1 and text(kept["%"]) == "empty"
        assert kept["%2E"][()] == 1 and kept["%2E"].dtype == np.uint8
        assert kept["%25"][()] == 2.5
        mixed = kept["mixed"]
        assert (mixed["1"][()], text(mixed["2"])) == (1, "x")
        assert math.isnan(mixed["3/k"][()])
        assert [name.decode() for name in kept["texts"][()]] == ["a", "b"]


def test_a_series_folder_is_an_entry_per_step_with_plan_and_summary(series_folder, wqdtool,
                                                                    tmp_path):
    wqdtool.run("export", series_folder, "--format", "nexus", "-o", tmp_path / "light.nxs")
    with open(series_folder / "summary.csv", newline="") as file:
        header, *rows = list(csv.reader(file))
    plan = (series_folder / "plan.json").read_text()
    with h5py.File(tmp_path / "light.nxs", "r") as file:
        assert list(file["/"]) == ["step_001", "step_002", "series"]
        assert file.attrs["default"] == "step_001"
        for number in (1, 2):
            doc = wqd.open(str(series_folder / f"light-{number:03d}.wqd"))
            assert doc.details["series"]["step"] == number
            check_entry(file[f"step_{number:03d}"], doc)

        series = file["series"]
        assert text(series["name"]) == "light"
        assert text(series["plan"]) == plan and json.loads(text(series["plan"]))
        summary = series["summary"]
        assert list(summary.attrs["columns"]) == header == list(summary)
        for index, column in enumerate(header):
            fields = [row[index] for row in rows]
            stored = summary[column][()]
            if column in ("label", "file", "start_utc", "status", "fit_note", "note"):
                assert [value.decode() for value in stored] == fields, column
            elif column in ("step", "averages_done", "averages_planned"):
                assert stored.dtype == np.int64 and stored.tolist() == [int(f) for f in fields]
            else:
                expected = [float(field) if field else math.nan for field in fields]
                np.testing.assert_array_equal(stored, expected, err_msg=column)
        assert "tau1_us" in header and "readout_100_us" in header
