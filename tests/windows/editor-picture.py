#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""editor-picture.py LINUX_SNAPSHOT_TOOL CAPTURE_DIR

The Windows editor as the screen showed it under Wine (CAPTURE_DIR/editor-at-1.raw and
editor-at-2.raw, written by the Windows editor tests) against the Linux editor's offscreen render
of the same state (Mix 100 %, at rest), at the same scale: compared by the colours of their
regions, not by text pixels, since the two systems draw text with other fonts. Each picture is cut
into blocks of 25 by 27 points; a block matches when its mean colour is within 12 of the Linux
one in each channel, and 97 % of the blocks must match. Exits 1 when a picture does not."""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np


def read_raw(path):
    data = open(path, "rb").read()
    width, height = struct.unpack("<ii", data[:8])
    argb = np.frombuffer(data, "<u4", width * height, 8).reshape(height, width)
    return np.stack([(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff], axis=-1).astype(float)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    snapshot, captures = sys.argv[1:]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for scale in (1, 2):
            reference_path = os.path.join(work, f"linux-{scale}.raw")
            subprocess.run([snapshot, "--mix", "100", "--phase", "1", "--gr", "0", "--scale", str(scale),
                            "--raw", reference_path], check=True)
            linux = read_raw(reference_path)
            windows = read_raw(os.path.join(captures, f"editor-at-{scale}.raw"))
            if linux.shape != windows.shape:
                print(f"scale {scale}: the Windows editor is {windows.shape[1]} x {windows.shape[0]}, "
                      f"the Linux one {linux.shape[1]} x {linux.shape[0]}")
                failed = True
                continue
            bw, bh = 25 * scale, 27 * scale
            matching, total, worst = 0, 0, 0.0
            for y in range(0, linux.shape[0], bh):
                for x in range(0, linux.shape[1], bw):
                    difference = np.abs(linux[y:y + bh, x:x + bw].mean((0, 1)) - windows[y:y + bh, x:x + bw].mean((0, 1))).max()
                    worst = max(worst, difference)
                    matching += difference <= 12
                    total += 1
            share = matching / total
            print(f"scale {scale}: {matching} of {total} regions in the Linux editor's colours ({share:.1%}), "
                  f"the furthest off by {worst:.0f}")
            failed |= share < 0.97
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
