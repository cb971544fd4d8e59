#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""module-checks.py MODULE VERSION

What Windows and its hosts read of the built Windows module, read with pefile (Debian's
python3-pefile): a 64-bit DLL that exports the three VST3 entry points and nothing else, imports
only Windows' own DLLs, carries the version resource (of the build's VERSION, as "1.0.2") and the manifest the product
defines.
Prints each check; exits 1 when one fails."""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

# Windows' own DLLs, which every 64-bit Windows 10 has; a MinGW runtime DLL (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll) or any other would have to travel with the module.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "d2d1.dll", "d3d11.dll", "dbghelp.dll", "dcomp.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "version.dll", "wininet.dll", "winmm.dll",
    "ws2_32.dll", "uxtheme.dll", "opengl32.dll", "shcore.dll",
}
def strings(version):
    return [("CompanyName", "Quillfen"), ("FileDescription", "ToviDrell"), ("FileVersion", version),
            ("ProductName", "ToviDrell"), ("ProductVersion", version)]
RT_MANIFEST = 24

failures = []


def check(what, ok, detail=""):
    print(("ok    " if ok else "FAIL  ") + what + (f": {detail}" if detail and not ok else ""))
    if not ok:
        failures.append(what)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pe = pefile.PE(sys.argv[1])
    version = sys.argv[2]

    check("a 64-bit x86 DLL", pe.FILE_HEADER.Machine == 0x8664 and pe.is_dll()
          and pe.OPTIONAL_HEADER.Magic == 0x20b, hex(pe.FILE_HEADER.Machine))

    exports = sorted(e.name.decode() for e in getattr(pe, "DIRECTORY_ENTRY_EXPORT").symbols)
    check("exports exactly GetPluginFactory, InitDll and ExitDll",
          exports == ["ExitDll", "GetPluginFactory", "InitDll"], str(exports))

    imports = sorted(d.dll.decode().lower() for d in pe.DIRECTORY_ENTRY_IMPORT)
    foreign = [d for d in imports if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")]
    check("imports only Windows' own DLLs", not foreign, ", ".join(foreign))

    fixed = pe.VS_FIXEDFILEINFO[0]
    major, minor, patch = (int(part) for part in version.split("."))
    ms, ls = (major << 16) | minor, patch << 16
    check(f"fixed file and product version {version}.0",
          (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS)
          == (ms, ls, ms, ls),
          f"{fixed.FileVersionMS:#x} {fixed.FileVersionLS:#x} {fixed.ProductVersionMS:#x} {fixed.ProductVersionLS:#x}")
    check("flags mask, flags, operating system, file type and subtype all 0",
          (fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype) == (0, 0, 0, 0, 0))

    tables, translations = [], []
    for info in pe.FileInfo:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                tables.append((table.LangID.decode(), [(k.decode(), v.decode()) for k, v in table.entries.items()]))
            for var in getattr(entry, "Var", []):
                translations.append(var.entry)
    check("one string table, 040904E4", [t[0].upper() for t in tables] == ["040904E4"], str([t[0] for t in tables]))
    check("its five strings, in order, and no others", len(tables) == 1 and tables[0][1] == strings(version),
          str(tables[0][1] if tables else None))
    check("translation 0x0409, code page 1252", translations == [{b"Translation": "0x0409 0x04e4"}], str(translations))

    manifests = []
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == RT_MANIFEST:
            for name in kind.directory.entries:
                for language in name.directory.entries:
                    data = language.data.struct
                    manifests.append(pe.get_data(data.OffsetToData, data.Size))
    check("one embedded manifest", len(manifests) == 1, str(len(manifests)))
    if manifests:
        root = ElementTree.fromstring(manifests[0])
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3"}
        level = root.find(".//v3:requestedExecutionLevel", ns)
        check("execution level asInvoker, without UI access",
              level is not None and level.get("level") == "asInvoker" and level.get("uiAccess") == "false")
        identity = root.find(".//v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        check("Common Controls 6.0.0.0, any architecture and language",
              identity is not None and identity.get("name") == "Microsoft.Windows.Common-Controls"
              and identity.get("version") == "6.0.0.0" and identity.get("processorArchitecture") == "*"
              and identity.get("language") == "*" and identity.get("type") == "win32")

    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
