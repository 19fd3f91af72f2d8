#!/usr/bin/env bash
# vorn-eq in a shell script, where it must be as dependable as coreutils: one row per way a script can
# be misled (an empty variable, a full disk under a listing, lines of parallel jobs, a deep folder, the
# user preset file's look-alike names). The rows the test framework cannot give (empty arguments,
# redirections, environments) live here; the rest are in VornEqToolTest.cpp.
# Usage: vorn_eq_script_test.sh VORN_EQ
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# row NAME STATUS STDERR-TEXT COMMAND...: runs COMMAND (a shell line, vorn-eq as "$tool") and checks
# its status and that stderr holds the text on a single line.
row() {
  local name=$1 status=$2 text=$3
  shift 3
  local got=0
  bash -c "$*" _ "$tool" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" != "$status" ]; then
    fail "$name: status $got, not $status: $(cat "$work/err")"
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$work/err"; then
    fail "$name: stderr lacks '$text': $(cat "$work/err")"
  elif [ "$status" != 0 ] && [ "$(wc -l <"$work/err")" != 1 ]; then
    fail "$name: not one line: $(cat "$work/err")"
  else
    echo "ok: $name"
  fi
}

export VORN_USER_PRESETS_FILE="$work/presets.xml"
"$tool" demo demo >/dev/null || { echo "FAIL: demo"; exit 1; }
in=demo/demo-input.wav

# Output cut short by a full disk is an error, as coreutils report it.
full="write error on the standard output: no space left on device"
row ParamsToAFullDisk 1 "$full" '"$1" params >/dev/full'
row PresetsToAFullDisk 1 "$full" '"$1" presets >/dev/full'
row HelpToAFullDisk 1 "$full" '"$1" --help >/dev/full'
row VersionToAFullDisk 1 "$full" '"$1" --version >/dev/full'
row ResponseLineToAFullDisk 1 "$full" '"$1" response --out r.csv >/dev/full'
row ParamsToAPipe 0 "" '"$1" params | head -1 >/dev/null'

# An unset variable is an empty argument: refused, naming the option, never rendered flat.
for option in --preset --user-preset --oversampling --block --set; do
  row "Empty${option#--}" 1 "$option is given an empty value" "\"\$1\" render $in out.wav $option ''"
done
row EmptyIn 1 "IN is an empty name" '"$1" render "" out.wav'
row EmptyOut 1 "OUT is an empty name" "\"\$1\" render $in ''"
row EmptyOutOfResponse 1 "--out is given an empty value" "\"\$1\" response --out ''"
row EmptyDemoFolder 1 "DIR is an empty name" "\"\$1\" demo ''"
[ ! -e out.wav ] || fail "an empty argument rendered out.wav"
# An overlong NUL passes the framework's UTF-8 check and then reads past the string it makes.
row OverlongUtf8 1 "is not UTF-8 text" "\"\$1\" render $in out.wav --set \$'input=\\xc0\\x80' "

# Each error line is written in one call, so the lines of jobs run side by side cannot mix.
if command -v strace >/dev/null; then
  strace -f -s 400 -e trace=write -e signal=none -o trace "$tool" render missing.wav out.wav 2>/dev/null
  if grep -q 'write(2, "vorn-eq: .*\\n", [0-9]*) ' trace && [ "$(grep -c 'write(2,' trace)" = 1 ]; then
    echo "ok: ErrorLineInOneWrite"
  else
    fail "ErrorLineInOneWrite: $(grep 'write(2,' trace)"
  fi
else
  echo "skipped: ErrorLineInOneWrite (strace is not installed)"
fi
printf 'missing-%s.wav\n' $(seq 1 64) | xargs -P 16 -I{} "$tool" render {} out.wav 2>parallel.err
if [ "$(grep -c '^vorn-eq: input .*missing-[0-9]*\.wav' parallel.err)" = 64 ] &&
    [ "$(wc -l <parallel.err)" = 64 ]; then
  echo "ok: ParallelJobsLinesStayWhole"
else
  fail "ParallelJobsLinesStayWhole: $(head -5 parallel.err)"
fi

# HOME="" is no home: the account's own, not /.config.
home=$(getent passwd "$(id -u)" | cut -d: -f6)
unset VORN_USER_PRESETS_FILE
HOME= XDG_CONFIG_HOME= "$tool" presets >listing 2>/dev/null
if grep -qF "User presets in $home/.config/Vorn Plugins/" listing; then
  echo "ok: EmptyHomeIsTheAccountsHome"
else
  fail "EmptyHomeIsTheAccountsHome: $(grep 'User presets in' listing)"
fi
export VORN_USER_PRESETS_FILE="$work/presets.xml"

# A working folder deeper than PATH_MAX: relative names fail saying why, not "file name too long" alone.
(
  name=$(printf 'd%.0s' $(seq 1 250))
  for i in $(seq 1 18); do mkdir "$name" && cd "$name" || exit 2; done
  cp "$work/$in" in.wav || exit 2
  "$tool" render in.wav out.wav 2>"$work/deep.err" && exit 1
  exit 0
)
case $? in
  0) grep -qF "work from a folder with a shorter path" deep.err && echo "ok: DeepFolderSaysWhy" ||
         fail "DeepFolderSaysWhy: $(cat deep.err)" ;;
  1) fail "DeepFolderSaysWhy: rendered in a folder deeper than PATH_MAX" ;;
  *) echo "skipped: DeepFolderSaysWhy (cannot make a folder deeper than 4096 bytes here)" ;;
esac

# User presets: the exact name first; look-alike names warned about and listed so they differ.
preset() { printf '  <PRESET name="%s">\n    <PARAM id="input" value="%s"/>\n  </PRESET>\n' "$1" "$2"; }
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<USER_PRESETS>\n'
  preset " Lead " 6.0
  preset "Lead" -6.0
  preset "$(printf 'Caf\xc3\xa9')" 1.0
  preset "$(printf 'Cafe\xcc\x81')" 2.0
  preset "$(printf 'Pad\xe2\x80\x8b')" 3.0
  preset "Pad" 4.0
  printf '</USER_PRESETS>\n'
} >presets.xml
"$tool" response --out exact.csv --user-preset Lead >/dev/null &&
    "$tool" response --out direct.csv --set input=-6 >/dev/null &&
    cmp -s exact.csv direct.csv && echo "ok: ExactUserPresetNameFirst" ||
    fail "ExactUserPresetNameFirst: --user-preset Lead did not pick \"Lead\""
"$tool" presets >listing 2>warnings
for reason in "only by spaces around them" "only by invisible characters or Unicode normalisation"; do
  grep -qF "$reason" warnings && echo "ok: warns $reason" || fail "no warning '$reason': $(cat warnings)"
done
[ "$(grep -c 'only by invisible characters or Unicode normalisation' warnings)" = 2 ] ||
    fail "LookAlikes: not one warning per pair: $(cat warnings)"
[ "$(sed -n '/^User presets in/,$p' listing | grep '^    ' | sort | uniq -d | wc -l)" = 0 ] &&
    echo "ok: LookAlikesListDifferently" || fail "LookAlikesListDifferently: $(cat listing)"
grep -qF '(6 user presets)' listing || fail "count: $(tail -1 listing)"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<USER_PRESETS>\n'
  preset "Solo" 1.0
  printf '</USER_PRESETS>\n'
} >presets.xml
"$tool" presets 2>/dev/null | grep -qxF '(1 user preset)' && echo "ok: OneUserPreset" ||
    fail "OneUserPreset: $("$tool" presets 2>/dev/null | tail -1)"

[ "$failures" = 0 ] || { echo "$failures failed"; exit 1; }
echo "vorn-eq in scripts: all rows pass"
