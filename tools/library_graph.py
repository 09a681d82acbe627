#!/usr/bin/env python3
"""Prints the graph of our libraries by floor and fails on an upward edge.

Every top-level folder of the source tree stands on a floor (kFloors below,
lowest first); a folder split into wings (app/shell, app/commands, ...) has a
floor for each wing, and its own top level stands above them. A folder may use
only folders on lower floors: through the libraries its CMake targets link (the list the configure step writes to
<build>/library_graph.txt) and through the headers its files include. Libraries
inside one folder may use each other. An edge that runs to the same or a higher
floor is upward and fails the check, unless kAllowed names it with its reason.
The benchmarks (bench/) stand on the top floor. An include of one of our
folders that names no file (in the source tree or beside the tests) fails too:
a benchmark is built only on request, so nothing else would notice it.

Usage: library_graph.py <source dir> <build dir>/library_graph.txt
Exit status: 0 when every edge runs downward, 1 otherwise.
"""
import os
import re
import sys

# The floors, lowest first: a folder uses only folders of the floors below it.
kFloors = [
    ("platform",),                                  # Linux services, X11 in platform/x11
    ("project", "imaging", "geo"),                  # pure logic; the terrain layer's data side
    ("files", "undo", "animation"),                 # files, history, animation maths
    ("catalogue", "gui", "maps"),                   # object catalogue data, toolkit, map stores
    ("dialogs", "editor"),                          # dialogs; the editor (no OpenSceneGraph)
    ("scene",),                                     # objects on the globe, routes, catalogue models
    ("globe",),                                     # the globe, its camera, shadows, routes program
    ("sky", "export"),                              # sky parts on the globe; export runs
    ("app/controls", "app/globe_view"),             # the main window's control tables; the globe's window
    ("app/shell",),                                 # start-up, the loop, keys and pointer, the command registry
    ("app/commands",),                              # what the controls do
    ("app/wiring",),                                # the one wiring function
    ("app",),                                       # the program's mains: may use every folder
    ("bench",),                                     # benchmarks: built on request, above the program
]

# Folders outside the program: build-time makers that may use any library.
kUnlayered = ("tools",)

# Upward edges left standing, each with its reason: (from folder, to folder): reason.
kAllowed = {
}

kSourceSuffixes = (".cpp", ".h", ".inc")
kIncludePattern = re.compile(r'^\s*#\s*include\s+"(([a-z0-9_]+)/[^"]+)"', re.M)
# Where an include of "folder/file.h" may be found, relative to the source tree.
kIncludeRoots = (".", "tests")


def floorOf():
    floors = {}
    for floor, folders in enumerate(kFloors):
        for folder in folders:
            floors[folder] = floor
    return floors


def folderOf(path, floors):
    """The floor folder a path lies in: its wing when its folder has wings, else its top-level folder."""
    parts = path.split("/")
    if len(parts) > 2 and "/".join(parts[:2]) in floors:
        return "/".join(parts[:2])
    return parts[0]


def readLibraries(graphFile, floors):
    """Returns {library: (floor folder, [linked libraries])}."""
    libraries = {}
    with open(graphFile, encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                continue
            name, folder, links = parts
            libraries[name] = (folderOf(folder + "/", floors), links.split())
    return libraries


def includeEdges(sourceDir, floors):
    """Returns ({(from folder, to folder): first file that includes across},
    [(file, include) for every include of one of our folders naming no file])."""
    edges = {}
    missing = []
    tops = sorted({folder.split("/")[0] for folder in floors})
    for top in tops:
        root = os.path.join(sourceDir, top)
        for dirPath, dirNames, fileNames in os.walk(root):
            dirNames.sort()
            for fileName in sorted(fileNames):
                if not fileName.endswith(kSourceSuffixes):
                    continue
                path = os.path.join(dirPath, fileName)
                folder = folderOf(os.path.relpath(path, sourceDir), floors)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included, target in kIncludePattern.findall(text):
                    if target not in tops:
                        continue
                    target = folderOf(included, floors)
                    if not any(os.path.isfile(os.path.join(sourceDir, root, included)) for root in kIncludeRoots):
                        missing.append((os.path.relpath(path, sourceDir), included))
                    if target != folder:
                        edges.setdefault((folder, target), os.path.relpath(path, sourceDir))
    return edges, missing


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    sourceDir, graphFile = argv[1], argv[2]
    floors = floorOf()
    libraries = readLibraries(graphFile, floors)

    failures = []
    for name, (folder, _) in sorted(libraries.items()):
        if folder not in floors and folder not in kUnlayered:
            failures.append(f"{name}: folder {folder}/ has no floor")

    edges = {}
    for name, (folder, links) in sorted(libraries.items()):
        for link in links:
            if link in libraries and libraries[link][0] != folder:
                edges.setdefault((folder, libraries[link][0]), f"{name} links {link}")
    includes, missing = includeEdges(sourceDir, floors)
    for edge, where in includes.items():
        edges.setdefault(edge, f"{where} includes {edge[1]}/")
    for where, included in missing:
        failures.append(f"{where} includes {included}, which is no file")

    print("Libraries by floor (folder: library -> linked libraries of ours):")
    for floor, folderNames in enumerate(kFloors):
        print(f"floor {floor}: {' '.join(folderNames)}")
        for name, (folder, links) in sorted(libraries.items()):
            if folder in folderNames:
                print(f"  {folder}: {name} -> {' '.join(links) if links else '(none)'}")

    print("Folder edges:")
    for (source, target), where in sorted(edges.items()):
        if source not in floors or target not in floors:
            continue
        upward = floors[target] >= floors[source]
        mark = "  "
        if upward and (source, target) in kAllowed:
            mark = "~ "
            where += f" (allowed: {kAllowed[(source, target)]})"
        elif upward:
            mark = "! "
            failures.append(f"upward edge {source} -> {target}: {where}")
        print(f"{mark}{source} (floor {floors[source]}) -> {target} (floor {floors[target]}): {where}")

    for (source, target) in sorted(kAllowed):
        if (source, target) not in edges:
            failures.append(f"allowed edge {source} -> {target} no longer exists: remove it from kAllowed")

    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
