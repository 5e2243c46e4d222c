#!/usr/bin/python3
"""Seeded pairs with a known delay for the reliable frames' witness, and their score.

    /usr/bin/python3 bench/witness_pairs.py HOST WORKDIR [NAME-SUBSTRING]

Makes each pair in WORKDIR (once), runs HOST (a vantrel-host) on it in the default mode and with
--track, and prints per pair: frames, reliable share, and frames reliable off their truth (0 samples
for constant delays and steps, 3 for drifts; a frame crossing a step, or the first after it, may
carry either delay). Kinds: steps in instrumental music (piano, strings, organ, drums) and in speech
(rows of large and small steps), echoes with a step, a resume a sample off after a pause, fast drifts at
96 and 192 kHz, constant pairs of speech, music and echoes. The last lines sum the pairs by kind.
Needs numpy, scipy, sox and espeak-ng.
"""
import csv
import os
import subprocess
import sys
import wave

import numpy as np


def write_wav(path, x, rate):
    y = np.clip(np.round(x), -32768, 32767).astype('<i2')
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(y.tobytes())


def read_wav(path):
    with wave.open(path, 'rb') as w:
        return np.frombuffer(w.readframes(w.getnframes()), '<i2').astype(float), w.getframerate()


def speech(rate, seconds, seed, work):
    texts = ["The quick brown fox jumps over the lazy dog while the measurement runs on and on.",
             "Please hold the line, your call is important to us and will be answered shortly.",
             "Seven slow sailors sang softly as the northern wind carried their boat home."]
    raw = os.path.join(work, f'speech-{seed}-{rate}.wav')
    if not os.path.exists(raw):
        tmp = raw + '.espeak.wav'
        parts = []
        voice = ['en', 'en-us', 'en+f3', 'de', 'fr'][seed % 5]
        for i, t in enumerate(texts * 4):
            subprocess.run(['espeak-ng', '-v', voice, '-s', str(150 + 10 * (seed % 3)), '-w', tmp, t], check=True)
            subprocess.run(['sox', '-R', tmp, '-r', str(rate), raw + f'.{i}.wav'], check=True)
            parts.append(raw + f'.{i}.wav')
        subprocess.run(['sox', '-R'] + parts + [raw], check=True)
        for p in parts + [tmp]:
            os.remove(p)
    x, _ = read_wav(raw)
    n = int(seconds * rate)
    x = np.tile(x, 1 + n // len(x))[:n]
    return x * (8000.0 / (np.sqrt(np.mean(x ** 2)) + 1e-9))


def instrument(kind, rate, seconds, seed):
    rng = np.random.default_rng(seed)
    n = int(seconds * rate)
    x = np.zeros(n)
    if kind == 'drums':
        # Hits of noise through a resonance, on a beat of 8th notes at 120-150 bpm.
        beat = int(rate * 60.0 / rng.uniform(120, 150) / 2)
        for pos in range(0, n, beat):
            k = min(n - pos, int(0.4 * rate))
            seg = np.arange(k) / rate
            body = rng.normal(0, 1, k) * np.exp(-seg * rng.uniform(8, 40))
            f = rng.choice([60.0, 180.0, 2500.0])
            body += 4 * np.sin(2 * np.pi * f * seg) * np.exp(-seg * 15)
            x[pos:pos + k] += body * (0.3 + rng.uniform(0, 1))
        return x * (8000.0 / (np.sqrt(np.mean(x ** 2)) + 1e-9))
    t = np.arange(n) / rate
    pos = 0
    while pos < n:
        length = int(rate * rng.uniform(0.25, 0.9))
        f0 = 110.0 * 2 ** (rng.integers(0, 30) / 12.0)
        seg = np.arange(min(length * 3, n - pos)) / rate
        note = np.zeros(len(seg))
        for h in range(1, 16):
            if h * f0 > 0.45 * rate:
                break
            amp = 1.0 / h ** (1.2 if kind == 'piano' else 0.8)
            vib = 0.004 * np.sin(2 * np.pi * 5.5 * seg) if kind == 'strings' else 0.0
            note += amp * np.sin(2 * np.pi * h * f0 * seg * (1 + vib) + rng.uniform(0, 6.28))
        if kind == 'piano':
            env = np.exp(-seg * 3.0) * (1 - np.exp(-seg * 400))
        elif kind == 'strings':
            env = np.minimum(1, seg * 8) * np.exp(-np.maximum(0, seg - length / rate) * 6)
        else:  # organ
            env = ((seg < length / rate) * 1.0) * np.minimum(1, seg * 200)
        x[pos:pos + len(seg)] += note * env
        pos += length
    del t
    return x * (8000.0 / (np.sqrt(np.mean(x ** 2)) + 1e-9))


def delayed(x, delays, extra_noise_db, seed, echo=None):
    """test[n] = x[n - delays[n]] (+ an echo) + noise; delays an int array per sample."""
    n = len(x)
    idx = np.arange(n) - delays
    y = np.where(idx >= 0, x[np.clip(idx, 0, n - 1)], 0.0)
    if echo is not None:
        g, lag = echo
        y = y + g * np.concatenate([np.zeros(lag), y[:-lag]])
    rng = np.random.default_rng(seed + 99)
    return y + rng.normal(0, 8000.0 * 10 ** (extra_noise_db / 20.0), n)


def pairs():
    """name, maker(work) -> (ref, test, rate, truth(frame_centre_samples) -> (delay, tolerance, either))."""
    out = []
    for kind, rate in [('piano', 44100), ('strings', 96000), ('organ', 48000), ('piano', 96000)]:
        for step in [int(0.09 * rate), 1, 3, 6, -5, 15]:
            out.append((f'step-{kind}-{rate // 1000}k-{step:+d}', ('music', kind, rate, step, None)))
    for rate in [8000, 96000]:
        for step in [1, 6, int(0.08 * rate)]:
            out.append((f'step-speech-{rate // 1000}k-{step:+d}', ('speech', None, rate, step, None)))
    out.append(('step-drums-48k-+2', ('music', 'drums', 48000, 2, None)))
    out.append(('echo0.7-10ms-step6-speech-16k', ('speech', None, 16000, 6, (0.7, 160))))
    for rate, k in [(16000, 1), (48000, -1)]:
        out.append((f'resume-speech-{rate // 1000}k-{k:+d}', ('resume', None, rate, k, None)))
    for rate, ppm in [(96000, 1000), (96000, 1200), (192000, 1500)]:
        out.append((f'drift-speech-{rate // 1000}k-{ppm}ppm', ('drift', None, rate, ppm, None)))
    out.append(('echo0.85-2ms-const-speech-22k', ('speech', None, 22050, 0, (0.85, 44))))
    for kind, rate in [('piano', 44100), ('strings', 48000), ('organ', 96000)]:
        out.append((f'const-{kind}-{rate // 1000}k', ('music', kind, rate, 0, None)))
    for rate in [8000, 16000, 48000]:
        out.append((f'const-speech-{rate // 1000}k', ('speech', None, rate, 0, None)))
    for g, ms in [(0.5, 3), (0.6, 20)]:
        out.append((f'const-echo{g}-{ms}ms-speech-16k', ('speech', None, 16000, 0, (g, int(16 * ms)))))
    return out


def make(work, name, spec, seconds=30.0):
    src, kind, rate, step, echo = spec
    seed = abs(hash(name)) % 1000 if False else sum(map(ord, name))
    if src == 'drift':
        return make_drift(work, name, rate, step, seed)
    ref = speech(rate, seconds, seed, work) if src in ('speech', 'resume') else instrument(kind, rate, seconds, seed)
    d0 = int(0.0625 * rate)
    t_step = int(0.55 * len(ref)) if step != 0 else len(ref)
    if src == 'resume':
        # A second of digital silence, and the step in its middle: the test resumes `step` off.
        ref[int(0.5 * len(ref)):int(0.5 * len(ref)) + rate] = 0.0
        t_step = int(0.5 * len(ref)) + d0 + rate // 2
    delays = np.where(np.arange(len(ref)) < t_step, d0, d0 + step)
    rng = np.random.default_rng(seed)
    ref_out = ref + rng.normal(0, 8000.0 * 10 ** (-60 / 20.0), len(ref))
    test = delayed(ref, delays, -50, seed, echo)
    rp, tp = os.path.join(work, name + '-ref.wav'), os.path.join(work, name + '-test.wav')
    write_wav(rp, ref_out, rate)
    write_wav(tp, test, rate)
    return rp, tp, rate, d0, step, t_step


def make_drift(work, name, rate, ppm, seed, seconds=20.0):
    """The test slower than the reference by `ppm`: test(t) = ref(t / (1 + ppm 1e-6)) after d0, so the delay
    at reference sample m is d0 + m ppm 1e-6 (a polyphase resampling, exact to far below a sample)."""
    from math import gcd
    from scipy.signal import resample_poly
    ref = speech(rate, seconds, seed, work)
    d0 = int(0.0625 * rate)
    g = gcd(1_000_000 + ppm, 1_000_000)
    y = resample_poly(ref, (1_000_000 + ppm) // g, 1_000_000 // g)[:len(ref)]
    y = np.concatenate([np.zeros(d0), y])[:len(ref)]
    rng = np.random.default_rng(seed)
    test = 0.8 * y + rng.normal(0, 8000.0 * 10 ** (-50 / 20.0), len(y))
    rp, tp = os.path.join(work, name + '-ref.wav'), os.path.join(work, name + '-test.wav')
    write_wav(rp, ref + rng.normal(0, 8000.0 * 10 ** (-60 / 20.0), len(ref)), rate)
    write_wav(tp, test, rate)
    return rp, tp, rate, d0, ppm * 1e-6, -1


def score(host, rp, tp, d0, step, t_step, track, work, name):
    out = os.path.join(work, name + ('-track' if track else '') + '.csv')
    cmd = [host, '--quiet', '--csv', out] + (['--track'] if track else []) + [rp, tp]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    frames = reliable = wrong = 0
    reasons = {}
    with open(out) as f:
        rows = list(csv.DictReader(f))
    length = None
    for i, row in enumerate(rows):
        frames += 1
        if row['status_name'] != 'reliable':
            continue
        reliable += 1
        first = int(row['first_sample'])
        if length is None:
            length = int(rows[1]['first_sample']) - int(rows[0]['first_sample']) if len(rows) > 1 else 512
        delay = int(row['delay_samples'])
        if t_step < 0:
            # A drift: within 3 samples of the truth at the frame's centre.
            if abs(delay - (d0 + step * (first + 0.5 * length))) > 3.0:
                wrong += 1
            continue
        # The test sample paired with the reference's at the frame: its truth is
        # the delay at the test's position.
        lo, hi = first + delay, first + delay + length
        truths = {d0 + (step if p >= t_step else 0) for p in (lo, hi)}
        after = lo >= t_step and lo < t_step + length
        if after:
            truths |= {d0, d0 + step}
        if delay not in truths:
            wrong += 1
    return frames, reliable, wrong


def main():
    host, work = sys.argv[1], sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else ''
    os.makedirs(work, exist_ok=True)
    kinds = {}
    for name, spec in pairs():
        if only not in name:
            continue
        rp = os.path.join(work, name + '-ref.wav')
        made = make(work, name, spec)
        rp, tp, rate, d0, step, t_step = made
        for track in (False, True):
            f, r, w = score(host, rp, tp, d0, step, t_step, track, work, name)
            print(f"{name}{' --track' if track else ''}: frames {f}, reliable {r} ({100.0 * r / max(f, 1):.1f} %), "
                  f"wrong reliable {w}", flush=True)
            k = kind_of(name) + (' --track' if track else '')
            t = kinds.setdefault(k, [0, 0, 0, 0])
            t[0] += 1
            t[1] += f
            t[2] += r
            t[3] += w
    for k in sorted(kinds):
        n, f, r, w = kinds[k]
        print(f"KIND {k}: pairs {n}, frames {f}, reliable {r} ({100.0 * r / max(f, 1):.1f} %), wrong reliable {w}")


def kind_of(name):
    """The issue's kinds: constant pairs by material, and the pairs with a moving delay by how it moves."""
    if name.startswith('const-'):
        if 'echo' in name:
            return 'constant echoes'
        return 'constant speech' if 'speech' in name else 'constant music'
    if name.startswith('step-speech') or name.startswith('step-'):
        size = abs(int(name.rsplit('-', 1)[1].replace('+', '')))
        material = 'speech' if 'speech' in name else 'music'
        return f"steps {'large' if size > 100 else 'small'} {material}"
    return name.split('-', 1)[0].replace('echo0.85', 'constant echoes').replace('echo0.7', 'echo with step')


if __name__ == '__main__':
    main()
