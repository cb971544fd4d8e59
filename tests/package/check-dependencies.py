#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Checks that an installed package depends on every library its plug-ins load.

    check-dependencies.py PACKAGE [--optional LIBNAME]... [LD_DEBUG_LOG]...

The libraries counted, for every shared object the package installs:
- what it needs, and what those need in turn (ldd);
- every library it names for dlopen (the framework opens the X11 libraries that way, which
  the package tools' own dependency scan cannot see), with what those need; a name given
  with --optional is one the plug-in opens only for a feature it never uses;
- in the loader's logs (LD_DEBUG=files) of hosts that loaded the plug-ins and opened their
  editors, every library loaded on behalf of one of the package's files.
Each must belong to a package that PACKAGE depends on, directly or through its dependencies."""

import re
import subprocess
import sys


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def installed_packages():
    """name -> (lists of alternative dependencies, names it provides), for installed packages."""
    out = run("dpkg-query", "-W", "-f=${Package}\t${Status}\t${Pre-Depends}, ${Depends}\t${Provides}\n").stdout
    packages = {}
    for line in out.splitlines():
        name, status, depends, provides = line.split("\t")
        if status.endswith(" installed"):
            alternatives = [[re.split(r"[\s(:]", a.strip())[0] for a in d.split("|")] for d in depends.split(",") if d.strip()]
            packages[name] = (alternatives, [re.split(r"[\s(]", p.strip())[0] for p in provides.split(",") if p.strip()])
    return packages


def dependency_closure(root, packages):
    providers = {}
    for name, (_, provided) in packages.items():
        for p in provided:
            providers.setdefault(p, []).append(name)
    closure, todo = set(), [root]
    while todo:
        name = todo.pop()
        if name not in closure and name in packages:
            closure.add(name)
            for alternatives in packages[name][0]:
                for a in alternatives:
                    todo.extend([a] + providers.get(a, []))
    return closure


def needed_closure(path):
    return set(re.findall(r"=> (/\S+)", run("ldd", path).stdout))


def library_path(name):
    for line in run("ldconfig", "-p").stdout.splitlines():
        parts = line.strip().split(" => ")
        if len(parts) == 2 and parts[0].split(" ")[0] == name and "x86-64" in parts[0]:
            return parts[1]
    return None


def owner_of(path):
    for candidate in (path, path[4:] if path.startswith("/usr/") else "/usr" + path):
        result = run("dpkg-query", "-S", candidate)
        if result.returncode == 0:
            return result.stdout.split(":")[0].strip()
    return None


def main():
    args, optional, logs = sys.argv[2:], set(), []
    package = sys.argv[1]
    while args:
        arg = args.pop(0)
        if arg == "--optional":
            optional.add(args.pop(0))
        else:
            logs.append(arg)

    own_files = [f for f in run("dpkg-query", "-L", package).stdout.split() if f.endswith(".so")]
    if not own_files:
        print(f"{package} installs no shared object", file=sys.stderr)
        return 1

    loaded, unresolved = {}, []
    for so in own_files:
        for path in needed_closure(so):
            loaded.setdefault(path, f"needed by {so}")
        names = set(re.findall(r"\blib[A-Za-z0-9_+-]+\.so(?:\.[0-9]+)+\b", run("strings", "-n", "6", so).stdout))
        for name in sorted(names - optional):
            path = library_path(name)
            if path is None:
                unresolved.append(name)
                continue
            loaded.setdefault(path, f"opened by {so}")
            for inner in needed_closure(path):
                loaded.setdefault(inner, f"needed by {name}")

    pattern = re.compile(r"file=(\S+) \[\d+\];\s+(?:needed by|dynamically loaded by) (\S+) \[\d+\]")
    for log in logs:
        for line in open(log, errors="replace"):
            m = pattern.search(line)
            if m and m.group(2) in own_files:
                path = m.group(1) if m.group(1).startswith("/") else library_path(m.group(1))
                if path is None:
                    unresolved.append(m.group(1))
                else:
                    loaded.setdefault(path, f"loaded by {m.group(2)} in a host")

    closure = dependency_closure(package, installed_packages())
    missing = list(unresolved)
    for path in sorted(loaded):
        if path in own_files:
            continue
        owner = owner_of(path)
        ok = owner in closure
        print(f"  {path} ({loaded[path]}): {owner or 'no package'}{'' if ok else '  <- not a dependency'}")
        if not ok:
            missing.append(path)

    if missing:
        print(f"{package} does not depend on what provides: {', '.join(missing)}", file=sys.stderr)
        return 1
    print(f"all {len(loaded)} libraries the plug-ins load come from {package}'s {len(closure) - 1} dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
