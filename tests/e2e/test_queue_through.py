"""A long queue of short files of many kinds, played through from one press of Next as a listener
hears it at the sink's monitor, while a recorder at the server's default latency holds that monitor
(a level meter does the same): every entry sounds, in the queue's order, each one whole, and one
follows the other without a pause a listener would notice."""
import array
import math
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop import click_element, wait_until  # noqa: E402
from driver import Player  # noqa: E402

BINARY = os.environ.get("NUVRA_BINARY", "nuvra")
RATE = 48000
WINDOW = RATE // 50  # 20 ms

# (file name, seconds, command that writes it from a tone); every entry has its own pitch.
KINDS = [
    ("vorbis-8k-mono.ogg", 0.6, ["sox", "-n", "-r", "8000", "-c", "1", "{out}"]),
    ("wav-16-stereo.wav", 0.4, ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}"]),
    ("vorbis-22k-stereo.ogg", 0.5, ["sox", "-n", "-r", "22050", "-c", "2", "{out}"]),
    ("wav-93ms.wav", 0.093, ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}"]),
    ("wav-24-extensible.wav", 0.4, ["sox", "-n", "-r", "48000", "-c", "2", "-b", "24", "{out}"]),
    ("vorbis-96k-stereo.ogg", 0.5, ["sox", "-n", "-r", "96000", "-c", "2", "{out}"]),
    ("wav-u8-11k.wav", 0.4, ["sox", "-n", "-r", "11025", "-c", "1", "-b", "8", "-e", "unsigned-integer", "{out}"]),
    ("flac-24-96k.flac", 0.3, ["sox", "-n", "-r", "96000", "-c", "2", "-b", "24", "{out}"]),
    ("vorbis-48k-mono.ogg", 0.45, ["sox", "-n", "-r", "48000", "-c", "1", "{out}"]),
    ("wav-32-int.wav", 0.3, ["sox", "-n", "-r", "44100", "-c", "1", "-b", "32", "-e", "signed-integer", "{out}"]),
    ("aiff-16.aiff", 0.4, ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "{out}"]),
    ("flac-16-mono.flac", 0.25, ["sox", "-n", "-r", "32000", "-c", "1", "-b", "16", "{out}"]),
    ("wav-16-48k.wav", 0.5, ["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", "{out}"]),
    ("vorbis-44k-mono.ogg", 0.2, ["sox", "-n", "-r", "44100", "-c", "1", "{out}"]),
]
PITCHES = [300 + 150 * i for i in range(len(KINDS))]
# Every tone is at half scale (-6 dB): its RMS in 16-bit samples.
FULL_RMS = 0.5 / math.sqrt(2) * 32768
# The longest pause between two entries a listener would take for a join rather than a stop.
JOIN_LIMIT = 0.25


def pitch_runs(samples):
    """The recording as runs of (pitch or None for silence, first window, windows), pitches read
    from the zero crossings of each 20 ms window."""
    runs = []
    for w in range(len(samples) // WINDOW):
        seg = samples[w * WINDOW:(w + 1) * WINDOW]
        rms = math.sqrt(sum(x * x for x in seg) / len(seg))
        pitch = None
        if rms > 2000:
            pitch = "?"
        # Only a window the tone fills reads as a pitch: one that straddles a join does not.
        if rms > 0.8 * FULL_RMS:
            crossings = sum(1 for i in range(1, len(seg)) if (seg[i - 1] < 0) != (seg[i] < 0))
            hz = crossings * 50 / 2
            pitch = min(PITCHES, key=lambda p: abs(p - hz))
            if abs(pitch - hz) > 60:
                pitch = "?"
        if runs and runs[-1][0] == pitch:
            runs[-1][2] += 1
        else:
            runs.append([pitch, w, 1])
    return runs


class QueuePlayedThrough(unittest.TestCase):
    def test_every_entry_is_heard_whole_in_order_and_each_follows_the_last_at_once(self):
        home = tempfile.mkdtemp(prefix="nuvra-e2e-")
        files = []
        for (name, seconds, command), pitch in zip(KINDS, PITCHES):
            path = os.path.join(home, name)
            tone = ["synth", str(seconds), "sine", str(pitch), "gain", "-6"]
            subprocess.run([part.replace("{out}", path) for part in command] + tone, check=True,
                           stderr=subprocess.DEVNULL)
            files.append(path)
        player = Player(BINARY, args=files, home=home)
        recording = os.path.join(home, "monitor.raw")
        recorder = None
        try:
            player.start()
            wait_until(lambda: len(player.call("main", "playlist_view")["value"]["entries"]) == len(files), 60,
                       "the files in the queue")
            recorder = subprocess.Popen(["parec", "-d", "@DEFAULT_MONITOR@", "--format=s16le", "--rate=%d" % RATE,
                                         "--channels=1", "--raw"], stdout=open(recording, "wb"))
            # The recorder hears nothing before its first delivery, which at the server's default
            # latency comes late.
            wait_until(lambda: os.path.getsize(recording) > 0, 30, "the recorder to record")
            player.wait_for("main", "document.querySelector('button[aria-label=\"Następny\"]') !== null")
            click_element(player, "main", 'button[aria-label="Następny"]')

            wait_until(lambda: player.call("main", "playlist_view")["value"]["current"] == len(files) - 1, 120,
                       "the queue to reach its last entry")

            # The recorder gets its sound up to two seconds late: wait until it has the last pitch
            # and a stretch of silence after it.
            def heard_to_the_end():
                with open(recording, "rb") as f:
                    data = array.array("h", f.read()[-RATE * 2:])
                runs = pitch_runs(data)
                return len(runs) >= 2 and runs[-1][0] is None and runs[-1][2] >= 15 and \
                    any(r[0] == PITCHES[-1] for r in runs)
            wait_until(heard_to_the_end, 60, "the last entry at the recorder")
            self.assertFalse(player.call("main", "audio_state")["value"]["playing"], "the queue ends there")
        finally:
            if recorder:
                recorder.terminate()
                recorder.wait()
            player.stop()

        with open(recording, "rb") as f:
            runs = pitch_runs(array.array("h", f.read()))
        # Trim the silence before the first sound and after the last.
        while runs and runs[0][0] is None:
            runs.pop(0)
        while runs and runs[-1][0] is None:
            runs.pop()
        described = [(r[0], r[2] * 20) for r in runs]
        # A window that straddles two pitches belongs to the join, whatever it reads as.
        heard = [r for r in runs if r[0] not in (None, "?") and r[2] >= 2]
        self.assertEqual([r[0] for r in heard], PITCHES, "the order heard (pitch, ms): %s" % described)
        # Whole, as far as 20 ms windows tell: a window that straddles a join reads as no pitch, and
        # a recorder at the default latency may lose a little of the very first sound.
        for (name, seconds, _), run in zip(KINDS, heard):
            self.assertGreaterEqual(run[2] * 0.02, 0.7 * seconds - 0.02, "%s was cut short: %s" % (name, described))
        for before, after in zip(heard, heard[1:]):
            pause = (after[1] - (before[1] + before[2])) * 0.02
            self.assertLessEqual(pause, JOIN_LIMIT + 0.02, "a pause of %d ms before %d Hz: %s"
                                 % (pause * 1000, after[0], described))


if __name__ == "__main__":
    unittest.main()
