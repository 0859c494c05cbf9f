"""wqd.measure and wqd.calibrate_offset on the simulated instrument inside
the process: the run of Start and of `wqdtool measure`, its events on the
caller's thread, Ctrl+C as Stop, and the form's messages."""

import os
import signal
import struct
import threading

import numpy
import pytest

import wqd

# Where the settings block of a document or settings file holds m_nPulses.
PULSES_OFFSET = 20


class Recorder:
    """A progress callback that keeps every event it is given, on the thread
    it is called on."""

    def __init__(self):
        self.events = []
        self.threads = set()

    def __call__(self, event):
        self.events.append(event)
        self.threads.add(threading.get_ident())

    def of(self, kind):
        return [event for event in self.events if event["event"] == kind]


def test_a_run_tells_each_average_with_its_running_mean_then_the_outcome():
    progress = Recorder()
    doc = wqd.measure(device="sim", averages=3, actinic_amplitude=300, m_nPulses=20,
                      progress=progress)

    assert doc.settings["averages"] == 3 and doc.settings["actinic_amplitude"] == 300
    assert doc.settings["samples"] == 20 and doc.averages.shape == (3, 20)
    assert progress.threads == {threading.get_ident()}
    averages = progress.of("average")
    assert [(event["number"], event["planned"]) for event in averages] == [(1, 3), (2, 3), (3, 3)]
    for event in averages:
        # The mean as it stood after that average, not the document's last.
        numpy.testing.assert_allclose(event["mean"], doc.averages[:event["number"]].mean(axis=0),
                                      rtol=1e-12)
        assert (event["time_us"] == doc.time_us).all()
    assert (averages[-1]["mean"] == doc.mean).all()
    assert progress.events[-1] == {"event": "outcome", "end": "completed", "text": ""}
    assert doc.details["run"]["outcome"] == "completed"
    assert doc.path == "" and repr(doc).startswith("<wqd.Document (measured): 3 of 3 averages")


def test_the_run_is_the_one_wqdtool_measure_takes_with_the_same_settings(tmp_path, wqdtool):
    doc = wqd.measure(averages=2, samples=30, actinic_amplitude=300, mode="background",
                      options={"pulse-height": True})
    doc.save(tmp_path / "python.wqd")
    wqdtool.run("measure", "--device", "sim", "--settings", tmp_path / "python.wqd",
                "--mode", "background", "--pulse-height", "-o", tmp_path / "tool.wqd")
    tool = wqd.open(tmp_path / "tool.wqd")

    assert doc.settings == tool.settings
    assert len(doc.time_us) == 15  # pulse heights: half the samples
    assert (doc.time_us == tool.time_us).all()
    assert (doc.averages == tool.averages).all() and (doc.mean == tool.mean).all()
    assert doc.details["record"] == tool.details["record"]
    assert doc.details["run"]["pulse_height"] and doc.details["record"]["m_nMode"] == 1


def test_the_settings_come_from_a_document_a_path_or_a_new_documents_defaults(tmp_path, example):
    given = wqd.open(example)
    doc = wqd.measure(settings=given, averages=1, period=1)
    assert doc.settings == dict(given.settings, averages=1, period=1)
    assert given.averages.shape[0] == 4  # the given document stays as it was

    from_path = wqd.measure(settings=example, averages=1, period=1)
    assert from_path.settings == doc.settings
    assert wqd.measure().settings["actinic_amplitude"] == 500  # a new document's

    with pytest.raises(wqd.FileError, match="No such file or directory"):
        wqd.measure(settings=tmp_path / "missing.wqd")


@pytest.mark.parametrize("fields, field, message", [
    ({"averages": 11}, "averages", "Please enter an integer between 1 and 10."),
    ({"m_nAverages": 0}, "averages", "Please enter an integer between 1 and 10."),
    ({"actinic_amplitude": 1251}, "actinic_amplitude",
     "Please enter an integer between 0 and 1250."),
    ({"samples": 2.5}, "samples", "Please enter an integer."),
    ({"period": "1"}, "period", "Please enter an integer."),
    ({"scale": float("nan")}, "scale", "Please enter a number."),
    ({"adc_sample_lock": 2}, "adc_sample_lock", "Please enter true or false."),
])
def test_a_value_the_form_refuses_raises_its_message(fields, field, message):
    progress = Recorder()
    with pytest.raises(wqd.SettingsError) as raised:
        wqd.measure(progress=progress, **fields)
    assert str(raised.value) == message and raised.value.field == field
    assert isinstance(raised.value, ValueError)
    assert progress.events == []  # nothing was measured


def test_a_settings_file_outside_the_limits_gets_the_message_wqdtool_prints(tmp_path, wqdtool,
                                                                          example):
    record = bytearray(open(example, "rb").read())
    struct.pack_into("<i", record, PULSES_OFFSET, 1000)
    wide = tmp_path / "wide.wqd"
    wide.write_bytes(bytes(record))
    printed = wqdtool.run("measure", "--device", "sim", "--settings", wide, "-o",
                          tmp_path / "out.wqd", check=False)
    assert printed.returncode == 1
    for run in (wqd.measure, wqd.calibrate_offset):
        with pytest.raises(wqd.SettingsError) as raised:
            run(settings=wide)
        assert str(raised.value) + "\n" == printed.stderr and raised.value.field == "samples"


@pytest.mark.parametrize("arguments, error, words", [
    ({"bogus": 1}, TypeError, "no setting 'bogus'"),
    ({"mode": "scope"}, ValueError, "none of normal, background, scope-preamp, scope-integrator"),
    ({"options": {"trigger": True}}, ValueError, "the options are ext-trigger"),
    ({"options": {"rate": 4}}, ValueError, "rate 4"),
    ({"options": {"rate": "2"}}, TypeError, "rate is an int"),
    ({"options": {"ext_trigger": 1}}, TypeError, "ext-trigger is True or False"),
    ({"settings": 3}, TypeError, "settings is None, a wqd.Document or a path, not int"),
    ({"device": "usb"}, ValueError, 'unknown device "usb"'),
])
def test_what_does_not_exist_is_refused_before_anything_is_measured(arguments, error, words):
    with pytest.raises(error, match=words):
        wqd.measure(**arguments)


def test_a_run_without_its_instrument_raises_with_the_document(tmp_path):
    progress = Recorder()
    with pytest.raises(wqd.MeasurementError) as raised:
        wqd.measure(device=f"tty:{tmp_path / 'no-such-tty'}", progress=progress)
    assert str(raised.value).startswith("Can't connect to device")
    assert raised.value.document.averages.shape[0] == 0
    assert progress.events == [{"event": "outcome", "end": "failed", "text": str(raised.value)}]


def test_the_warning_of_start_is_a_measurement_warning():
    with pytest.warns(wqd.MeasurementWarning,
                      match="A/D conversion will occur after integration reset"):
        doc = wqd.measure(adc_sample_lock=False, probe_duration=4, adc_time=5)
    assert doc.averages.shape[0] == 1  # the run went on


def interrupt_after(progress, averages):
    """Sends SIGINT to the process from another thread once the progress
    callback has seen that many averages."""
    seen = threading.Event()

    def callback(event):
        progress(event)
        if len(progress.of("average")) == averages:
            seen.set()

    def interrupt():
        if seen.wait(timeout=60):
            os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt, daemon=True).start()
    return callback


def test_ctrl_c_stops_the_run_as_stop_does_and_keeps_the_completed_averages():
    progress = Recorder()
    with pytest.raises(KeyboardInterrupt) as raised:
        # The second average would begin a minute after the first.
        wqd.measure(averages=10, period=60, progress=interrupt_after(progress, 1))

    doc = raised.value.document
    assert doc.averages.shape[0] == 1
    assert doc.details["run"]["outcome"] == "stopped"
    assert progress.events[-1] == {"event": "outcome", "end": "stopped",
                                   "text": "Stopped after 1 of 10 averages."}
    assert (progress.of("average")[-1]["mean"] == doc.mean).all()


def test_an_exception_of_the_progress_callback_stops_the_run_and_is_raised_with_the_document():
    def fail(event):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough") as raised:
        wqd.measure(averages=10, progress=fail)
    assert raised.value.document.details["run"]["outcome"] == "stopped"
    assert raised.value.document.averages.shape[0] == 1


def test_the_gil_is_released_while_the_instrument_works():
    counted = [0]
    running = threading.Event()
    running.set()

    def count():
        while running.is_set():
            counted[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = counted[0]
        wqd.measure(averages=2)
        during = counted[0] - before
    finally:
        running.clear()
        counter.join()
    # About a second of measuring: a thread that never got the GIL would
    # count nothing.
    assert during > 10000


def test_calibrate_offset_measures_the_offset_as_wqdtool_calibrate_offset(tmp_path, wqdtool):
    base = wqd.measure(scale=2.5, offset=0.25)
    base.save(tmp_path / "base.wqd")
    progress = Recorder()
    calibrated = wqd.calibrate_offset(settings=base, progress=progress)
    wqdtool.run("calibrate-offset", "--device", "sim", "--settings", tmp_path / "base.wqd",
                "-o", tmp_path / "tool.wqd")

    assert calibrated.settings["offset"] == wqd.open(tmp_path / "tool.wqd").settings["offset"]
    assert calibrated.settings["offset"] not in (0.0, 0.25)
    assert calibrated.settings["scale"] == 2.5
    assert (calibrated.mean == base.mean).all()  # nothing else of the document changes
    assert progress.events == [{"event": "outcome", "end": "completed", "text": ""}]


def test_ctrl_c_stops_a_calibration_and_leaves_the_offset():
    progress = Recorder()
    threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()
    with pytest.raises(KeyboardInterrupt) as raised:
        wqd.calibrate_offset(offset=0.25, progress=progress)
    assert raised.value.document.settings["offset"] == 0.25
    assert progress.events == [{"event": "outcome", "end": "stopped",
                                "text": "Calibration stopped. The offset was not changed."}]


def test_a_measurement_another_thread_starts_waits_for_the_one_running():
    order = []
    second = {}

    def measure_too():
        second["doc"] = wqd.measure(averages=1)
        order.append("second ended")

    other = threading.Thread(target=measure_too)

    def progress(event):
        if event["event"] == "average" and event["number"] == 1:
            other.start()
        elif event["event"] == "outcome":
            order.append("first ended")

    wqd.measure(averages=2, progress=progress)
    other.join()
    assert order == ["first ended", "second ended"]
    assert second["doc"].averages.shape[0] == 1
