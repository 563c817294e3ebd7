#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS each, from a seed corpus made of the sample
# price lists and the files of the command-line cases. Fails on the first finding, which is
# left in BUILD_DIR/findings/<target>/; prints the runs made and the time taken per target.
#
#   bash tests/fuzz/run_fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=${2:-30}
repository=$(cd "$(dirname "$0")/../.." && pwd)
cases=$repository/tests/golden/cases
work=$build/fuzz-run
rm -rf "$work"
mkdir -p "$work"

# seed TARGET NAME: one seed from standard input.
seed() {
  mkdir -p "$work/seeds/$1"
  cat > "$work/seeds/$1/$2"
}

n=0
for file in "$repository"/examples/*.csv "$cases"/*/before/*.csv "$cases"/*/before/*.txt; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  seed fuzz_price_list "$n" < "$file"
done

n=0
data_files=("$cases"/*/before/*.tdat "$cases"/*/before/*.adat "$cases"/*/after/*.adat "$cases"/*/after/*.csv)
previous=
for file in "${data_files[@]}"; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  seed fuzz_data_files "$n" < "$file"
  # Two files at once, parted by the target's marker.
  if [ -n "$previous" ]; then
    { cat "$previous"; printf '\x1e\x1e'; cat "$file"; } | seed fuzz_data_files "$n-pair"
  fi
  previous=$file
done

n=0
for file in "$cases"/*/before/files.dat "$cases"/*/after/files.dat; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  for command in 0 1 2; do
    { printf "\\x0$command"; cat "$file"; } | seed fuzz_system_file "$n-$command"
  done
done

# The file-list words of the -a and -c cases, parted by NUL bytes, and a few written here (the
# last one once read its second bound, a small number with many zeros, as the largest value).
n=0
for file in "$cases"/*/args; do
  case $(head -n1 "$file") in
    -a | --average | -c | --combine) ;;
    *) continue ;;
  esac
  n=$((n + 1))
  tail -n +2 "$file" | head -c -1 | tr '\n' '\0' | seed fuzz_file_list "$n"
done
for words in '1-3' '3-1' '1,3;5' '1-3,7' '8-10' 'a-b' 'abcd' '1-3-5' ',' '-' 'x-0' '7' '+2-4' ' 5-6' \
    '21-0000000000000000000001'; do
  n=$((n + 1))
  printf '%s' "$words" | seed fuzz_file_list "$n"
done
printf '1\0a;b\0abcd:2-1' | seed fuzz_file_list "words"

# Result tables for the report, with each of the names' character sets.
n=0
for file in "$cases"/*/before/*.csv "$cases"/*/after/*.csv; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  for charset in 0 1 2; do
    { printf "\\x0$charset"; cat "$file"; } | seed fuzz_report "$n-$charset"
  done
done

# Workbooks: the archives whole, their parts as XML, and the sheets inside a made workbook.
n=0
for file in "$cases"/*/before/*.xlsx "$cases"/*/before/*.ods; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  seed fuzz_zip_reader "$n" < "$file"
  python3 - "$file" "$work/seeds" "$n" <<'PARTS'
import pathlib, sys, zipfile
source, seeds, n = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
for target in ("fuzz_xml_reader", "fuzz_workbook"):
    (seeds / target).mkdir(parents=True, exist_ok=True)
if not zipfile.is_zipfile(source):
    sys.exit(0)  # a damaged workbook of a case is a seed of the ZIP reader only
with zipfile.ZipFile(source) as archive:
    for index, info in enumerate(archive.infolist()):
        data = archive.read(info)
        (seeds / "fuzz_xml_reader" / f"{n}-{index}").write_bytes(data)
        if info.filename.startswith("xl/worksheets/"):
            (seeds / "fuzz_workbook" / f"{n}-{index}").write_bytes(b"\0" + data)
        elif info.filename == "content.xml":
            (seeds / "fuzz_workbook" / f"{n}-{index}").write_bytes(b"\1" + data)
PARTS
done

# The .xls files of the command-line cases whole, and workbook streams of both versions made
# by the tests' own writer of them.
n=0
for file in "$cases"/*/before/*.xls; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  n=$((n + 1))
  seed fuzz_compound_file "$n" < "$file"
done
mkdir -p "$work/seeds/fuzz_biff_reader"
python3 - "$repository/tests/workbook" "$work/seeds/fuzz_biff_reader" <<'PYTHON'
import pathlib, sys
sys.path.insert(0, sys.argv[1])
import make_xls_cases, xls_fixtures as x
rows = make_xls_cases.ROWS
seeds = {
    "biff8": x.biff8_workbook([("Прайс", rows), ("Лист", rows[:3], True)], sst_limit=60),
    "biff8_rich": x.biff8_workbook([("Прайс", rows)], rich=True, sst_limit=90),
    "biff5": x.biff5_workbook([("Прайс", rows)]),
    "merged": x.biff8_workbook([("Прайс", rows, False, {"hidden_columns": [1], "merged": [(3, 4, 0, 2)]})]),
}
for name, data in seeds.items():
    (pathlib.Path(sys.argv[2]) / name).write_bytes(data)
PYTHON

# The targets write their files many times a second: in memory where the system allows.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

status=0
for target in fuzz_price_list fuzz_data_files fuzz_file_list fuzz_system_file fuzz_report fuzz_zip_reader \
    fuzz_xml_reader fuzz_workbook fuzz_compound_file fuzz_biff_reader; do
  corpus=$work/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  log=$work/$target.log
  start=$(date +%s)
  if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$work/seeds/$target" > "$log" 2>&1; then
    status=1
    echo "$target: FINDING (input in $findings/)"
    grep -E -A30 'FINDING|ERROR|runtime error|deadly signal' "$log" | head -60
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: ${runs:-?} runs in $(( $(date +%s) - start )) s, corpus of $(ls "$corpus" | wc -l) inputs"
done
exit $status
