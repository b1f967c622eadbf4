"""The DOS program under DOSBox, held against the native headless program.

The test build (INVTEST.EXE) reads its keys, frame count and the pictures to
write from TEST.CFG (src/hosts/dos/probe_test.cpp); every picture, DAC and
exit screen it writes must equal the native program's --shot, --shot-tick
and text screen of the same run, byte for byte. INVGUS.EXE is the test build
with the Gravis UltraSound and no Sound Blaster, INVSETUP.EXE the one with
SETUP's screen (src/hosts/dos/CMakeLists.txt).

  INVTRO_DOS_BUILD  the DOS build folder (<build>/dos, src/hosts/dos/)
  INVTRO_DOS_V86    V86.COM's path: every run under V86 mode (dosbox.py)
  INVTRO_NATIVE     the native program
Run: python3 -m unittest tests/hosts/dos/dos_test.py"""

import math
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import wave
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tools" / "dos"))
import code_figures  # noqa: E402
import dosbox  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[3]
DOS_BUILD = pathlib.Path(os.environ.get("INVTRO_DOS_BUILD", ROOT / "build" / "dos"))
NATIVE = pathlib.Path(os.environ.get("INVTRO_NATIVE", ROOT / "build" / "invtro"))
ASSETS = ROOT / "content"
TITLE = ASSETS / "vesk!low.pcx"
NOTICE = "Attention! This InvTro will not work properly under MS-Windows"
PICTURE_BYTES = 64000


def read_indexed_png(path):
    """(indices, palette) of an 8-bit indexed PNG."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, palette = 8, b"", b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 3), path
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(width)
    for y in range(height):
        kind = raw[y * (width + 1)]
        line = bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return b"".join(rows), palette


def widen(dac):
    """The 6-bit DAC as the PNG palette holds it (WidenPalette)."""
    return bytes(((v << 2) | (v >> 4)) & 255 for v in dac)


def cp437_table():
    """Code page 437 as the program maps it (src/platform/cp437.cpp)."""
    source = (ROOT / "src" / "platform" / "cp437.cpp").read_text()
    body = source[source.index("kCp437"):]
    body = body[body.index("{") + 1:body.index("};")]
    table = [int(v, 16) for v in re.findall(r"0x[0-9A-Fa-f]+", body)]
    assert len(table) == 256
    return table


def text_screen_to_utf8(screen, table):
    """The native TextScreenToUtf8: each row to its last non-blank cell."""
    rows, last_row = [], -1
    for r in range(25):
        cells = screen[r * 160:(r + 1) * 160:2]
        last = max((c for c in range(80) if cells[c] not in (0x20, 0, 0xFF)), default=-1)
        rows.append("".join(chr(table[b]) for b in cells[:last + 1]))
        if last >= 0:
            last_row = r
    return "".join(row + "\n" for row in rows[:last_row + 1])


def run_native(folder, args):
    return subprocess.run([str(NATIVE), "--headless", *args], cwd=folder, capture_output=True,
                          timeout=120, check=False)


class ShowRun:
    """One scripted run on both machines: the native headless program and
    INVTEST.EXE in DOSBox."""

    def __init__(self, keys="", frames=None, shots=(), ticks=(), title=True, keyword="OFF",
                 fast=True, free=None):
        self.shots, self.ticks = list(shots), list(ticks)
        self.native_dir = tempfile.TemporaryDirectory(prefix="invtro-native-")
        native = pathlib.Path(self.native_dir.name)
        if title:
            (native / TITLE.name).write_bytes(TITLE.read_bytes())
        args = [keyword]
        config = ["fast"] if fast else []
        if frames is not None:
            args += ["--frames", str(frames)]
            config.append(f"frames {frames}")
        if keys:
            args += ["--keys", keys]
            config.append(f"keys {keys}")
        if free is not None:
            args += ["--free-paragraphs", str(free)]
            config.append(f"free {free}")
        for f in self.shots:
            args += ["--shot", f"{f}:f{f}.png"]
            config.append(f"shot {f}")
        for t in self.ticks:
            args += ["--shot-tick", f"{t}:t{t}.png"]
            config.append(f"tick {t}")
        self.native = run_native(native, args)
        self.dos = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", keyword,
                                  files=[TITLE] if title else [],
                                  extra={"TEST.CFG": ("\r\n".join(config) + "\r\n").encode()})

    def close(self):
        self.native_dir.cleanup()
        dosbox.cleanup(self.dos)

    def native_picture(self, name):
        path = pathlib.Path(self.native_dir.name) / name
        return read_indexed_png(path) if path.exists() else None

    def dos_picture(self, name):
        data = self.dos.file(name)
        return None if data is None else (data[:PICTURE_BYTES], widen(data[PICTURE_BYTES:]))


class DosTestCase(unittest.TestCase):
    def assertSamePictures(self, run):
        pairs = [(f"f{f}.png", f"F{f}.PIC") for f in run.shots]
        pairs += [(f"t{t}.png", f"T{t}.PIC") for t in run.ticks]
        for native_name, dos_name in pairs:
            with self.subTest(picture=dos_name):
                native = run.native_picture(native_name)
                dos = run.dos_picture(dos_name)
                self.assertEqual(native is None, dos is None,
                                 f"{dos_name}: written by one program only")
                if native is None:
                    continue
                differing = sum(a != b for a, b in zip(native[0], dos[0]))
                self.assertEqual(differing, 0, f"{dos_name}: {differing} pixels differ")
                self.assertEqual(native[1], dos[1][:len(native[1])], f"{dos_name}: DAC differs")

    def assertSameEnd(self, run):
        self.assertEqual(run.native.returncode, 0, run.native.stderr)
        self.assertEqual(run.dos.text("RC.TXT"), "0\r\n")
        out = run.native.stdout.decode()
        self.assertTrue(out.startswith(NOTICE + "\n"), out)
        self.assertEqual(run.dos.text("OUT.TXT"), NOTICE + "\r\n")
        screen = run.dos.file("EXIT.SCR")
        self.assertEqual(len(screen), 4000)
        self.assertEqual(text_screen_to_utf8(screen, cp437_table()), out[len(NOTICE) + 1:])
        self.assertEqual(set(screen[1::2]), {0x07}, "attributes as mode 03h leaves them")
        # The DOS prompt comes below the exit screen.
        rows = out[len(NOTICE) + 1:].count("\n")
        self.assertEqual(run.dos.text("CURSOR.TXT"), f"{rows}\r\n")


# The menu toured with both key blocks: cursor-block Down and Up (E0h
# prefixed), the keypad's Down and Up, Enter, Backspace and Esc, a held key,
# and EXIT at the end. Frames are chosen in fades, slides and at rest.
TOUR_KEYS = ("70:Enter,240:Esc,350:Down,400:KP_Down,450:Enter,600:KP_Down,700:Backspace,"
             "780-830:Down,850:Up,900:KP_Up,1000:Esc,1100:Enter")
TOUR_SHOTS = (0, 65, 100, 160, 300, 380, 420, 520, 650, 760, 800, 840, 880, 950, 1050, 1120,
              1150)  # the show ends through EXIT between frames 1150 and 1170


class ShowPictures(DosTestCase):
    CASES = [
        # name, run options
        ("start-up ticks and the first frames",
         dict(frames=3, shots=(0, 1, 2),
              ticks=(1, 2, 128, 255, 256, 400, 555, 556, 700, 810, 811, 840, 874, 875, 914))),
        ("menu tour ending with EXIT", dict(keys=TOUR_KEYS, frames=3000, shots=TOUR_SHOTS)),
        ("no title picture", dict(frames=2, shots=(0, 1), ticks=(1, 255, 556, 811), title=False)),
        ("no memory for the buffer: text mode, exit code 0",
         dict(frames=2, shots=(0,), ticks=(1,), free=4095)),
        ("just the memory for the buffer", dict(frames=2, shots=(0, 1), ticks=(1,), free=4096)),
    ]

    def test_same_pictures_as_native(self):
        for name, options in self.CASES:
            with self.subTest(case=name):
                run = ShowRun(**options)
                try:
                    self.assertSamePictures(run)
                    self.assertSameEnd(run)
                finally:
                    run.close()


PIT_HZ = 1193182
RETRACE_MS = 1000 / 70.086  # the VGA's 320x200 mode (DOSBox's timing too)


def run_times(config, cycles, core="normal"):
    """TIME.TXT of an OFF run of INVTEST.EXE, in milliseconds, and the run."""
    run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "OFF", files=[TITLE],
                         extra={"TEST.CFG": config.encode()}, cycles=cycles, core=core)
    times = {}
    for line in (run.text("TIME.TXT") or "").splitlines():
        name, value = line.split()
        times[name] = int(value) if name == "frames" else int(value) * 1000 / PIT_HZ
    return times, run


class Pacing(DosTestCase):
    """One show frame per vertical retrace, timed by the PIT inside DOSBox."""

    def test_start_up_and_frames_follow_the_retrace(self):
        times, run = run_times("frames 70\r\n", "max")
        try:
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            period = times["interval_min"]
            self.assertAlmostEqual(period, RETRACE_MS, delta=0.1, msg="the VGA's 70 Hz")
            self.assertLess(times["interval_max"], period * 1.5, "a frame missed its retrace")
            # 914 ticks of start-up: title fades and hold, flash, pause.
            self.assertAlmostEqual(times["startup"] / period, 914, delta=2)
        finally:
            dosbox.cleanup(run)

    def test_486_holds_one_frame_per_retrace(self):
        # About a 486DX2-66 in DOSBox's fixed cycles, on the menu and on a
        # page with its text.
        times, run = run_times("faststart\r\nframes 420\r\nkeys 70:Enter,300:Esc\r\n",
                               "fixed 25000")
        try:
            self.assertEqual(times["frames"], 420)
            period = times["interval_min"]
            self.assertAlmostEqual(period, RETRACE_MS, delta=0.1, msg="every frame was late")
            print(f"\n  cycles 25000: frame work {times['work_total'] / times['frames']:.2f} ms "
                  f"on average, {times['work_max']:.2f} ms at most, retrace every "
                  f"{period:.2f} ms, longest gap {times['interval_max']:.2f} ms",
                  file=sys.stderr)
            self.assertLess(times["interval_max"], period * 1.5, "a frame missed its retrace")
        finally:
            dosbox.cleanup(run)


class Keyboard(DosTestCase):
    """Keys typed into a DOSBox window on a virtual display: DOSBox's keyboard
    controller, port 60h with IRQ1 masked, E0h prefixes and all. Down, Up and
    the keypad's Up, Down move to EXIT, Enter takes it."""

    KEYS = ["KP_Down", "Down", "Up", "KP_Up", "KP_Up", "Return"]

    def test_test_build_reads_the_keyboard_and_ends_through_exit(self):
        run, ended = dosbox.run_dos_typing(DOS_BUILD / "INVTEST.EXE", self.KEYS, "LOOP.TXT",
                                           args="OFF", files=[TITLE],
                                           extra={"TEST.CFG": b"faststart\r\n"})
        try:
            self.assertTrue(ended, "the show did not end through EXIT")
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            native = run_native(ASSETS, ["OFF", "--frames", "1"]).stdout.decode()
            screen = run.file("EXIT.SCR")
            self.assertEqual(text_screen_to_utf8(screen, cp437_table()), native[len(NOTICE) + 1:])
        finally:
            dosbox.cleanup(run)

    def test_released_program_reads_the_keyboard_and_ends_through_exit(self):
        # The zip's INVTRO.EXE and files, unpacked. It writes no files of its
        # own: its exit code goes through ERRORLEVEL, and the keys come after
        # the start-up's 914 ticks and a margin for a busy host.
        commands = ("INVTRO.EXE OFF > OUT.TXT\r\n"
                    "IF ERRORLEVEL 1 ECHO failed> RC.TXT\r\n"
                    "IF NOT ERRORLEVEL 1 ECHO 0> RC.TXT")
        with tempfile.TemporaryDirectory(prefix="invtro-zip-") as unpacked:
            release_zip(unpacked)
            files = [os.path.join(unpacked, n) for n in ("VESK!LOW.PCX", "WUXINV.S3M")]
            run, ended = dosbox.run_dos_typing(pathlib.Path(unpacked) / "INVTRO.EXE", self.KEYS,
                                               "OUT.TXT", settle=914 / 70 + 3, files=files,
                                               commands=commands)
        try:
            self.assertTrue(ended, "the show did not end through EXIT")
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
        finally:
            dosbox.cleanup(run)


def sound_counts(run):
    """SOUND.BIN: the Sound Blaster's IRQs, rate, IRQs that finished a block,
    sample bits, underruns and channels; the UltraSound's IRQs; the BIOS
    ticks the kit kept its lines on the screen."""
    return struct.unpack("<8I", run.file("SOUND.BIN"))


def audio_sides(run):
    """The recording's left and right values."""
    data = run.file(dosbox.AUDIO) or b""
    values = struct.unpack(f"<{len(data) // 2}h", data)
    return values[0::2], values[1::2]


class Sound(DosTestCase):
    """The kit's Sound Blaster output: auto-init DMA, mixed ahead by the frame
    loop and finished from the card's IRQ, playing the test build's tone or
    the module through our S3M player."""

    CARDS = [
        # name, DOSBox's card, INVTRO.SET (SETUP's file) or none for BLASTER's
        # card, playing rate, sample bits, channels
        ("BLASTER's 16 at 22 kHz", "sb16", None, 22000, 16, 2),
        ("BLASTER's Pro at 22 kHz", "sbpro2", None, 21739, 8, 2),
        ("BLASTER's 2.0 at 22 kHz", "sb2", None, 22222, 8, 1),
        # SETUP names no 16-bit channel: BLASTER's, for the same card.
        ("SETUP's card at 11 kHz", "sb16", b"A220 I7 D1 R11025\r\n", 11025, 16, 2),
        ("SETUP's Pro at 11 kHz", "sbpro2", b"A220 I7 D1 R11025\r\n", 11111, 8, 2),
    ]

    def test_card_plays_the_tone_in_step_with_its_interrupts(self):
        for name, card, saved, expected_rate, bits, channels in self.CARDS:
            with self.subTest(case=name):
                extra = {"TEST.CFG": b"faststart\r\nframes 140\r\ntone 440\r\n"}
                if saved is not None:
                    extra["INVTRO.SET"] = saved
                run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "", files=[TITLE], sound=True,
                                     card=card, extra=extra)
                try:
                    self.assertPlaysTone(run, expected_rate, bits, channels)
                finally:
                    dosbox.cleanup(run)

    def test_a_card_on_irq_5_is_told_from_a_protection_fault(self):
        # With the PIC at 08h, IRQ 5 arrives on vector 0Dh, the #GP's: the
        # extender looks at the PIC's in-service register to tell them apart.
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "", files=[TITLE], sound=True,
                             card="sb16", irq=5,
                             extra={"TEST.CFG": b"faststart\r\nframes 140\r\ntone 440\r\n"})
        try:
            self.assertPlaysTone(run, 22000, 16, 2)
        finally:
            dosbox.cleanup(run)

    def assertPlaysTone(self, run, expected_rate, bits, channels):
        self.assertEqual(run.text("RC.TXT"), "0\r\n")
        self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n", "the kit found its card")
        interrupts, rate, _, played_bits, underruns, played_channels, _, paused = \
            sound_counts(run)
        self.assertEqual((rate, played_bits, played_channels), (expected_rate, bits, channels))
        self.assertEqual(underruns, 0, "the card played blocks before their mix")
        self.assertEqual(paused, 0, "no line to keep on the screen")
        left, _ = audio_sides(run)
        loud = [i for i, v in enumerate(left) if abs(v) > 1000]
        self.assertTrue(loud, "silence")
        sound = left[loud[0]:loud[-1] + 1]
        seconds = len(sound) / dosbox.MIX_RATE
        rises = sum(1 for a, b in zip(sound, sound[1:]) if a < 0 <= b)
        self.assertAlmostEqual(rises / seconds, 440, delta=440 * 0.02, msg="the tone's pitch")
        # An IRQ after every block of 128 samples the card played.
        self.assertAlmostEqual(seconds, interrupts * 128 / rate, delta=0.15)
        self.assertGreater(seconds, 2.0, "played through the frames")

    def test_found_without_blaster_at_the_usual_ports(self):
        # DOSBox's 16 at A220 I7 D1 (and H5, which a probe leaves unused).
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "", files=[TITLE], sound=True,
                             extra={"TEST.CFG": b"faststart\r\nframes 140\r\ntone 440\r\n"},
                             commands="set BLASTER=\nINVTEST.EXE > OUT.TXT")
        try:
            self.assertPlaysTone(run, 22000, 8, 2)
        finally:
            dosbox.cleanup(run)


WITHOUT_MUSIC = ": the show runs without music"


class CardSettings(DosTestCase):
    """Every card setting that is wrong, or a card that does not answer: one
    line saying which and why, kept on the screen for a moment, then the show
    without music; never a hang."""

    CASES = [
        # name, program, DOSBox's card, variables set (None: DOSBox's own),
        # INVTRO.SET or None, the kit's line
        ("no card at all", "INVTEST.EXE", None, "", None,
         "No sound card: no ULTRASND or BLASTER set, none at the usual ports" + WITHOUT_MUSIC),
        ("BLASTER with a port that is not hex", "INVTEST.EXE", "sb16", "BLASTER=A2Z0 I7 D1", None,
         'BLASTER: "A2Z0" is not a port (200..2F0)' + WITHOUT_MUSIC),
        ("BLASTER with garbage", "INVTEST.EXE", "sb16", "BLASTER=xyzzy", None,
         "BLASTER names no port (A)" + WITHOUT_MUSIC),
        ("BLASTER without its DMA channel", "INVTEST.EXE", "sb16", "BLASTER=A220 I7", None,
         "BLASTER names no DMA channel (D)" + WITHOUT_MUSIC),
        ("BLASTER with an IRQ out of range", "INVTEST.EXE", "sb16", "BLASTER=A220 I99 D1 H5", None,
         'BLASTER: "I99" is not an IRQ (2..15)' + WITHOUT_MUSIC),
        ("BLASTER's card does not answer", "INVTEST.EXE", None, "BLASTER=A220 I7 D1 H5", None,
         "No Sound Blaster answers at 220h (BLASTER)" + WITHOUT_MUSIC),
        ("BLASTER with the wrong IRQ", "INVTEST.EXE", "sb16", "BLASTER=A220 I5 D1 H5", None,
         "The Sound Blaster at 220h sends no interrupt on IRQ 5 (I in BLASTER is wrong)"
         + WITHOUT_MUSIC),
        ("BLASTER with the wrong DMA channel", "INVTEST.EXE", "sbpro2", "BLASTER=A220 I7 D3",
         None,
         "The Sound Blaster at 220h takes no data on DMA channel 3 (D in BLASTER is wrong)"
         + WITHOUT_MUSIC),
        ("BLASTER with the wrong 16-bit DMA channel", "INVTEST.EXE", "sb16",
         "BLASTER=A220 I7 D1 H6", None,
         "The Sound Blaster at 220h takes no data on DMA channel 6 (H in BLASTER is wrong)"
         + WITHOUT_MUSIC),
        ("INVTRO.SET's card does not answer", "INVTEST.EXE", None, "", b"A240 I7 D1 R22000\r\n",
         "No Sound Blaster answers at 240h (INVTRO.SET)" + WITHOUT_MUSIC),
        ("INVTRO.SET with a bad IRQ", "INVTEST.EXE", "sb16", None, b"A220 Ix D1 R22000\r\n",
         'INVTRO.SET: "Ix" is not an IRQ (2..15)' + WITHOUT_MUSIC),
        ("ULTRASND with garbage", "INVGUS.EXE", "gus", "ULTRASND=hello", None,
         'ULTRASND: "hello" is not a port (210..260)' + WITHOUT_MUSIC),
        ("ULTRASND without its IRQ", "INVGUS.EXE", "gus", "ULTRASND=240,3,3", None,
         "ULTRASND has no IRQ (port,DMA,DMA,IRQ,IRQ)" + WITHOUT_MUSIC),
        ("ULTRASND with a DMA channel the card cannot take", "INVGUS.EXE", "gus",
         "ULTRASND=240,2,2,5,5", None,
         'ULTRASND: "2" is not a DMA channel (1, 3, 5, 6, 7)' + WITHOUT_MUSIC),
        ("ULTRASND's card does not answer", "INVGUS.EXE", "gus", "ULTRASND=220,3,3,5,5", None,
         "No Gravis UltraSound answers at 220h (ULTRASND)" + WITHOUT_MUSIC),
    ]

    def test_each_bad_setting_says_which_and_the_show_goes_on(self):
        for name, program, card, variables, saved, line in self.CASES:
            with self.subTest(case=name):
                extra = {"TEST.CFG": b"fast\r\nframes 2\r\n"}
                if saved is not None:
                    extra["INVTRO.SET"] = saved
                commands = None
                if variables is not None:
                    # DOSBox's own variables cleared first.
                    commands = "set BLASTER=\nset ULTRASND=\n" + (
                        f"set {variables}\n" if variables else "") + f"{program} > OUT.TXT"
                run = dosbox.run_dos(DOS_BUILD / program, "", files=[TITLE, ASSETS / "WUXINV.S3M"],
                                     sound=card is not None, card=card or "sb16",
                                     extra=extra, commands=commands, timeout=40)
                try:
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    self.assertEqual(run.text("OUT.TXT"), f"{NOTICE}\r\n{line}\r\n")
                    self.assertIsNotNone(run.file("LOOP.TXT"), "the show went on")
                    paused = sound_counts(run)[7]
                    self.assertGreaterEqual(paused, 50, "the line kept readable for about 3 s")
                finally:
                    dosbox.cleanup(run)

    def test_a_bad_rate_in_invtro_set_is_named_and_the_default_played(self):
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "", files=[TITLE], sound=True,
                             extra={"TEST.CFG": b"faststart\r\nframes 140\r\ntone 440\r\n",
                                    "INVTRO.SET": b"A220 I7 D1 R12345\r\n"})
        try:
            self.assertEqual(run.text("OUT.TXT"),
                             f'{NOTICE}\r\nINVTRO.SET: "R12345" is not a mixing rate '
                             f'(11025, 16000, 22000): 22000 Hz is played\r\n')
            self.assertEqual(sound_counts(run)[1], 22000)
        finally:
            dosbox.cleanup(run)


def native_music(frames):
    """The native program's music with our player, rendered at the default
    22000 Hz for FRAMES show frames after the start-up: its loudness
    envelope (mono)."""
    with tempfile.TemporaryDirectory(prefix="invtro-native-") as folder:
        folder = pathlib.Path(folder)
        for f in (TITLE, ASSETS / "WUXINV.S3M"):
            (folder / f.name).write_bytes(f.read_bytes())
        env = dict(os.environ, XDG_CONFIG_HOME=str(folder / "config"))
        subprocess.run([str(NATIVE), "--headless", "--player", "builtin", "--wav", "music.wav",
                        "--frames", str(frames)], cwd=folder, env=env, capture_output=True,
                       timeout=120, check=True)
        with wave.open(str(folder / "music.wav")) as music:
            rate = music.getframerate()
            data = music.readframes(music.getnframes())
    return loudness(data, rate)


ENVELOPE_S = 0.02


def loudness(data, rate):
    """The log RMS of 16-bit stereo DATA in windows of ENVELOPE_S, both
    sides mixed."""
    values = struct.unpack(f"<{len(data) // 2}h", data)
    n = int(rate * ENVELOPE_S)
    envelope = []
    for start in range(0, len(values) // 2 - n, n):
        window = values[2 * start:2 * (start + n)]
        power = sum(((window[i] + window[i + 1]) / 2) ** 2 for i in range(0, len(window), 2))
        envelope.append(math.log10(1 + math.sqrt(power / n)))
    return envelope


def correlation(a, b):
    mean_a, mean_b = sum(a) / len(a), sum(b) / len(b)
    da = [x - mean_a for x in a]
    db = [y - mean_b for y in b]
    norm = math.sqrt(sum(x * x for x in da) * sum(y * y for y in db))
    return 0.0 if norm == 0 else sum(x * y for x, y in zip(da, db)) / norm


class Music(DosTestCase):
    """WUXINV.S3M played by our S3M player through the Sound Blaster in
    DOSBox, recorded by SDL's disk driver, against the native program's
    render of the same module with the same player."""

    SEGMENT = 100  # envelope windows: 2 s

    CARDS = [
        # DOSBox's card, the rate, sample bits and channels it plays
        ("sb16", 22000, 16, 2),
        ("sbpro2", 21739, 8, 2),
    ]
    KEYS = b"faststart\r\nframes 420\r\nkeys 70:Enter,300:Esc\r\n"  # menu, a page, back

    def run_music(self, card, cycles):
        program = "INVGUS.EXE" if card == "gus" else "INVTEST.EXE"
        return dosbox.run_dos(DOS_BUILD / program, "", files=[TITLE, ASSETS / "WUXINV.S3M"],
                              sound=True, card=card, cycles=cycles, extra={"TEST.CFG": self.KEYS})

    def test_plays_the_module_in_its_tempo(self):
        # At DOSBox's full speed its recording follows the card closely;
        # at fixed cycles its mixer's own timing blurs the recording a little.
        native = native_music(1)
        for card, expected_rate, bits, channels in self.CARDS:
            with self.subTest(card=card):
                run = self.run_music(card, "max")
                try:
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
                    _, rate, _, played_bits, underruns, played_channels, _, _ = sound_counts(run)
                    self.assertEqual((rate, played_bits, played_channels),
                                     (expected_rate, bits, channels))
                    self.assertEqual(underruns, 0, "the card played blocks before their mix")
                    self.assertKeepsTempo(run, native, lambda: self.run_music(card, "max"))
                    left, right = audio_sides(run)
                    differing = sum(1 for a, b in zip(left, right) if abs(a - b) > 64)
                    self.assertGreater(differing, len(left) // 10, "stereo: the module pans")
                finally:
                    dosbox.cleanup(run)

    def test_ultrasound_with_little_memory_takes_the_samples_at_8_bits(self):
        # The module's 16-bit samples take 293 KB, 147 KB as 8-bit ones.
        cases = [
            # name, the card's memory in KB, the kit's line or None (it plays)
            ("256 KB: the samples at 8 bits", 256, None),
            ("128 KB: too little even so", 128,
             "The Gravis UltraSound at 240h has only 128 KB of memory, too little for the "
             "samples" + WITHOUT_MUSIC),
        ]
        for name, memory, line in cases:
            with self.subTest(case=name):
                run = dosbox.run_dos(DOS_BUILD / "INVGUS.EXE", "",
                                     files=[TITLE, ASSETS / "WUXINV.S3M"], sound=True, card="gus",
                                     extra={"TEST.CFG": self.KEYS + f"gusmemory {memory}\r\n"
                                            .encode()})
                try:
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    out = run.text("OUT.TXT")
                    left, _ = audio_sides(run)
                    loud = sum(1 for v in left if abs(v) > 1000)
                    if line is None:
                        self.assertEqual(out, NOTICE + "\r\n")
                        self.assertGreater(loud, len(left) // 4, "the music played")
                    else:
                        self.assertEqual(out, f"{NOTICE}\r\n{line}\r\n")
                        self.assertEqual(loud, 0, "silence")
                finally:
                    dosbox.cleanup(run)

    def test_ultrasound_plays_the_module_on_its_voices_in_its_tempo(self):
        # No Sound Blaster: the card's own voices, set once a tick from its
        # timer's IRQ, the samples uploaded by DMA. DOSBox re-arms the
        # card's timer a little late each time round: its music runs about
        # 0.3% slow there, within a window over these 6 s.
        native = native_music(1)
        run = self.run_music("gus", "max")
        try:
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
            counts = sound_counts(run)
            self.assertEqual(counts[0], 0, "no Sound Blaster")
            self.assertGreater(counts[6], 250, "a timer IRQ for about every tick")
            self.assertKeepsTempo(run, native, lambda: self.run_music("gus", "max"))
            left, right = audio_sides(run)
            self.assertGreater(sum(1 for a, b in zip(left, right) if abs(a - b) > 64),
                               len(left) // 10, "stereo: the module pans")
        finally:
            dosbox.cleanup(run)

    def tempo_misses(self, data, native):
        """The 2 s windows of the recording DATA that are not found in the
        native render where the time since the first note puts them:
        (second, score, windows off). A tempo off by 1% would move the last
        one by two windows. The match is loose (8-bit samples and DOSBox's
        mixer blur a loudness that varies little); a random loudness of the
        same level scores below 0.3."""
        dos = loudness(data, dosbox.MIX_RATE)
        loud = [i for i, v in enumerate(dos) if v > 2.0]
        if not loud:
            return [(0.0, 0.0, "silence")]
        dos = dos[loud[0]:]
        if len(dos) <= 3 * self.SEGMENT:
            return [(len(dos) * ENVELOPE_S, 0.0, "stopped before the frames ended")]
        misses = []
        for start in range(0, len(dos) - self.SEGMENT + 1, self.SEGMENT):
            piece = dos[start:start + self.SEGMENT]
            score, at = max((correlation(piece, native[at:at + self.SEGMENT]), at)
                            for at in range(len(native) - self.SEGMENT))
            if score <= 0.75 or abs(at - start) > 1:
                misses.append((round(start * ENVELOPE_S, 1), round(score, 2), at - start))
        return misses

    def assertKeepsTempo(self, run, native, record_again):
        # DOSBox hands its mix to SDL's disk driver in real time: when the
        # host stalls, DOSBox drops or stretches a block and the windows
        # around it no longer match (seen on a machine busy with other
        # builds). Such a recording is taken once more; a fault of the
        # program's own shows in both.
        misses = self.tempo_misses(run.file(dosbox.AUDIO) or b"", native)
        if misses:
            print(f"\n  the recording strayed at {misses}; recorded once more", file=sys.stderr)
            again = record_again()
            try:
                misses = self.tempo_misses(again.file(dosbox.AUDIO) or b"", native)
            finally:
                dosbox.cleanup(again)
        self.assertEqual(misses, [], "(second, score, windows off): not the module's music "
                         "in its tempo")

    def test_486_holds_one_frame_per_retrace_with_music(self):
        # About a 486DX2-66, as the frames without music: the slowest fixed
        # cycles found to hold one frame per retrace with music were 12000 on
        # the 16 in stereo and on the Pro, 9500 on the 2.0 and 7500 on the
        # UltraSound, and 7000 without music (13000, 13000, 10500, 8500 and
        # 8000 before the frame's present and clear took only the rows the
        # frame drew, its code was compiled for fewer instructions and the
        # UltraSound's IRQ wrote only the registers that changed; 16000 and
        # 9500 on the 16 and without music before the glyph rows and the
        # landscape's runs kept their values in registers). Near these the
        # Sound Blasters hold in some runs and not in others (12500 failed
        # where 12000 held): a piece mixed in the wait may outlast the lines
        # before the retrace. Conventional memory in use at the frame loop
        # (DOSBox's 632 KB less what is free there): about 188 KB on the 16,
        # 200 KB under VCPI.
        for card in [c[0] for c in self.CARDS] + ["gus"]:
            with self.subTest(card=card):
                run = self.run_music(card, "fixed 25000")
                try:
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    times = {}
                    for line in run.text("TIME.TXT").splitlines():
                        name, value = line.split()
                        times[name] = int(value) * 1000 / PIT_HZ
                    free = int(run.text("MEM.TXT"))
                    interrupts, _, late, _, underruns, _, _, _ = sound_counts(run)
                    print(f"\n  {card}, cycles 25000 with music: frame work "
                          f"{times['work_total'] / 420:.2f} ms on average, "
                          f"{times['work_max']:.2f} ms at most, longest gap "
                          f"{times['interval_max']:.2f} ms; {free * 16} bytes free at the frame "
                          f"loop; {late} of {interrupts} IRQs finished a block", file=sys.stderr)
                    self.assertLess(times["interval_max"], RETRACE_MS * 1.5,
                                    "a frame missed its retrace")
                    self.assertEqual(underruns, 0, "the card played blocks before their mix")
                finally:
                    dosbox.cleanup(run)

    def test_module_failures_say_the_kits_line(self):
        module = (ASSETS / "WUXINV.S3M").read_bytes()
        cases = [
            # name, module bytes or None, TEST.CFG's free paragraphs or None
            ("missing", None, None),
            ("cut at a third", module[:len(module) // 3], None),
            # The samples go to extended memory: XMSHOG.COM leaves none.
            ("no room for the samples", module, True),
        ]
        for name, data, hog in cases:
            with self.subTest(case=name):
                extra = {"TEST.CFG": b"fast\r\nframes 2\r\n"}
                if data is not None:
                    extra["WUXINV.S3M"] = data
                commands = "XMSHOG.COM\r\nINVTEST.EXE > OUT.TXT" if hog else None
                run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "", files=[TITLE,
                                     DOS_BUILD / "XMSHOG.COM"], sound=True, extra=extra,
                                     commands=commands)
                try:
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    out = run.text("OUT.TXT")
                    if not hog:
                        # As the native program: the kit's line ends the run.
                        with tempfile.TemporaryDirectory(prefix="invtro-native-") as folder:
                            (pathlib.Path(folder) / TITLE.name).write_bytes(TITLE.read_bytes())
                            if data is not None:
                                (pathlib.Path(folder) / "WUXINV.S3M").write_bytes(data)
                            native = run_native(folder, ["--player", "builtin", "--frames", "2"])
                        self.assertIn("MIDAS Error: ", native.stdout.decode())
                        self.assertEqual(out.replace("\r\n", "\n"), native.stdout.decode())
                    else:
                        # The line, then the show without music.
                        self.assertEqual(out, f"{NOTICE}\r\nMIDAS Error: Not enough memory\r\n")
                        self.assertIsNotNone(run.file("LOOP.TXT"), "the show went on")
                finally:
                    dosbox.cleanup(run)


class Setup(DosTestCase):
    """SETUP's text screen, typed on Xvfb: Up and Down choose a line, Left and
    Right change it, Enter saves INVTRO.SET, Esc leaves without; then the
    show goes on."""

    CASES = [
        # name, keys, INVTRO.SET afterwards (None: not written; a folder of
        # that name when it is b""), the kit's line
        ("Enter saves the choice",
         ["Down", "Down", "Right", "Down", "Right", "Down", "Left", "Return"],
         "A220 I10 D3 R16000\r\n", None),
        ("Up wraps to the rate, Right wraps it round", ["Up", "Right", "Return"],
         "A220 I7 D1 R11025\r\n", None),
        ("the UltraSound beside the Sound Blaster",
         ["Right", "Down", "Left", "Down", "Right", "Down", "Right", "Return"],
         "ULTRASND=230,5,5,12,12\r\n", None),
        ("Esc leaves it unsaved", ["Down", "Right", "Escape"], None, None),
        ("Enter when INVTRO.SET cannot be written", ["Up", "Right", "Return"], b"",
         "INVTRO.SET could not be written: the choices hold for this run only"),
    ]

    def test_setup_screen(self):
        for name, keys, saved, line in self.CASES:
            with self.subTest(case=name):
                extra = {"TEST.CFG": b"fast\r\nframes 2\r\n"}
                if saved == b"":
                    extra["INVTRO.SET"] = None
                run, ended = dosbox.run_dos_typing(
                    DOS_BUILD / "INVSETUP.EXE", keys, "OUT.TXT", settle=1.5, args="SETUP",
                    files=[TITLE], extra=extra)
                try:
                    self.assertTrue(ended)
                    self.assertEqual(run.text("RC.TXT"), "0\r\n")
                    out = run.text("OUT.TXT")
                    if saved != b"":
                        self.assertEqual(run.text("INVTRO.SET"), saved)
                    if line is not None:
                        # The choices played all the same: this build has no
                        # Sound Blaster, whose line names the card chosen.
                        self.assertIn(f"\r\n{line}\r\n", out)
                        self.assertGreaterEqual(sound_counts(run)[7], 50, "kept readable")
                finally:
                    dosbox.cleanup(run)


def release_zip(into=None):
    """The release zip's ZipFile (unpacked INTO a folder if given)."""
    zips = sorted(DOS_BUILD.glob("invtro-*-dos.zip"))
    assert len(zips) == 1, zips
    archive = zipfile.ZipFile(zips[0])
    if into is not None:
        archive.extractall(into)
    return archive


class Release(DosTestCase):
    def test_zip_holds_the_program_and_its_files_in_8_3_names(self):
        archive = release_zip()
        names = archive.namelist()
        self.assertEqual(sorted(names), ["INVTRO.EXE", "README.TXT", "VESK!LOW.PCX", "WUXINV.S3M"])
        for name in names:
            self.assertRegex(name, r"^[A-Z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Z0-9!#$%&'()@^_`{}~-]{1,3})?$")
        self.assertEqual(archive.read("INVTRO.EXE"), (DOS_BUILD / "INVTRO.EXE").read_bytes())
        self.assertEqual(archive.read("VESK!LOW.PCX"), TITLE.read_bytes())
        self.assertEqual(archive.read("WUXINV.S3M"), (ASSETS / "WUXINV.S3M").read_bytes())
        readme = archive.read("README.TXT")
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""), "lines end with CR LF")
        text = readme.decode("cp437")
        self.assertIn("INVTRO OFF", text)
        self.assertTrue(all(len(line) <= 79 for line in text.split("\r\n")))


class Extender(DosTestCase):
    """How INVTRO.EXE enters protected mode and what it leaves behind."""

    def test_enters_through_vcpi_in_v86_mode_and_raw_otherwise(self):
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", "OFF", files=[TITLE],
                             extra={"TEST.CFG": b"fast\r\nframes 2\r\n"})
        try:
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            self.assertEqual(run.text("VCPI.TXT"), "1\r\n" if dosbox.V86 else "0\r\n")
        finally:
            dosbox.cleanup(run)

    def test_a_kit_failure_leaves_dos_as_it_was(self):
        # The first run ends on the kit's line with the card's IRQ, the PIC,
        # A20 and the VCPI server's mode all touched; the second runs whole
        # only if every one of them was put back.
        module = (ASSETS / "WUXINV.S3M").read_bytes()
        commands = ("INVTEST.EXE > FIRST.TXT\r\n"
                    "DEL RC.TXT\r\n"
                    "INVTEST.EXE OFF > OUT.TXT")
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", files=[TITLE], sound=True,
                             commands=commands,
                             extra={"TEST.CFG": b"fast\r\nframes 30\r\n",
                                    "WUXINV.S3M": module[:len(module) // 3]})
        try:
            self.assertIn("MIDAS Error: Invalid module file", run.text("FIRST.TXT"))
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
            self.assertEqual(run.text("LOOP.TXT"), "frames\r\n")
        finally:
            dosbox.cleanup(run)

    def test_a_processor_exception_ends_in_text_mode_and_leaves_dos_whole(self):
        # TEST.CFG's "fault": a #GP in the frames (on vector 0Dh, IRQ 5's
        # with the PIC at 08h) while the card's IRQ is ours. The end: exit
        # code 255, and DOS whole for the same run again without the fault,
        # its card playing.
        commands = ("INVTEST.EXE > FIRST.TXT\r\n"
                    "IF ERRORLEVEL 255 ECHO 255 > FAULT.TXT\r\n"
                    "DEL TEST.CFG\r\nREN SECOND.CFG TEST.CFG\r\n"
                    "INVTEST.EXE > OUT.TXT")
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", files=[TITLE, ASSETS / "WUXINV.S3M"],
                             sound=True, commands=commands,
                             extra={"TEST.CFG": b"fast\r\nframes 30\r\nfault 10\r\n",
                                    "SECOND.CFG": b"fast\r\nframes 30\r\n"})
        try:
            self.assertEqual(run.text("FAULT.TXT"), "255\r\n")
            self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
            self.assertEqual(run.text("RC.TXT"), "0\r\n")
            interrupts = sound_counts(run)[0]
            self.assertGreater(interrupts, 10, "the card played in the second run")
        finally:
            dosbox.cleanup(run)

    def test_without_xms_the_vcpi_servers_pages_hold_the_samples_and_all_go_back(self):
        # DOSBox with EMS and no XMS still offers VCPI: the module's samples
        # come from the server's 4 KB pages. A run ended by a #GP and one
        # that plays must each give every page back: the expanded memory
        # free before and after is the same.
        commands = ("" if dosbox.V86 else "V86.COM\r\n") + (
            "MEM > BEFORE.TXT\r\nINVTEST.EXE > FIRST.TXT\r\n"
            "IF ERRORLEVEL 255 ECHO 255 > FAULT.TXT\r\n"
            "DEL TEST.CFG\r\nREN SECOND.CFG TEST.CFG\r\n"
            "INVTEST.EXE > OUT.TXT\r\nMEM > AFTER.TXT")
        run = dosbox.run_dos(DOS_BUILD / "INVTEST.EXE", files=[TITLE, ASSETS / "WUXINV.S3M",
                             DOS_BUILD / "V86.COM"], sound=True, commands=commands, ems=True,
                             xms=False, extra={"TEST.CFG": b"fast\r\nframes 30\r\nfault 10\r\n",
                                               "SECOND.CFG": b"fast\r\nframes 60\r\n"})
        try:
            self.assertEqual(run.text("FAULT.TXT"), "255\r\n")
            self.assertEqual(run.text("OUT.TXT"), NOTICE + "\r\n")
            self.assertEqual(run.text("VCPI.TXT"), "1\r\n")
            self.assertGreater(sound_counts(run)[0], 10, "the card played")

            def expanded(name):
                return [line for line in run.text(name).splitlines() if "expanded" in line]

            self.assertTrue(expanded("BEFORE.TXT"))
            self.assertEqual(expanded("AFTER.TXT"), expanded("BEFORE.TXT"))
        finally:
            dosbox.cleanup(run)

    def test_dpmi_box_gets_one_line_and_exit_code_0(self):
        # DPMIBOX.COM (tests/hosts/dos/dpmi_box.S) answers as a DPMI host
        # without VCPI would, after V86.COM has left the processor in V86
        # mode: a Windows DOS box as the program sees one.
        commands = ("V86.COM\r\nDPMIBOX.COM\r\nINVTRO.EXE > OUT.TXT\r\n"
                    "IF NOT ERRORLEVEL 1 ECHO zero > RC.TXT")
        run = dosbox.run_dos(DOS_BUILD / "INVTRO.EXE", files=[DOS_BUILD / "V86.COM",
                             DOS_BUILD / "DPMIBOX.COM"], commands=commands, ems=True, timeout=30)
        try:
            self.assertEqual(run.text("OUT.TXT"),
                             "This InvTro cannot run under MS-Windows or another DPMI host: "
                             "please run it from DOS.\r\n")
            self.assertEqual(run.text("RC.TXT"), "zero\r\n")
        finally:
            dosbox.cleanup(run)


class Program(DosTestCase):
    def test_exe_header_loads_the_whole_image(self):
        for name in ("INVTRO", "INVTEST", "INVGUS", "INVSETUP"):
            with self.subTest(program=name):
                data = (DOS_BUILD / f"{name}.EXE").read_bytes()
                (magic, last, pages, relocations, header, minimum, maximum, ss, sp, _, ip, cs,
                 _, _) = struct.unpack("<2s13H", data[:28])
                self.assertEqual(magic, b"MZ")
                self.assertEqual((pages - 1) * 512 + (last or 512), len(data))
                self.assertEqual((relocations, header, ss, cs, ip), (0, 2, 0, 0, 0))
                # Only what .bss and the stacks need: the rest stays free for
                # DOS blocks (the show's buffer, the heap).
                self.assertEqual(minimum, maximum)
                self.assertLess(len(data) - 32 + minimum * 16, 160 * 1024)
                self.assertLess(sp, 0x10000)

    def test_frame_loops_carry_no_size_prefixes(self):
        """32-bit code: no innermost loop of the frame work has an
        address-size prefix (67h), and at most one instruction a pass has the
        operand-size one (66h: a 16-bit sample stored, a text cell's 16-bit
        step); 16-bit code needed them at almost every instruction, and a 386
        pays a cycle for each."""
        seen, bad = set(), []
        for name, body in code_figures.functions(DOS_BUILD / "INVTRO.elf", sixteen=False):
            if not code_figures.HOT.match(name):
                continue
            seen.add(name)
            for start, end in code_figures.loops(body):
                prefixed = [text for address, raw, text in body
                            if start <= address <= end and not code_figures.padding(text)
                            and {"66", "67"} & set(code_figures.take_prefixes(raw))]
                if len(prefixed) > 1 or any(code_figures.take_prefixes(raw).count("67")
                                            for address, raw, _ in body
                                            if start <= address <= end):
                    bad.append(f"{name} at {start:x}: {prefixed}")
        self.assertGreaterEqual(len(seen), 8, seen)
        self.assertEqual(bad, [])


if __name__ == "__main__":
    unittest.main()
