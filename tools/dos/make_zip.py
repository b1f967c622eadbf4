"""Packs the DOS release: invtro-VERSION-dos.zip with INVTRO.EXE, the title
picture, the module and README.TXT (8.3 names, code page 437, CR LF).

usage: make_zip.py DOS_BUILD_DIR CONTENT_DIR VERSION
The party's facts come from the environment (PARTY_NAME and the rest, as the
native build's party.env gives them)."""

import os
import pathlib
import sys
import zipfile

README = """\
INVTRO {version} for DOS
{rule}

The invitation to {name} {year}, {description}:
{dates}, {place}.
{web}  ({contact})

An invitation intro: a wave landscape under a menu of ten entries and nine
pages of text about the party.

Needs a 386 or better, a VGA, MS-DOS 3.3 or later, about 190 KB of free
conventional memory (200 KB under a memory manager, for its page tables)
and, for the music, about 400 KB of extended memory (XMS through HIMEM, or
the memory manager's own pages where it offers no XMS). It runs in 32-bit
protected mode on plain DOS (with or without HIMEM) and under EMM386, QEMM
and other VCPI managers; in an MS-Windows DOS box it says to run it from
DOS instead.

  INVTRO        start the intro
  INVTRO OFF    start it without music
  INVTRO SETUP  choose the card (a Gravis UltraSound or a Sound Blaster),
                its port, IRQ, DMA channel and the Sound Blaster's mixing
                rate first (kept in INVTRO.SET)

Keys: Up and Down (cursor block or keypad) move the bar, Enter opens a page,
Esc or Backspace goes back; EXIT on the menu ends the intro.

Without INVTRO.SET the card is the Gravis UltraSound that ULTRASND names or
that answers at 210h..260h, else the Sound Blaster that BLASTER names or that
answers at its usual ports. The music, WUXINV.S3M, plays on the UltraSound's
own voices, on a Sound Blaster 16 in 16-bit stereo (8-bit stereo when
BLASTER names no H channel), on a Sound Blaster Pro in 8-bit stereo and on
the others in 8-bit mono, at the chosen rate, 22000 Hz unless SETUP says
otherwise. An UltraSound whose memory is too small for the samples at 16
bits gets them as 8-bit ones. A card setting that is wrong, no card, or no
memory for the module: the intro says which in one line, kept on the screen
for 3 seconds (or until a key), and runs silently.

Files: INVTRO.EXE  the intro
       VESK!LOW.PCX  the title picture (the intro runs without it too)
       WUXINV.S3M  the music module
       README.TXT  this file
"""


def main():
    build, content, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
    title = f"INVTRO {version} for DOS"
    facts = {key: os.environ.get("PARTY_" + key.upper(), "")
             for key in ("name", "year", "dates", "place", "web", "description", "contact")}
    text = README.format(version=version, rule="\u2550" * len(title), **facts)
    # A fact's letter that DOS cannot show becomes '?'.
    readme = text.replace("\n", "\r\n").encode("cp437", errors="replace")
    out = build / f"invtro-{version}-dos.zip"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in [("INVTRO.EXE", (build / "INVTRO.EXE").read_bytes()),
                           ("VESK!LOW.PCX", (content / "vesk!low.pcx").read_bytes()),
                           ("WUXINV.S3M", (content / "WUXINV.S3M").read_bytes()),
                           ("README.TXT", readme)]:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    print(f"{out.name}: {out.stat().st_size} bytes")


if __name__ == "__main__":
    main()
