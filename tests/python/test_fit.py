"""wqd.fit against `wqdtool fit --json`: the same reports digit for digit, the
values, standard errors, covariance and fitted curve that the module hands
out equal to what wqdtool prints, and the same refusals and checks."""

import shutil
import struct

import numpy as np
import pytest

import wqd

# wqdtool's options and the module's arguments that ask for the same fit.
REQUESTS = [
    (["--components", "2"], dict(components=2)),
    (["--components", "1", "--weights", "none"], dict(components=1, weights="none")),
    (["--components", "2", "--fix", "c=0.4", "--bounds", "tau2=1000:20000"],
     dict(fix={"c": 0.4}, bounds={"tau2": (1000, 20000)})),
    (["--model", "stretched"], dict(components=1, model="stretched")),
    (["--components", "2", "--from", "50", "--to", "100000", "--weights", "sem"],
     dict(t_from=50, t_to=100000, weights="sem")),
    (["--components", "auto"], dict(components="auto")),
]


def value_and_error(printed):
    return printed["value"], printed["standard_error"]


def matrix(printed):
    return np.array([[np.nan if v is None else v for v in row] for row in printed["matrix"]])


def curve_csv(path):
    lines = path.read_text().splitlines()
    assert lines[0].endswith("time_us,data,fit,residual")
    return np.array([[float(field) for field in line.split(",")[-4:]] for line in lines[1:]])


def assert_same_fit(result, printed):
    assert result.report == printed
    expected = {"c": value_and_error(printed["offset"])}
    for number, term in enumerate(printed["terms"], start=1):
        expected[f"A{number}"] = value_and_error(term["amplitude"])
    for number, term in enumerate(printed["terms"], start=1):
        expected[f"tau{number}"] = value_and_error(term["tau_us"])
    if "beta" in printed:
        expected["beta"] = value_and_error(printed["beta"])
    assert result.params == expected
    assert list(result.params) == list(expected)
    assert result.covariance_names == printed["covariance"]["parameters"]
    np.testing.assert_array_equal(result.covariance, matrix(printed["covariance"]))
    assert (result.rms, result.r2, result.aic, result.chi2_dof) == (
        printed["residual_rms"], printed["r_squared"], printed["aic"],
        printed["chi_squared_per_dof"])
    assert result.window_us == (printed["window_us"]["from"], printed["window_us"]["to"])


# Each request on docs/example.wqd (four averages) and on a series step (two,
# too few for weights by the standard error of the mean).
FITS = [pytest.param(kind, options, arguments, id=f"{kind} {' '.join(options)}")
        for kind in ("plain", "step") for options, arguments in REQUESTS
        if kind == "plain" or arguments.get("weights") != "sem"]


@pytest.mark.parametrize("kind,options,arguments", FITS)
def test_fit_equals_wqdtool_fit_json(kind, options, arguments, documents, wqdtool, tmp_path):
    path = str(documents[kind])
    printed = wqdtool.json("fit", path, *options, "--json", "--curve", tmp_path / "curve.csv")
    result = wqd.fit(wqd.open(path), **arguments)
    assert_same_fit(result, printed)
    assert result.choice == printed.get("choice")
    curve = curve_csv(tmp_path / "curve.csv")
    np.testing.assert_array_equal(result.curve(curve[:, 0]), curve[:, 2])


def test_each_average_equals_wqdtool_fit_each(documents, wqdtool):
    path = str(documents["plain"])
    printed = wqdtool.json("fit", path, "--each", "--components", "1", "--json")
    results = wqd.fit(wqd.open(path), components=1, each=True)
    assert len(results) == len(printed["averages"]) == 4
    for result, entry in zip(results, printed["averages"]):
        del entry["average"]
        assert_same_fit(result, entry)
    with pytest.raises(ValueError, match="components='auto' chooses for the running average"):
        wqd.fit(wqd.open(path), components="auto", each=True)


@pytest.mark.parametrize("options,share,params", [
    ([], None, ["tau1", "tau2", "c[1]", "A1[1]", "A2[1]", "c[2]", "A1[2]", "A2[2]"]),
    (["--share", "tau1"], ["tau1"],
     ["tau1", "c[1]", "A1[1]", "A2[1]", "tau2[1]", "c[2]", "A1[2]", "A2[2]", "tau2[2]"]),
])
def test_documents_together_equal_wqdtool_fit_global(options, share, params, series_folder,
                                                     wqdtool):
    paths = [str(series_folder / name) for name in ("light-001.wqd", "light-002.wqd")]
    printed = wqdtool.json("fit", *paths, "--global", "--components", "2", *options, "--json")
    kwargs = {} if share is None else {"share": share}
    result = wqd.fit([wqd.open(path) for path in paths], components=2, **kwargs)
    assert result.report == printed
    for document, entry in zip(result.documents, printed["documents"]):
        del entry["file"]
        assert_same_fit(document, entry)
    assert result.shared == printed["shared"] == (share or ["tau1", "tau2"])
    assert result.covariance_names == printed["covariance"]["parameters"]
    np.testing.assert_array_equal(result.covariance, matrix(printed["covariance"]))
    first, second = printed["documents"]
    assert list(result.params) == params
    assert result.params["tau1"] == value_and_error(first["terms"][0]["tau_us"])
    assert result.params["tau1"] == value_and_error(second["terms"][0]["tau_us"])
    assert result.params["c[2]"] == value_and_error(second["offset"])
    assert result.params["A2[1]"] == value_and_error(first["terms"][1]["amplitude"])
    assert (result.aic, result.chi2_dof, result.points) == (
        printed["aic"], printed["chi_squared_per_dof"], printed["points"])


@pytest.fixture
def flat(tmp_path, example):
    """A document whose every point holds the same value."""
    path = tmp_path / "flat.wqd"
    shutil.copy(example, path)
    record = bytearray(path.read_bytes())
    for offset in range(2125, 24653, 8):
        struct.pack_into("<d", record, offset, 0.5)
    path.write_bytes(bytes(record))
    return str(path)


@pytest.mark.parametrize("flat_data,options,arguments", [
    (True, ["--components", "2"], dict(components=2)),
    (False, ["--components", "2", "--from", "1000", "--to", "10"],
     dict(components=2, t_from=1000, t_to=10)),
    (False, ["--components", "3", "--from", "10", "--to", "40"],
     dict(components=3, t_from=10, t_to=40)),
])
def test_a_refusal_raises_the_programs_reason(flat_data, options, arguments, flat, example,
                                              wqdtool):
    path = flat if flat_data else example
    printed = wqdtool.run("fit", path, *options, check=False)
    assert printed.returncode == 1
    reason = printed.stderr.removeprefix("wqdtool fit: ").rstrip("\n")
    with pytest.raises(wqd.FitRefused) as refused:
        wqd.fit(wqd.open(path), **arguments)
    assert str(refused.value) == reason


@pytest.mark.parametrize("options,arguments", [
    (["--model", "stretched", "--components", "2"], dict(model="stretched", components=2)),
    (["--components", "2", "--fix", "tau3=10"], dict(fix={"tau3": 10})),
    (["--components", "2", "--bounds", "c=0:1"], dict(bounds={"c": (0, 1)})),
    (["--components", "2", "--bounds", "tau1=100:10"], dict(bounds={"tau1": (100, 10)})),
])
def test_a_request_that_makes_no_sense_is_checked_as_wqdtool_checks_it(options, arguments,
                                                                       example, wqdtool):
    printed = wqdtool.run("fit", example, *options, check=False)
    assert printed.returncode == 2
    message = printed.stderr.splitlines()[0].removeprefix("wqdtool fit: ")
    with pytest.raises(ValueError) as error:
        wqd.fit(wqd.open(example), **arguments)
    assert str(error.value) == message
