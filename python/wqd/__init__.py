"""WQD in Python: the program's own core for documents, folders and fits.

    import wqd
    doc = wqd.open("run.wqd")
    doc.time_us, doc.mean, doc.averages     # numpy, over the record's memory
    doc.settings["actinic_amplitude"], doc.units["actinic_amplitude"]   # 500, 'mA'
    fit = wqd.fit(doc, components=2)
    fit.params["tau1"]                      # (value, standard error), µs
    doc.to_nexus("run.nxs")

Units: times and durations in µs (written "us"), amplitudes of the flashes in
mA, the period in s; the data (mean, averages, fitted amplitudes and offset)
in the calibrated units of the record, a ratio in background compensation.

Documents: wqd.open(path) -> wqd.Document, with .time_us, .averages
(averages done × points) and .mean as read-only numpy arrays without copies,
.settings and .units by the plain names (actinic_amplitude, actinic_duration,
probe_amplitude, probe_duration, samples, separation_min, separation_max,
averages, period, scale, offset, integration_gain, adc_time, adc_sample_lock,
preamp_gain), .details (a dict, empty when there are none), .problems
(what could not be read), .save(path), .to_nexus(path), .to_dataframe()
(pandas) and .to_xarray() (xarray).

Folders: wqd.list(folder, recursive=False) gives the rows of
`wqdtool list --json`, None for what a file does not tell.

Fits: wqd.fit(doc, components=2, ...) -> wqd.FitResult; wqd.fit([docs],
share=["tau"]) -> wqd.GlobalFitResult; the same code and results as
`wqdtool fit --json`.

Exceptions:
    wqd.FileError   a file WQD cannot read or write, with the program's message
    wqd.FitRefused  the data allow no fit, with the program's reason
    ValueError      a fit asked for that makes no sense (a component count,
                    a parameter the model lacks)
    ImportError     to_dataframe or to_xarray without pandas or xarray, saying
                    what to install

From the build tree: PYTHONPATH=build/python python3 (docs/python.md).
"""

from ._core import (
    Document,
    FileError,
    FitRefused,
    FitResult,
    GlobalFitResult,
    fit,
    list,
    open,
)

__all__ = [
    "Document",
    "FileError",
    "FitRefused",
    "FitResult",
    "GlobalFitResult",
    "fit",
    "list",
    "open",
]


def _needed(module, debian_package):
    """The module, or ImportError saying what to install."""
    import importlib

    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"this needs {module}: install the Debian package {debian_package} "
            f"(apt install {debian_package}), or {module} for your Python"
        ) from error


def _attributes(document):
    return {
        "file": document.path,
        "settings": document.settings,
        "units": document.units,
        "details": document.details,
    }


def _to_dataframe(self):
    """The data as a pandas DataFrame: one row per point, the columns time_us
    (µs), average_1 ... average_N (the completed averages) and mean, as
    `wqdtool export --format csv` has them. .attrs holds "file", "settings",
    "units" and "details". Raises ImportError without pandas."""
    pandas = _needed("pandas", "python3-pandas")
    columns = {"time_us": self.time_us}
    for number, row in enumerate(self.averages, start=1):
        columns[f"average_{number}"] = row
    columns["mean"] = self.mean
    frame = pandas.DataFrame(columns)
    frame.attrs.update(_attributes(self))
    return frame


def _to_xarray(self):
    """The data as an xarray Dataset: "mean" over the dimension time_us (the
    coordinate, µs) and "averages" over (average, time_us), the averages
    numbered from 1. .attrs holds "file", "settings", "units" and "details".
    Raises ImportError without xarray."""
    import numpy

    xarray = _needed("xarray", "python3-xarray")
    dataset = xarray.Dataset(
        {
            "mean": ("time_us", self.mean, {"long_name": "running average of the averages"}),
            "averages": (("average", "time_us"), self.averages, {"long_name": "each average"}),
        },
        coords={
            "time_us": ("time_us", self.time_us, {"units": "us", "long_name": "time"}),
            "average": ("average", numpy.arange(1, len(self.averages) + 1)),
        },
    )
    dataset.attrs.update(_attributes(self))
    return dataset


Document.to_dataframe = _to_dataframe
Document.to_xarray = _to_xarray
