#!/usr/bin/python3
"""Reads the Windows resources of Kestrum.exe back and checks them: the version
resource (file version 1.0.0.0, version strings "1.0.0", product name and file
description "Kestrum", company "Qorvane"), two icon groups of four images each,
and the manifest (the invoking user's rights, common controls version 6).
Usage: check-resources.py <Kestrum.exe>; prints what it found, exits 1 on a
mismatch."""

import struct
import sys

import pefile


def main(path):
    pe = pefile.PE(path)
    problems = []

    def expect(what, found, wanted):
        print(f"{what}: {found!r}")
        if found != wanted:
            problems.append(f"{what}: {found!r}, wanted {wanted!r}")

    fixed = pe.VS_FIXEDFILEINFO[0]
    expect("file version",
           (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF),
           (1, 0, 0, 0))

    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})

    for key, wanted in (("FileVersion", "1.0.0"), ("ProductVersion", "1.0.0"), ("ProductName", "Kestrum"),
                        ("FileDescription", "Kestrum"), ("CompanyName", "Qorvane")):
        expect(key, strings.get(key), wanted)

    resources = {entry.id: entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries}

    def data_of(leaf):
        entry = leaf.directory.entries[0].data.struct
        return pe.get_data(entry.OffsetToData, entry.Size)

    groups = resources.get(pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    group_sizes = []
    for group in (groups.directory.entries if groups else []):
        data = data_of(group)
        count = struct.unpack_from("<HHH", data)[2]
        sizes = [data[6 + 14 * i] or 256 for i in range(count)]
        group_sizes.append(sorted(sizes))
    print(f"icon groups: {group_sizes}")
    expect("icon groups", len(group_sizes), 2)
    expect("images per icon group", [len(s) for s in group_sizes], [4, 4])

    manifests = resources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"])
    manifest = data_of(manifests.directory.entries[0]).decode("utf-8") if manifests else ""
    expect("manifest asks for the invoker's rights", 'level="asInvoker"' in manifest, True)
    expect("manifest asks for common controls 6",
           "Microsoft.Windows.Common-Controls" in manifest and 'version="6.0.0.0"' in manifest, True)

    for problem in problems:
        print("MISMATCH " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
