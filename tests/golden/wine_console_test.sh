#!/usr/bin/env bash
# The Windows build on a real console under Wine, which the file-based command-line suite cannot
# show: the tool's CP866 texts must reach the screen as the letters they stand for, whatever the
# console's code page (here Wine's, for a UTF-8 terminal that `script` provides), and a reply
# typed there in Cyrillic must be understood at the overwrite prompt.
#
#   wine_console_test.sh WINE_LOADER PRICETRACK_EXE PRICE_LIST
#
# Exit code 77 (skipped) when there is no Windows build.
set -uo pipefail
wine=$1 exe=$2 price_list=$3
[ -f "$exe" ] || { echo "No Windows build at \"$exe\": skipped"; exit 77; }
exe=$(realpath "$exe")
price_list=$(realpath "$price_list")

folder=$(mktemp -d /tmp/pricetrack-wine-console-XXXXXX)
# Without a display Wine's desktop process has nothing to do, yet it would hold the terminal, and
# with it `script`, for seconds after the tool has ended.
export WINEPREFIX=$folder/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,explorer.exe=d"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(dirname "$wine")/wineserver
stop_wine() { "$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1; rm -rf "$folder"; }
trap stop_wine EXIT
# Wine's first start in a fresh prefix fails now and then on a busy machine: once more, then
# what it said.
if ! "$wine" wineboot --init >"$folder/wineboot.log" 2>&1; then
  "$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1
  "$wine" wineboot --init >"$folder/wineboot.log" 2>&1 || { echo "wineboot failed:"; cat "$folder/wineboot.log"; exit 1; }
fi

passed=0
failed=0
expect() {  # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    echo "--- the terminal showed:"
    cat "$folder/screen"
  fi
}

# Types REPLY and Enter once the tool has asked its question on the screen. Typed earlier, on a
# busy machine, the reply would reach the console before the tool reads it and be lost. Without a
# question within a minute nothing is typed.
type_when_asked() {  # REPLY
  local tries=0
  until grep -q -F "[Y/n]?" "$folder/screen" 2>/dev/null || [ $tries -ge 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  sleep 0.5
  printf '%s\r' "$1"
}

# Runs COMMAND on a terminal of its own, types REPLY when asked (nothing for the reply "-"), and
# keeps what the terminal showed in $folder/screen. A run that still waits after two minutes is
# stopped, so that a lost reply fails the check instead of holding the test.
on_terminal() {  # REPLY COMMAND
  local reply=$1 command=$2
  : > "$folder/screen"
  if [ "$reply" = - ]; then
    timeout 120 script -qec "$command" /dev/null < /dev/null > "$folder/screen" 2>&1
  else
    type_when_asked "$reply" | timeout 120 script -qec "$command" /dev/null > "$folder/screen" 2>&1
  fi
}

# The tool on a console in a fresh work folder.
on_console() {  # REPLY WORDS...
  local reply=$1
  shift
  on_terminal "$reply" "$(printf '%q ' "$wine" "$exe" "$@")"
}

# The same inside the console's command interpreter, its code page first set to CODE_PAGE.
on_console_in_code_page() {  # CODE_PAGE REPLY WORDS...
  local code_page=$1 reply=$2
  shift 2
  on_terminal "$reply" "$(printf '%q ' "$wine" cmd /c "chcp $code_page >nul & $windows_exe $*")"
}
windows_exe="Z:${exe//\//\\}"

fresh_work() {
  rm -rf "$folder/work"
  mkdir "$folder/work"
  cp "$price_list" "$folder/work/price.csv"
  cp "$price_list" "$folder/work/τιμή.csv"
  printf 'old\n' > "$folder/work/1.tdat"
  cd "$folder/work" || exit 1
}

shows() { grep -q -F -- "$1" "$folder/screen"; }
kept_old() { [ "$(cat 1.tdat)" = old ]; }
overwritten() { ! kept_old && [ -s 1.tdat ]; }

fresh_work
on_console - -h
expect "usage text in Cyrillic" shows "Использование:"
expect "usage items in Cyrillic" shows "[-a ФАЙЛЫ|--average ФАЙЛЫ]"

# т is what the N key types in the Russian keyboard layout.
for reply in нет Нет н т; do
  fresh_work
  on_console "$reply" -o price.csv
  expect "prompt in Cyrillic ($reply)" shows "Продолжить обработку [Y/n]?"
  expect "\"$reply\" declines" kept_old
done

fresh_work
on_console да -o price.csv
expect "\"да\" continues" overwritten
expect "result line in Cyrillic" shows "Результат записан в файл: 1.tdat"

# The console's code page changes none of it: the texts and names go through its wide interface,
# and so does the reply. A name in Greek shows as typed, though no code page here holds it.
for code_page in 866 1251 65001; do
  for reply in н да; do
    fresh_work
    on_console_in_code_page "$code_page" "$reply" -o τιμή.csv
    expect "prompt in Cyrillic (code page $code_page)" shows "Продолжить обработку [Y/n]?"
    expect "Greek name shown (code page $code_page)" shows "Обработка файла \"τιμή.csv\"..."
    if [ "$reply" = н ]; then
      expect "\"н\" declines (code page $code_page)" kept_old
    else
      expect "\"да\" continues (code page $code_page)" overwritten
    fi
  done
done

# "pricetrack -o price.csv > log.txt" in a console: the question shows on the screen, where the
# reply is typed, and the log keeps it too.
fresh_work
on_terminal нет "$(printf '%q ' "$wine" cmd /c "$windows_exe -o price.csv > log.txt")"
expect "question on the screen with standard output in a file" shows "Продолжить обработку [Y/n]?"
expect "\"нет\" declines with standard output in a file" kept_old
expect "question in the log too" grep -q -F "$(printf '[Y/n]? ')" log.txt

# A long reply is read to its end: the next line typed goes to the command after the tool, and
# no rest of the reply runs as a command of its own.
fresh_work
on_terminal "$(printf 'нет, не надо, не трогать\rnext')" \
  "$(printf '%q ' "$wine" cmd /v:on /c "$windows_exe -o price.csv & set /p rest= & echo [!rest!]")"
expect "a long reply declines" kept_old
expect "the line after a long reply is left for the shell" shows "[next]"

echo "wine console: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
