#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix (VORN_WINEPREFIX, never the user's ~/.wine),
# quietly, with neither Mono nor Gecko (nothing here needs them, and their installers would ask). Needs a
# display: run it under xvfb-run. The prefix is made on first use.
set -euo pipefail
prefix=${VORN_WINEPREFIX:?VORN_WINEPREFIX names the Wine prefix (a folder in the build folder)}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$prefix"
(
    flock 9 # tests start in parallel; one makes the prefix
    if [ ! -f "$prefix/.vorn-ready" ]; then
        wineboot --init >/dev/null 2>&1
        # On a virtual display no window manager hands out the keyboard focus, which Wine's managed windows
        # wait for: no window would get it, and a menu closes itself while none has it. Wine gives it itself
        # to windows it does not leave to a manager.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        wineserver --wait
        touch "$prefix/.vorn-ready"
    fi
) 9>"$prefix.lock"
exec wine "$@"
