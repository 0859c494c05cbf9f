"""wqd.series on the simulated instrument inside the process: the series
core with its events per step and average, its folder's rules, Ctrl+C as
Stop and resume."""

import csv
import json
import os
import signal
import subprocess
import threading
import time

import pytest

import wqd


TEXT_COLUMNS = {"label", "file", "start_utc", "status", "note", "fit_note"}


def light_plan(steps=2, averages=2):
    return {
        "name": "light",
        "settings": {"m_nAverages": averages, "m_nRepetition": 1, "m_nPulses": 20,
                     "m_nSeparationMax": 100000},
        "readouts_us": [100],
        "fit": {"components": 1},
        "steps": [{"ladder": {"field": "m_nActinicAmplitude", "from": 200, "to": 600,
                              "count": steps}}],
    }


def summary_rows(folder):
    with open(os.path.join(folder, "summary.csv"), newline="") as file:
        return list(csv.DictReader(file))


def without_arrays(event):
    return {key: value for key, value in event.items() if key not in ("time_us", "mean")}


def test_a_series_tells_each_step_and_average_and_returns_what_its_folder_holds(tmp_path):
    (tmp_path / "light.wqdseries").write_text(json.dumps(light_plan()))
    events = []
    result = wqd.series(tmp_path / "light.wqdseries", tmp_path / "out", device="sim",
                        progress=events.append)
    folder = str(tmp_path / "out")

    assert [without_arrays(event) for event in events if event["event"] != "average"] == [
        {"event": "step", "step": 1, "steps": 2, "label": "Actinic amplitude 200 mA",
         "file": os.path.join(folder, "light-001.wqd"), "planned": 2},
        {"event": "step", "step": 2, "steps": 2, "label": "Actinic amplitude 600 mA",
         "file": os.path.join(folder, "light-002.wqd"), "planned": 2},
        {"event": "outcome", "end": "completed", "text": f"Series complete: 2 steps in {folder}."},
    ]
    averages = [event for event in events if event["event"] == "average"]
    assert [(event["step"], event["number"], event["planned"]) for event in averages] == [
        (1, 1, 2), (1, 2, 2), (2, 1, 2), (2, 2, 2)]

    assert result.folder == folder and result.outcome == events[-1]
    written = summary_rows(folder)
    assert [row["file"] for row in result.rows] == ["light-001.wqd", "light-002.wqd"]
    for row, line, document, last in zip(result.rows, written, result.documents,
                                         (averages[1], averages[3])):
        # Every column of summary.csv, numbers as numbers and None where empty.
        assert row == {key: None if text == "" else text if key in TEXT_COLUMNS else float(text)
                       for key, text in line.items()}
        assert row["averages_done"] == 2 and row["status"] == "complete"
        # The step's last average event: the document as the folder holds it.
        assert document.path == os.path.join(folder, row["file"])
        assert (last["mean"] == document.mean).all() and (last["time_us"] == document.time_us).all()
        assert last["readouts"][100.0] == pytest.approx(row["readout_100_us"], rel=1e-11)
        assert document.settings["actinic_amplitude"] == row["m_nActinicAmplitude"]


def test_ctrl_c_stops_the_series_and_resume_continues_it(tmp_path):
    folder = tmp_path / "out"
    events = []

    def interrupt_in_step_2(event):
        events.append(event)
        if event["event"] == "average" and event["step"] == 2 and event["number"] == 1:
            threading.Thread(target=os.kill, args=(os.getpid(), signal.SIGINT)).start()

    with pytest.raises(KeyboardInterrupt) as raised:
        wqd.series(light_plan(steps=3, averages=3), folder, progress=interrupt_in_step_2)
    stopped = raised.value.series
    assert stopped.outcome["end"] == "stopped"
    assert stopped.outcome["text"] == (
        "Series stopped after 1 of 3 steps and 1 of 3 averages of step 2.")
    assert events[-1] == stopped.outcome
    assert [(row["step"], row["status"], row["averages_done"]) for row in stopped.rows] == [
        (1, "complete", 3), (2, "partial", 1)]
    assert [doc.averages.shape[0] for doc in stopped.documents] == [3, 1]
    first_step = (folder / "light-001.wqd").read_bytes()

    with pytest.raises(wqd.FileError):
        wqd.series(light_plan(steps=3, averages=3), folder)  # a folder that holds a series

    events.clear()
    resumed = wqd.series(light_plan(steps=3, averages=3), folder, resume=True,
                         progress=events.append)
    assert [event["step"] for event in events if event["event"] == "step"] == [2, 3]
    assert resumed.outcome["end"] == "completed"
    assert [(row["step"], row["status"]) for row in resumed.rows] == [
        (1, "complete"), (2, "complete"), (3, "complete")]
    assert resumed.rows[0] == stopped.rows[0]
    assert (folder / "light-001.wqd").read_bytes() == first_step  # completed steps stay

    again = wqd.series(None, folder, resume=True)
    assert again.outcome == {"event": "outcome", "end": "completed",
                             "text": "All 3 steps of the series light are complete."}
    assert again.rows == resumed.rows


def test_a_plan_or_a_folder_the_series_may_not_use_is_refused_with_the_programs_message(
        tmp_path):
    plan = light_plan()
    plan["settings"]["m_nAverages"] = 11
    with pytest.raises(wqd.SettingsError,
                       match=r"^Step 1 \(m_nAverages\): Please enter an integer between 1 and 10"):
        wqd.series(plan, tmp_path / "out")
    assert not (tmp_path / "out").exists()

    with pytest.raises(wqd.SettingsError, match='unknown key "stpes"'):
        wqd.series({"name": "light", "stpes": []}, tmp_path / "out")

    (tmp_path / "used").mkdir()
    (tmp_path / "used" / "notes.txt").write_text("mine")
    with pytest.raises(wqd.FileError):
        wqd.series(light_plan(), tmp_path / "used")
    assert os.listdir(tmp_path / "used") == ["notes.txt"]

    with pytest.raises(wqd.FileError, match="holds no series to resume"):
        wqd.series(None, tmp_path / "empty", resume=True)


def test_a_series_without_its_instrument_raises_with_what_it_left(tmp_path):
    with pytest.raises(wqd.MeasurementError, match="^Can't connect to device") as raised:
        wqd.series(light_plan(), tmp_path / "out", device=f"tty:{tmp_path / 'no-such-tty'}")
    assert raised.value.series.rows == [] and raised.value.series.documents == []
    assert raised.value.series.outcome["end"] == "failed"


def test_a_folder_another_series_measures_in_is_refused_by_its_lock(tmp_path, wqdtool):
    (tmp_path / "light.wqdseries").write_text(json.dumps(light_plan(steps=2, averages=3)))
    other = subprocess.Popen([wqdtool.path, "series", "light.wqdseries", "-d", "out", "--device",
                              "sim", "--quiet"], cwd=tmp_path, env=wqdtool.environment)
    try:
        while not (tmp_path / "out" / "light-001.wqd").exists():
            assert other.poll() is None, "wqdtool series ended before its first average"
            time.sleep(0.05)
        with pytest.raises(wqd.FileError, match="is in use by another series"):
            wqd.series(tmp_path / "light.wqdseries", tmp_path / "out", resume=True)
    finally:
        other.send_signal(signal.SIGINT)
        other.wait()
    assert other.returncode == 130
    resumed = wqd.series(tmp_path / "light.wqdseries", tmp_path / "out", resume=True)
    assert [row["status"] for row in resumed.rows] == ["complete", "complete"]
