#!/usr/bin/env bash
# Moves and switches measured in Ardour 7 itself, headless on its dummy backend: for each plug-in format
# and block size, a session plays a steady tone through the built plug-in while a parameter is automated
# (or the power, the oversampling or Ardour's bypass is switched), the result is exported, and
# vorn-moves prints what is left of it once the steady tone is taken out. The automated moves are also
# rendered as smoothly as the processor can take them (the value set before every sample), which is the
# figure the host's move should come close to.
#   scripts/measure-moves.sh [BUILD_DIR] [WORK_DIR]
# FORMATS ("VST3 LV2"), BLOCKS ("64 1024 2048"), CASES (all of those in caseRow below) and FREQ (1000)
# narrow it down. Prints one tab-separated row a case (two for a switch there and back): the residual's
# peak and where it lies, the largest level change from one period of the tone to the next, and the
# smooth move's residual; the sessions and exports stay in WORK_DIR for a look.
# "still" automates nothing and shows the floor of the whole chain; "bypass" is Ardour's bypass button
# (which Ardour hands to the plug-in's own bypass parameter), "deactivate" the processor deactivated.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=${2:-$build/measure-moves}
formats=${FORMATS:-VST3 LV2}
blocks=${BLOCKS:-64 1024 2048}
freq=${FREQ:-1000}
allCases="still high50 high1s low50 poweron poweroff oversampling oversampling-off bypass deactivate"
cases=${CASES:-$allCases}
uri=$(sed -n 's/^set(VORN_LV2_URI "\(.*\)")$/\1/p' "$here/../CMakeLists.txt")
vst3="$build/VornPassiveTubeEQ_artefacts/Release/VST3/VornPassiveTubeEQ.vst3"
lv2dir="$build/VornPassiveTubeEQ_artefacts/Release/LV2"
moves="$build/tools/vorn-moves/vorn-moves"
lua="$here/measure_moves.lua"
lead=24000
for needed in ardour7-lua "$moves" "$vst3/Contents/x86_64-linux/VornPassiveTubeEQ.so" "$lv2dir/VornPassiveTubeEQ.lv2/manifest.ttl"; do
    command -v "$needed" >/dev/null || [[ -e $needed ]] || { echo "missing: $needed (build first; Ardour: Debian package 'ardour')" >&2; exit 1; }
done

# Ardour's settings, caches and plug-in lists go into the work folder, and it finds only the build's plug-ins.
rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/home/.config/ardour7/scripts"
cp "$here/measure_moves_switch.lua" "$work/home/.config/ardour7/scripts/"
export HOME="$work/home" LV2_PATH="$lv2dir"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$(dirname "$vst3")"/>
    <Option name="plugin-path-vst" value=""/>
    <Option name="plugin-path-lxvst" value=""/>
  </Config>
</Ardour>
XML
# An export format in the file form Ardour reads (the element names are its own): 32-bit float WAV at
# the session rate, no dither, no normalising, so the export holds what the bus played.
formatId=6f1d3b2a-0c4e-4f5a-9b8c-7d6e5f4a3b21
presetId=2a4c6e80-1b3d-4f5e-8a7b-9c0d1e2f3a4b
cat >"$HOME/.config/ardour7/export/measure-moves.format" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Measure moves" id="$formatId" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
XML
cat >"$HOME/.config/ardour7/export/measure-moves.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$presetId" name="Measure moves">
  <ExportFormat id="$formatId"/>
  <ExportFilename>
    <Folder relative="0" path="$work"/>
    <Field name="label" enabled="1" value="export"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML
export VORN_EXPORT_PRESET=$presetId

# ardour7-lua now and then hangs at start or rolls without recording; a bounded retry gets past that.
step() {
    local log=$1
    shift
    for _ in 1 2 3; do
        if timeout -k 5 120 ardour7-lua "$lua" "$@" >"$log" 2>&1 && ! grep -q '^ERROR' "$log"; then
            return 0
        fi
    done
    echo "ardour7-lua $* failed; see $log" >&2
    grep '^ERROR' "$log" >&2 || tail -5 "$log" >&2
    return 1
}

if [[ " $formats " == *" VST3 "* ]]; then
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$vst3" >"$work/vst3-scan.log" 2>&1
fi

# One recorded take for every case: its file is then overwritten with each case's tone.
for _ in 1 2 3; do
    rm -rf "$work/base"
    if step "$work/record.log" record "$work/base" VST3 "$uri" 1024 - && [[ -n $(find "$work/base/interchange" -name '*.wav') ]]; then
        break
    fi
done
take=$(find "$work/base/interchange" -name '*.wav' | head -1)
frames=$("$moves" frames "$take")
relative=${take#"$work/base/"}

# Each case: NAME | tone dBFS | settings (id=value,...) | an automated move (id:from:to:at:over), or a
# switch at two times while it plays (enable|activate OFF ON, or set OFF ON id:from:to).
caseRow() {
    case $1 in
        still) echo "-10||high_boost:0:0:1.5:0.05" ;;
        high50) echo "-10||high_boost:0:10:1.5:0.05" ;;
        high1s) echo "-10||high_boost:0:10:1.5:1" ;;
        low50) echo "-10||low_boost:0:10:1.5:0.05" ;;
        poweron) echo "-7||power:0:1:1.5:0" ;;
        poweroff) echo "-7||power:1:0:1.5:0" ;;
        oversampling) echo "-20|oversampling=1|set 1.5 2.5 oversampling:1:2" ;;
        # OFF runs the same stage as 2x with the same latency: the switch without a latency change.
        oversampling-off) echo "-20|oversampling=0|set 1.5 2.5 oversampling:0:1" ;;
        bypass) echo "-20|high_boost=10|enable 1.5 2.5" ;;
        deactivate) echo "-20|high_boost=10|activate 1.5 2.5" ;;
    esac
}

# id, title and range of each parameter the cases touch, as Ardour's controls name them.
paramRow() {
    case $1 in
        high_boost) printf 'high_boost\tHigh Boost\t0\t14' ;;
        low_boost) printf 'low_boost\tLow Boost\t0\t14' ;;
        power) printf 'power\tPower\t0\t1' ;;
        oversampling) printf 'oversampling\tOversampling\t0\t4' ;;
    esac
}

settingLines() {
    local pair id value
    for pair in ${1//,/ }; do
        id=${pair%%=*} value=${pair#*=}
        IFS=$'\t' read -r _ title low high <<<"$(paramRow "$id")"
        printf '%s\t%s\t%s\t%s\t%s\n' "$id" "$title" "$value" "$low" "$high"
    done
}

residual() { # FILE FROM TO -> "peak dBFS<TAB>at s<TAB>step dB"
    "$moves" residual "$1" --freq "$freq" --from "$2" --to "$3" |
        sed -n 's/^residual \(.*\) dBFS at \(.*\) s; largest level step between periods \(.*\) dB; .*/\1\t\2\t\3/p'
}

printf 'format\tblock\tcase\tresidual_dBFS\tat_s\tlevel_step_dB\tsmooth_dBFS\tnotes\n'
for block in $blocks; do
    for format in $formats; do
        for name in $cases; do
            IFS='|' read -r level settings action <<<"$(caseRow "$name")"
            dir="$work/$format-$block-$name"
            cp -r "$work/base" "$dir"
            "$moves" tone "$dir/$relative" --frames "$frames" --freq "$freq" --level "$level"
            export VORN_SETTINGS
            VORN_SETTINGS=$(settingLines "$settings")
            if [[ $action != *" "* ]]; then
                IFS=: read -r id from to at over <<<"$action"
                IFS=$'\t' read -r _ title low high <<<"$(paramRow "$id")"
                export VORN_MOVE
                VORN_MOVE=$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s' "$id" "$title" "$from" "$low" "$high" "$to" "$at" "$over")
                step "$dir/ardour.log" automate "$dir" "$format" "$uri" "$block" "$dir" || continue
                wav="$dir/export.wav"
                start=$(awk -v a="$at" 'BEGIN { print a - 0.3 }')
                end=$(awk -v a="$at" -v o="$over" 'BEGIN { print a + o + 0.7 }')
                IFS=$'\t' read -r peak peakAt stepDb <<<"$(residual "$wav" "$start" "$end")"
                smooth="-"
                if [[ $over != 0 ]]; then
                    # The same move, every sample, through the processor itself.
                    "$moves" tone "$dir/dry.wav" --frames "$frames" --freq "$freq" --level "$level" --lead "$lead"
                    sets=()
                    for pair in ${settings//,/ }; do sets+=(--set "$pair"); done
                    "$moves" smooth "$dir/dry.wav" "$dir/smooth.wav" --move "$action" "${sets[@]}"
                    IFS=$'\t' read -r smooth _ _ <<<"$(residual "$dir/smooth.wav" "$start" "$end")"
                fi
                printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$format" "$block" "$name" "$peak" "$peakAt" "$stepDb" "$smooth" "$(grep -m1 '^LATENCY' "$dir/ardour.log" || true)"
            else
                read -r how off on control <<<"$action"
                export VORN_BYPASS="$how $off $on" VORN_MOVE=""
                labels="into out"
                if [[ -n $control ]]; then
                    IFS=: read -r id from to <<<"$control"
                    IFS=$'\t' read -r _ title low high <<<"$(paramRow "$id")"
                    VORN_MOVE=$(printf '%s\t%s\t%s\t%s\t%s\t%s' "$id" "$title" "$from" "$low" "$high" "$to")
                    labels="$from-$to $to-$from"
                    if [[ $id == oversampling ]]; then
                        choices=(OFF 2x 4x 8x 16x)
                        labels="${choices[from]}-${choices[to]} ${choices[to]}-${choices[from]}"
                    fi
                fi
                step "$dir/ardour.log" bypass "$dir" "$format" "$uri" "$block" "$dir" || continue
                # Each window holds one switch and what follows it.
                read -r a b c <<<"$(awk -v f="$off" -v n="$on" 'BEGIN { print f - 0.3, (f + n) / 2, n + 0.7 }')"
                IFS=$'\t' read -r peakOff atOff stepOff <<<"$(residual "$dir/export.wav" "$a" "$b")"
                IFS=$'\t' read -r peakOn atOn stepOn <<<"$(residual "$dir/export.wav" "$b" "$c")"
                latency=$(grep -m1 '^LATENCY' "$dir/ardour.log" || true)
                printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$format" "$block" "$name-${labels% *}" "$peakOff" "$atOff" "$stepOff" "-" "$latency, in the cycle that holds $off s"
                printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$format" "$block" "$name-${labels#* }" "$peakOn" "$atOn" "$stepOn" "-" "$latency, in the cycle that holds $on s"
            fi
        done
    done
done
