"""The pages: Debian documentation packages, downloaded and unpacked (never installed) into one
folder that stands for the file system's root, so that their symbolic links into other packages
(jQuery, fonts, Sphinx themes) resolve inside it."""

import os
import subprocess
import sys


def read_list(path):
    packages, pages = [], []
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "deb" and len(words) == 3:
                packages.append((words[1], words[2]))
            elif words[0] == "page" and len(words) == 2:
                pages.append(words[1])
            else:
                raise ValueError(f"{path}:{number}: cannot read {line.strip()!r}")
    return packages, pages


def _deb_field(deb, field):
    return subprocess.run(["dpkg-deb", "-f", deb, field], check=True, capture_output=True,
                          text=True).stdout.strip()


def _download(name, version, folder):
    """Returns the .deb for NAME, preferring VERSION; an archive that has moved on since the list
    was written still gives a page to compare, with a note that the version differs."""
    for deb in os.listdir(folder):
        if deb.startswith(name + "_") and deb.endswith(".deb"):
            path = os.path.join(folder, deb)
            if _deb_field(path, "Package") == name and _deb_field(path, "Version") == version:
                return path
    for wanted in (f"{name}={version}", name):
        before = set(os.listdir(folder))
        done = subprocess.run(["apt-get", "download", "-q", wanted], cwd=folder,
                              capture_output=True, text=True)
        fresh = [d for d in set(os.listdir(folder)) - before if d.endswith(".deb")]
        if done.returncode == 0 and fresh:
            path = os.path.join(folder, fresh[0])
            got = _deb_field(path, "Version")
            if got != version:
                print(f"corpus: {name} {got} instead of {version} (no longer in the archive)",
                      file=sys.stderr)
            return path
    raise RuntimeError(f"apt-get download {name} failed: {done.stderr.strip()}")


def _relative_links(root):
    """Unpacked packages keep absolute links (/usr/share/javascript/...), which must point into
    the unpacked tree, not into the machine's own /usr."""
    dangling = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                continue
            target = os.readlink(path)
            if os.path.isabs(target):
                target = os.path.relpath(os.path.join(root, target.lstrip("/")), folder)
                os.unlink(path)
                os.symlink(target, path)
            if not os.path.exists(path):
                dangling.append(os.path.relpath(path, root))
    return dangling


def prepare(list_path, cache):
    """Fetches and unpacks the listed packages into CACHE/root (once; again only when the list
    changes) and returns (root, pages, packages with the versions unpacked)."""
    packages, pages = read_list(list_path)
    debs_folder = os.path.join(cache, "debs")
    root = os.path.abspath(os.path.join(cache, "root"))
    os.makedirs(debs_folder, exist_ok=True)
    debs = [_download(name, version, debs_folder) for name, version in packages]
    unpacked = [(_deb_field(d, "Package"), _deb_field(d, "Version")) for d in debs]
    stamp_text = "".join(f"{n} {v}\n" for n, v in sorted(unpacked))
    stamp = os.path.join(cache, "unpacked.txt")
    if not (os.path.isdir(root) and os.path.exists(stamp)
            and open(stamp, encoding="utf-8").read() == stamp_text):
        if os.path.isdir(root):
            subprocess.run(["rm", "-rf", root], check=True)
        os.makedirs(root)
        for deb in debs:
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        dangling = _relative_links(root)
        if dangling:
            print(f"corpus: {len(dangling)} links point to packages not in the list, e.g. "
                  + ", ".join(dangling[:3]), file=sys.stderr)
        with open(stamp, "w", encoding="utf-8") as out:
            out.write(stamp_text)
    missing = [p for p in pages if not os.path.isfile(os.path.join(root, p))]
    if missing:
        raise RuntimeError("pages not in the unpacked packages: " + ", ".join(missing))
    return root, pages, unpacked
