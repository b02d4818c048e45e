#!/usr/bin/env python3
"""Start-up of `ladeuhr --report` over a small site, beside ncdu, a program that only loads
QtCore, and /bin/true, all in the same minute.

On a shared machine a single run says little: every command is started in turn, round after
round, so that each sees the same load, and the median of the rounds counts. CPU time is the
process's own user + system time (from wait4; the kernel splits it between the two by
sampling, so only the sum is given), wall time is from start to exit.

    python3 bench/startup.py --build build [--rounds 300] [--files 300] [--also OTHER_LADEUHR]

--also adds another build of the program (a copy from before a change) to the same rounds.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time


def make_site(root, files):
    """A site of `files` files, 100 to a folder two levels down, of a web site's types and sizes;
    sparse, so that only the names and lengths cost anything."""
    rng = random.Random(1)
    types = ["html", "css", "js", "jpg", "png"]
    for i in range(files):
        folder = os.path.join(root, f"t{i // 100}", f"f{i // 100}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"datei{i % 100}.{rng.choice(types)}"), "wb") as file:
            file.truncate(rng.randint(1000, 200000))


def run(command, devnull):
    begin = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ,
                          file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - begin
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed with {os.waitstatus_to_exitcode(status)}")
    return (usage.ru_utime + usage.ru_stime) * 1000, wall * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=300)
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--also", action="append", default=[])
    options = parser.parse_args()

    program = os.path.join(options.build, "ladeuhr")
    floor = os.path.join(options.build, "bench", "ladeuhr_qtcore_floor")
    for needed in (program, floor):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: cmake --build {options.build} "
                     "--target ladeuhr ladeuhr_qtcore_floor")
    site = tempfile.mkdtemp(prefix="ladeuhr-startup-")
    try:
        make_site(site, options.files)
        commands = [("ladeuhr --report", [program, "--report", site])]
        commands += [(f"{other} --report", [other, "--report", site]) for other in options.also]
        commands.append(("ladeuhr --version", [program, "--version"]))
        commands.append(("QtCore only, returns", [floor]))
        ncdu = shutil.which("ncdu")
        if ncdu:
            commands.append(("ncdu -0 -o /dev/null", [ncdu, "-0", "-o", "/dev/null", site]))
        else:
            print("ncdu is not installed (apt-get install ncdu): no comparison")
        commands.append(("/bin/true", ["/bin/true"]))

        devnull = os.open(os.devnull, os.O_WRONLY)
        figures = {name: [] for name, _ in commands}
        load_before = os.getloadavg()[0]
        for _ in range(options.rounds):
            for name, command in commands:
                figures[name].append(run(command, devnull))
        load_after = os.getloadavg()[0]
    finally:
        shutil.rmtree(site)

    def median(name, field):
        return statistics.median(f[field] for f in figures[name])

    ncdu_cpu = median("ncdu -0 -o /dev/null", 0) if ncdu else None
    print(f"{options.files} files, {options.rounds} rounds, load average "
          f"{load_before:.1f} -> {load_after:.1f}; medians in ms")
    width = max(len(name) for name, _ in commands)
    print(f"{'':{width}} {'CPU':>7} {'wall':>7} {'CPU x ncdu':>11}")
    for name, _ in commands:
        cpu, wall = median(name, 0), median(name, 1)
        ratio = f"{cpu / ncdu_cpu:11.2f}" if ncdu_cpu else ""
        print(f"{name:{width}} {cpu:7.2f} {wall:7.2f} {ratio}")


if __name__ == "__main__":
    main()
