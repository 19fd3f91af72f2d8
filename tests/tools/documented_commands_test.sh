#!/usr/bin/env bash
# Every command README.md, docs/manual.md and the man pages print is run exactly as printed, with the
# built vorn-eq first on the PATH, each in a fresh folder holding the inputs the command names (made
# from `vorn-eq demo`), so that the documents cannot drift from the tool again.
#   - Markdown: every ```sh block (run as one script) and every inline `vorn-eq ...` span with
#     options or files (`vorn-eq params` alone names the command in a sentence).
#   - Man pages: every .nf/.fi block of EXAMPLES.
# A block that cannot run here (it installs, or needs a host) is marked on the line before it with
# <!-- not run: REASON --> (man: .\" not run: REASON); the test lists them with their reasons.
# Usage: documented_commands_test.sh SOURCE_DIR VORN_EQ
set -uo pipefail
source_dir=$(realpath "$1")
tool=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$(dirname "$tool"):$PATH"
export VORN_USER_PRESETS_FILE="$work/user-presets.xml" # never the real one
"$tool" demo "$work/demo" >/dev/null || { echo "FAIL: vorn-eq demo"; exit 1; }
failures=0 ran=0 skipped=0

# Writes one command per record (NUL-separated) for a Markdown file: "sh\t<block>" or "skip\t<reason>".
extract_markdown() {
  awk '
    /^<!-- not run: .* -->$/ { reason = $0; sub(/^<!-- not run: /, "", reason); sub(/ -->$/, "", reason); next }
    /^```sh$/ { inblock = 1; block = ""; next }
    inblock && /^```$/ {
      if (reason != "") printf "skip\t%s: %s%c", reason, substr(block, 1, 60), 0
      else printf "sh\t%s%c", block, 0
      inblock = 0; reason = ""; next
    }
    inblock { block = block $0 "\n"; next }
    {
      reason = ""
      line = $0
      while (match(line, /`vorn-eq [^`]+`/)) {
        span = substr(line, RSTART + 1, RLENGTH - 2)
        # `vorn-eq params` names a command in a sentence; a span with options or files is one to run.
        if (span ~ /^vorn-eq [^ -]+$/) mentioned++
        else printf "sh\t%s%c", span, 0
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

# The same for a man page's EXAMPLES, with roff's escapes undone.
extract_man() {
  awk '
    /^\.SH / { examples = ($0 ~ /^\.SH EXAMPLES/) ; next }
    !examples { next }
    /^\.\\" not run: / { reason = $0; sub(/^\.\\" not run: /, "", reason); next }
    /^\.nf/ { inblock = 1; block = ""; next }
    inblock && /^\.fi/ {
      if (reason != "") printf "skip\t%s%c", reason, 0
      else printf "sh\t%s%c", block, 0
      inblock = 0; reason = ""; next
    }
    inblock && /^\./ { next }
    inblock { gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\e/, "\\"); block = block $0 "\n" }' "$1"
}

# A fresh folder with what a command may read: every audio name it gives exists (from the demo), the
# folders of the relative paths it names exist, and two takes, one with a quote in its name, wait
# for the batch commands.
prepare() {
  local folder=$1 command=$2 word
  mkdir -p "$folder"
  cp "$work/demo/demo-input.wav" "$folder/take one.wav"
  cp "$work/demo/demo-input.wav" "$folder/it's take two.wav"
  for word in $command; do
    word=${word//\"/}
    case "$word" in
      -* | /* | *'{}'* | *'*'*) continue ;;
    esac
    case "$word" in */*) mkdir -p "$folder/$(dirname "$word")" ;; esac
  done
  # The input of each render: the first word after "render" that is not an option.
  grep -o 'render [^ ]*' <<<"$command" | while read -r _ input; do
    input=${input//\"/}
    case "$input" in -* | *'{}'*) ;; *) cp "$work/demo/demo-input.wav" "$folder/$input" ;; esac
  done
}

run_all() {
  local document=$1 kind record
  while IFS= read -r -d '' record; do
    kind=${record%%$'\t'*}
    local command=${record#*$'\t'}
    if [ "$kind" = skip ]; then
      echo "not run ($document): $command"
      skipped=$((skipped + 1))
      continue
    fi
    ran=$((ran + 1))
    local folder="$work/run-$ran"
    prepare "$folder" "$command"
    if (cd "$folder" && bash -euo pipefail -c "$command") >"$folder.log" 2>&1; then
      echo "ok ($document): ${command%%$'\n'*}"
    else
      echo "FAIL ($document): $command"
      sed 's/^/    /' "$folder.log" | head -20
      failures=$((failures + 1))
    fi
  done
}

run_all README.md < <(extract_markdown "$source_dir/README.md")
run_all docs/manual.md < <(extract_markdown "$source_dir/docs/manual.md")
for page in "$source_dir"/packaging/*.1.in; do
  run_all "$(basename "$page")" < <(extract_man "$page")
done

echo "$ran commands run, $skipped marked not to run, $failures failed"
[ "$ran" -gt 0 ] && [ "$failures" = 0 ]
