#!/usr/bin/env bash
# The manual's pictures: every picture docs/manual.md shows is committed in docs/manual/, nothing
# else is there, and scripts/manual-pictures.sh makes exactly those pictures from the built tool.
# Usage: manual_test.sh SOURCE_DIR VORN_EQ
set -euo pipefail
source_dir="$1"
tool="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

grep -o '](manual/[^)]*)' "$source_dir/docs/manual.md" | sed 's|^](manual/||; s|)$||' | sort -u >"$work/shown"
[ -s "$work/shown" ] || fail "the manual shows no pictures"
ls "$source_dir/docs/manual" | sort >"$work/committed"
diff "$work/shown" "$work/committed" || fail "docs/manual/ holds other pictures than the manual shows"

bash "$source_dir/scripts/manual-pictures.sh" "$tool" "$work/made" >/dev/null || fail "the script failed"
ls "$work/made" | sort >"$work/made.list"
diff "$work/shown" "$work/made.list" || fail "the script makes other pictures than the manual shows"
while read -r picture; do
  read -r format width height < <(identify -format '%m %w %h\n' "$work/made/$picture")
  [ "$format" = PNG ] && [ "$width" -ge 800 ] && [ "$height" -ge 400 ] ||
      fail "$picture is $format ${width}x$height, not a full-size PNG"
done <"$work/shown"
echo "manual: $(wc -l <"$work/shown") pictures committed and made by scripts/manual-pictures.sh"
