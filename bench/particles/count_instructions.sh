#!/bin/sh
# count_instructions.sh: instructions per frame of the particle scene, ours (a row
# of bench_particles) or the peer's, counted by callgrind per thread.
#
#   count_instructions.sh quads|batched BENCH_PARTICLES
#   count_instructions.sh peer
#
# Each scene runs twice, LONG and SHORT frames (120 and 100 unless set in the
# environment); what the longer run counts beyond the shorter one is LONG - SHORT
# frames with the set-up and the start-up left out, and is divided by their number.
# Printed: the main thread (update, visit and the driver's vertex work, which Mesa
# llvmpipe does on the calling thread), the busiest other thread (a rasteriser)
# and all others together. Under valgrind threads run one at a time, so which
# rasteriser gets which tiles is arbitrary: the busiest one's figure varies more
# between runs than the sum. Both scenes run with the same Mesa environment
# (LP_NUM_THREADS, 8 unless set).
set -eu

row=$1
long=${LONG:-120}
short=${SHORT:-100}
peer_dir=$(cd "$(dirname "$0")/../render/peer" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
export LP_NUM_THREADS=${LP_NUM_THREADS:-8}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$out}

# count FRAMES: one callgrind run, a file per thread under $out/FRAMES.
count() {
    frames=$1
    if [ "$row" = peer ]; then
        set -- love "$peer_dir" particles "$frames"
    else
        set -- "$BENCH" --frames "$frames" --row "$row"
    fi
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out/$frames.%p" "$@" \
        >"$out/$frames.log" 2>&1
}

[ "$row" = peer ] || BENCH=$2
count "$long"
count "$short"

# Thread number and instructions of each file of a run.
threads() {
    for f in "$out/$1".*-*; do
        printf '%s %s\n' "${f##*-}" "$(sed -n 's/^summary: //p' "$f")"
    done | sort
}
threads "$long" >"$out/long.txt"
threads "$short" >"$out/short.txt"
join "$out/long.txt" "$out/short.txt" | awk -v n=$((long - short)) -v row="$row" '
    { d = ($2 - $3) / n }
    $1 == "01" { main = d; next }
    { others += d; if (d > busiest) busiest = d }
    END {
        printf "%-8s per frame: main %.1fM  busiest other thread %.1fM  other threads together %.1fM\n",
               row, main / 1e6, busiest / 1e6, others / 1e6
    }'
