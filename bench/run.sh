#!/usr/bin/env bash
# Whole runs of every tool against a floor: for each example replay file
# (examples/<tool>-<case>.rpl) and the large cases in this folder, one
# run's instruction count under callgrind, its median wall time and its
# median peak memory over repeated runs, each next to a floor program.
# An example is measured against bench/floor.c, which reads the same
# console input and replay file, writes files of the same sizes and prints
# as many console bytes, and does nothing else.  A large case (ringflare
# with 250 and 500 corrugations, ribflare with N = 100) writes thousands of
# numbers: it is measured against bench/floor_numbers.cpp, which does the
# same and besides formats as many numbers as the tool's files hold with
# std::to_chars, in the fields the tools write.
#
#   bench/run.sh            builds into build-bench/ and prints the table
#
# HORN_BENCH_RUNS sets the number of timed runs (default 51).  The exit
# status is 1 when a row is over its bounds (2x its floor's instructions,
# 1.2x its wall time, 1.2x its peak memory), when doubling the corrugations
# (250 to 500) more than doubles the instructions, or when a run fails;
# flaresim's rows (the far field of every TOR file the cases wrote) are
# bounded by one second of wall time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${HORN_BENCH_RUNS:-51}
work="$build/bench"

command -v valgrind >/dev/null || { echo "bench: valgrind is needed" >&2; exit 1; }
# Every measured run gets the same small environment: a program's start-up
# reads each variable (the C library's tunables, the loader of a dynamically
# linked floor), so its instructions would otherwise depend on the shell the
# script runs in.
clean=(env -i PATH="$PATH")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHORN_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
mkdir -p "$work"
cc -O2 -o "$work/floor" "$root/bench/floor.c"
cc -O2 -o "$work/runner" "$root/bench/runner.c"
# The number floor is a C++ program, linked as the tools are: statically
# where a static C library is installed.
c++ -std=c++20 -O2 -static -o "$work/floor_numbers" "$root/bench/floor_numbers.cpp" 2>/dev/null ||
    c++ -std=c++20 -O2 -static-libstdc++ -static-libgcc -o "$work/floor_numbers" "$root/bench/floor_numbers.cpp"
# The programs just built are still being written back to the disk; a run
# that creates and renames files would wait for that.
sync

# The cases: "kind tool case replay-file extra-input-files...", kind
# "example" or "large".
cases=()
for replay in "$root"/examples/*-*.rpl; do
    [ -e "$replay" ] || continue
    name=$(basename "$replay" .rpl)
    extras=$(find "$root/examples" -maxdepth 1 -name "$name.*" ! -name "$name.rpl" | sort | tr '\n' ' ')
    cases+=("example ${name%%-*} ${name#*-} $replay $extras")
done
# The large cases: 250 and 500 corrugations with their depths from a list
# file (a taper from a half to a quarter wavelength), and 100 axial
# corrugations.
for nc in 250 500; do
    awk -v n=$nc 'BEGIN { for (i = 0; i < n; ++i) printf "%.4f\n", 15 - 7.5 * i / (n - 1) }' >"$work/ringflare-nc$nc.dep"
    cases+=("large ringflare nc$nc $root/bench/ringflare-nc$nc.rpl $work/ringflare-nc$nc.dep")
done
cases+=("large ribflare n100 $root/bench/ribflare-n100.rpl")

callgrind() {  # callgrind DIR PROGRAM ARGS...: instructions of one run
    local dir=$1; shift
    (cd "$dir" && "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=callgrind.log \
        "$@" <console.in >/dev/null 2>/dev/null) || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/callgrind.log"
}

# The numbers of the files a run wrote: the words that are numbers.
countNumbers() {
    cat "$@" | tr -s ' \r\n,():' '\n\n\n\n\n\n\n' | grep -cE '^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([EeDd][-+]?[0-9]+)?$' || true
}

printf '%-10s %-14s %12s %7s %10s %12s\n' tool case instructions floor× "wall floor×" "memory (KB)"
over=0
declare -A instructions
for entry in "${cases[@]}"; do
    read -r kind tool name replay extras <<<"$entry"
    exe="$build/$tool/$tool"
    if [ ! -x "$exe" ]; then
        printf '%-10s %-14s (not built: skipped)\n' "$tool" "$name"
        continue
    fi
    dir="$work/cases/$tool-$name"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$replay" $extras "$dir/"
    printf 'y\n%s\n' "$(basename "$replay")" >"$dir/console.in"
    inputs=$(ls "$dir")
    status=0
    (cd "$dir" && "$exe" <console.in >console.out 2>stderr) || status=$?
    if [ "$status" -ne 0 ]; then
        printf '%-10s %-14s exit status %s: %s\n' "$tool" "$name" "$status" "$(head -c 200 "$dir/stderr")"
        over=1
        continue
    fi
    consoleBytes=$(wc -c <"$dir/console.out")
    fileBytes=0
    fileSizes=""
    written=()
    for f in "$dir"/*; do
        base=$(basename "$f")
        case "$base" in console.out|stderr) continue ;; esac
        grep -qxF "$base" <<<"$inputs" && continue
        size=$(wc -c <"$f")
        fileBytes=$((fileBytes + size))
        fileSizes=${fileSizes:+$fileSizes,}$size
        written+=("$f")
    done
    if [ "$kind" = large ]; then
        floor=("$work/floor_numbers" "$fileBytes" "$consoleBytes" "$(countNumbers "${written[@]}")")
    else
        floor=("$work/floor" "$fileSizes" "$consoleBytes")
    fi
    toolIr=$(callgrind "$dir" "$exe")
    floorIr=$(callgrind "$dir" "${floor[@]}")
    instructions[$tool-$name]=$toolIr
    read -r toolWall toolRss floorWall floorRss < <("${clean[@]}" "$work/runner" "$runs" "$dir" "$dir/console.in" \
        "$dir/timed.out" "$exe" -- "${floor[@]}")
    row=$(awk -v ti="$toolIr" -v fi="$floorIr" -v tw="$toolWall" -v fw="$floorWall" \
              -v tr="$toolRss" -v fr="$floorRss" 'BEGIN {
        ir = ti / fi; w = tw / fw; m = tr / fr
        flag = (ir > 2 || w > 1.2 || m > 1.2) ? "  over" : ""
        printf "%12d %7.2f %10.2f %6d %5.2f%s", ti, ir, w, tr, m, flag }')
    printf '%-10s %-14s %s\n' "$tool" "$name" "$row"
    [[ "$row" == *over ]] && over=1
done
# flaresim: the far field of every TOR file the cases wrote (three cuts at
# 1 degree over the file's frequencies, the table, cut, CSV and picture),
# median wall time and peak memory of 5 runs; bound: one second.
sim="$build/flaresim/flaresim"
if [ -x "$sim" ]; then
    printf '%-10s %-22s %12s %12s\n' program "case (TOR file)" "wall (ms)" "memory (KB)"
    for dir in "$work"/cases/*; do
        for tor in "$dir"/*.tor; do
            [ -e "$tor" ] || continue
            status=0
            (cd "$dir" && "$sim" "$(basename "$tor")" --method aperture >sim.out 2>sim.err) || status=$?
            if [ "$status" -ne 0 ]; then
                printf '%-10s %-22s exit status %s: %s\n' flaresim "$(basename "$dir")" "$status" "$(head -c 200 "$dir/sim.err")"
                over=1
                continue
            fi
            read -r simWall simRss _ < <("${clean[@]}" "$work/runner" 5 "$dir" "$dir/console.in" "$dir/sim.out" \
                "$sim" "$(basename "$tor")" --method aperture -- /bin/true)
            flag=$(awk -v w="$simWall" 'BEGIN { print (w > 1000000) ? "  over" : "" }')
            printf '%-10s %-22s %12.1f %12d%s\n' flaresim "$(basename "$dir")" "$(awk -v w="$simWall" 'BEGIN { print w / 1000 }')" "$simRss" "$flag"
            [ -n "$flag" ] && over=1
        done
    done
fi
# The aperture kernel of every example's TOR file at 1 and 0.1 degree
# steps beside two peers given the same quadrature orders: a lean C kernel
# (bench/aperture_kernel.c, the C library's j0, j1 and jn) and numpy with
# scipy (bench/aperture_numpy.py, run by Debian's python3 with its packages
# python3-numpy and python3-scipy, installed here when missing and the
# script runs as root, else that column is skipped).  Instructions of the
# kernel alone (callgrind --toggle-collect); the processor time of the
# fastest of repeated passes (each program's own time, not the time it
# waited for other load), the three programs run in turn for three rounds
# and each given its fastest round, so that all three are measured under
# the same load; and the field's error against the C kernel at twice the
# orders.
# Bounds: flaresim's kernel at least 2x faster than numpy, within 1.5x the C
# kernel's instructions, within 1e-9 of the axis field.
kernelExe="$build/flaresim/aperture_kernel"
cmake --build "$build" -j 4 --target aperture_kernel >/dev/null 2>&1 || true
if [ -x "$kernelExe" ]; then
    cc -O2 -o "$work/aperture_kernel_c" "$root/bench/aperture_kernel.c" -lm
    numpy=yes
    if ! /usr/bin/python3 -c 'import numpy, scipy' 2>/dev/null; then
        if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
            DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends python3-numpy python3-scipy \
                >/dev/null 2>&1 || true
        fi
        /usr/bin/python3 -c 'import numpy, scipy' 2>/dev/null || {
            numpy=no
            echo "bench: numpy peer skipped: Debian's python3-numpy and python3-scipy are not installed (needs root)"
        }
    fi
    # The worst error of fields A against B (paste A B), relative to each
    # model's axis field.
    fieldError() {
        paste -d' ' "$1" "$2" | awk '{
            m = $1
            for (c = 0; c < 4; ++c) {
                dr = $(3 + 2 * c) - $(13 + 2 * c); di = $(4 + 2 * c) - $(14 + 2 * c)
                d = sqrt(dr * dr + di * di); if (d > worst[m]) worst[m] = d
            }
            count[m]++; mag[m, $2] = sqrt($3 * $3 + $4 * $4) }
        END { w = 0; for (m in count) { r = worst[m] / mag[m, (count[m] - 1) / 2]; if (r > w) w = r }
              printf "%.1e", w }'
    }
    kernelIr() {  # kernelIr PATTERN PROGRAM ARGS...: instructions inside PATTERN
        local pattern=$1; shift
        "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$pattern" \
            "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    printf '%-22s %5s %11s %11s %6s %9s %9s %9s %7s %8s\n' "aperture kernel" step "Ir flaresim" "Ir C" "×C" \
        "µs" "µs C" "µs numpy" "numpy/" "error"
    for dir in "$work"/cases/*; do
        case "$(basename "$dir")" in *-nc*|*-n100) continue ;; esac
        for tor in "$dir"/*.tor; do
            [ -e "$tor" ] || continue
            for step in 1 0.1; do
                k="$work/kernel"
                rm -rf "$k" && mkdir -p "$k"
                repeats=$([ "$step" = 1 ] && echo 200 || echo 20)
                # Rounds of the three in turn, each its fastest pass in
                # processor time, and the fastest of the rounds: the three
                # measured under the same load, side by side.
                ours="" theirs="" py=-
                for round in 1 2 3; do
                    t=$("$kernelExe" "$dir" "$(basename "$tor")" "$step" "$k/models" "$k/ours" "$repeats") || {
                        ours=failed; break; }
                    ours=$(awk -v a="$ours" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
                    t=$("$work/aperture_kernel_c" "$k/models" "$k/c" "$repeats")
                    theirs=$(awk -v a="$theirs" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
                    if [ "$numpy" = yes ]; then
                        t=$(/usr/bin/python3 "$root/bench/aperture_numpy.py" "$k/models" "$k/numpy" "$repeats")
                        py=$(awk -v a="$py" -v b="$t" 'BEGIN { print (a == "-" || b < a) ? b : a }')
                    fi
                done
                [ "$ours" = failed ] && {
                    printf '%-22s %5s kernel failed\n' "$(basename "$dir")" "$step"; over=1; continue; }
                awk '{ if ($1 == "C") $7 = 2 * $7; else { $8 = 2 * $8; $9 = 2 * $9 } print }' "$k/models" >"$k/models2"
                "$work/aperture_kernel_c" "$k/models2" "$k/reference" 0 >/dev/null
                irOurs=$(kernelIr 'horn::sim::*ApertureField*' "$kernelExe" "$dir" "$(basename "$tor")" "$step" \
                    "$k/m" "$k/f" 0)
                irC=$(kernelIr kernel "$work/aperture_kernel_c" "$k/models" "$k/f" 0)
                error=$(fieldError "$k/ours" "$k/reference")
                agree=$(fieldError "$k/ours" "$k/c")
                row=$(awk -v a="$irOurs" -v b="$irC" -v t="$ours" -v c="$theirs" -v p="$py" -v e="$error" -v g="$agree" 'BEGIN {
                    ratio = a / b; np = (p == "-") ? "-" : sprintf("%.1f", p / t)
                    flag = (ratio > 1.5 || (p != "-" && p / t < 2) || e > 1e-9 || g > 1e-9) ? "  over" : ""
                    printf "%11d %11d %6.2f %9.1f %9.1f %9s %7s %8s%s", a, b, ratio, t, c, p, np, e, flag }')
                printf '%-22s %5s %s\n' "$(basename "$dir")" "$step" "$row"
                [[ "$row" == *over ]] && over=1
            done
        done
    done
    # Start-up: flaresim --version against a design tool's --version (bound
    # 2x), and a whole aperture run (1 degree, the 20 dB cone) without its
    # writers (the cut file, CSV, table and picture: 13,000 numbers
    # formatted) against twice the design tool's start-up plus the kernel.
    cone="$work/cases/coneflare-gain"
    if [ -x "$build/coneflare/coneflare" ] && [ -e "$cone/cone-gain.tor" ]; then
        irTool=$(cd "$cone" && "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$build/coneflare/coneflare" --version 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        irVersion=$(cd "$cone" && "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$sim" --version 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        irRun=$(cd "$cone" && "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$sim" cone-gain.tor --method aperture -o "$work/kernel/run" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        irWriters=$(cd "$cone" && "${clean[@]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            --toggle-collect='horn::sim::cutFileText*' --toggle-collect='horn::sim::csvLine*' --toggle-collect='horn::sim::csvHeading*' \
            --toggle-collect='horn::sim::consoleTable*' --toggle-collect='horn::sim::patternPicture*' \
            --toggle-collect='horn::OutputFile::*' \
            "$sim" cone-gain.tor --method aperture -o "$work/kernel/run" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        irKernel=$(kernelIr 'horn::sim::*ApertureField*' "$kernelExe" "$cone" cone-gain.tor 1 "$work/kernel/m" \
            "$work/kernel/f" 0)
        row=$(awk -v t="$irTool" -v v="$irVersion" -v r="$irRun" -v w="$irWriters" -v k="$irKernel" 'BEGIN {
            flag = (v > 2 * t || r - w > 2 * (t + k)) ? "  over" : ""
            printf "--version %d = %.2fx coneflare --version (%d); aperture run %d, without its writers (%d) %.2fx (coneflare --version + kernel %d)%s",
                v, v / t, t, r, w, (r - w) / (t + k), k, flag }')
        printf '%-10s %s\n' flaresim "$row"
        [[ "$row" == *over ]] && over=1
    fi
fi
# flaresim's memory does not grow with its output: the small conical horn
# of the full-wave tests at 60 frequencies and a 0.1 degree step (a 42 MB
# cut file) beside the same horn at 3 frequencies (the frequencies the
# picture draws, whose samples every run keeps); bound: 1.2x the smaller
# run's peak memory.
if [ -x "$sim" ]; then
    mdir="$work/sim-memory"
    rm -rf "$mdir" && mkdir -p "$mdir"
    for n in 3 60; do
        sed -e "s/number_of_frequencies: *[0-9]*/number_of_frequencies:   $n/" \
            -e 's/end_frequency: *[-+0-9.E]*/end_frequency:  1.10000E+01/' \
            "$root/flaresim/fdtd-small/cone14.tor" >"$mdir/f$n.tor"
    done
    : >"$mdir/console.in"
    read -r _ manyRss _ smallRss < <("${clean[@]}" "$work/runner" 1 "$mdir" "$mdir/console.in" "$mdir/sim.out" \
        "$sim" f60.tor --method aperture --step 0.1 -- "$sim" f3.tor --method aperture --step 0.1)
    row=$(awk -v m="$manyRss" -v s="$smallRss" -v b="$(wc -c <"$mdir/f60-sim.cut")" 'BEGIN {
        flag = (m > 1.2 * s) ? "  over" : ""
        printf "60 frequencies at 0.1 deg (cut file %.1f MB): %d KB, 3 at 0.1 deg: %d KB (%.2fx)%s",
               b / 1e6, m, s, m / s, flag }')
    printf '%-10s %-14s %s\n' flaresim memory "$row"
    [[ "$row" == *over ]] && over=1
    rm -rf "$mdir"
fi
echo "floor of the examples: the same console input, replay file, output and console bytes, nothing else"
echo "(bench/floor.c); of the large cases: the same and as many numbers formatted by std::to_chars"
echo "(bench/floor_numbers.cpp); wall time and peak memory are medians of $runs runs, alternating tool"
echo "and floor (bench/runner.c)."
# Linear growth: the second 250 corrugations cost no more than the first
# 250 and the start of the run.
i250=${instructions[ringflare-nc250]:-}
i500=${instructions[ringflare-nc500]:-}
if [ -n "$i250" ] && [ -n "$i500" ]; then
    growth=$(awk -v a="$i250" -v b="$i500" 'BEGIN { printf "%.3f", b / a }')
    printf 'ringflare 500 corrugations: %s x the instructions of 250 (linear: at most 2)\n' "$growth"
    awk -v g="$growth" 'BEGIN { exit !(g > 2) }' && over=1
fi
# A sweep of 10,000 coneflare designs (gain 15 to 24.9 dB by 0.1, S 0.1
# to 0.298 by 0.002) in-process, against starting coneflare 10,000 times on
# the same answers, each run in its own folder (bench/starts.c); the files
# of both must agree byte for byte.  Goal: at least 10x faster.
sweepExe="$build/flaresweep/flaresweep"
if [ -x "$sweepExe" ] && [ -x "$build/coneflare/coneflare" ]; then
    cc -O2 -o "$work/starts" "$root/bench/starts.c"
    sdir="$work/sweep"
    rm -rf "$sdir" && mkdir -p "$sdir"
    cp "$root/examples/coneflare-gain.rpl" "$sdir/"
    sweepArgs=(coneflare coneflare-gain.rpl --set gain=15:24.9:0.1 --set S=0.1:0.298:0.002)
    elapsed() {  # elapsed COMMAND...: wall time in microseconds
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        echo $(((t1 - t0) / 1000))
    }
    sweepUs=$(cd "$sdir" && elapsed "${clean[@]}" "$sweepExe" "${sweepArgs[@]}" --out threads)
    oneUs=$(cd "$sdir" && elapsed "${clean[@]}" "$sweepExe" "${sweepArgs[@]}" --out one --jobs 1)
    # The same answers as replay files, one folder a run.
    tail -n +2 "$sdir/threads/sweep.csv" | tr -d '\r' | awk -F, -v out="$sdir/starts" '{ print out "/" $2 }' \
        >"$sdir/folders"
    xargs mkdir -p <"$sdir/folders"
    tail -n +2 "$sdir/threads/sweep.csv" | tr -d '\r' | awk -F, -v out="$sdir/starts" \
        -v replay="$sdir/coneflare-gain.rpl" '{
        file = out "/" $2 "/sweep.rpl"; n = 0
        while ((getline line < replay) > 0) {
            ++n
            print (n == 6 ? $3 : n == 7 ? $4 : line) > file
        }
        close(replay); close(file) }'
    printf 'y\nsweep.rpl\n' >"$sdir/console.in"
    startsUs=$("${clean[@]}" "$work/starts" "$sdir/folders" "$sdir/console.in" "$build/coneflare/coneflare")
    same=yes
    while read -r folder; do
        f=$(basename "$folder")
        cmp -s "$sdir/threads/$f/cone-gain.tor" "$folder/cone-gain.tor" &&
            cmp -s "$sdir/one/$f/cone-gain.tor" "$folder/cone-gain.tor" || { same=no; break; }
    done <"$sdir/folders"
    row=$(awk -v s="$sweepUs" -v o="$oneUs" -v p="$startsUs" -v j="$(nproc)" -v same="$same" 'BEGIN {
        flag = (p / s < 10 || same != "yes") ? "  over" : ""
        printf "10000 runs: %.2f s (%d threads, %.1fx), %.2f s (1 thread, %.1fx); 10000 starts %.2f s; files %s%s",
               s / 1e6, j, p / s, o / 1e6, p / o, p / 1e6, same == "yes" ? "identical" : "DIFFER", flag }')
    printf '%-10s %-14s %s\n' flaresweep coneflare "$row"
    [[ "$row" == *over ]] && over=1
    rm -rf "$sdir"
fi
# The mode-matching method (flaresim --method modes) on the corrugated
# example and the large corrugated cases: milliseconds a frequency on one
# core (the fastest of five runs; target 50 at the default mode count), the
# rate of its linear algebra against a complex matrix product of the widest
# section's size by the same kernels in the same run (aim: a third or
# more), the share of time outside the linear algebra, 201 frequencies on 4
# threads (the fastest of three; target 2 s), each time beside the
# processor time it took (per thread for the band: what the wall time
# would be on a quiet machine), the kernels used (the
# processor's AVX-512 or AVX2 product where it has them, else BLAS and
# LAPACK; the last two rows of the example force the AVX2 product and BLAS
# and LAPACK), and the cost from 250 to 500
# corrugations (processor time, the least of three runs each; linear: at
# most 2.2x).  Then the band table: every
# circular example's milliseconds a frequency by mode matching (default
# modes) and by the aperture method, one core, 1 degree steps.  Targets
# missed are marked but do not fail the bench (the bounds above do).
if cmake --build "$build" --target modes_bench -j 4 >/dev/null 2>&1; then
    mb="$build/flaresim/modes_bench"
    printf '%-10s %-22s %5s %8s %7s %8s %8s %8s %9s %8s %s\n' modes case modes "ms/freq" "cpu ms" "GFLOP/s" \
        product outside "201 f (s)" "cpu/4 s" kernels
    modesRow() {  # modesRow DIR TOR N BAND [--blas | --avx2]: one row; the ms a frequency in $perFrequency and $cpuMs
        local out
        out=$(cd "$1" && "$mb" "$2" "$3" ${4:+$4 4} ${5:-}) || { printf '%-10s %-22s failed\n' modes "$2"; return; }
        local rate peer outside band kernels bandCpu
        read -r perFrequency rate peer outside band kernels cpuMs bandCpu <<<"$out"
        local flag
        flag=$(awk -v t="$perFrequency" -v b="$band" -v r="$rate" -v p="$peer" -v n="$3" -v d="$4" -v k="$kernels" 'BEGIN {
            m = ""
            if (n == 90 && k != "blas" && t > 50) m = m "  ms/freq over 50"
            if (d != "" && k != "blas" && b > 2) m = m "  band over 2 s"
            if (r < p / 3) m = m "  rate under a third of the product"
            print m }')
        printf '%-10s %-22s %5s %8s %7s %8s %8s %8s %9s %8s %s%s\n' modes "$2" "$3" "$perFrequency" "$cpuMs" "$rate" \
            "$peer" "$outside" "$( [ -n "$4" ] && echo "$band" || echo -)" "$( [ -n "$4" ] && echo "$bandCpu" || echo -)" \
            "$kernels" "$flag"
    }
    ring="$work/cases/ringflare-grasp"
    if [ -e "$ring/ring-grasp.tor" ]; then
        modesRow "$ring" ring-grasp.tor 90 201
        modesRow "$ring" ring-grasp.tor 40 201
        modesRow "$ring" ring-grasp.tor 90 201 --avx2
        modesRow "$ring" ring-grasp.tor 90 201 --blas
    fi
    if [ -e "$work/cases/ringflare-nc250/ringflare-nc250.tor" ] && [ -e "$work/cases/ringflare-nc500/ringflare-nc500.tor" ]; then
        modesRow "$work/cases/ringflare-nc250" ringflare-nc250.tor 40 ""
        t250=$cpuMs
        modesRow "$work/cases/ringflare-nc500" ringflare-nc500.tor 40 ""
        t500=$cpuMs
        # The ratio from the least of three alternating runs of each: the
        # load can halve the machine's rate for a second or two.
        for _ in 1 2; do
            c=$(cd "$work/cases/ringflare-nc250" && "$mb" ringflare-nc250.tor 40 | cut -d' ' -f7)
            t250=$(awk -v a="$t250" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
            c=$(cd "$work/cases/ringflare-nc500" && "$mb" ringflare-nc500.tor 40 | cut -d' ' -f7)
            t500=$(awk -v a="$t500" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
        done
        awk -v a="$t250" -v b="$t500" 'BEGIN { g = b / a
            printf "modes      500 corrugations: %.2f x the processor time of 250 (linear: at most 2.2)%s\n", g, (g > 2.2 ? "  over" : "") }'
    fi
    printf '%-10s %-22s %14s %14s\n' band example "modes ms/freq" "aperture ms/f"
    for dir in "$work"/cases/coneflare-* "$work"/cases/stepflare-* "$work"/cases/ringflare-grasp \
        "$work"/cases/ribflare-*; do
        for tor in "$dir"/*.tor; do
            [ -e "$tor" ] || continue
            f=$(basename "$tor")
            m=$(cd "$dir" && "$mb" "$f" 2>/dev/null | cut -d' ' -f1) || m="not built"
            a=$(cd "$dir" && "$mb" "$f" --aperture 2>/dev/null | cut -d' ' -f1) || a=failed
            printf '%-10s %-22s %14s %14s\n' band "$f" "${m:-not built}" "$a"
        done
    done
    # The set-up of slices of discs and coaxial annuli (grooves, slant
    # slots: the modes and couplings of every slice, once for all
    # frequencies) in runs of one frequency (modes_bench --one, the fastest
    # of three): the slant-slot case of flaresim's tests at 40 and 90 modes
    # and the walls of thousands of slices the fuzzing kept
    # (fuzz/corpus/modes-slow) at the 8 modes fuzz_flaresim_modes runs them
    # with.  Limit: a second of processor time.
    printf '%-10s %-56s %5s %8s %8s\n' setup case modes ms "cpu ms"
    setupRow() {  # setupRow TOR N
        local out
        out=$(cd "$(dirname "$1")" && "$mb" "$(basename "$1")" "$2" --one) ||
            { printf '%-10s %-56s failed\n' setup "$1"; return; }
        local ms cpu
        read -r ms cpu <<<"$out"
        printf '%-10s %-56s %5s %8s %8s%s\n' setup "${1#"$root"/}" "$2" "$ms" "$cpu" \
            "$(awk -v c="$cpu" 'BEGIN { if (c > 1000) print "  over a second" }')"
    }
    setupRow "$root/flaresim/testdata/modes-slant/horn.tor" 40
    setupRow "$root/flaresim/testdata/modes-slant/horn.tor" 90
    for tor in "$root"/fuzz/corpus/modes-slow/*.tor; do setupRow "$tor" 8; done
fi
# flareopt: an 8-variable optimisation of the corrugated example (four
# control points of the depth curve, the first four slots) for return loss
# over 8.5-12.75 GHz at 11 frequencies, 300 evaluations on 4 threads
# (target: under a minute), evaluations a second, the share of the time
# inside the analysis, and the worst return loss over the band of the
# design and of the best horn by the search's mode count and by the
# default.  A missed target is marked but does not fail the bench.
if cmake --build "$build" --target opt_bench -j 4 >/dev/null 2>&1 && [ -e "$work/cases/ringflare-grasp/ring-grasp.tor" ]; then
    if out=$(cd "$work/cases/ringflare-grasp" && "$build/flareopt/opt_bench" ring-grasp.tor 300 4); then
        read -r n secs rate share d40 d90 b40 b90 <<<"$out"
        printf '%-10s %-14s %s evaluations in %s s (%s a second), %s of it in the analysis; worst RL design %s/%s dB, best %s/%s dB (search/default modes)%s\n' \
            flareopt ringflare "$n" "$secs" "$rate" "$share" "$d40" "$d90" "$b40" "$b90" \
            "$(awk -v s="$secs" 'BEGIN { if (s > 60) print "  over a minute" }')"
    else
        printf '%-10s %-14s failed\n' flareopt ringflare
    fi
fi
# flareopt --gradient: the objective with its gradient for the corrugated
# example's 40 slot depths beside one analysis (11 frequencies, 4
# threads), in analyses; central differences would take 80 (marked when it
# is not cheaper than them, not failed).
if cmake --build "$build" --target gradient_bench -j 4 >/dev/null 2>&1 && [ -e "$work/cases/ringflare-grasp/ring-grasp.tor" ]; then
    if out=$(cd "$work/cases/ringflare-grasp" && "$build/flareopt/gradient_bench" ring-grasp.tor 4); then
        read -r n plain grad ratio further <<<"$out"
        printf '%-10s %-14s %s variables: an analysis %s s, with the gradient %s s (%s analyses; central differences %s)%s\n' \
            gradient ringflare "$n" "$plain" "$grad" "$ratio" "$((2 * n))" \
            "$(awk -v r="$ratio" -v n="$n" 'BEGIN { if (r > 2 * n) print "  not cheaper than differences" }')"
    else
        printf '%-10s %-14s failed\n' gradient ringflare
    fi
fi
if [ "$over" -ne 0 ]; then
    echo "bench: some rows are over their bounds (2x instructions, 1.2x wall time, 1.2x memory, linear growth)" >&2
    exit 1
fi
echo "every row is within its bounds"
