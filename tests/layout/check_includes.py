#!/usr/bin/env python3
"""Checks that each room of the source tree includes only its own headers
and those of the rooms below it.

The rooms and what each depends on come from the build (varno_room and
varno_declare_room in cmake/VarnoHelpers.cmake), one per line of the table
file as NAME|FOLDER|DEP,DEP,...  A room may include a header of another room
only when that room is among its dependencies, directly or through them.

usage: check_includes.py TOP TABLE
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(top, table_path):
    rooms = {}
    for line in open(table_path):
        line = line.strip()
        if not line:
            continue
        name, folder, deps = line.split('|')
        rooms[name] = (folder, [d for d in deps.split(',') if d])

    def below(name, seen=None):
        seen = set() if seen is None else seen
        for dep in rooms[name][1]:
            if dep not in seen:
                seen.add(dep)
                below(dep, seen)
        return seen

    def room_of_header(header):
        # The longest room name that the header's path starts with.
        best = None
        for name in rooms:
            if header.startswith(name + '/') and (best is None or len(name) > len(best)):
                best = name
        return best

    folders = {os.path.normpath(folder): name for name, (folder, _) in rooms.items()}
    problems = []
    for name, (folder, _) in sorted(rooms.items()):
        allowed = below(name) | {name}
        root = os.path.join(top, folder)
        for directory, subdirs, files in os.walk(root):
            # A subfolder that is a room of its own is checked as that room.
            subdirs[:] = [d for d in subdirs
                          if os.path.normpath(os.path.relpath(os.path.join(directory, d), top))
                          not in folders]
            for file in sorted(files):
                if not file.endswith(('.h', '.cc')):
                    continue
                path = os.path.join(directory, file)
                text = open(path, encoding='latin-1').read()
                for header in INCLUDE.findall(text):
                    owner = room_of_header(header)
                    if owner is None:
                        problems.append(f'{os.path.relpath(path, top)}: "{header}" is in no room')
                    elif owner not in allowed:
                        problems.append(f'{os.path.relpath(path, top)}: room {name} includes '
                                        f'"{header}" of room {owner}, which is not below it')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} include(s) break the layers')
        return 1
    print(f'{len(rooms)} rooms checked')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
