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

CONF = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core={core}
cputype=386
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[dos]
xms=true
ems=false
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


def run_dos(program, args="", files=(), extra=None, cycles="max", core="normal",
            timeout=60, commands=None):
    """Runs PROGRAM (a path) with ARGS in a fresh folder holding FILES (paths)
    and EXTRA ({name: bytes}); returns a Run over the folder (kept until the
    Run is dropped by the caller removing it with cleanup())."""
    folder = tempfile.mkdtemp(prefix="invtro-dos-")
    shutil.copy(program, os.path.join(folder, os.path.basename(program)))
    for f in files:
        shutil.copy(f, os.path.join(folder, os.path.basename(f)))
    for name, data in (extra or {}).items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    name = os.path.basename(program)
    if commands is None:
        commands = f"{name} {args} > OUT.TXT"
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as out:
        out.write(CONF.format(folder=folder, cycles=cycles, core=core, commands=commands))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    start = time.monotonic()
    subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                   check=False, cwd=folder)
    os.remove(conf)
    return Run(folder, time.monotonic() - start)


def cleanup(run):
    shutil.rmtree(run.folder, ignore_errors=True)
