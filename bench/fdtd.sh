#!/usr/bin/env bash
# flaresim's full-wave method on the openEMS engine, on demand (minutes to
# an hour, not CI):
#
#   bench/fdtd.sh validate      every example horn through both methods: one
#                               table row each, at the frequency nearest its
#                               design frequency
#   bench/fdtd.sh convergence   the pyramidal example at 20, 30 and 40 cells
#                               a wavelength
#   bench/fdtd.sh threads       the engine's throughput at 1, 2, 4 and 8
#                               threads beside a memory-bandwidth triad at
#                               the same threads, and what flaresim adds
#                               around it
#   bench/fdtd.sh modes         mode matching against full wave on the
#                               circular examples at their design frequency:
#                               differences and whether each is within the
#                               agreement asked for (D 0.5 dB, beamwidths
#                               8 %, cross-polar 4 dB, S11 3 dB where both are
#                               below -20 dB)
#   bench/fdtd.sh absorbing     the absorbing layer 8, 6 and 4 cells deep
#                               on the 20 dB cone, the Potter gain example
#                               and the 20 dB pyramidal horn (two runs at
#                               once): the figures of each depth and its
#                               cost
#   bench/fdtd.sh               validate, convergence, threads and modes
#
# FLARESIM_THREADS sets the threads of the validation runs (default 4);
# FLARESIM_CELLS the cells a wavelength (default 30); FLARESIM_ONLY a list
# of example names (e.g. "coneflare-gain boxflare-gain") to validate only
# those; FLARESIM_REUSE=1 takes the full-wave results of an earlier run
# where they exist (to redo the table).  Outputs and logs go
# to build-bench/fdtd/.  Rows are Markdown table rows, as the README gives
# them.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-bench/fdtd"
threads=${FLARESIM_THREADS:-4}
cells=${FLARESIM_CELLS:-30}
what=${1:-all}
mkdir -p "$out"
(cd "$root" && cmake --workflow --preset examples >/dev/null)
sim="$root/build/flaresim/flaresim"
command -v openEMS >/dev/null || { echo "bench: openEMS is not installed (Debian package openems)" >&2; exit 1; }

# column NAME CSV FREQ: the value of column NAME in the row of frequency FREQ.
column() {
    awk -F, -v name="$1" -v f="$3" '{ sub(/\r$/, "") } NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next }
        { d = $1 - f; if (d < 0) d = -d; if (best == "" || d < best) { best = d; v = $c } }
        END { printf "%s", v }' "$2"
}
fix() { awk -v v="$1" -v d="$2" 'BEGIN { if (v == "") printf "-"; else printf "%.*f", d, v }'; }

# fullwave TOR N: the full-wave run of TOR at N cells a wavelength, unless
# FLARESIM_REUSE=1 and it is there.
fullwave() {
    local tor=$1 n=$2 name
    name=$(basename "$tor" .tor)
    if [ -z "${FLARESIM_REUSE:-}" ] || [ ! -s "$out/$name-fdtd$n.csv" ]; then
        /usr/bin/time -f "%e" -o "$out/$name-$n.time" \
            "$sim" "$tor" --method fdtd --cells-per-wavelength "$n" --threads "$threads" -o "$out/$name-fdtd$n" \
            >"$out/$name-fdtd$n.out" 2>"$out/$name-fdtd$n.err"
    fi
}

# One example's row: horn, design gain, aperture D, full-wave D and G,
# their spread, 3 dB beamwidths E/H of both methods, S11, cells, run time.
example_row() {
    local tor=$1 n=$2 name dir console fdesign gdesign
    name=$(basename "$tor" .tor)
    dir=$(dirname "$tor")
    console="$dir/console.out"
    fdesign=$(awk '/Enter design frequency \(GHz\)/ { print $NF; exit }' "$console")
    gdesign=$(awk '/Enter design frequency gain \(dB\)/ { g = $NF } /Gain \(dB\):/ { g = $NF } END { print g }' "$console")
    "$sim" "$tor" --method aperture -o "$out/$name-aperture" >"$out/$name-aperture.out"
    fullwave "$tor" "$n"
    local a="$out/$name-aperture.csv" f="$out/$name-fdtd$n.csv"
    local dA dF gF
    dA=$(column directivity_dbi "$a" "$fdesign")
    dF=$(column directivity_dbi "$f" "$fdesign")
    gF=$(column gain_dbi "$f" "$fdesign")
    local mcells
    mcells=$(awk '/million cells$/ { print $(NF-2) }' "$out/$name-fdtd$n.err")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s / %s | %s / %s | %s | %s M | %s s |\n' \
        "$(basename "$dir")" "$n" "$(fix "$fdesign" 2)" "$(fix "$gdesign" 2)" "$(fix "$dA" 2)" "$(fix "$dF" 2)" "$(fix "$gF" 2)" \
        "$(fix "$(column beamwidth_3db_e_deg "$a" "$fdesign")" 1)" "$(fix "$(column beamwidth_3db_h_deg "$a" "$fdesign")" 1)" \
        "$(fix "$(column beamwidth_3db_e_deg "$f" "$fdesign")" 1)" "$(fix "$(column beamwidth_3db_h_deg "$f" "$fdesign")" 1)" \
        "$(fix "$(column s11_db "$f" "$fdesign")" 1)" "$mcells" "$(fix "$(cat "$out/$name-$n.time")" 0)"
}

header() {
    echo "| example | cells/λ | f GHz | design G dB | aperture D dBi | FDTD D dBi | FDTD G dBi | 3 dB E/H aperture (°) | 3 dB E/H FDTD (°) | S11 dB | cells | wall time |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
}

if [ "$what" = validate ] || [ "$what" = all ]; then
    header
    for tor in "$root"/build/examples/*/*.tor; do
        case=$(basename "$(dirname "$tor")")
        if [ -n "${FLARESIM_ONLY:-}" ] && [[ " $FLARESIM_ONLY " != *" $case "* ]]; then continue; fi
        example_row "$tor" "$cells"
    done
fi

if [ "$what" = convergence ] || [ "$what" = all ]; then
    header
    for n in 20 30 40; do example_row "$root/build/examples/boxflare-gain/box-gain.tor" "$n"; done
fi

if [ "$what" = threads ] || [ "$what" = all ]; then
    # The conical example at 20 cells a wavelength: the engine's own speed
    # at 1, 2, 4 and 8 threads (one run at a time) and the share of the
    # whole run that is flaresim's (model, far field, post-processing);
    # beside each, the machine's memory bandwidth at the same threads
    # (bench/triad.c, just before the run) and what the engine moves at
    # its speed: about 80 bytes a cell and time step (its single-precision
    # E and H, 12 bytes each, read and written once in each half step, and
    # a 4-byte operator index read in each), its grid being far larger than
    # the caches.
    tor="$root/build/examples/coneflare-gain/cone-gain.tor"
    cc -O2 -pthread -o "$out/triad" "$root/bench/triad.c"
    # The processor time of the whole run (engine and far-field program)
    # over its wall time: the threads that actually ran, on a machine that
    # runs other work.
    echo "| threads | million cells/s | engine s | far field s | whole run s | flaresim's share | processor s | running | triad GB/s | engine GB/s |"
    echo "|---|---|---|---|---|---|---|---|---|---|"
    for t in 1 2 4 8; do
        triad=$("$out/triad" "$t")
        /usr/bin/time -f "%U %S" -o "$out/threads$t.cpu" "$sim" "$tor" --method fdtd --cells-per-wavelength 20 \
            --threads "$t" -o "$out/threads$t" >/dev/null 2>"$out/threads$t.err"
        awk -v t="$t" -v triad="$triad" -v cpu="$(awk '{ print $1 + $2 }' "$out/threads$t.cpu")" '/time steps in/ {
                for (i = 1; i <= NF; ++i) {
                    if ($i == "in") engine = $(i + 1)
                    if ($i ~ /^\(/) rate = substr($i, 2)
                    if ($i == "field") far = $(i + 1)
                    if ($i == "run") whole = $(i + 1)
                }
                printf "| %s | %s | %s | %s | %s | %.1f %% | %.0f | %.1f | %s | %.0f |\n", t, rate, engine, far, whole,
                    100 * (whole - engine) / whole, cpu, cpu / whole, triad, rate * 80 / 1000
            }' "$out/threads$t.err"
    done
fi

if [ "$what" = absorbing ]; then
    # One lane a run at a time, two lanes at once (4 threads each): the cone
    # in one, the Potter and pyramidal horns in the other.
    layer() {  # layer CASE N: the run of CASE with an N-cell absorbing layer
        local tor name
        tor=$(ls "$root/build/examples/$1/"*.tor)
        name=$(basename "$tor" .tor)
        if [ -z "${FLARESIM_REUSE:-}" ] || [ ! -s "$out/$name-pml$2.csv" ]; then
            /usr/bin/time -f "%e" -o "$out/$name-pml$2.time" "$sim" "$tor" --method fdtd --absorbing-cells "$2" \
                --cells-per-wavelength "$cells" --threads "$threads" -o "$out/$name-pml$2" \
                >"$out/$name-pml$2.out" 2>"$out/$name-pml$2.err"
        fi
    }
    (for n in 8 6 4; do layer coneflare-gain "$n"; done) &
    (for n in 8 6 4; do layer stepflare-gain "$n"; done
     for n in 8 6 4; do layer boxflare-gain "$n"; done) &
    wait
    echo "| example | layer | f GHz | D dBi | G dBi | 3 dB E/H (°) | 10 dB E/H (°) | XP45 dB | S11 dB | cells | time steps | engine s |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
    for case in coneflare-gain stepflare-gain boxflare-gain; do
        tor=$(ls "$root/build/examples/$case/"*.tor)
        name=$(basename "$tor" .tor)
        for n in 8 6 4; do
            f="$out/$name-pml$n.csv"
            [ -s "$f" ] || { echo "| $case | $n | run failed: $(tail -n 1 "$out/$name-pml$n.err") |"; continue; }
            awk -F, -v c="$case" -v n="$n" -v err="$out/$name-pml$n.err" '{ sub(/\r$/, "") }
                NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; next }
                { d = $1 - 10; if (d < 0) d = -d; if (best == "" || d < best) { best = d; split($0, row, ",") } }
                END {
                    while ((getline line < err) > 0) {
                        if (line ~ /million cells,/) { split(line, w, " = "); split(w[2], m, " "); cells = m[1] }
                        if (line ~ /time steps in/) { split(line, w, " "); for (i = 1; i <= length(w); ++i) {
                            if (w[i] == "steps") steps = w[i - 2]; if (w[i] == "in") engine = w[i + 1] } }
                    }
                    printf "| %s | PML %s | %.2f | %.2f | %.2f | %.1f / %.1f | %.1f / %.1f | %.2f | %.1f | %s M | %s | %s |\n",
                        c, n, row[col["frequency_ghz"]], row[col["directivity_dbi"]], row[col["gain_dbi"]],
                        row[col["beamwidth_3db_e_deg"]], row[col["beamwidth_3db_h_deg"]],
                        row[col["beamwidth_10db_e_deg"]], row[col["beamwidth_10db_h_deg"]],
                        row[col["cross_polar_45_db"]], row[col["s11_db"]], cells, steps, engine
                }' "$f"
        done
    done
fi

if [ "$what" = modes ] || [ "$what" = all ]; then
    # Each figure: modes / full wave, the difference (dB) or ratio (%), and
    # "ok" or "out" against the agreement asked for.
    echo "| example | f GHz | D dBi | 3 dB E (°) | 3 dB H (°) | 10 dB E (°) | 10 dB H (°) | XP45 dB | S11 dB |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for case in coneflare-gain stepflare-gain stepflare-aperture ringflare-grasp ribflare-aperture ribflare-gain \
        coneflare-aperture; do
        tor=$(ls "$root/build/examples/$case/"*.tor)
        name=$(basename "$tor" .tor)
        fdesign=$(awk '/Enter design frequency \(GHz\)/ { print $NF; exit }' "$root/build/examples/$case/console.out")
        "$sim" "$tor" --method modes -o "$out/$name-modes" >"$out/$name-modes.out"
        fullwave "$tor" "$cells"
        m="$out/$name-modes.csv" f="$out/$name-fdtd$cells.csv"
        # The set-up frequency nearest the design frequency.
        fat=$(column frequency_ghz "$m" "$fdesign")
        row="| $case | $(fix "$fat" 2) |"
        for c in directivity_dbi beamwidth_3db_e_deg beamwidth_3db_h_deg beamwidth_10db_e_deg beamwidth_10db_h_deg \
            cross_polar_45_db s11_db; do
            row="$row $(awk -v c="$c" -v a="$(column "$c" "$m" "$fat")" -v b="$(column "$c" "$f" "$fat")" 'BEGIN {
                if (c ~ /^beamwidth/) {
                    r = 100 * (a / b - 1)
                    printf "%.1f / %.1f (%+.1f %%, %s)", a, b, r, (r <= 8 && r >= -8) ? "ok" : "out"
                } else if (c == "s11_db") {
                    d = a - b; if (d < 0) d = -d
                    v = (a > -20 || b > -20) ? "one above -20" : (d <= 3 ? "ok" : "out")
                    printf "%.1f / %.1f (%s)", a, b, v
                } else {
                    d = a - b; e = d < 0 ? -d : d
                    printf "%.2f / %.2f (%+.2f, %s)", a, b, d, e <= (c == "directivity_dbi" ? 0.5 : 4) ? "ok" : "out"
                }
            }') |"
        done
        echo "$row"
    done
fi
