#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""msi-checks.py PACKAGE.msi VERSION

What Windows Installer reads of ToviDrell's package, read with msitools' msiinfo (a maintained
reader of the format): a 64-bit package (its summary's platform, every component 64-bit); the
product's name, publisher, version, upgrade code and a per-machine install in the Property table,
and no repair or modify button; the whole VST3 bundle under Common Files\\VST3, the CLAP under
Common Files\\CLAP and the documents under Program Files\\Quillfen\\ToviDrell, by the Directory
and File tables; the features "VST3" and "CLAP", both on by default, each with its plug-in's
files and none of the other's; a rule that refuses to install over a newer version. Prints each
finding; exits 1 when one is wrong."""
import subprocess
import sys

UPGRADE_CODE = "{7F0BC920-0359-4FC5-A5CC-91004381B7AB}"


def table(package, name):
    """The rows of a table as dictionaries by column name (msiinfo's export: names, types, key)."""
    text = subprocess.run(["msiinfo", "export", package, name], check=True, capture_output=True, text=True).stdout
    lines = text.split("\r\n") if "\r\n" in text else text.split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    package, version = sys.argv[1:]
    failures = []

    def expect(what, ok):
        print(("ok      " if ok else "WRONG   ") + what)
        if not ok:
            failures.append(what)

    summary = subprocess.run(["msiinfo", "suminfo", package], check=True, capture_output=True, text=True).stdout
    expect("a 64-bit package (summary platform x64)", "Template: x64;" in summary)

    properties = {row["Property"]: row["Value"] for row in table(package, "Property")}
    for name, value in (("ProductName", "ToviDrell"), ("Manufacturer", "Quillfen"), ("ProductVersion", version),
                        ("UpgradeCode", UPGRADE_CODE), ("ALLUSERS", "1"), ("ARPNOREPAIR", "1"), ("ARPNOMODIFY", "1")):
        expect(f"{name} is {value!r} (it is {properties.get(name)!r})", properties.get(name) == value)

    directories = {row["Directory"]: row for row in table(package, "Directory")}

    def path_of(directory):
        parts = []
        while directory and directory != "TARGETDIR":
            row = directories[directory]
            name = row["DefaultDir"].split(":")[-1].split("|")[-1]
            parts.append(directory if name == "." else name)
            directory = row["Directory_Parent"]
        return "\\".join(reversed(parts))

    components = {row["Component"]: row for row in table(package, "Component")}
    files = {}
    for row in table(package, "File"):
        component = components[row["Component_"]]
        files[path_of(component["Directory_"]) + "\\" + row["FileName"].split("|")[-1]] = row["Component_"]
    expect("every component is 64-bit", all(int(c["Attributes"]) & 256 for c in components.values()))

    module = "CommonFiles64Folder\\VST3\\ToviDrell.vst3\\Contents\\x86_64-win\\ToviDrell.vst3"
    moduleinfo = "CommonFiles64Folder\\VST3\\ToviDrell.vst3\\Contents\\Resources\\moduleinfo.json"
    clap = "CommonFiles64Folder\\CLAP\\ToviDrell.clap"
    documents = ["ProgramFiles64Folder\\Quillfen\\ToviDrell\\" + n for n in ("LICENSE", "THIRD-PARTY.md", "INSTALL.txt")]
    for path in [module, moduleinfo, clap] + documents:
        expect(f"installs {path}", path in files)
    expect(f"installs nothing else ({len(files)} files)", len(files) == 3 + len(documents))

    features = {row["Feature"]: row for row in table(package, "Feature")}
    expect("two features, VST3 and CLAP", sorted(features) == ["CLAP", "VST3"])
    expect("both on by default (level 1)", all(f["Level"] == "1" for f in features.values()))
    members = {}
    for row in table(package, "FeatureComponents"):
        members.setdefault(row["Feature_"], set()).add(row["Component_"])
    vst3_files = {files.get(module), files.get(moduleinfo)} - {None}
    expect("VST3 holds the bundle and not the CLAP", len(vst3_files) == 2 and vst3_files <= members.get("VST3", set())
           and files.get(clap) not in members.get("VST3", set()))
    expect("CLAP holds the CLAP and not the bundle", clap in files and files[clap] in members.get("CLAP", set())
           and not vst3_files & members.get("CLAP", set()))
    for feature in ("VST3", "CLAP"):
        expect(f"{feature} brings the documents", all(d in files and files[d] in members.get(feature, set()) for d in documents))

    upgrades = table(package, "Upgrade")
    conditions = [row["Condition"] for row in table(package, "LaunchCondition")]
    expect("an older version is replaced", any(u["VersionMax"] == version and u["UpgradeCode"] == UPGRADE_CODE for u in upgrades))
    expect("a newer version is detected and refuses the install",
           any(u["VersionMin"] == version for u in upgrades) and any("DOWNGRADE" in c for c in conditions))

    if failures:
        print(f"{len(failures)} findings wrong in {package}")
        sys.exit(1)


if __name__ == "__main__":
    main()
