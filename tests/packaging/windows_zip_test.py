#!/usr/bin/env python3
"""The Windows zip as a user unpacks it: one folder with pricetrack.exe, README.txt that Notepad
shows as written (UTF-8 with a byte order mark, CR LF line ends), help.txt as --help prints it
(the source's CP866 bytes) and the sample price lists.

    windows_zip_test.py ZIP SOURCE_DIR

Exit code 77 (skipped) when there is no zip (the windows preset makes it)."""
import os
import sys
import zipfile

zip_path, source_dir = sys.argv[1], sys.argv[2]
if not os.path.exists(zip_path):
    print(f'No Windows zip at "{zip_path}": skipped')
    sys.exit(77)

folder = os.path.basename(zip_path)[: -len(".zip")] + "/"
failures = []
with zipfile.ZipFile(zip_path) as archive:
    names = set(archive.namelist())
    for needed in ("pricetrack.exe", "README.txt", "help.txt"):
        if folder + needed not in names:
            failures.append(f"no {folder}{needed} in the zip")
    if not any(name.startswith(folder + "examples/") and name.endswith(".csv") for name in names):
        failures.append("no sample price lists in the zip")
    stray = [name for name in names if not name.startswith(folder)]
    if stray:
        failures.append(f"names outside the folder: {stray}")

    if folder + "README.txt" in names:
        readme = archive.read(folder + "README.txt")
        if not readme.startswith(b"\xef\xbb\xbf"):
            failures.append("README.txt does not start with the UTF-8 byte order mark")
        if readme.replace(b"\r\n", b"").find(b"\n") >= 0 or readme.replace(b"\r\n", b"").find(b"\r") >= 0:
            failures.append("README.txt has a line end other than CR LF")
        if not readme.endswith(b"\r\n"):
            failures.append("README.txt does not end with a line end")
        try:
            text = readme[3:].decode("utf-8")
        except UnicodeDecodeError as error:
            failures.append(f"README.txt is not UTF-8: {error}")
            text = ""
        if "@" in text:
            failures.append("README.txt holds an unreplaced @...@")
        for expected in (folder[:-1], "C:\\pricetrack", "pricetrack -o price_2026-11-02.csv",
                         "pricetrack -c 1,2", "pricetrack --help", "help.txt"):
            if expected not in text:
                failures.append(f"README.txt does not say {expected!r}")

    if folder + "help.txt" in names:
        with open(os.path.join(source_dir, "help.txt"), "rb") as source:
            if archive.read(folder + "help.txt") != source.read():
                failures.append("help.txt in the zip differs from the source's help.txt")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
