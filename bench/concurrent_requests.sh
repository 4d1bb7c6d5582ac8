#!/usr/bin/env bash
# Several programs recording requests at once on one demo database file: each runs
# `zavra request add` COUNT times in a loop; afterwards every request must be stored once, with
# distinct numbers, and no program may have reported an error.
#
#   bench/concurrent_requests.sh [PROGRAMS=4] [COUNT=500]
#
# Environment: BIN (default build/bin), MATERIAL and WAREHOUSE (default 33 and 12, a stock material
# of the demo database and its warehouse; the demo uses write-off, so the warehouse is needed).
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAMS=${1:-4}
COUNT=${2:-500}
BIN=${BIN:-build/bin}
MATERIAL=${MATERIAL:-33}
WAREHOUSE=${WAREHOUSE:-12}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/demo.db"
"$BIN/zavra-db" init "$db" --demo >/dev/null
before=$("$BIN/zavra" request list --db "$db" --user zavra --csv | tail -n +2 | wc -l)

start=$(date +%s.%N)
for p in $(seq "$PROGRAMS"); do
    (
        for _ in $(seq "$COUNT"); do
            "$BIN/zavra" request add --db "$db" --user zavra --material "$MATERIAL" --warehouse "$WAREHOUSE" \
                --quantity 1 --yes >>"$work/out.$p" 2>>"$work/err.$p" || echo "exit $?" >>"$work/err.$p"
        done
    ) &
done
wait
end=$(date +%s.%N)

after=$("$BIN/zavra" request list --db "$db" --user zavra --csv | tail -n +2 | wc -l)
printed=$(cat "$work"/out.* | wc -l)
distinct=$(cat "$work"/out.* | sort -u | wc -l)
errors=$(cat "$work"/err.* 2>/dev/null | wc -l)
total=$((PROGRAMS * COUNT))
awk -v p="$PROGRAMS" -v c="$COUNT" -v s="$start" -v e="$end" -v t="$total" 'BEGIN {
    w = e - s; printf "%d programs x %d requests: %.1f s wall, %.1f requests/s, %.1f ms per request per program\n",
    p, c, w, t / w, w * 1000 / c }'
echo "stored: $((after - before)) of $total; numbers printed: $printed, distinct: $distinct; error lines: $errors"
if [ "$errors" -ne 0 ]; then
    sort "$work"/err.* | uniq -c | sort -rn | head -5
fi
[ "$((after - before))" -eq "$total" ] && [ "$distinct" -eq "$total" ] && [ "$errors" -eq 0 ]
