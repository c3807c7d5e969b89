#!/bin/bash
# Instructions per frame of the 500-widget screens, counted by callgrind, for this
# build's bench_gui_screen and a baseline's, side by side: the firm figure on a
# loaded machine, where times wander. A run of 20 frames is taken from one of 120,
# so set-up and shader compilation drop out. Per frame: the main thread, the
# rasteriser threads together, and the busiest of them (the frame waits for the
# longer of the main thread and that one), and the draw calls of a frame.
# The rasteriser takes a thread per core; LP_NUM_THREADS=2 in the environment
# counts a two-core machine's frame.
# Usage: gui_screen_counts.sh OURS_BINARY BASELINE_BINARY [SCREEN...]
set -euo pipefail
ours=$1
base=$2
shift 2
screens=("$@")
[ ${#screens[@]} -eq 0 ] && screens=(panels mixed)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# Prints "main raster busiest" instruction totals of one run.
counts() {
    local out=$work/cg.$RANDOM
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out" "$@" >/dev/null 2>&1
    local main=0 raster=0 busiest=0
    for f in "$out"-*; do
        local n
        n=$(awk '/^summary:/{print $2}' "$f")
        case "$f" in
            *-01) main=$n ;;
            *) raster=$((raster + n)); [ "$n" -gt "$busiest" ] && busiest=$n ;;
        esac
    done
    rm -f "$out"-*
    echo "$main $raster $busiest"
}

printf '%-8s %-9s %12s %12s %12s %12s %8s\n' screen build main_M/fr raster_M/fr busiest_M/fr critical_M/fr draws/fr
for screen in "${screens[@]}"; do
    for build in ours baseline; do
        bin=$ours
        [ $build = baseline ] && bin=$base
        read -r m1 r1 b1 < <(counts "$bin" --frames "$screen" 20)
        read -r m2 r2 b2 < <(counts "$bin" --frames "$screen" 120)
        draws=$("$bin" --frames "$screen" 3 2>/dev/null | awk '/^screen /{print $7}')
        awk -v s="$screen" -v b="$build" -v m="$((m2 - m1))" -v r="$((r2 - r1))" -v x="$((b2 - b1))" \
            -v d="${draws:-?}" 'BEGIN { c = m > x ? m : x
                printf "%-8s %-9s %12.2f %12.2f %12.2f %12.2f %8s\n", s, b, m / 100e6, r / 100e6, x / 100e6,
                       c / 100e6, d }'
    done
done
