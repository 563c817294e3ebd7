#!/usr/bin/env bash
# --help run from a folder without help.txt, as users start it from wherever they keep their
# price lists: the help file beside the program is printed (the Windows zip, a copied build), and
# one in the working folder still comes first.
#
#   help_beside_program_test.sh PROGRAM HELP_TXT [WINE_LOADER]
#
# With WINE_LOADER, PROGRAM is the Windows build, run under Wine in a prefix of its own; exit code
# 77 (skipped) when there is no such build.
set -uo pipefail
program=$1 help_text=$2 wine=${3:-}
[ -f "$program" ] || { echo "No build at \"$program\": skipped"; exit 77; }

folder=$(mktemp -d /tmp/pricetrack-help-XXXXXX)
run=()
if [ -n "$wine" ]; then
  export WINEPREFIX=$folder/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
  unset DISPLAY WAYLAND_DISPLAY
  wineserver=$(dirname "$wine")/wineserver
  trap '"$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1; rm -rf "$folder"' EXIT
  # Wine's first start in a fresh prefix fails now and then on a busy machine: once more, then
  # what it said.
  if ! "$wine" wineboot --init >"$folder/wineboot.log" 2>&1; then
    "$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1
    "$wine" wineboot --init >"$folder/wineboot.log" 2>&1 || { echo "wineboot failed:"; cat "$folder/wineboot.log"; exit 1; }
  fi
  run=("$wine")
else
  trap 'rm -rf "$folder"' EXIT
fi
mkdir "$folder/bin" "$folder/work"
cp "$program" "$folder/bin/"
cp "$help_text" "$folder/bin/help.txt"
tool=$folder/bin/$(basename "$program")

failed=0
# The output of --help from the working folder must end with the bytes of FILE.
ends_with() {  # NAME FILE
  (cd "$folder/work" && "${run[@]}" "$tool" --help >"$folder/out" 2>"$folder/err" </dev/null)
  local size
  size=$(stat -c %s "$2")
  if ! cmp -s <(tail -c "$size" "$folder/out") "$2" || [ "$(stat -c %s "$folder/out")" -le "$size" ]; then
    echo "FAILED: $1"
    iconv -f CP866 -t UTF-8 "$folder/out" | tail -n 5
    cat "$folder/err"
    failed=1
  fi
}

ends_with "the help file beside the program, from an empty folder" "$folder/bin/help.txt"
printf 'the folder\047s own help\r\n' > "$folder/work/help.txt"
ends_with "the working folder's help file first" "$folder/work/help.txt"
rm "$folder/work/help.txt" "$folder/bin/help.txt"
printf '%s\n' "$(printf 'Файл справки отсутствует или повреждён' | iconv -f UTF-8 -t CP866)" > "$folder/missing"
ends_with "no help file anywhere" "$folder/missing"

[ $failed -eq 0 ] && echo "passed"
exit $failed
