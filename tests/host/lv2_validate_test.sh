#!/usr/bin/env bash
# lv2_validate (Debian's lv2-dev, running sordi's sord_validate) checks every statement of the built
# bundle against the LV2 vocabularies installed here: each property is defined, labelled and used
# within its domain and range. One error fails the test, with one exception that is counted: lv2core
# gives lv2:portProperty the domain lv2:Port, yet hosts read "lv2:portProperty lv2:enumeration" on a
# parameter to show its labels, so each of the seven stepped parameters keeps that one statement.
# Usage: lv2_validate_test.sh BUNDLE_DIR LV2_URI
set -euo pipefail
bundle_dir="$1"
uri="$2"
command -v sord_validate >/dev/null || { echo "FAIL: sord_validate is missing (Debian package sordi)"; exit 1; }

report=$(lv2_validate "$bundle_dir"/*.ttl 2>&1) || true
# One line per error: its message and the statement's parts, separated by '|'.
errors=$(awk '/^error:/ { if (e) print e; e = $0; next }
              /^       / && e { sub(/^ +/, ""); e = e "|" $0; next }
              { if (e) print e; e = "" }
              END { if (e) print e }' <<<"$report")
enumeration_on_parameter="^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>\|$uri:[a-z_]+\|http://lv2plug.in/ns/lv2core#portProperty\|http://lv2plug.in/ns/lv2core#enumeration$"
kept=$(grep -cE "$enumeration_on_parameter" <<<"$errors" || true)
others=$(grep -vE "$enumeration_on_parameter" <<<"$errors" | grep -c . || true)
if [ "$others" -ne 0 ] || [ "$kept" -ne 7 ]; then
  echo "FAIL: lv2_validate reports $others errors, and $kept enumerations on parameters (expected 7)"
  grep -v '^Skipping file' <<<"$report"
  exit 1
fi
warnings=$(grep -c '^warning:' <<<"$report" || true)
[ "$warnings" -eq 0 ] || { echo "lv2_validate warnings:"; grep -A3 '^warning:' <<<"$report"; }
echo "lv2_validate: no errors but the 7 enumerations on parameters, $warnings warnings, $(ls "$bundle_dir"/*.ttl | wc -l) files"
