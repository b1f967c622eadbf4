"""The frame loops' code as a 386 runs it: for each hot function of a DOS
build, its innermost loops (a backward jump and the code it jumps over),
with their instructions and the operand-size (66h) and address-size (67h)
prefixes among them, per pass. DOSBox counts instructions, not prefixes; a
386 pays a cycle for each prefix byte.

usage: code_figures.py ELF [--16]   (--16: the real-mode build, i8086 syntax)"""

import re
import subprocess
import sys

HOT = re.compile(r"^invtro::(DrawLandscape|DrawGlyphSolid|DrawGlyphBackgroundCopy|DrawCentredText|"
                 r"DrawSelectionBar|PresentBuffer|FillSegment|s3m::Player::Mix|"
                 r"s3m::Player::RenderInto|\(anonymous namespace\)::SolidLine)\(|^(memcpy|memset)$")
PREFIXES = {"66", "67", "f2", "f3", "2e", "26", "3e", "36", "64", "65", "f0"}


def functions(elf, sixteen):
    command = ["objdump", "-d", "-C", "-w", str(elf)]
    if sixteen:
        command[2:2] = ["-m", "i8086"]
    listing = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    name, body = None, []
    for line in listing.splitlines():
        header = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
        if header:
            if name:
                yield name, body
            name, body = header.group(2), []
            continue
        parts = line.split("\t")
        if name and len(parts) >= 3:
            address = int(parts[0].strip().rstrip(":"), 16)
            body.append((address, parts[1].split(), parts[2].strip()))
    if name:
        yield name, body


def loops(body):
    """(start, end) of every innermost loop: a backward jump in the function
    over code without a return (a jump back to a shared ending is none)."""
    returns = [address for address, _, text in body if text.startswith("ret")]
    found = []
    for address, _, text in body:
        jump = re.match(r"^j\w+\s+([0-9a-f]+)\b", text)
        if jump:
            target = int(jump.group(1), 16)
            if body[0][0] <= target < address and not any(target <= r <= address
                                                           for r in returns):
                found.append((target, address))
    return [(s, e) for s, e in found
            if not any(s <= s2 and e2 <= e and (s2, e2) != (s, e) for s2, e2 in found)]


def padding(text):
    """The assembler's alignment fill between functions and loops."""
    return text.startswith(("nop", "xchg   %ax,%ax", "lea    0x0(", "data16", "cs nop"))


def counts(instructions):
    instructions = [i for i in instructions if not padding(i[2])]
    total = len(instructions)
    size = sum(1 for _, raw, _ in instructions
               if "66" in take_prefixes(raw) or "67" in take_prefixes(raw))
    prefix_bytes = sum(sum(1 for b in take_prefixes(raw) if b in ("66", "67"))
                       for _, raw, _ in instructions)
    return total, size, prefix_bytes


def take_prefixes(raw):
    out = []
    for byte in raw:
        if byte not in PREFIXES:
            break
        out.append(byte)
    return out


def main():
    elf, sixteen = sys.argv[1], "--16" in sys.argv[2:]
    print(f"{'function / loop':60} {'instr':>6} {'66/67':>6} {'bytes':>6}")
    for name, body in functions(elf, sixteen):
        if not HOT.match(name) or not body:
            continue
        total, size, prefix_bytes = counts(body)
        print(f"{name[:60]:60} {total:6} {size:6} {prefix_bytes:6}")
        for start, end in loops(body):
            inside = [i for i in body if start <= i[0] <= end]
            total, size, prefix_bytes = counts(inside)
            print(f"{'  loop at ' + format(start, 'x'):60} {total:6} {size:6} {prefix_bytes:6}")


if __name__ == "__main__":
    main()
