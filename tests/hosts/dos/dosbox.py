"""Runs DOS programs in DOSBox without a screen or sound, and reads back the
files they write (DOSBox itself always exits 0).

A run gets a folder of its own, mounted as C:, with the program, the files it
needs and a generated dosbox.conf whose [autoexec] runs the program with its
standard output in OUT.TXT, then ends DOSBox."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import time

# INVTRO_DOS_V86 names V86.COM (tests/hosts/dos/v86_enter.S): every run then
# has EMS and VCPI, and V86.COM runs first, leaving the processor in V86 mode
# for the programs after it, as EMM386 would.
V86 = os.environ.get("INVTRO_DOS_V86")

# With sound, DOSBox's mixer goes to SDL's disk driver, which takes a block
# every `delay` ms: one block's time keeps it in step with DOSBox's clock.
MIX_RATE = 22050
BLOCK = 1024
AUDIO = "audio.raw"

XVFB_CONF = """\
[sdl]
usescancodes=true
"""

CONF = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize={memsize}
[cpu]
core={core}
cputype=386
cycles={cycles}
[mixer]
nosound={nosound}
rate={mix_rate}
blocksize={block}
[speaker]
pcspeaker=false
[sblaster]
sbtype={sbtype}
sbbase=220
irq={irq}
dma=1
hdma=5
oplmode=none
[gus]
gus={gus}
gusbase=240
gusirq=5
gusdma=3
[dos]
xms={xms}
ems={ems}
umb=false
[autoexec]
mount c "{folder}"
c:
{commands}
exit
"""


class Run:
    def __init__(self, folder, seconds):
        self.folder = pathlib.Path(folder)
        self.seconds = seconds

    def file(self, name):
        """The bytes of a file the program wrote, or None."""
        for entry in self.folder.iterdir():
            if entry.name.upper() == name.upper():
                return entry.read_bytes()
        return None

    def text(self, name):
        data = self.file(name)
        return None if data is None else data.decode("cp437")


def prepare(program, args, files, extra, cycles, core, commands, sound=False, card="sb16",
            memsize=16, ems=False, irq=7, xms=True):
    folder = tempfile.mkdtemp(prefix="invtro-dos-")
    shutil.copy(program, os.path.join(folder, os.path.basename(program)))
    for f in files:
        shutil.copy(f, os.path.join(folder, os.path.basename(f)))
    for name, data in (extra or {}).items():
        if data is None:  # a folder of that name
            os.mkdir(os.path.join(folder, name))
            continue
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    name = os.path.basename(program)
    if commands is None:
        commands = f"{name} {args} > OUT.TXT"
    if V86:
        shutil.copy(V86, os.path.join(folder, "V86.COM"))
        commands = "V86.COM\r\n" + commands
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as out:
        out.write(CONF.format(folder=folder, cycles=cycles, core=core, commands=commands,
                              nosound="false" if sound else "true", mix_rate=MIX_RATE,
                              block=BLOCK, sbtype=card if sound and card != "gus" else "none",
                              gus="true" if sound and card == "gus" else "false",
                              ems="true" if V86 or ems else "false", memsize=memsize,
                              xms="true" if xms else "false",
                              irq=irq))
    return folder, conf


def run_dos(program, args="", files=(), extra=None, cycles="max", core="normal",
            timeout=60, commands=None, sound=False, card="sb16", memsize=16, ems=False,
            irq=7, xms=True):
    """Runs PROGRAM (a path) with ARGS in a fresh folder holding FILES (paths)
    and EXTRA ({name: bytes, or None for a folder}); returns a Run over the folder (kept until
    cleanup()). SOUND: a card (CARD: DOSBox's sbtype, "sb16" at A220 I7 D1
    H5, "sbpro2" at A220 I7 D1, "sb1" at A220 I7 D1, DOSBox setting BLASTER
    so; or "gus", a Gravis UltraSound alone at 240,3,3,5,5 in ULTRASND),
    whose output lands in the folder's audio.raw (16-bit stereo at
    MIX_RATE). MEMSIZE: the PC's memory in MB; EMS: DOSBox's EMS and VCPI
    server; IRQ: the Sound Blaster's; XMS: DOSBox's XMS driver."""
    folder, conf = prepare(program, args, files, extra, cycles, core, commands, sound, card,
                           memsize, ems, irq, xms)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if sound:
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(folder, AUDIO),
                   SDL_DISKAUDIODELAY=str(BLOCK * 1000 // MIX_RATE))
    start = time.monotonic()
    subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                   check=False, cwd=folder)
    os.remove(conf)
    return Run(folder, time.monotonic() - start)


def cleanup(run):
    shutil.rmtree(run.folder, ignore_errors=True)


def run_dos_typing(program, keys, ready, settle=0.0, args="", files=(), extra=None,
                   commands=None, timeout=60):
    """As run_dos, but in a DOSBox window on a virtual X display, typing KEYS
    (xdotool key names, half a second apart) SETTLE seconds after the file
    READY appears;
    returns the Run and whether DOSBox ended by itself within TIMEOUT."""
    folder, conf = prepare(program, args, files, extra, "max", "normal", commands)
    with open(conf, "a") as out:
        out.write(XVFB_CONF)
    read_end, write_end = os.pipe()
    # -noreset: a client connecting while the server resets (its last client
    # just gone) is refused.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as displays:
        display = ":" + displays.readline().strip()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    start = time.monotonic()

    log = os.path.join(os.path.dirname(conf), "dosbox.log")

    def start_box():
        with open(log, "wb") as out:
            return subprocess.Popen(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env,
                                    cwd=folder, stdout=out, stderr=subprocess.STDOUT)

    box = start_box()
    ended = False
    try:
        while not os.path.exists(os.path.join(folder, ready)):
            if box.poll() is not None:
                # SDL found no display yet (a busy machine, a server that gave
                # its number before it took clients): once more.
                with open(log, "rb") as said:
                    no_display = b"open X11 display" in said.read()
                if no_display and time.monotonic() - start < 10:
                    time.sleep(0.5)
                    box = start_box()
                    continue
                raise RuntimeError(f"{ready} never appeared: DOSBox ended first, "
                                   f"code {box.returncode}")
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"{ready} never appeared in {timeout} s")
            time.sleep(0.1)
        time.sleep(settle)
        window = subprocess.run(["xdotool", "search", "--sync", "--class", "dosbox"], env=env,
                                capture_output=True, text=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=20,
                       check=False)
        for key in keys:
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", key], env=env, timeout=20, check=True)
        box.wait(timeout=max(1.0, timeout - (time.monotonic() - start)))
        ended = True
    except subprocess.TimeoutExpired:
        pass
    finally:
        if box.poll() is None:
            box.kill()
            box.wait()
        xvfb.terminate()
        xvfb.wait()
    return Run(folder, time.monotonic() - start), ended
