#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""beats.py CAPTURE [--tempo-map FRAME:BPM,...] [--against REFERENCE] [--worked-example]
            [--limit L] [--onset-within FRAMES]

Reads a capture of tests/jack/transport.c (the plug-in's output for an input of 1.0, and in
Qtractor its audio metronome) and puts each duck on the host's own beats: each metronome click
is the first frame of one of Qtractor's beats. A host without a metronome in the capture (MusE)
names its tempo map instead, from JACK frame 0: its beats are where the map puts them on the
transport's frames. For every whole beat the transport rolled through, it prints the gain at
fixed times after the beat and just before the next one, and where the duck starts (its first
frame below 0.5) after the beat.

--against REFERENCE: each beat must be within L (0.01) of the REFERENCE capture's beats of the
  same length (its median), at every listed time: the other format in the same scenario.
--worked-example: each beat of 24000 frames (120 BPM at 48 kHz) must be within L of the worked
  example.
--onset-within FRAMES: every beat, at any tempo, must start its duck within FRAMES of where the
  plug-in's envelope at that beat's tempo starts it (a model of the envelope beside this script).
Every beat must duck (but one that holds a tempo change), and no duck may fall where there is no
beat: away from a click, the gain stays above 0.5 (but for the two periods after the transport
starts or moves, where Qtractor fades its monitors in afresh). Exits 1 when a check fails."""
import sys
import numpy as np

times_ms = [5, 10, 15, 30, 50, 100, 200, 300]
worked_example = [0.855, 0.401, 0.0, 0.0, 0.161, 0.532, 0.855, 0.955, 0.996]


def read(path):
    d = open(path, "rb").read()
    rate, n, cycles = (int(x) for x in np.frombuffer(d[:12], np.uint32))
    output = np.frombuffer(d, np.float32, n, 12)
    metronome = np.frombuffer(d, np.float32, n, 12 + 4 * n)
    o = 12 + 8 * n
    frames = np.frombuffer(d, np.int32, cycles, o).astype(np.int64)
    states = np.frombuffer(d, np.int32, cycles, o + 4 * cycles)
    return rate, n // cycles, output, metronome, frames, states


def beats_on_the_map(rate, period, frames, rolling, tempo_map):
    """The samples of a capture at which the transport, rolling, reaches a beat of the tempo map
    [(frame, bpm), ...]: where its frame first reaches the beat's frame in a stretch it rolls on."""
    at = np.repeat(frames, period) + np.tile(np.arange(period), len(frames))
    marks = []
    for j, (start, bpm) in enumerate(tempo_map):
        end = tempo_map[j + 1][0] if j + 1 < len(tempo_map) else at.max() + 1
        marks += list(np.arange(start, end, rate * 60.0 / bpm))
    marks = np.ceil(np.array(marks)).astype(np.int64)
    return np.where(rolling & np.isin(at, marks))[0]


def onset_of_the_model(rate, bpm):
    """Frames from a beat to the first sample below 0.5 of the plug-in's envelope at Mix 100 %:
    the fall over 2 % of the beat, its gain smoothed by a 5 ms ramp restarted every sample."""
    increment, ramp = bpm / (60.0 * rate), int(rate * 0.005)
    phase, current, target, step, countdown = 0.0, 1.0, 1.0, 0.0, 0
    for i in range(rate):
        phase = min(phase + increment, 1.0) if i else increment
        shape = (1 - np.cos(phase / 0.02 * np.pi)) * 0.5 if phase < 0.02 else 1.0
        new_target = 1.0 - shape
        if abs(new_target - target) > 1e-9:
            target, countdown, step = new_target, ramp, (new_target - current) / ramp
        if countdown > 0:
            countdown -= 1
            current = target if countdown == 0 else current + step
        if current < 0.5:
            return i
    return None


def beats(path, tempo_map=None):
    """The capture's rate; a row of gains for each whole beat the transport rolled through, as
    (click, length, gains), the length negative for a beat that holds a tempo change; and the
    frames that duck where Qtractor has no beat."""
    rate, period, gain, metronome, frames, states = read(path)
    rolling = np.repeat(states == 1, period)
    if tempo_map is None:
        clicks = np.where((metronome > 0.5) & (np.r_[0.0, metronome[:-1]] <= 0.5))[0]
    else:
        clicks = beats_on_the_map(rate, period, frames, rolling, tempo_map)
    # Where the transport started or moved (a cycle whose frame does not follow on from the
    # last), Qtractor fades its monitors in over a period: what the plug-in does there is not heard.
    moved = [c for c in range(1, len(frames))
             if states[c] == 1 and (states[c - 1] != 1 or frames[c] != frames[c - 1] + period)]
    fading = np.zeros(len(gain), bool)
    for c in moved:
        fading[c * period:(c + 2) * period] = True

    # A beat whose tempo is not the last beat's holds a tempo change, which Qtractor makes at a
    # moment of its own choosing in each session: it is listed, not compared, and need not duck.
    # Qtractor's metronome may click where its re-timed timeline starts, a moment that its
    # plug-ins' transport need not call a beat (seen once in the CLAP's session: a click 4608
    # frames after the last beat of the old tempo).
    rows = []
    last = None
    for click, following in zip(clicks, clicks[1:]):
        length = int(following - click)
        if not rolling[click:following].all() or length > 4 * rate:
            last = None  # stopped or moved: the next beat starts afresh
            continue
        changed = last is not None and length != last
        last = length
        if changed:
            length = -length
        offsets = [int(t * rate / 1000) for t in times_ms] + [abs(length) - 1]
        below = np.where(gain[click:following] < 0.5)[0]
        onset = int(below[0]) if len(below) else None
        tempo = 60.0 * rate / abs(length)
        rows.append((int(click), length, [float("nan") if fading[click + o] else float(gain[click + o])
                                          for o in offsets if o < abs(length)], onset, tempo))

    # Up to the last click: the transport may roll into one more beat that Qtractor no longer clicks.
    allowed = fading.copy()
    # A duck stays below 0.5 for a fifth of its beat (0.1 s at 120 BPM).
    for click, following in zip(clicks, np.r_[clicks[1:], clicks[-1:] + rate // 2]):
        allowed[click:click + max(int(0.1 * rate), int(min(following - click, 2 * rate)) // 5)] = True
    if len(clicks):
        allowed[clicks[-1]:] = True
    misplaced = np.where(rolling & ~allowed & (gain < 0.5))[0]
    return rate, rows, misplaced


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    path = args[0]
    limit = float(args[args.index("--limit") + 1]) if "--limit" in args else 0.01
    tempo_map = None
    if "--tempo-map" in args:
        tempo_map = [tuple(float(x) for x in pair.split(":")) for pair in args[args.index("--tempo-map") + 1].split(",")]
    within = float(args[args.index("--onset-within") + 1]) if "--onset-within" in args else None
    rate, rows, misplaced = beats(path, tempo_map)
    references = {}
    if "--against" in args:
        _, reference_rows, _ = beats(args[args.index("--against") + 1], tempo_map)
        for length in {r[1] for r in reference_rows if r[1] > 0}:
            same = [r[2] for r in reference_rows if r[1] == length]
            references[length] = list(np.nanmedian(np.array(same), axis=0))

    print("beat    click  length " + " ".join(f"{t:>6}ms" for t in times_ms) + "  pre-next   worst  onset")
    worst_all, failed, unducked, off = 0.0, False, [], []
    model = {}
    for number, (click, length, row, onset, tempo) in enumerate(rows, 1):
        if onset is None and length > 0:
            unducked.append(number)
        elif within is not None:
            key = round(tempo, 6)
            if key not in model:
                model[key] = onset_of_the_model(rate, tempo)
            if model[key] is None or abs(onset - model[key]) > within:
                off.append((number, onset, model[key]))
        expected = None
        if length in references:
            expected = references[length]
        elif "--worked-example" in args and length == rate // 2:
            expected = worked_example
        differences = [abs(a - b) for a, b in zip(row, expected or []) if not (np.isnan(a) or np.isnan(b))]
        worst = max(differences) if expected and differences else float("nan")
        if not np.isnan(worst):
            worst_all = max(worst_all, worst)
            failed |= worst > limit
        print(f"{number:4d} {click:8d} {abs(length):7d}{'*' if length < 0 else ' '}" + " ".join(f"{g:8.3f}" for g in row)
              + f"  {worst:6.4f}  {onset if onset is not None else '-':>5}")
    checked = [r for r in rows if r[1] in references or ("--worked-example" in args and r[1] == rate // 2)]
    if ("--against" in args or "--worked-example" in args) and not checked:
        print("no beat to compare")
        failed = True
    print(f"beats: {len(rows)}, compared: {len(checked)}, worst difference {worst_all:.4f} (limit {limit})")
    if unducked:
        print(f"a beat without a duck: {unducked}")
        failed = True
    if off:
        print(f"a duck that starts more than {within:g} frames away from the envelope's: "
              + ", ".join(f"beat {n} at {o} (envelope {m})" for n, o, m in off))
        failed = True
    if len(misplaced):
        print(f"a duck where the host has no beat: {len(misplaced)} frames below 0.5, the first at {misplaced[0]}")
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
