"""wqd.list against `wqdtool list --json`: the same rows, in the same order,
with None where wqdtool writes an empty text."""

import shutil

import pytest

import wqd


@pytest.fixture
def folder(tmp_path, documents):
    for name in ("plain", "annotated", "step", "short", "damaged"):
        shutil.copy(documents[name], tmp_path / f"{name}.wqd")
    (tmp_path / "broken.wqd").write_bytes(documents["plain"].read_bytes()[:50])
    (tmp_path / "notes.txt").write_text("not a document")
    (tmp_path / "sub").mkdir()
    shutil.copy(documents["annotated"], tmp_path / "sub" / "deeper.wqd")
    return tmp_path


def unknown_as_none(row):
    return {key: None if value == "" and key != "file" else value for key, value in row.items()}


@pytest.mark.parametrize("recursive", [False, True])
def test_list_gives_the_rows_of_wqdtool_list(recursive, folder, wqdtool):
    printed = wqdtool.json("list", folder, "--json", *(["--recursive"] if recursive else []))
    rows = wqd.list(str(folder), recursive=recursive)
    assert rows == [unknown_as_none(row) for row in printed]
    assert [list(row) for row in rows] == [list(row) for row in printed]
    files = [row["file"] for row in rows]
    assert ("sub/deeper.wqd" in files) == recursive
    assert {"file": "broken.wqd", "error": "Unexpected file format."} in rows
    plain = next(row for row in rows if row["file"] == "plain.wqd")
    assert (plain["measured"], plain["sample"], plain["mode"], plain["notes"]) == (
        None, None, None, None)
    step = next(row for row in rows if row["file"] == "step.wqd")
    assert step["mode"] == "normal" and step["measured"].endswith("Z")


def test_list_of_what_is_no_folder_raises(folder):
    with pytest.raises(wqd.FileError) as error:
        wqd.list(str(folder / "plain.wqd"))
    assert str(error.value) == f"{folder}/plain.wqd is not a folder"
