#!/usr/bin/env bash
# Whole runs of every tool against the floor: for each example replay file
# (examples/<tool>-<case>.rpl) and the two large cases in this folder, one
# run's instruction count under callgrind, its median wall time and its
# median peak memory over repeated runs, each next to the floor program,
# which reads the same console input and replay file, writes a file of the
# same size and prints as many console bytes, and does nothing else.
#
#   bench/run.sh            builds into build-bench/ and prints the table
#
# HORN_BENCH_RUNS sets the number of timed runs (default 51).  The exit
# status is 1 when a row is over its bounds (2x the floor's instructions,
# 1.2x its wall time, 1.2x its peak memory) or a run fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=${HORN_BENCH_RUNS:-51}
work="$build/bench"

command -v valgrind >/dev/null || { echo "bench: valgrind is needed" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHORN_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
mkdir -p "$work"
cc -O2 -o "$work/floor" "$root/bench/floor.c"
cc -O2 -o "$work/runner" "$root/bench/runner.c"

# The cases: "tool case replay-file extra-input-files...".
cases=()
for replay in "$root"/examples/*-*.rpl; do
    [ -e "$replay" ] || continue
    name=$(basename "$replay" .rpl)
    extras=$(find "$root/examples" -maxdepth 1 -name "$name.*" ! -name "$name.rpl" | sort | tr '\n' ' ')
    cases+=("${name%%-*} ${name#*-} $replay $extras")
done
# The large cases: 500 corrugations with their depths from a list file
# (a taper from a half to a quarter wavelength), and 100 axial corrugations.
awk 'BEGIN { for (i = 0; i < 500; ++i) printf "%.4f\n", 15 - 7.5 * i / 499 }' >"$work/ringflare-nc500.dep"
cases+=("ringflare nc500 $root/bench/ringflare-nc500.rpl $work/ringflare-nc500.dep")
cases+=("ribflare n100 $root/bench/ribflare-n100.rpl")

callgrind() {  # callgrind DIR PROGRAM ARGS...: instructions of one run
    local dir=$1; shift
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=callgrind.log \
        "$@" <console.in >/dev/null 2>/dev/null) || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/callgrind.log"
}

printf '%-10s %-14s %12s %7s %10s %12s\n' tool case instructions floor× "wall floor×" "memory (KB)"
over=0
for entry in "${cases[@]}"; do
    read -r tool name replay extras <<<"$entry"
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
    for f in "$dir"/*; do
        base=$(basename "$f")
        case "$base" in console.out|stderr) continue ;; esac
        grep -qxF "$base" <<<"$inputs" && continue
        fileBytes=$((fileBytes + $(wc -c <"$f")))
    done
    toolIr=$(callgrind "$dir" "$exe")
    floorIr=$(callgrind "$dir" "$work/floor" "$fileBytes" "$consoleBytes")
    read -r toolWall toolRss floorWall floorRss < <("$work/runner" "$runs" "$dir" "$dir/console.in" \
        "$dir/timed.out" "$exe" -- "$work/floor" "$fileBytes" "$consoleBytes")
    row=$(awk -v ti="$toolIr" -v fi="$floorIr" -v tw="$toolWall" -v fw="$floorWall" \
              -v tr="$toolRss" -v fr="$floorRss" 'BEGIN {
        ir = ti / fi; w = tw / fw; m = tr / fr
        flag = (ir > 2 || w > 1.2 || m > 1.2) ? "  over" : ""
        printf "%12d %7.2f %10.2f %6d %5.2f%s", ti, ir, w, tr, m, flag }')
    printf '%-10s %-14s %s\n' "$tool" "$name" "$row"
    [[ "$row" == *over ]] && over=1
done
echo "floor: the same console input, replay file, output and console bytes, nothing else (bench/floor.c);"
echo "wall time and peak memory are medians of $runs runs, alternating tool and floor (bench/runner.c)."
if [ "$over" -ne 0 ]; then
    echo "bench: some rows are over their bounds (2x instructions, 1.2x wall time, 1.2x memory)" >&2
    exit 1
fi
echo "every row is within its bounds"
