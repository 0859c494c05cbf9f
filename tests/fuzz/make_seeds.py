#!/usr/bin/env python3
"""Writes the seed files of the document and settings loader fuzzers:
small valid files and files cut short at the places the loaders care about."""
import os
import struct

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


def write(folder, name, data):
    path = os.path.join(HERE, "seeds", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as out:
        out.write(data)


full = document()
write("document_loader", "valid.wqd", full)
write("document_loader", "no_data.wqd", document(points=0, averages=1, done=0))
write("document_loader", "cut_in_arrays.wqd", full[:2125 + 8000 + 4])
write("document_loader", "cut_in_settings.wqd", full[:50])
write("document_loader", "settings_signature.wqd", settings())
write("document_loader", "flag_two.wqd", full[:76] + bytes([2]) + full[77:200])

write("settings_loader", "valid.wqs", settings())
write("settings_loader", "cut_in_scale.wqs", settings()[:48])
write("settings_loader", "sixty_bytes.wqs", settings()[:60])
write("settings_loader", "three_bytes.wqs", settings()[:3])
write("settings_loader", "document_head.wqd", full[:200])
write("settings_loader", "too_many_points.wqs", settings(points=300))
