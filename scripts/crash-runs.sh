#!/usr/bin/env bash
# Loads and refunds killed with SIGKILL at random moments, then settled the way
# a clerk's start-up settles them (the card read back from the simulator), and
# checked: the database sound, no operation lost or recorded twice, every
# operation's receipt saved or listed as missing.
#
#   scripts/crash-runs.sh [N] [BUILD]     N runs (1000), BUILD folder (./build)
#
# A run kills the driver a random delay after a moment it announces: its
# start, the card write ("step STEP_WRITE"), the port closed after the check
# read ("step"), or the beginning of a database commit ("commit"). The last
# line the driver printed tells where the kill fell: inside the card write
# when it is "step STEP_WRITE", inside a commit when it is "commit" (begun,
# not yet in the log). Exit code 1 on any violation.
set -u
runs=${1:-1000}
build=$(cd "${2:-$(dirname "$0")/../build}" && pwd)
driver=$build/tests/orvexa-load-driver
checker=$build/tests/orvexa-crash-check
sim=$build/bin/orvexa-loader-sim
for p in "$driver" "$checker" "$sim"; do
  [[ -x $p ]] || { echo "crash-runs: $p is not built" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen

site=$(mktemp -d /tmp/orvexa-crash.XXXXXX)
start_credit=250
simpid=
cleanup() {
  [[ -n $simpid ]] && { echo quit >&7; wait "$simpid" 2>/dev/null; }
  exec 7>&- 2>/dev/null
  rm -rf "$site"
}
trap cleanup EXIT

"$checker" setup "$site" "$start_credit" >/dev/null || { echo "crash-runs: set-up failed" >&2; exit 2; }
mkfifo "$site/sim.in"
"$sim" --dir "$site" --port 1 --state "$site/card.state" <"$site/sim.in" >"$site/sim.log" 2>&1 &
simpid=$!
exec 7>"$site/sim.in"
for _ in $(seq 100); do [[ -e $site/ports/com1 ]] && break; sleep 0.05; done
[[ -e $site/ports/com1 ]] || { echo "crash-runs: the simulator did not start" >&2; exit 2; }

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }

# LINE|NTH|MAX_DELAY_US: kill up to MAX_DELAY_US after the NTH line LINE (the
# start when LINE is empty). The first commit stores the pending entry before
# the write, the second records the operation; the card write waits 6 s for
# the device before its check read.
moments=("|1|3500000" "step STEP_WRITE|1|6000000" "step STEP_WRITE|1|20000"
  "commit|1|0" "commit|2|0" "commit|2|3000" "step|1|50000")
killed=0 in_write=0 in_commit=0 finished=0 settled=0 remade=0 violations=0 rows=0 missing=""

for ((run = 1; run <= runs; run++)); do
  if ((RANDOM % 4 == 0)); then args=(--refund); else args=(--load $((1 + RANDOM % 50))); fi
  IFS='|' read -r moment nth maxdelay <<<"${moments[RANDOM % ${#moments[@]}]}"
  delay=$((maxdelay > 0 ? (RANDOM * 32768 + RANDOM) % maxdelay : 0))

  coproc DRV { exec "$driver" --dir "$site" --meter 123 "${args[@]}" 2>/dev/null; }
  pid=$DRV_PID
  exec {out}<&"${DRV[0]}"
  last="" armed=0 ended=0 deadline=0
  if [[ -z $moment ]]; then armed=1 deadline=$(($(now_us) + delay)); fi
  while :; do
    if ((armed)); then
      left=$((deadline - $(now_us)))
      ((left <= 0)) && break
      wait_s=$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))
    else
      wait_s=60
    fi
    if IFS= read -r -t "$wait_s" -u "$out" line; then
      last=$line
      if ((!armed)) && [[ $line == "$moment" ]] && ((--nth == 0)); then
        ((delay == 0)) && break
        armed=1 deadline=$(($(now_us) + delay))
      fi
    elif (($? > 128)); then
      ((armed)) && break
      ended=1; break  # the moment never came within a minute
    else
      ended=1; break  # the driver ended before the kill
    fi
  done
  if ((!ended)); then
    kill -KILL "$pid" 2>/dev/null
    # What it printed before it died tells where the kill fell.
    while IFS= read -r -u "$out" line; do last=$line; done
  fi
  wait "$pid" 2>/dev/null
  status=$?
  exec {out}<&-
  if ((status == 137)); then
    ((killed++))
    [[ $last == "step STEP_WRITE" ]] && ((in_write++))
    [[ $last == "commit" ]] && ((in_commit++))
  else
    ((finished++))
  fi

  # The next start: every pending entry settled by the card.
  settle=$(timeout 120 "$driver" --dir "$site" --meter 123 --settle 2>/dev/null)
  n=$(grep -c '^settled ' <<<"$settle")
  settled=$((settled + n))
  n=$(sed -n 's/^receipts remade \([0-9]*\).*/\1/p' <<<"$settle")
  remade=$((remade + ${n:-0}))

  report=$("$checker" check "$site" "$start_credit" "$rows")
  if (($? != 0)); then
    ((violations++))
    echo "run $run (${args[*]}, killed after \"$last\"):"
    grep '^violation' <<<"$report"
  fi
  rows=$(sed -n 's/^rows=\([0-9]*\).*/\1/p' <<<"$report")
  missing=$(sed -n 's/.* missing=\(.*\)$/\1/p' <<<"$report")
done

echo "runs: $runs"
echo "killed: $killed (ended before the kill: $finished)"
echo "kills inside a card write: $in_write"
echo "kills inside a database commit: $in_commit"
echo "pending entries settled: $settled"
echo "receipts the killed runs never saved, made at the next start: $remade"
echo "operations recorded: $rows"
echo "receipts missing: ${missing:-none}"
echo "violations: $violations"
((violations == 0))
