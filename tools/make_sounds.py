#!/usr/bin/python3
"""Synthesises every sound of Howzat and encodes it to MP3.

usage: make_sounds.py OUTDIR

Each sound is built from sines, simple harmonic voices and seeded noise with numpy, given room with
sox (run with -D -R: no dither, repeatable), levelled here and encoded by lame (mono, constant bit
rate, no ID3 tag) at 32 kbit/s, which at 22.05 kHz keeps what a phone speaker plays of these
synthesised voices (lame cuts above 8.3 kHz). The long menu loop is 24 kbit/s at 16 kHz: at 24 kbit/s
lame cuts above 5.8 kHz at either rate, and the lower rate spends the bits on the band that is left
(its shaker above 6 kHz is 0.25 % of its energy); a quarter smaller, no audible change under the menu. Levels: every sound is scaled to a common loudness for its kind and its peak kept
below -1 dBFS after decoding. Loops start and end in silence, so they join without a click.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

SR = 22050
SOUNDS = []


def sound(name, kind="effect", rate=SR, kbps=32, fx=None, mp3_rate=None):
    """Registers a sound: synthesised at `rate`, encoded at `kbps` (at `mp3_rate` Hz if given)."""
    def reg(fn):
        SOUNDS.append((name, fn, kind, rate, kbps, fx, mp3_rate))
        return fn
    return reg


# ----------------------------------------------------------------------------------------- voices


def t_axis(dur, rate=SR):
    return np.arange(int(dur * rate + 1e-9), dtype=np.float64) / rate


def env(n, a, d, s, r, rate=SR, hold=None):
    """ADSR envelope of n samples: attack a, decay d to level s, release r at the end."""
    t = np.arange(n) / rate
    e = np.where(t < a, t / max(a, 1e-6), s + (1 - s) * np.exp(-(t - a) / max(d, 1e-6)))
    rel = int(r * rate)
    if rel > 0 and rel < n:
        e[n - rel:] *= np.linspace(1, 0, rel) ** 2
    return e


def midi(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def tone(freq, dur, partials=((1, 1.0),), a=0.005, d=0.3, s=0.0, r=0.05, vib=0.0, rate=SR, bend=0.0):
    t = t_axis(dur, rate)
    f = freq * (1 + bend * t / max(dur, 1e-6))
    phase = 2 * math.pi * np.cumsum(f) / rate
    if vib:
        phase += vib * np.sin(2 * math.pi * 5.5 * t)
    out = np.zeros_like(t)
    for k, amp in partials:
        if freq * k < rate / 2 - 500:
            out += amp * np.sin(k * phase)
    return out * env(len(t), a, d, s, r, rate)


MARIMBA = ((1, 1.0), (4, 0.25), (10, 0.05))
PLUCK = ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12), (5, 0.06))
BRASS = ((1, 1.0), (2, 0.7), (3, 0.5), (4, 0.35), (5, 0.22), (6, 0.14), (7, 0.08))
BELL = ((1, 1.0), (2.76, 0.4), (5.4, 0.2), (8.93, 0.08))


def noise(n, seed):
    return np.random.default_rng(seed).standard_normal(n)


def band(x, lo, hi, rate=SR):
    """Band-pass by shaping the spectrum with smooth edges (fine for noise)."""
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    resp = 1.0 / (1 + (lo / np.maximum(f, 1.0)) ** 4) / (1 + (f / hi) ** 4)
    return np.fft.irfft(spectrum * resp, len(x))


def place(buf, clip, at, rate=SR, gain=1.0):
    i = int(round(at * rate))
    if i >= len(buf):
        return
    j = min(len(buf), i + len(clip))
    buf[i:j] += clip[:j - i] * gain


def fade_edges(x, ms_in=3, ms_out=10, rate=SR):
    n_in, n_out = int(rate * ms_in / 1000), int(rate * ms_out / 1000)
    if n_in:
        x[:n_in] *= np.linspace(0, 1, n_in)
    if n_out:
        x[-n_out:] *= np.linspace(1, 0, n_out)
    return x


def kick(dur=0.35, rate=SR):
    t = t_axis(dur, rate)
    f = 45 + 90 * np.exp(-t * 30)
    return np.sin(2 * math.pi * np.cumsum(f) / rate) * np.exp(-t * 9)


def hat(seed, dur=0.06, rate=SR):
    n = int(dur * rate)
    return band(noise(n, seed), 6000, 10000, rate) * np.exp(-np.arange(n) / rate * 60)


def clap(seed, rate=SR, bright=1.0):
    n = int(0.12 * rate)
    t = np.arange(n) / rate
    e = np.exp(-t * 45) + 0.6 * np.exp(-np.maximum(t - 0.011, 0) * 45) * (t > 0.011)
    return band(noise(n, seed), 900 * bright, 3200 * bright, rate) * e


# ----------------------------------------------------------------------------------------- music

@sound("CricketMusic.mp3", kind="music", rate=SR, kbps=24, mp3_rate=16000, fx=["reverb", "25", "50", "40"])
def cricket_music():
    """A cheerful 32-second loop at 120 beats a minute: 16 bars over C - G - Am - F, marimba lead,
    plucked bass, claps on two and four, shaker eighths. The last beat is left to ring out so the loop
    point falls in near-silence."""
    bpm = 120.0
    beat = 60.0 / bpm
    bars = 16
    dur = bars * 4 * beat
    buf = np.zeros(int(dur * SR))
    chords = [(48, [60, 64, 67]), (43, [59, 62, 67]), (45, [60, 64, 69]), (41, [60, 65, 69])]
    # Melody: one phrase per chord (beats, midi note or None), played twice with an answer on the repeat.
    phrase_a = [[(0, 72), (1, 76), (1.5, 74), (2, 72), (3, 79)], [(0, 74), (1, 71), (2, 74), (3, 79)],
                [(0, 76), (1, 72), (1.5, 74), (2, 76), (3, 81)], [(0, 77), (1, 76), (2, 74), (2.5, 72), (3, 74)]]
    phrase_b = [[(0, 79), (0.5, 77), (1, 76), (2, 72), (3, 76)], [(0, 74), (1, 79), (2, 78), (3, 79)],
                [(0, 81), (1, 79), (1.5, 76), (2, 72), (3, 76)], [(0, 77), (1, 74), (2, 71), (3, 72)]]
    last_beat = bars * 4 - 1
    for bar in range(bars):
        root, triad = chords[bar % 4]
        t0 = bar * 4 * beat
        section = (bar // 4)
        for b in range(4):
            gb = bar * 4 + b
            if gb == last_beat:
                continue
            # Bass on the beat, a fifth on the off-beat.
            place(buf, tone(midi(root - 12 if b % 2 == 0 else root - 5), beat * 0.9, PLUCK, d=0.18, r=0.05),
                  t0 + b * beat, gain=0.55)
            # Chord stabs on the off-beats.
            for m in triad:
                place(buf, tone(midi(m), beat * 0.4, PLUCK, d=0.08, r=0.04), t0 + (b + 0.5) * beat, gain=0.1)
            # Drums.
            if section > 0:
                place(buf, kick(), t0 + b * beat, gain=0.7 if b % 2 == 0 else 0.0)
                if b % 2 == 1:
                    place(buf, clap(100 + gb), t0 + b * beat, gain=0.55)
            for e8 in range(2):
                place(buf, hat(500 + gb * 2 + e8), t0 + (b + e8 * 0.5) * beat, gain=0.22 if e8 else 0.14)
        phrase = (phrase_a if (bar // 4) % 2 == 0 else phrase_b)[bar % 4]
        for k, (bt, m) in enumerate(phrase):
            if bar * 4 + bt >= last_beat:
                continue
            nxt = phrase[k + 1][0] if k + 1 < len(phrase) else 4
            place(buf, tone(midi(m), (nxt - bt) * beat, MARIMBA, d=0.35, r=0.06), t0 + bt * beat, gain=0.38)
            if section >= 2:
                place(buf, tone(midi(m + 12), (nxt - bt) * beat, BELL, d=0.25, r=0.05), t0 + bt * beat, gain=0.07)
    # Final ring-out: a held tonic over the last beat that decays to silence before the loop point.
    place(buf, tone(midi(48 - 12), beat * 0.95, PLUCK, d=0.15, r=0.2), last_beat * beat, gain=0.5)
    place(buf, tone(midi(72), beat * 0.95, MARIMBA, d=0.18, r=0.2), last_beat * beat, gain=0.3)
    return fade_edges(buf, 2, 60)


@sound("EntryMusic.mp3", fx=["reverb", "50", "50", "70"])
def entry_music():
    """The play screen's opening sting: a timpani roll, a rising brass fanfare and a cymbal swell."""
    dur = 4.0
    buf = np.zeros(int(dur * SR))
    for k in range(24):
        place(buf, tone(midi(41), 0.4, ((1, 1.0), (1.5, 0.4), (2.0, 0.2)), d=0.12, r=0.05),
              k * 0.035, gain=0.15 + 0.02 * k)
    cym = band(noise(int(1.6 * SR), 7), 3000, 11000) * np.linspace(0, 1, int(1.6 * SR)) ** 2
    place(buf, cym, 0.0, gain=0.18)
    notes = [(0.85, 60, 0.18), (1.05, 64, 0.18), (1.25, 67, 0.18), (1.45, 72, 2.3)]
    for at, m, ln in notes:
        for harm, g in ((0, 0.4), (-12, 0.25), (7, 0.12)):
            place(buf, tone(midi(m + harm), ln, BRASS, a=0.03, d=0.4, s=0.6, r=0.5 if ln > 1 else 0.04, vib=0.03),
                  at, gain=g)
    crash = band(noise(int(2.4 * SR), 8), 2500, 10000) * np.exp(-t_axis(2.4) * 2.2)
    place(buf, crash, 1.45, gain=0.3)
    place(buf, kick(0.6), 1.45, gain=0.9)
    return fade_edges(buf, 2, 300)


@sound("AfterQuestionMusic.mp3", kind="music", kbps=32, fx=["reverb", "30", "50", "50"])
def thinking_music():
    """A tense loop while the player thinks: a heartbeat pulse, a low minor drone that swells and sinks
    with each bar, a ticking high note. Eight seconds; the drone dips to silence at the loop point."""
    bar = 2.0
    bars = 4
    dur = bar * bars
    t = t_axis(dur)
    buf = np.zeros(len(t))
    swell = np.sin(math.pi * (t % bar) / bar) ** 1.5
    for m, g in ((33, 0.35), (40, 0.18), (45, 0.14), (48, 0.1)):
        ph = 2 * math.pi * midi(m) * t
        buf += g * (np.sin(ph) + 0.3 * np.sin(2 * ph) + 0.15 * np.sin(3 * ph)) * swell * (
            0.85 + 0.15 * np.sin(2 * math.pi * 6 * t))
    for b in range(bars * 4):
        at = b * 0.5
        place(buf, kick(0.3), at, gain=0.55 if b % 2 == 0 else 0.35)
        place(buf, tone(midi(81 if b % 4 else 84), 0.12, BELL, d=0.05, r=0.02), at + 0.25, gain=0.08)
    return fade_edges(buf, 5, 30)


@sound("ReadyGo.mp3", fx=["reverb", "20", "50", "30"])
def ready_go():
    """An answer box swooshes in and lands with a bright ding."""
    dur = 0.7
    n = int(dur * SR)
    buf = np.zeros(n)
    sw = band(noise(int(0.3 * SR), 21), 800, 5000) * np.sin(np.linspace(0, math.pi, int(0.3 * SR))) ** 2
    place(buf, sw, 0.0, gain=0.5)
    place(buf, tone(midi(84), 0.4, BELL, d=0.15, r=0.08), 0.22, gain=0.5)
    place(buf, tone(midi(91), 0.35, BELL, d=0.12, r=0.08), 0.22, gain=0.2)
    return fade_edges(buf, 2, 40)


@sound("AnswerClickSound.mp3", fx=["reverb", "20", "50", "30"])
def answer_click():
    """A firm click with a short rising shimmer."""
    buf = np.zeros(int(0.55 * SR))
    place(buf, kick(0.12), 0.0, gain=0.6)
    place(buf, band(noise(int(0.03 * SR), 31), 2000, 8000) * np.exp(-t_axis(0.03) * 120), 0.0, gain=0.5)
    for k, m in enumerate((76, 79, 84)):
        place(buf, tone(midi(m), 0.3, BELL, d=0.1, r=0.08), 0.04 + k * 0.05, gain=0.22)
    return fade_edges(buf, 1, 40)


@sound("LockMusic.mp3", fx=["reverb", "40", "50", "60"])
def right_answer():
    """Right answer: a bright major arpeggio up to a held chord."""
    dur = 2.6
    buf = np.zeros(int(dur * SR))
    for k, m in enumerate((60, 64, 67, 72, 76)):
        place(buf, tone(midi(m), 0.5, MARIMBA, d=0.3, r=0.1), k * 0.09, gain=0.35)
    for m in (72, 76, 79, 84):
        place(buf, tone(midi(m), 1.9, BRASS, a=0.02, d=0.5, s=0.5, r=0.6, vib=0.02), 0.5, gain=0.14)
    place(buf, band(noise(int(1.5 * SR), 41), 4000, 10000) * np.exp(-t_axis(1.5) * 3), 0.5, gain=0.12)
    return fade_edges(buf, 1, 200)


@sound("WrongAnswerMusic.mp3", fx=["reverb", "30", "50", "50"])
def wrong_answer():
    """Wrong answer: three falling muted brass notes and a long sinking last one."""
    dur = 2.8
    buf = np.zeros(int(dur * SR))
    for k, m in enumerate((55, 54, 53)):
        place(buf, tone(midi(m), 0.42, BRASS, a=0.03, d=0.3, s=0.6, r=0.08, vib=0.05), k * 0.45, gain=0.4)
    place(buf, tone(midi(52), 1.3, BRASS, a=0.03, d=0.8, s=0.6, r=0.5, vib=0.3, bend=-0.06), 1.35, gain=0.45)
    place(buf, tone(midi(40), 1.3, PLUCK, a=0.02, d=0.6, s=0.3, r=0.5), 1.35, gain=0.35)
    return fade_edges(buf, 1, 200)


@sound("ClappingSound.mp3", fx=["reverb", "60", "50", "80"])
def clapping():
    """Applause for 3.5 seconds: a few hundred claps of many hands with a cheer, swelling and dying."""
    dur = 3.5
    buf = np.zeros(int(dur * SR))
    rng = np.random.default_rng(51)
    for k in range(520):
        at = rng.uniform(0, dur - 0.15)
        g = rng.uniform(0.15, 0.4) * min(1.0, at / 0.25 + 0.2) * (1.0 - 0.75 * (at / dur) ** 2)
        place(buf, clap(1000 + k, bright=rng.uniform(0.7, 1.4)), at, gain=g)
    cheer = band(noise(len(buf), 52), 300, 2500) * (np.sin(np.linspace(0, math.pi, len(buf))) ** 2)
    buf += cheer * 0.1
    return fade_edges(buf, 5, 400)


@sound("AudiancePollSound.mp3", fx=["reverb", "50", "50", "70"])
def crowd_murmur():
    """Crowd murmur while the audience votes: voice-band noise with slow, uneven swells of many talkers."""
    dur = 4.0
    n = int(dur * SR)
    t = t_axis(dur)
    buf = np.zeros(n)
    rng = np.random.default_rng(61)
    for k, (lo, hi) in enumerate(((180, 600), (400, 1200), (800, 2400), (250, 900))):
        voice = band(noise(n, 62 + k), lo, hi)
        mod = np.zeros(n)
        for j in range(6):
            f = rng.uniform(2.0, 6.0)
            mod += np.maximum(0, np.sin(2 * math.pi * f * t + rng.uniform(0, 6.3)))
        buf += voice * (0.4 + mod / 6.0)
    buf *= np.minimum(1, t / 0.4) * np.minimum(1, (dur - t) / 0.8)
    return fade_edges(buf, 5, 50)


@sound("PhoneAFriendRingTone.mp3", kind="loop")
def ring_tone():
    """An old telephone bell: two trilled rings, then quiet; 3 seconds, loops while the call rings."""
    dur = 3.0
    n = int(dur * SR)
    buf = np.zeros(n)
    for at in (0.05, 0.55):
        ln = 0.4
        t = t_axis(ln)
        trill = 0.5 + 0.5 * np.sign(np.sin(2 * math.pi * 20 * t))
        trill = np.convolve(trill, np.ones(40) / 40, mode="same")
        ring = (np.sin(2 * math.pi * 1250 * t) + 0.6 * np.sin(2 * math.pi * 1560 * t) +
                0.3 * np.sin(2 * math.pi * 2480 * t)) * trill
        ring *= env(len(t), 0.01, 1.0, 1.0, 0.04)
        place(buf, ring, at, gain=0.5)
    return fade_edges(buf, 2, 20)


@sound("TapSound.mp3")
def tap():
    """A soft, short pop."""
    buf = np.zeros(int(0.12 * SR))
    place(buf, tone(900, 0.08, ((1, 1.0), (2, 0.3)), a=0.001, d=0.02, r=0.02, bend=-0.4), 0.0, gain=0.8)
    place(buf, band(noise(int(0.01 * SR), 71), 2000, 6000), 0.0, gain=0.2)
    return fade_edges(buf, 0, 10)


@sound("ButtonSound.mp3")
def button():
    """A rounder button blip: two quick notes a fifth apart."""
    buf = np.zeros(int(0.22 * SR))
    place(buf, tone(midi(79), 0.1, MARIMBA, a=0.002, d=0.05, r=0.02), 0.0, gain=0.6)
    place(buf, tone(midi(86), 0.14, MARIMBA, a=0.002, d=0.06, r=0.03), 0.06, gain=0.5)
    return fade_edges(buf, 0, 15)


def sparkle(seed, dur, count, lo, hi):
    buf = np.zeros(int(dur * SR))
    rng = np.random.default_rng(seed)
    for k in range(count):
        at = (k / count) * dur * 0.7 + rng.uniform(0, 0.03)
        m = lo + (hi - lo) * k / count + rng.uniform(-2, 2)
        place(buf, tone(midi(m), 0.25, BELL, a=0.001, d=0.07, r=0.05), at, gain=rng.uniform(0.12, 0.25))
    return fade_edges(buf, 1, 60)


@sound("A1ToolParticle.mp3", fx=["reverb", "40", "50", "60"])
def tool_particle():
    """A glittering sparkle that runs up the scale."""
    return sparkle(81, 1.1, 18, 79, 103)


@sound("ParticleSound.mp3", fx=["reverb", "40", "50", "60"])
def particle():
    """A shorter sparkle burst."""
    return sparkle(82, 0.8, 12, 84, 100)


@sound("MainPanel.mp3", fx=["reverb", "20", "50", "30"])
def main_panel():
    """A soft swoosh for a panel sliding in."""
    n = int(0.45 * SR)
    sw = band(noise(n, 91), 500, 4000) * np.sin(np.linspace(0, math.pi, n)) ** 3
    return fade_edges(sw * 0.8, 2, 20)


@sound("Delete.mp3")
def delete():
    """A falling bloop."""
    buf = np.zeros(int(0.32 * SR))
    place(buf, tone(700, 0.28, ((1, 1.0), (2, 0.25)), a=0.003, d=0.2, s=0.3, r=0.06, bend=-0.6), 0.0, gain=0.7)
    return fade_edges(buf, 1, 20)


@sound("FillSound.mp3", fx=["reverb", "20", "50", "30"])
def fill():
    """A rising whoop, as of something filling up."""
    buf = np.zeros(int(0.55 * SR))
    place(buf, tone(300, 0.5, ((1, 1.0), (2, 0.35), (3, 0.15)), a=0.02, d=0.4, s=0.6, r=0.1, bend=2.0), 0.0,
          gain=0.6)
    return fade_edges(buf, 1, 30)


@sound("PlaySound.mp3", fx=["reverb", "30", "50", "50"])
def play():
    """A bright two-note 'let's go' chime."""
    buf = np.zeros(int(0.7 * SR))
    place(buf, tone(midi(76), 0.3, BELL, d=0.12, r=0.06), 0.0, gain=0.4)
    place(buf, tone(midi(84), 0.5, BELL, d=0.2, r=0.1), 0.12, gain=0.45)
    place(buf, tone(midi(72), 0.5, MARIMBA, d=0.2, r=0.1), 0.12, gain=0.3)
    return fade_edges(buf, 1, 40)


# ----------------------------------------------------------------------------------------- output

TARGET_RMS_DB = {"effect": -17.0, "music": -19.0, "loop": -19.0}
PEAK_DB = -1.5  # before encoding; the decoded MP3 is checked against -1 dBFS


def write_wav(path, x, rate):
    pcm = np.clip(np.rint(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        ch = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64) / 32768.0
    if ch > 1:
        data = data.reshape(-1, ch).mean(axis=1)
    return data, rate


def loudness_db(x, rate):
    """RMS level of the active part: 50 ms windows louder than 40 dB below the loudest window."""
    win = max(1, int(0.05 * rate))
    k = len(x) // win
    if k == 0:
        return 20 * math.log10(max(1e-9, float(np.sqrt(np.mean(x * x)))))
    r = np.sqrt(np.mean(x[:k * win].reshape(k, win) ** 2, axis=1))
    active = r[r > r.max() * 0.01]
    return 20 * math.log10(max(1e-9, float(np.sqrt(np.mean(active ** 2)))))


def encode(wav, mp3, kbps, mp3_rate):
    resample = ["--resample", "%g" % (mp3_rate / 1000.0)] if mp3_rate else []
    subprocess.run(["lame", "--silent", "--nohist", "-m", "m", "-q", "2", "--cbr", "-b", str(kbps)] + resample +
                   [wav, mp3], check=True)


def decoded_peak_db(mp3, tmp):
    out = os.path.join(tmp, "decoded.wav")
    subprocess.run(["lame", "--silent", "--decode", mp3, out], check=True)
    x, _ = read_wav(out)
    return 20 * math.log10(max(1e-9, float(np.max(np.abs(x)))))


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, fn, kind, rate, kbps, fx, mp3_rate in SOUNDS:
            x = np.asarray(fn(), np.float64)
            raw = os.path.join(tmp, "raw.wav")
            x = x / max(1e-9, np.max(np.abs(x))) * 0.5
            write_wav(raw, x, rate)
            cooked = os.path.join(tmp, "fx.wav")
            # -D: no dither, -R: repeatable; highpass trims rumble the small speakers cannot play.
            subprocess.run(["sox", "-D", "-R", raw, cooked, "highpass", "60"] + (fx or []), check=True)
            y, _ = read_wav(cooked)
            y = y[:len(x)]  # keep the designed length (loops stay exact)
            y = fade_edges(y, 0, 5, rate)
            gain_db = TARGET_RMS_DB[kind] - loudness_db(y, rate)
            peak_db = 20 * math.log10(max(1e-9, float(np.max(np.abs(y)))))
            gain_db = min(gain_db, PEAK_DB - peak_db)
            final = os.path.join(tmp, "final.wav")
            mp3 = os.path.join(outdir, name)
            for _ in range(6):
                write_wav(final, y * 10 ** (gain_db / 20.0), rate)
                encode(final, mp3, kbps, mp3_rate)
                p = decoded_peak_db(mp3, tmp)
                if p <= -1.05:
                    break
                gain_db -= (p + 1.05) + 0.2
            lvl = loudness_db(y * 10 ** (gain_db / 20.0), rate)
            print("%s %.2fs level %.1f dB peak %.2f dBFS %d bytes" % (name, len(y) / rate, lvl, p,
                                                                     os.path.getsize(mp3)))
            if p > -1.0:
                sys.exit("%s: peak %.2f dBFS above -1 dBFS" % (name, p))


if __name__ == "__main__":
    main()
