#!/usr/bin/env python3
"""Makes the sample game's sounds from sine tones: the music intro
(demo/bgm_a.ogg) that runs into its looping body (demo/bgm_b.ogg), the menu
click (demo/click.wav) and a voice for a line of text (demo/voice_hello.ogg).

Needs oggenc (Debian package vorbis-tools). Run from anywhere:
    python3 scripts/make_demo_sounds.py
"""
import math
import os
import struct
import subprocess
import tempfile

RATE = 22050
DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")


def note(n):
    """Frequency of a MIDI note number."""
    return 440.0 * 2 ** ((n - 69) / 12)


def chord(notes, seconds, start_phase=0.0):
    """Soft sine chord with a short attack and release, as float samples."""
    frames = int(RATE * seconds)
    out = []
    for i in range(frames):
        t = (i + start_phase) / RATE
        envelope = min(1.0, i / (RATE * 0.02), (frames - i) / (RATE * 0.05))
        value = sum(math.sin(2 * math.pi * note(n) * t) for n in notes) / len(notes)
        out.append(0.35 * envelope * value)
    return out


def write_wav(path, samples, bits=16):
    data = bytearray()
    for s in samples:
        s = max(-1.0, min(1.0, s))
        if bits == 16:
            data += struct.pack("<h", int(s * 32767))
        else:
            data.append(int(s * 127) + 128)
    align = bits // 8
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
    header += struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * align, align, bits)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def write_ogg(path, samples):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, samples)
        subprocess.run(["oggenc", "-Q", "-q", "0", "-o", path, wav], check=True)


def main():
    # Intro: a rising arpeggio; body: four chords, C - Am - F - G.
    intro = []
    for n in (60, 64, 67, 72):
        intro += chord([n, n + 12], 0.5)
    body = []
    for notes in ([48, 60, 64, 67], [45, 57, 60, 64], [41, 57, 60, 65], [43, 55, 59, 62]):
        body += chord(notes, 1.0)
    write_ogg(os.path.join(DEMO, "bgm_a.ogg"), intro)
    write_ogg(os.path.join(DEMO, "bgm_b.ogg"), body)
    # Click: a 40 ms blip, falling.
    click = [0.6 * math.sin(2 * math.pi * (1800 - 600 * i / 900) * i / RATE) * (1 - i / 900) for i in range(900)]
    write_wav(os.path.join(DEMO, "click.wav"), click, bits=8)
    # Voice: a warbling "hello" of two syllables.
    voice = []
    for base, seconds in ((220, 0.35), (262, 0.5)):
        frames = int(RATE * seconds)
        for i in range(frames):
            t = i / RATE
            f = base * (1 + 0.04 * math.sin(2 * math.pi * 6 * t))
            envelope = math.sin(math.pi * i / frames)
            voice.append(0.5 * envelope * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t)))
    write_ogg(os.path.join(DEMO, "voice_hello.ogg"), voice)


if __name__ == "__main__":
    main()
