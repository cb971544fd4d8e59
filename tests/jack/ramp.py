#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""ramp.py CAPTURE [--ramp FRAMES | --mix MIX] [--beats N] [--skip K]

Reads a capture of tests/jack/transport.c at 120 BPM and 48 kHz where a host's automation lane
ramps the plug-in's Mix from 0 at frame 0 to 100 at frame FRAMES (192000: eight beats), and puts
each of the first N beats (16) on the transport's frames. A beat's deepest gain lies in its hold
(2 % to 6 % of the beat), where the gain is 1 - (Mix / 100) ** 0.7: the processor reads Mix once
per block, so the Mix heard there is the lane's at one of the host's blocks.

A host reads its lane on its own timeline, which need not be the transport's frame by frame:
the lane is taken as read a constant number of frames late, the delay that fits the beats best,
which is printed (negative: read early, at the end of its block). Every beat must then lie within 0.01 of the lane read so, and the dips must
deepen from each beat to the next while the lane rises.

--mix MIX: Mix stays at MIX on every beat (a session reopened at the Mix it was saved with); at
  Mix 0 every sample of the capture must be the input's 1.0 to the bit.
--skip K: the first K beats are printed but not held to the lane (K 0): a host that does not yet
  play its lane when its transport starts.
Exits 1 when a check fails."""
import sys
import numpy as np

from beats import beats_on_the_map, read


def depth(mix):
    return (np.clip(mix, 0.0, 100.0) / 100.0) ** 0.7


def main():
    args = sys.argv[1:]
    ramp = int(args[args.index("--ramp") + 1]) if "--ramp" in args else 192000
    steady = float(args[args.index("--mix") + 1]) if "--mix" in args else None
    skip = int(args[args.index("--skip") + 1]) if "--skip" in args else 0
    count = int(args[args.index("--beats") + 1]) if "--beats" in args else 16
    rate, period, output, _, frames, states = read(args[0])
    rolling = np.repeat(states, period) != 0
    at = np.repeat(frames, period) + np.tile(np.arange(period), len(frames))
    # A host that moves the transport back to where it started (MusE does, once it has connected)
    # plays that beat again: the last time counts, as the roll that goes on from there.
    marks = beats_on_the_map(rate, period, frames, rolling, [(0, 120.0)])
    marks = [m for i, m in enumerate(marks) if i + 1 == len(marks) or at[marks[i + 1]] != at[m]][:count]
    beat = rate // 2
    centres = np.array([at[m] for m in marks]) + beat * 0.04
    deepest = np.array([output[m + beat // 50:m + 3 * beat // 50].min() for m in marks])

    def lane(delay):
        return np.full(len(centres), steady) if steady is not None else 100.0 * (centres - delay) / ramp

    def error(delay):
        return np.abs(deepest - (1 - depth(lane(delay))))[skip:].max()

    delay = 0
    if steady is None:
        delays = np.arange(-4 * period, 2 * rate, 16)
        delay = int(delays[np.array([error(d) for d in delays]).argmin()])
    model = 1 - depth(lane(delay))
    failures = []
    for k, (got, want) in enumerate(zip(deepest, model)):
        print(f"beat {k}: deepest gain {got:.4f}, the lane gives {want:.4f}{' (not held to it)' if k < skip else ''}")
        if k < skip:
            continue
        if abs(got - want) > 0.01:
            failures.append(f"beat {k}: {got:.4f}, not within 0.01 of {want:.4f}")
        # Deeper than the beat before wherever the lane deepens it by more than the limit: a beat
        # already at the bottom (gain 0) cannot deepen further.
        if steady is None and k > skip and model[k - 1] - model[k] > 0.01 and not got < deepest[k - 1]:
            failures.append(f"beat {k}: no deeper than beat {k - 1} while the lane rises")
    if steady == 0.0:
        changed = int(np.count_nonzero(output != 1.0))
        print(f"every sample passed to the bit: {'yes' if changed == 0 else f'no, {changed} changed'}")
        if changed:
            failures.append(f"{changed} samples not passed to the bit at Mix 0")
    if len(marks) < count:
        failures.append(f"only {len(marks)} beats of {count}")
    if steady is not None:
        print(f"Mix {steady:g} on {len(marks) - skip - len(failures)} of {len(marks) - skip} beats")
    else:
        when = f"{abs(delay)} frames ({1000.0 * abs(delay) / rate:.0f} ms) {'early' if delay < 0 else 'late'}"
        print(f"the lane read {when}; {len(marks) - skip - len(failures)} of {len(marks) - skip} beats as the lane says")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


main()
