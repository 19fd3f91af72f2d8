#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix (never the user's ~/.wine), quietly, with
# neither Mono nor Gecko (nothing here needs them, and their installers would ask). Needs a display: run it
# under xvfb-run. The prefix is made on first use. VORN_WINEPREFIX names another prefix.
set -euo pipefail
prefix=${VORN_WINEPREFIX:?VORN_WINEPREFIX names the Wine prefix (a folder in the build folder)}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
exec wine "$@"
