#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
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

# Deep nesting, just within and beyond what the readers accept (64 levels), for mutation to
# carry further: processor XML, and child trees in the framework's private trailer.
def blob(xml):
    text = xml.encode()
    return b"VC2!" + struct.pack("<i", len(text) + 1) + text + b"\0"

def nested_xml(levels, closed=True):
    xml = '<?xml version="1.0" encoding="UTF-8"?> <ToviDrellState><PARAM id="mix" value="37.5"/>'
    xml += "<a>" * (levels - 1)
    return xml + ("</a>" * (levels - 1) + "</ToviDrellState>" if closed else "")

def with_trailer(chunk, tree):
    return chunk + struct.pack("<q", 0) + tree + struct.pack("<q", len(tree)) + b"JUCEPrivateData"

def nested_trailer(levels):
    tree = b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x01\x03" + (b"\x01\x01" if levels > 1 else b"\0")
    for level in range(2, levels + 1):
        tree += b"a\0\0" + (b"\x01\x01" if level < levels else b"\0")
    return tree

nested = {
    "xml-nested-64": blob(nested_xml(64)),
    "xml-nested-300-unclosed": blob(nested_xml(300, closed=False)),
    "trailer-trees-nested-64": with_trailer(blob(nested_xml(2)), nested_trailer(64)),
    "trailer-trees-nested-300": with_trailer(blob(nested_xml(2)), nested_trailer(300)),
}

for name, data in nested.items():
    (here / name).write_bytes(data)
    # The LV2 target's first byte 0 takes the rest as the processor's bytes.
    (here.parent / "lv2_state" / name).write_bytes(b"\0" + data)

# A name in the private trailer that is no UTF-8 and reads, character by character, as the
# name of an element in the processor's XML ("twin\xb5" as "twin5"): what the plug-in then
# saves must still name the element as it was, or it refuses its own state.
twin_xml = '<?xml version="1.0" encoding="UTF-8"?> <ToviDrellState><PARAM id="mix" value="37.5"/><twin5/></ToviDrellState>'
twin_tree = b"JUCEPrivateData\0\x01\x01Bypass\0\x01\x01\x03\x01\x01" + b"twin\xb5\0\0\0"
(here / "trailer-name-reads-as-an-element-name").write_bytes(with_trailer(blob(twin_xml), twin_tree))

# An exponent longer than the framework's reader can count: it overflowed there (undefined
# behaviour; 1e4294967297 read as 10). Found by the LV2 state target.
long_exponent = blob('<?xml version="1.0" encoding="UTF-8"?> <ToviDrellState><PARAM id="mix" value="1e4294967297"/></ToviDrellState>')
(here / "exponent-longer-than-the-reader-counts").write_bytes(long_exponent)
(here.parent / "lv2_state" / "exponent-longer-than-the-reader-counts").write_bytes(b"\0" + long_exponent)
