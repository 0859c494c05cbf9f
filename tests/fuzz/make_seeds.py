#!/usr/bin/env python3
"""Writes the seed files of the document and settings loader fuzzers, of
the measurement details' reader and of the kept fit's reader: small valid
files and files cut short at the places the loaders care about, trailers and
kept fits whole and damaged. The seed folders hold exactly what this script
writes; what fuzzing finds is kept in tests/fuzz/corpus/ (scripts/fuzz.sh)."""
import json
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT_SIGNATURE = 0x41AD7871
SETTINGS_SIGNATURE = 0x61AD7871


def settings_block(points=100, averages=4, done=4, lock=1):
    ints = [500, 100, 100, 10, 10, 10, 1000, averages, done, 1]
    return (struct.pack("<10i", *ints) + struct.pack("<dd", 2.5, -0.125) +
            struct.pack("<ii", points, 1) + struct.pack("<d", 5.0) + bytes([lock]))


def document(**kwargs):
    time = struct.pack("<256d", *[10.0 * 1.05 ** i for i in range(256)])
    curves = struct.pack("<2560d", *[(i % 256) / 256.0 for i in range(2560)])
    average = struct.pack("<256d", *[i / 256.0 for i in range(256)])
    return struct.pack("<I", DOCUMENT_SIGNATURE) + settings_block(**kwargs) + time + curves + average


def settings(**kwargs):
    return struct.pack("<I", SETTINGS_SIGNATURE) + settings_block(**kwargs)


DETAILS = {
    "program": {"name": "WQD", "version": "1.0"},
    "run": {"started": "2026-12-16T10:41:07Z", "ended": "2026-12-16T10:42:30Z",
            "device": "sim", "serial_number": "WQD00001", "revision": 1, "sampling_rate": 2,
            "external_trigger": False, "falling_edge": False, "pulse_height": False,
            "averages_planned": 4, "averages_done": 4, "outcome": "completed"},
    "series": {"name": "light curve", "step": 3},
    "sample": "leaf 3, dark-adapted", "operator": "R. \u00c5str\u00f6m", "notes": "line\nline",
    "fit": {"model": "exp2", "values": [1.5, 2.5]},
    "newer": {"kept": [1, None, True]},
    "record": {"m_nMode": 2, "m_dSignalMin": 0.125, "m_dSignalMax": "inf",
               "m_dBackgroundMin": "-nan", "m_dBackgroundMax": 0},
}


def trailer(head, text, magic=b"WQDDETL1"):
    """The measurement details after a record whose first 77 bytes are head."""
    body = magic + struct.pack("<I", len(text)) + text
    return body + struct.pack("<I", zlib.crc32(body, zlib.crc32(head)))


def write_seeds(folder, files):
    path = os.path.join(HERE, "seeds", folder)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as out:
            out.write(data)


full = document()
measured = full + trailer(full[:77], json.dumps(DETAILS).encode())
document_seeds = {
    "valid.wqd": full,
    "no_data.wqd": document(points=0, averages=1, done=0),
    "most_points.wqd": document(points=256, averages=10, done=10),
    "cut_in_arrays.wqd": full[:2125 + 8000 + 4],
    "cut_in_settings.wqd": full[:50],
    "settings_signature.wqd": settings(),
    "flag_two.wqd": full[:76] + bytes([2]) + full[77:200],
    "details.wqd": measured,
    "details_cut.wqd": measured[:-3],
    "details_bad_crc.wqd": measured[:-1] + bytes([measured[-1] ^ 1]),
}
# The loader alone and the loader going on with what it loaded start alike.
write_seeds("document_loader", document_seeds)
write_seeds("document_use", document_seeds)

# The details' reader takes the bytes after the record, after one byte that
# chooses whether the fuzzer sets the CRC right (odd) or leaves it (even);
# its record has the default settings: the signature, then zeros.
default_head = struct.pack("<I", DOCUMENT_SIGNATURE) + bytes(73)
good = trailer(default_head, json.dumps(DETAILS).encode())
write_seeds("details_trailer", {
    "valid": b"\x00" + good,
    "valid_unknown_only": b"\x00" + trailer(default_head, b'{"from":{"a":"newer program"}}'),
    "crc_set_by_fuzzer": b"\x01" + good[:-4] + bytes(4),
    "wrong_kinds": b"\x01" + trailer(default_head, b'{"sample":1,"run":{"revision":"one"}}'),
    "deep": b"\x01" + trailer(default_head, b'{"a":' + b"[" * 70 + b"]" * 70 + b"}"),
    "too_long": b"\x00" + good[:8] + struct.pack("<I", 1024 * 1024 + 1) + good[12:],
    "cut": b"\x00" + good[:30],
    "wrong_magic": b"\x00" + trailer(default_head, b"{}", magic=b"WQDDETL2"),
    "empty": b"\x00",
})

write_seeds("settings_loader", {
    "valid.wqs": settings(),
    "cut_in_scale.wqs": settings()[:48],
    "sixty_bytes.wqs": settings()[:60],
    "three_bytes.wqs": settings()[:3],
    "document_head.wqd": full[:200],
    "too_many_points.wqs": settings(points=300),
})


def value(v, error):
    return {"value": v, "standard_error": error}


kept_fit = {
    "format": 1, "model": "exponentials", "components": 2,
    "window_us": {"from": 20.0, "to": None},
    "fixed": {"c": 0.05}, "bounds": {"tau2": [1000.0, 100000.0]},
    "weights": "none",
    "result": {
        "components": 2, "points": 240, "window_us": {"from": 20.0, "to": 1e6},
        "offset": {"value": 0.05, "standard_error": None, "fixed": True},
        "terms": [{"amplitude": value(0.58, 0.002), "tau_us": value(301.5, 1.2)},
                  {"amplitude": value(0.4, 0.001), "tau_us": value(29800.0, 150.0)}],
        "residual_rms": 0.002, "r_squared": 0.9999, "aic": -2950.5,
        "model": "exponentials", "amplitude_time_us": 20.0, "weights": "none",
        "chi_squared_per_dof": None,
        "covariance": {"parameters": ["A1", "A2", "tau2"],
                       "matrix": [[4e-6, 1e-7, 2e-3], [1e-7, 1e-6, 1e-2], [2e-3, 1e-2, 22500.0]]},
    },
    "data": "0123456789abcdef",
}
stretched = json.loads(json.dumps(kept_fit))
stretched.update({"model": "stretched", "components": 1, "fixed": {}, "bounds": {"beta": [0.2, 1.0]}})
stretched["result"]["terms"] = stretched["result"]["terms"][:1]
stretched["result"]["beta"] = value(0.5, 0.01)
write_seeds("kept_fit", {
    "exponentials.json": json.dumps(kept_fit).encode(),
    "stretched.json": json.dumps(stretched).encode(),
    "no_result.json": json.dumps({k: v for k, v in kept_fit.items() if k != "result"}).encode(),
})
