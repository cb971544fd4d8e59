#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Checks a host's output of a file of constant 0.5 run through the plug-in with no tempo at a
Mix (percent, 100 when not given): from 10 ms on, every sample of every channel lies at 0.5 times
the resting gain of that Mix, as 16-bit PCM holds it. At Mix 100 the envelope rests at 0.9959,
just below unity; a lower Mix scales that reduction by the depth it gives, (Mix / 100) ** 0.7, as
the processor does; Mix 0 must pass the file to the bit. Exits 1, saying where, when not."""
import struct
import sys
import wave

RESTING_REDUCTION = (0.0040, 0.0042)  # at Mix 100
SETTLED_AFTER = 480  # frames at 48 kHz: the gain arrives within 5 ms

mix = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
depth = (mix / 100.0) ** 0.7 if mix > 0 else 0.0

with wave.open(sys.argv[1], "rb") as w:
    channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
    data = w.readframes(frames)

if width != 2 or rate != 48000 or frames < 90000:
    sys.exit(f"unexpected output: {channels} channels of {8 * width} bits at {rate} Hz, {frames} frames")

samples = struct.unpack(f"<{frames * channels}h", data)

if depth == 0.0:
    lowest = highest = 16384
else:
    lowest = int(16384 * (1.0 - RESTING_REDUCTION[1] * depth)) - 1
    highest = int(16384 * (1.0 - RESTING_REDUCTION[0] * depth)) + 1

for i in range(SETTLED_AFTER * channels, len(samples)):
    if not lowest <= samples[i] <= highest:
        sys.exit(f"frame {i // channels}, channel {i % channels}: {samples[i]}, not {lowest} to {highest}")

print(f"   {frames} frames, {channels} channels, at the resting gain of Mix {mix:g} from 10 ms on "
      f"({samples[-1]} of 16384)")
