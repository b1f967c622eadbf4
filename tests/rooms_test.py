#!/usr/bin/env python3
"""The rooms' table (src/rooms.txt) against what else describes the house:
the order of the table itself, the libraries CMake builds and links, and the
map in HACKING.md. The includes are tests/layers_test.sh's to check."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"


def read_table():
    rooms = {}  # room -> (libraries, reaches), in the table's order
    for line in (SRC / "rooms.txt").read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        room, libraries, *reaches = line.split()
        rooms[room] = ([] if libraries == "-" else libraries.split(","), reaches)
    return rooms


def cmake_calls(command):
    """(file, first argument, the other arguments) of every COMMAND(...) in src/."""
    pattern = re.compile(r"\b" + command + r"\(\s*([^)]*)\)", re.S)
    for path in sorted(SRC.rglob("CMakeLists.txt")):
        text = re.sub(r"#[^\n]*", "", path.read_text())
        for match in pattern.finditer(text):
            words = match.group(1).split()
            if words:
                yield path, words[0], words[1:]


def main():
    rooms = read_table()
    problems = []
    order = list(rooms)

    # Top to bottom: a room reaches only rooms below it, all of them rooms.
    for index, (room, (_, reaches)) in enumerate(rooms.items()):
        for other in reaches:
            if other not in rooms:
                problems.append(f"rooms.txt: {room} reaches {other}, which is no room")
            elif order.index(other) <= index:
                problems.append(f"rooms.txt: {room} reaches {other}, listed above it")

    rooms_of = {}  # library -> the rooms it is built in
    for room, (libraries, _) in rooms.items():
        for library in libraries:
            rooms_of.setdefault(library, set()).add(room)

    # Every library is built in its room's folder (or src/CMakeLists.txt),
    # and every library CMake builds under src/ is in the table.
    built = {}
    for command in ("add_library", "add_executable", "target_sources"):
        for path, name, _ in cmake_calls(command):
            built.setdefault(name, set()).add(path.parent)
            if command != "target_sources" and name not in rooms_of:
                problems.append(f"{path.relative_to(ROOT)}: {name} is in no room of rooms.txt")
    for library, where in rooms_of.items():
        folders = {SRC / room for room in where} | {SRC}
        if not built.get(library, set()) & folders:
            problems.append(f"rooms.txt: {library} is not built in {', '.join(sorted(where))}")

    # A library links only what its rooms may reach.
    for path, name, linked in cmake_calls("target_link_libraries"):
        if name not in rooms_of:
            continue
        allowed = set()
        for room in rooms_of[name]:
            allowed |= {room, *rooms[room][1]}
        for library in linked:
            if library in rooms_of and not rooms_of[library] & allowed:
                problems.append(f"{path.relative_to(ROOT)}: {name} links {library}, which "
                                f"{'/'.join(sorted(rooms_of[name]))} may not reach")

    # HACKING.md's map has a row for every room naming its libraries.
    rows = [line for line in (ROOT / "HACKING.md").read_text().splitlines()
            if line.startswith("| `src/")]
    for room, (libraries, _) in rooms.items():
        leaf = room.rsplit("/", 1)[-1]
        row = next((r for r in rows
                    if f"`src/{room}/`" in r.split("|")[1] or f"`{leaf}/`" in r.split("|")[1]),
                   None)
        if row is None:
            problems.append(f"HACKING.md: no row of the map for src/{room}/")
            continue
        for library in libraries:
            if f"`{library}`" not in row:
                problems.append(f"HACKING.md: the row for src/{room}/ does not name {library}")

    for problem in problems:
        print(problem)
    if problems:
        print(f"rooms: {len(problems)} description(s) out of step with src/rooms.txt")
        return 1
    print(f"rooms: {len(rooms)} rooms, CMake and HACKING.md agree with src/rooms.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
