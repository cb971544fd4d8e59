#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""windows-installer.py VERSION VST3_BUNDLE CLAP_FILE DOCS_DIR > ToviDrell.wxs

Writes the WiX source of ToviDrell's Windows Installer package, for Debian's wixl (`wixl -a x64`):
a per-machine install of 64-bit files, the VST3 bundle (the whole folder, as the framework makes
it) under Common Files\\VST3 and the CLAP under Common Files\\CLAP, the folders the two formats
tell Windows hosts to scan, in two features, "VST3" and "CLAP", both on by default; the licence,
the list of third-party software and the install note under Program Files\\Quillfen\\ToviDrell,
with either feature. DOCS_DIR holds LICENSE, THIRD-PARTY.md and INSTALL.txt.

The upgrade code is part of the product's identity and never changes; a newer version replaces an
older one, and an older one refuses to install over a newer. Each component's identifier comes
from its file's path in the package and its GUID from wixl, which derives it from the same path,
so both stay the same from build to build. Programs and Features shows no repair or modify
button: the package has nothing to repair or choose that an install does not do again."""
import os
import re
import sys
import uuid
from xml.sax.saxutils import quoteattr

UPGRADE_CODE = "7F0BC920-0359-4FC5-A5CC-91004381B7AB"
DOWNGRADE = "A newer version of ToviDrell is already installed. Uninstall it first to install this one."


def identifier(*parts):
    """A table key from a path in the package: letters, digits, dots and underscores."""
    return re.sub(r"[^A-Za-z0-9_.]", "_", "_".join(parts))[:72]


def remover(key, path, pad):
    """A component that takes one of the package's own folders away on uninstall, once it is
    empty: Windows Installer removes only the folders its files sit in. Its GUID comes from the
    folder's path, so that it stays the same from build to build."""
    guid = str(uuid.uuid5(uuid.NAMESPACE_URL, "urn:quillfen:tovidrell:folder:" + "\\".join(path))).upper()
    return [f"{pad}<Component Id={quoteattr('remove_' + key)} Guid=\"{{{guid}}}\" Win64=\"yes\">",
            f"{pad}  <RemoveFolder Id={quoteattr('remove_' + key)} On=\"uninstall\"/>",
            f"{pad}</Component>"]


def tree(lines, folder, inside, depth, components, removers):
    """The directories and components of a folder on disk, as it is to be installed; removers
    gets the component that removes each of its directories."""
    pad = "  " * depth
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        here = inside + [name]
        if os.path.isdir(path):
            key = identifier("dir", *here)
            removers.append("remove_" + key)
            lines.append(f"{pad}<Directory Id={quoteattr(key)} Name={quoteattr(name)}>")
            tree(lines, path, here, depth + 1, components, removers)
            lines += remover(key, here, pad + "  ")
            lines.append(f"{pad}</Directory>")
        else:
            key = identifier("file", *here)
            components.append(key)
            lines.append(f"{pad}<Component Id={quoteattr(key)} Guid=\"*\" Win64=\"yes\">")
            lines.append(f"{pad}  <File Id={quoteattr(key)} Name={quoteattr(name)} Source={quoteattr(os.path.relpath(path))} KeyPath=\"yes\"/>")
            lines.append(f"{pad}</Component>")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    version, bundle, clap, docs = sys.argv[1:]
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        sys.exit(f"version {version!r}: Windows Installer takes three numbers")

    vst3, plugins, documents, removers = [], [], [], ["remove_Vst3Bundle"]
    bundle_name = os.path.basename(bundle)
    bundle_lines = [f"          <Directory Id=\"Vst3Bundle\" Name={quoteattr(bundle_name)}>"]
    tree(bundle_lines, bundle, ["VST3", bundle_name], 6, vst3, removers)
    bundle_lines += remover("Vst3Bundle", ["VST3", bundle_name], "            ")
    bundle_lines.append("          </Directory>")
    clap_key = identifier("file", "CLAP", os.path.basename(clap))
    plugins.append(clap_key)
    doc_lines = []
    for name in ("LICENSE", "THIRD-PARTY.md", "INSTALL.txt"):
        key = identifier("file", "doc", name)
        documents.append(key)
        doc_lines += [f"            <Component Id={quoteattr(key)} Guid=\"*\" Win64=\"yes\">",
                      f"              <File Id={quoteattr(key)} Name={quoteattr(name)} Source={quoteattr(os.path.relpath(os.path.join(docs, name)))} KeyPath=\"yes\"/>",
                      "            </Component>"]

    def refs(keys, pad="      "):
        return "\n".join(f"{pad}<ComponentRef Id={quoteattr(k)}/>" for k in keys)

    print(f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="ToviDrell" Manufacturer="Quillfen" Version="{version}" UpgradeCode="{UPGRADE_CODE}"
           Language="1033" Codepage="1252">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" Manufacturer="Quillfen"
             Description="ToviDrell {version}: beat-synced ducking, VST3 and CLAP, 64-bit"
             Comments="Free software under the GNU Affero General Public License, version 3 or later"/>
    <Media Id="1" Cabinet="tovidrell.cab" EmbedCab="yes"/>
    <MajorUpgrade DowngradeErrorMessage={quoteattr(DOWNGRADE)}/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPCOMMENTS" Value="Beat-synced ducking for VST3 and CLAP hosts"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="CommonFiles64Folder">
        <Directory Id="Vst3Folder" Name="VST3">
{chr(10).join(bundle_lines)}
        </Directory>
        <Directory Id="ClapFolder" Name="CLAP">
          <Component Id={quoteattr(clap_key)} Guid="*" Win64="yes">
            <File Id={quoteattr(clap_key)} Name={quoteattr(os.path.basename(clap))} Source={quoteattr(os.path.relpath(clap))} KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="VendorFolder" Name="Quillfen">
          <Directory Id="ProductFolder" Name="ToviDrell">
{chr(10).join(doc_lines)}
{chr(10).join(remover("ProductFolder", ["Quillfen", "ToviDrell"], "            "))}
          </Directory>
{chr(10).join(remover("VendorFolder", ["Quillfen"], "          "))}
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="VST3" Title="VST3" Description="The VST3 plug-in, in Common Files\\VST3" Level="1">
{refs(vst3)}
{refs(removers)}
{refs(documents)}
{refs(["remove_ProductFolder", "remove_VendorFolder"])}
    </Feature>
    <Feature Id="CLAP" Title="CLAP" Description="The CLAP plug-in, in Common Files\\CLAP" Level="1">
{refs(plugins)}
{refs(documents)}
{refs(["remove_ProductFolder", "remove_VendorFolder"])}
    </Feature>
  </Product>
</Wix>""")


if __name__ == "__main__":
    main()
