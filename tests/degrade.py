#!/usr/bin/env python3
"""Makes a worn recording out of a clean one, the way real cassettes and
sound cards spoil a signal. Usage: degrade.py IN OUT STEP...

Steps run in order; sox does the filters, speed and resampling, numpy the
rest. Each step is NAME or NAME:VALUE[:VALUE...]:
  speed:F        tape running F times as fast (pitch and tempo)
  wow:D:HZ       speed wobbling by the fraction D at HZ (wow, flutter)
  lowpass:HZ  highpass:HZ  allpass:HZ   two-pole filters
  noise:DB       white noise, DB below the signal's power
  hum:L          50 Hz mains hum, L times the signal's peak
  dip:S:DB:MS    the level falling by DB and coming back, smoothly, over MS
                 milliseconds from S seconds on (oxide worn off the tape)
  gain:DB        level change
  clip:F         hard clipping at F times the peak
  dc:V           DC offset of V (full scale is 1)
  invert         polarity turned over
  rate:HZ        resampled
  deadleft       stereo: the signal on the right, a dead left channel
  bits:N         written with N-bit samples (default 16)
"""
import subprocess
import sys

import numpy as np

SOX_EFFECTS = {
    "speed": lambda v: ["speed", v[0]],
    "lowpass": lambda v: ["lowpass", v[0]],
    "highpass": lambda v: ["highpass", v[0]],
    "allpass": lambda v: ["allpass", v[0], "0.7q"],
    "rate": lambda v: ["rate", v[0]],
}
RNG = np.random.default_rng(12345)


def read(path):
    info = subprocess.run(["soxi", "-r", path], capture_output=True, check=True, text=True)
    channels = int(subprocess.run(["soxi", "-c", path], capture_output=True, check=True, text=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    return int(float(info.stdout)), np.frombuffer(raw, dtype=np.float32).reshape(-1, channels).astype(np.float64)


def write(path, rate, samples, bits):
    data = np.clip(samples, -1, 1).astype(np.float32)
    subprocess.run(["sox", "-t", "f32", "-r", str(rate), "-c", str(data.shape[1]), "-", "-b", str(bits), path],
                   input=data.tobytes(), check=True)


def numpy_step(name, values, rate, x):
    peak = np.max(np.abs(x)) or 1.0
    t = np.arange(len(x)) / rate
    if name == "wow":
        depth, hz = float(values[0]), float(values[1])
        position = np.arange(len(x)) + depth * rate / (2 * np.pi * hz) * (1 - np.cos(2 * np.pi * hz * t))
        position = position[position < len(x) - 1]
        return np.stack([np.interp(position, np.arange(len(x)), x[:, c]) for c in range(x.shape[1])], axis=1)
    if name == "noise":
        power = np.mean(x ** 2)
        return x + RNG.normal(0, np.sqrt(power / 10 ** (float(values[0]) / 10)), x.shape)
    if name == "hum":
        return x + float(values[0]) * peak * np.sin(2 * np.pi * 50 * t)[:, None]
    if name == "dip":
        start, depth, length = int(float(values[0]) * rate), float(values[1]), int(float(values[2]) * rate / 1000)
        dipped = x.copy()
        dipped[start:start + length] *= (1 - (1 - 10 ** (-depth / 20)) * np.hanning(length))[:len(x) - start, None]
        return dipped
    if name == "gain":
        return x * 10 ** (float(values[0]) / 20)
    if name == "clip":
        return np.clip(x, -float(values[0]) * peak, float(values[0]) * peak)
    if name == "dc":
        return x + float(values[0])
    if name == "invert":
        return -x
    if name == "deadleft":
        mono = x[:, :1]
        return np.concatenate([RNG.normal(0, 1e-4, mono.shape), mono], axis=1)
    raise SystemExit("unknown step " + name)


def main():
    source, target, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
    work = target + ".work.wav"
    bits = 16
    subprocess.run(["sox", source, "-b", "32", "-e", "floating-point", work], check=True)
    for step in steps:
        name, *values = step.split(":")
        if name == "bits":
            bits = int(values[0])
        elif name in SOX_EFFECTS:
            subprocess.run(["sox", work, "-b", "32", "-e", "floating-point", work + ".sox.wav"]
                           + SOX_EFFECTS[name](values), check=True)
            subprocess.run(["mv", work + ".sox.wav", work], check=True)
        else:
            rate, x = read(work)
            x = numpy_step(name, values, rate, x)
            subprocess.run(["sox", "-t", "f32", "-r", str(rate), "-c", str(x.shape[1]), "-", "-b", "32",
                            "-e", "floating-point", work], input=x.astype(np.float32).tobytes(), check=True)
    rate, x = read(work)
    write(target, rate, x, bits)
    subprocess.run(["rm", "-f", work], check=True)


if __name__ == "__main__":
    main()
