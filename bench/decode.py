"""Decoding + resampling throughput per format: the player's own decoding road (bench/decode_bench)
beside `ffmpeg -threads 1 -i FILE -ar 48000 -f null -` on the same generated files (five minutes of
music-like noise at 44.1 kHz, so both resample to 48 kHz). Speed is seconds of audio per second of
CPU time, best of three. Run through scripts/bench.sh.

Usage: decode.py DECODE_BENCH [--seconds 300]
"""
import argparse
import os
import resource
import shutil
import subprocess
import tempfile

FORMATS = {
    "flac": ["-c:a", "flac"],
    "mp3": ["-c:a", "libmp3lame", "-b:a", "320k"],
    "ogg": ["-c:a", "libvorbis", "-q:a", "6"],
    "opus": ["-c:a", "libopus", "-b:a", "160k"],
    "m4a": ["-c:a", "aac", "-b:a", "256k"],
    "wav": ["-c:a", "pcm_s16le"],
}


def child_cpu(argv):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime), out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("decode_bench")
    ap.add_argument("--seconds", type=int, default=300)
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="bench-decode-")
    source = os.path.join(folder, "source.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", str(a.seconds),
                    "pinknoise", "synth", str(a.seconds), "sine", "mix", "110-880", "tremolo", "1.5", "70",
                    "vol", "0.5"], check=True)
    print("decoding + resampling to 48 kHz, one thread, %d s of audio, best of 3 (× = audio s per CPU s)"
          % a.seconds)
    print("%-6s %12s %12s %8s" % ("format", "nuvra", "ffmpeg", "ratio"))
    for ext, codec in FORMATS.items():
        path = os.path.join(folder, "music." + ext)
        if subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, *codec, path]).returncode != 0:
            print("%-6s not encodable here" % ext)
            continue
        ours = min(child_cpu([a.decode_bench, path])[0] for _ in range(3))
        theirs = min(child_cpu(["ffmpeg", "-v", "error", "-threads", "1", "-i", path, "-ar", "48000",
                                "-f", "null", "-"])[0] for _ in range(3))
        print("%-6s %11.0f× %11.0f× %8.2f" % (ext, a.seconds / ours, a.seconds / theirs, theirs / ours))
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
