"""Document.to_dataframe and to_xarray hold the document's data and
settings, and say what to install when pandas or xarray is missing."""

import sys

import numpy as np
import pytest

import wqd


@pytest.mark.parametrize("kind", ["plain", "step", "not_finite"])
def test_to_dataframe_has_the_columns_of_the_csv_export(kind, documents, wqdtool):
    doc = wqd.open(str(documents[kind]))
    frame = doc.to_dataframe()
    csv = wqdtool.run("export", documents[kind], "--format", "csv").stdout.splitlines()
    assert list(frame.columns) == csv[0].split(",")
    np.testing.assert_array_equal(frame["time_us"].to_numpy(), doc.time_us)
    np.testing.assert_array_equal(frame["mean"].to_numpy(), doc.mean)
    for number, row in enumerate(doc.averages, start=1):
        np.testing.assert_array_equal(frame[f"average_{number}"].to_numpy(), row)
    assert frame.attrs == {"file": doc.path, "settings": doc.settings, "units": doc.units,
                           "details": doc.details}


@pytest.mark.parametrize("kind", ["plain", "step"])
def test_to_xarray_has_the_data_over_time_and_average(kind, documents):
    doc = wqd.open(str(documents[kind]))
    dataset = doc.to_xarray()
    np.testing.assert_array_equal(dataset["time_us"].to_numpy(), doc.time_us)
    assert dataset["time_us"].attrs["units"] == "us"
    np.testing.assert_array_equal(dataset["mean"].to_numpy(), doc.mean)
    assert dataset["averages"].dims == ("average", "time_us")
    np.testing.assert_array_equal(dataset["averages"].to_numpy(), doc.averages)
    assert dataset["average"].to_numpy().tolist() == list(range(1, len(doc.averages) + 1))
    assert dataset.attrs["settings"] == doc.settings and dataset.attrs["units"] == doc.units
    # The mean at a time, selected by the coordinate.
    assert dataset["mean"].sel(time_us=doc.time_us[3]).item() == doc.mean[3]


@pytest.mark.parametrize("method,module,package", [
    ("to_dataframe", "pandas", "python3-pandas"),
    ("to_xarray", "xarray", "python3-xarray"),
])
def test_without_the_package_it_says_what_to_install(method, module, package, documents,
                                                     monkeypatch):
    monkeypatch.setitem(sys.modules, module, None)  # import now fails
    doc = wqd.open(str(documents["plain"]))
    with pytest.raises(ImportError) as error:
        getattr(doc, method)()
    assert f"install the Debian package {package}" in str(error.value)
