#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Checks a host's output of a file of constant 0.5 run through the plug-in with no tempo: from
10 ms on, every sample of every channel lies at 0.5 times the resting gain (0.9959, just below
unity), as 16-bit PCM holds it. Exits 1, saying where, when not."""
import struct
import sys
import wave

RESTING_GAIN = (0.9958, 0.9960)
SETTLED_AFTER = 480  # frames at 48 kHz: the gain arrives within 5 ms

with wave.open(sys.argv[1], "rb") as w:
    channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
    data = w.readframes(frames)

if width != 2 or rate != 48000 or frames < 90000:
    sys.exit(f"unexpected output: {channels} channels of {8 * width} bits at {rate} Hz, {frames} frames")

samples = struct.unpack(f"<{frames * channels}h", data)
lowest = int(16384 * RESTING_GAIN[0]) - 1
highest = int(16384 * RESTING_GAIN[1]) + 1

for i in range(SETTLED_AFTER * channels, len(samples)):
    if not lowest <= samples[i] <= highest:
        sys.exit(f"frame {i // channels}, channel {i % channels}: {samples[i]}, not {lowest} to {highest}")

print(f"   {frames} frames, {channels} channels, at the resting gain from 10 ms on "
      f"({samples[-1]} of 16384)")
