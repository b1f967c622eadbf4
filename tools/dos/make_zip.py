"""Packs the DOS release: invtro-VERSION-dos.zip with INVTRO.EXE, the title
picture, the module and README.TXT (8.3 names, code page 437, CR LF).

usage: make_zip.py DOS_BUILD_DIR ASSETS_DIR VERSION"""

import pathlib
import sys
import zipfile

README = """\
INVTRO {version} for DOS
{rule}

An invitation intro: a wave landscape under a menu of ten entries and nine
pages of text about the party.

Needs a 386 or better, a VGA, MS-DOS 3.3 or later, about 200 KB of free
conventional memory and, for the music, about 400 KB of extended memory
(XMS through HIMEM, or from the memory manager). It runs in 32-bit
protected mode on plain DOS (with or without HIMEM) and under EMM386, QEMM
and other VCPI managers; in an MS-Windows DOS box it says to run it from
DOS instead.

  INVTRO        start the intro
  INVTRO OFF    start it without music
  INVTRO SETUP  choose the Sound Blaster's port, IRQ, DMA channel and mixing
                rate first (kept in INVTRO.SET; else BLASTER names the card)

Keys: Up and Down (cursor block or keypad) move the bar, Enter opens a page,
Esc or Backspace goes back; EXIT on the menu ends the intro.

The music, WUXINV.S3M, plays in mono on a Sound Blaster or Pro (8-bit) or a
Sound Blaster 16 (16-bit, when BLASTER names its H channel) at the chosen
rate, 22000 Hz unless SETUP says otherwise. Without a card, or without the
memory for the module, the intro says so and runs silently.

Files: INVTRO.EXE  the intro
       VESK!LOW.PCX  the title picture (the intro runs without it too)
       WUXINV.S3M  the music module
       README.TXT  this file
"""


def main():
    build, assets, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
    title = f"INVTRO {version} for DOS"
    text = README.format(version=version, rule="\u2550" * len(title))
    readme = text.replace("\n", "\r\n").encode("cp437")
    out = build / f"invtro-{version}-dos.zip"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in [("INVTRO.EXE", (build / "INVTRO.EXE").read_bytes()),
                           ("VESK!LOW.PCX", (assets / "vesk!low.pcx").read_bytes()),
                           ("WUXINV.S3M", (assets / "WUXINV.S3M").read_bytes()),
                           ("README.TXT", readme)]:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    print(f"{out.name}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
