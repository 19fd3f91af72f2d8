#!/usr/bin/env bash
# The release package as a user gets it: cpack builds the .deb and .tar.gz from this build folder,
# dpkg-deb unpacks the .deb into a temporary folder, and the unpacked files are used in place: lv2ls
# finds the LV2 through LV2_PATH, the VST3 host test loads the VST3, vorn-eq reports the package's
# version, man renders both man pages, and lintian finds no error. The archive holds the same files.
# Usage: package_test.sh BUILD_DIR VST3_HOST_TEST LV2_URI
set -euo pipefail
build_dir="$(realpath "$1")"
vst3_host="$2"
uri="$3"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/cpack/*.deb)
tarball=$(ls "$work"/cpack/*.tar.gz)
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "${package}_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ] ||
    fail "$(basename "$deb") does not name the package and its version"
[[ "$(basename "$tarball")" == "${package}_${version}_"* ]] || fail "$(basename "$tarball") does not name the version"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6 (>=" <<<"$depends" || fail "no computed dependencies: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
doc="usr/share/doc/$package"
for file in usr/bin/vorn-eq usr/bin/VornPassiveTubeEQ \
            usr/lib/vst3/VornPassiveTubeEQ.vst3/Contents/x86_64-linux/VornPassiveTubeEQ.so \
            usr/lib/lv2/VornPassiveTubeEQ.lv2/manifest.ttl usr/lib/lv2/VornPassiveTubeEQ.lv2/dsp.ttl \
            usr/share/applications/vorn-passive-tube-eq.desktop \
            usr/share/icons/hicolor/256x256/apps/vorn-passive-tube-eq.png \
            usr/share/man/man1/vorn-eq.1.gz usr/share/man/man1/VornPassiveTubeEQ.1.gz \
            "$doc/copyright" "$doc/changelog.gz" "$doc/README.md" "$doc/CHANGELOG.md" "$doc/manual.md"; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# Every picture the manual shows is in the package beside it.
for picture in $(grep -o 'manual/[A-Za-z0-9_.-]*\.png' "$root/$doc/manual.md" | sort -u); do
  [ -f "$root/$doc/$picture" ] || fail "the manual's $picture is not in the package"
done
# The manual as a web page opens where it is installed: every picture and every link in it resolves
# there (a file beside it, or a heading of the page a "#" names), and it shows every picture.
html="$root/$doc/manual.html"
[ -f "$html" ] || fail "the package lacks /$doc/manual.html"
links=0
while read -r target; do
  links=$((links + 1))
  case "$target" in
    http://* | https://* | mailto:*) continue ;;
  esac
  file=${target%%#*}
  fragment=${target#"$file"}
  page="$html"
  if [ -n "$file" ]; then
    page="$root/$doc/$file"
    [ -e "$page" ] || fail "manual.html links $target, which is not installed beside it"
  fi
  if [ -n "$fragment" ]; then
    grep -qF "id=\"${fragment#\#}\"" "$page" || fail "manual.html links $target, which names no heading"
  fi
done < <(grep -o '\(href\|src\)="[^"]*"' "$html" | sed 's/^[a-z]*="//; s/"$//')
[ "$(grep -c '<img ' "$html")" = "$(grep -c '](manual/' "$root/$doc/manual.md")" ] ||
    fail "manual.html does not show every picture of manual.md"
echo "manual.html: $links links and pictures resolve where it is installed"

# The installed README is the user's, and its relative links lead to what is installed beside it.
readme="$root/$doc/README.md"
readme_links=0
while IFS= read -r target; do
  case "$target" in http*|\#*) continue ;; esac
  readme_links=$((readme_links + 1))
  [ -e "$root/$doc/${target%%#*}" ] || fail "the installed README links $target, which is not installed beside it"
done < <(grep -o '](\([^)]*\))' "$readme" | sed 's/^](//; s/)$//')
grep -q 'scripts/test-debug.sh' "$readme" && fail "the installed README is the developer's"
echo "README.md: $readme_links links resolve where it is installed"

# The archive: the same files.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/deb.files"
tar -tzf "$tarball" | grep -v '/$' | sed 's|^\./||' | sort >"$work/tar.files"
diff "$work/deb.files" "$work/tar.files" || fail "the archive and the package hold different files"

# The version the package, the tool and the plug-in's description give.
tool_version=$("$root/usr/bin/vorn-eq" --version)
[ "$tool_version" = "vorn-eq $version (Vorn Passive Tube EQ)" ] || fail "vorn-eq --version says '$tool_version', the package $version"
[ "$("$root/usr/bin/vorn-eq" -V)" = "$tool_version" ] || fail "-V differs from --version"
grep -q "doap:revision \"$version\"" "$root/usr/lib/lv2/VornPassiveTubeEQ.lv2/dsp.ttl" || fail "the LV2 does not give $version"

# The LV2 where a host looks for it: only the unpacked folder on the path.
listed=$(HOME="$work" LV2_PATH="$root/usr/lib/lv2" lv2ls)
[ "$listed" = "$uri" ] || fail "lv2ls through LV2_PATH lists '$listed'"
info=$(HOME="$work" LV2_PATH="$root/usr/lib/lv2" lv2info "$uri")
grep -q "Bundle: *file://$root/usr/lib/lv2/VornPassiveTubeEQ.lv2/" <<<"$info" || fail "lv2info does not read the unpacked bundle"

# The VST3 in the project's VST3 host test.
VORN_VST3_PATH="$root/usr/lib/vst3/VornPassiveTubeEQ.vst3" "$vst3_host" \
    --gtest_filter='Vst3.NameAndParametersInOrderWithValueTexts:Vst3.ReportsTheLatencyOfTheChosenOversampler:Vst3.AudioPassesAndStaysFinite' \
    >"$work/vst3.log" 2>&1 || { cat "$work/vst3.log"; fail "the unpacked VST3 fails the VST3 host test"; }
grep -q "\[  PASSED  \] 3 tests" "$work/vst3.log" || { cat "$work/vst3.log"; fail "the VST3 host test did not run 3 tests"; }

# The man pages render without a warning from groff.
for page in vorn-eq VornPassiveTubeEQ; do
  text=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man warns about $page(1)"; }
  grep -q "$version" <<<"$text" || fail "$page(1) does not give the version"
done
grep -q "vorn-eq harmonics" <<<"$(MANWIDTH=80 man -l "$root/usr/share/man/man1/vorn-eq.1.gz")" ||
    fail "vorn-eq(1) does not list the harmonics command"

# lintian: no errors (its notes are listed in docs/development.md, "The package").
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors"; }
echo "package: $(basename "$deb") and $(basename "$tarball") hold the same $(wc -l <"$work/deb.files") files;"
echo "lv2ls, the VST3 host test, vorn-eq --version and man accept them; lintian:"
cat "$work/lintian.log"
