#!/usr/bin/env python3
"""Makes a take of a clean recording: the same tape played again, as another
deck or sound card would record it. Usage: takes.py IN OUT STEP...

Steps run in order (numpy; sox reads and writes, and resamples):
  dropout:S:MS   the signal gone (silent) for MS milliseconds from S seconds
  speed:F        tape running F times as fast
  rate:HZ        recorded at another sampling rate
  gain:DB        level change
  offset:S       S seconds of silence before the signal
  right          stereo, the signal on the right channel, a dead left one
"""
import subprocess
import sys

import numpy as np


def read(path):
    rate = int(float(subprocess.run(["soxi", "-r", path], capture_output=True, check=True, text=True).stdout))
    raw = subprocess.run(["sox", path, "-c", "1", "-t", "f32", "-"], capture_output=True, check=True).stdout
    return rate, np.frombuffer(raw, dtype=np.float32).astype(np.float64)[:, None]


def sox_step(rate, x, effect):
    data = x.astype(np.float32)
    out = subprocess.run(["sox", "-t", "f32", "-r", str(rate), "-c", str(x.shape[1]), "-", "-t", "f32", "-"] + effect,
                         input=data.tobytes(), capture_output=True, check=True).stdout
    return np.frombuffer(out, dtype=np.float32).astype(np.float64).reshape(-1, x.shape[1])


def main():
    source, target, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
    rate, x = read(source)
    for step in steps:
        name, *values = step.split(":")
        if name == "dropout":
            start, length = int(float(values[0]) * rate), int(float(values[1]) / 1000 * rate)
            x[start:start + length] = 0
        elif name == "speed":
            x = sox_step(rate, x, ["speed", values[0], "rate", str(rate)])
        elif name == "rate":
            x = sox_step(rate, x, ["rate", values[0]])
            rate = int(values[0])
        elif name == "gain":
            x = x * 10 ** (float(values[0]) / 20)
        elif name == "offset":
            x = np.concatenate([np.zeros((int(float(values[0]) * rate), x.shape[1])), x])
        elif name == "right":
            x = np.concatenate([np.zeros_like(x), x], axis=1)
        else:
            raise SystemExit("unknown step " + name)
    data = np.clip(x, -1, 1).astype(np.float32)
    subprocess.run(["sox", "-V1", "-t", "f32", "-r", str(rate), "-c", str(x.shape[1]), "-", "-D", "-b", "16", target],
                   input=data.tobytes(), check=True)


main()
