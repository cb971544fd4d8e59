#!/usr/bin/env python3
"""Writes the damaged examples of the state corpus from a saved state (corpus/state/mix-37.5)."""
import pathlib
import struct

here = pathlib.Path(__file__).parent / "corpus" / "state"
saved = (here / "mix-37.5").read_bytes()

def with_be32(data, at, value):
    return data[:at] + struct.pack(">I", value) + data[at + 4:]

def with_le64_from_end(data, from_end, value):
    at = len(data) - from_end
    return data[:at] + struct.pack("<Q", value) + data[at + 8:]

chunk = saved[176:]
damaged = {
    "chunk-size-huge": with_be32(saved, 172, 0xFFFFFFF0),
    "chunk-size-one-too-many": with_be32(saved, 172, len(chunk) + 1),
    "bank-size-huge": with_be32(saved, 20, 0x7FFFFFFF),
    "bank-of-huge-program-count": with_be32(saved[:24] + b"FxBk" + saved[28:], 40, 0x7FFFFFFF),
    "cut-in-header": saved[:100],
    "cut-in-trailer": saved[:-10],
    "trailer-length-too-long": with_le64_from_end(saved, 23, len(chunk)),
    "trailer-length-huge": with_le64_from_end(saved, 23, 0xFFFFFFFFFFFFFFF0),
    "plain-blob-with-trailer": chunk,
    "plain-blob-trailer-length-too-long": with_le64_from_end(chunk, 23, len(chunk)),
    "bypassed": with_be32(saved, 12, 1),
}

for name, data in damaged.items():
    (here / name).write_bytes(data)
