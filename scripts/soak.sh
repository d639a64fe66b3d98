#!/usr/bin/env bash
# Soak run: the program polls a simulated terminal that injects faults for
# MINUTES minutes on the offscreen platform, with two block windows open, while the command-line tool (when
# built) reads status and saves archives against the same terminal in a loop.
# Checks: the program neither crashes nor reports a sanitizer error, its
# resident memory grows by less than the limit between the end of the warm-up
# and the end, every archive the tool saves loads and matches the terminal,
# and once the faults stop the program is answered again within 3 s.
#
#   scripts/soak.sh MINUTES
#
# Environment:
#   LARGON_BUILD         build folder with the binaries (default build-asan)
#   SOAK_WARMUP_SECONDS  warm-up before the first memory sample (default: half
#                        the run, at most 300 s)
#   SOAK_RSS_LIMIT_KB    allowed growth after the warm-up (default 5120); a long run's
#                        memory figure wants a Release build: under AddressSanitizer the
#                        allocator's own bookkeeping grows some 0.2 MB a minute
#   SOAK_HOSTILE_SEED    seed of the hostile answers (default: from the clock; printed)
#   SOAK_KEEP            keep the temporary folder (its path is printed)
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "usage: scripts/soak.sh MINUTES" >&2
  exit 2
fi
build="${LARGON_BUILD:-build-asan}"
program="$build/src/largon"
sim="$build/tools/simulator/largon-sim"
cli="$build/tools/cli/largon-cli"
for f in "$program" "$sim"; do
  [ -x "$f" ] || { echo "soak: $f is not built" >&2; exit 2; }
done

duration=$((minutes * 60))
warmup="${SOAK_WARMUP_SECONDS:-$((duration / 2 < 300 ? duration / 2 : 300))}"
rss_limit_kb="${SOAK_RSS_LIMIT_KB:-5120}"
seed="${SOAK_HOSTILE_SEED:-$(date +%s)}"

# Sanitizer builds: report and stop on the first error; a small quarantine so
# that freed memory held back for use-after-free checks does not look like growth.
export ASAN_OPTIONS="${SOAK_ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:quarantine_size_mb=16:malloc_context_size=8}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

work="$(mktemp -d /tmp/largon-soak.XXXXXX)"
sim_pid=""
program_pid=""
sampler_pid=""
cli_sim_pid=""
# Stops a process (SIGTERM) and waits up to 20 s for it to end; the simulators
# are not this shell's children (started in a command substitution), so it
# polls rather than waits.
stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$sampler_pid"
  stop_pid "$program_pid"
  stop_pid "$sim_pid"
  stop_pid "$cli_sim_pid"
  if [ -n "${SOAK_KEEP:-}" ]; then echo "soak: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

failures=()
fail() {
  echo "soak: FAIL: $*" >&2
  failures+=("$*")
}

# A sanitizer report, a crash or an assertion in a log.
bad_log() {
  grep -E -m5 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer|Segmentation fault|Assertion .* failed|ASSERT failure|terminate called' "$1"
}

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# About 5 % of the requests meet a fault: 1.7 % silence, 1.25 % wrong checksum,
# 0.7 % oversize, 2 % hostile answers; every answer arrives in pieces after
# two stray bytes. The program's connection is dropped every 1500 requests
# (about every 45 s; it connects again by itself), the tool's after 1000 (a
# save late in a long run, when the journal has grown).
# Hostile answers go to the program's line only: a frame with a right
# checksum and a plausible length (a routing page cut short) cannot be told
# from the terminal's own, so the archives the tool saves are compared with
# the terminal over a line whose faults the protocol can detect.
sim_faults=(--silence-every 60 --bad-crc-every 80 --oversize-every 150 --stray 2 --chunk 24
            --journal 200 --event-period 2000)
hostile=(--hostile "$seed" --hostile-rate 2)

# The simulator on a free port of 27300-27399 (a few tries: another run may hold one).
start_sim() { # name port extra-options...
  local name="$1" port="$2"
  shift 2
  "$sim" --tcp "127.0.0.1:$port" "${sim_faults[@]}" "$@" >"$work/$name.out" 2>"$work/$name.log" &
  local pid=$!
  for _ in $(seq 1 100); do
    if grep -q "serving on TCP" "$work/$name.log"; then
      echo "$pid"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  return 1
}
port=""
for _ in $(seq 1 20); do
  try=$((27300 + RANDOM % 100))
  if sim_pid="$(start_sim sim "$try" "${hostile[@]}" --drop-after 1500)"; then
    port="$try"
    break
  fi
  sim_pid=""
done
[ -n "$port" ] || { echo "soak: no free port in 27300-27399 for the simulator" >&2; cat "$work/sim.log" >&2; exit 1; }
echo "soak: $minutes min, simulator on 127.0.0.1:$port (hostile seed $seed), warm-up ${warmup} s, binaries in $build"

mkdir -p "$work/home" "$work/cli-home" "$work/archives"
# Two windows that poll their blocks while shown: the indication panel and the
# receiver's histograms.
"$program" --tcp "127.0.0.1:$port" --home "$work/home" --open aViewIndik,aViewPaPrm \
  >"$work/program.out" 2>"$work/program.log" &
program_pid=$!

# The command-line tool, when built, against a second simulator that also drops
# its connections; it must never crash and every archive must load.
cli_runs=0 cli_failed=0 archives=0 mismatches=0
cli_port=""
if [ -x "$cli" ]; then
  for _ in $(seq 1 20); do
    try=$((27300 + RANDOM % 100))
    [ "$try" = "$port" ] && continue
    if cli_sim_pid="$(start_sim cli-sim "$try" --drop-after 1000)"; then
      cli_port="$try"
      break
    fi
    cli_sim_pid=""
  done
  [ -n "$cli_port" ] || fail "no free port for the tool's simulator"
else
  echo "soak: $cli is not built: the command-line part is skipped"
fi

run_cli() { # log-name args...
  local name="$1" rc=0
  shift
  cli_runs=$((cli_runs + 1))
  timeout 300 "$cli" --tcp "127.0.0.1:$cli_port" --home "$work/cli-home" --quiet "$@" \
    >"$work/cli.out" 2>"$work/cli.err" || rc=$?
  cat "$work/cli.err" >>"$work/cli.log"
  if [ "$rc" -ge 124 ] || bad_log "$work/cli.err" >/dev/null; then
    fail "largon-cli $name ended with $rc"
    tail -20 "$work/cli.err" >&2
  elif [ "$rc" -ne 0 ]; then
    cli_failed=$((cli_failed + 1)) # a transfer given up on under faults
  fi
  return "$rc"
}

start=$(date +%s)
# The program's resident memory every 10 s from the end of the warm-up.
(
  sleep "$warmup"
  while kill -0 "$program_pid" 2>/dev/null; do
    rss_kb "$program_pid" >>"$work/rss.txt"
    sleep 10
  done
) &
sampler_pid=$!
while :; do
  now=$(date +%s)
  [ $((now - start)) -ge "$duration" ] && break
  if ! kill -0 "$program_pid" 2>/dev/null; then
    fail "the program ended during the run"
    break
  fi
  if [ -n "$cli_port" ]; then
    run_cli status status || true
    if run_cli save-all save-all --out "$work/archives" --serial SOAK; then
      archive="$(tail -1 "$work/cli.out")"
      if [ -f "$archive" ]; then
        archives=$((archives + 1))
        run_cli show show "$archive" >/dev/null || fail "archive $archive does not load"
        rc=0
        run_cli diff diff "$archive" terminal || rc=$?
        if [ "$rc" -eq 4 ]; then
          mismatches=$((mismatches + 1))
          cat "$work/cli.out" >&2
          fail "archive $archive differs from the terminal"
        fi
        rm -f "$archive"
      else
        fail "save-all printed no archive path"
      fi
    fi
  else
    sleep 5
  fi
done

stop_pid "$sampler_pid"
sampler_pid=""

# The faults stop (SIGUSR1): the program's next request must be answered
# within 3 s, so its link is back; the tool's next run must go through.
link_back_ms=""
if kill -0 "$program_pid" 2>/dev/null && kill -USR1 "$sim_pid" 2>/dev/null; then
  for _ in $(seq 1 50); do
    link_back_ms="$(sed -n 's/.*first answer after the faults stopped: \([0-9]*\) ms.*/\1/p' "$work/sim.log" | tail -1)"
    [ -n "$link_back_ms" ] && break
    sleep 0.1
  done
  if [ -z "$link_back_ms" ]; then
    fail "no request of the program was answered within 5 s after the faults stopped"
  else
    echo "soak: faults stopped: the program's next request answered after ${link_back_ms} ms"
    [ "$link_back_ms" -le 3000 ] || fail "the link came back only after ${link_back_ms} ms"
  fi
fi
if [ -n "$cli_port" ] && kill -USR1 "$cli_sim_pid" 2>/dev/null; then
  if run_cli status-after-faults status; then
    echo "soak: faults stopped: largon-cli status went through at once"
  else
    fail "largon-cli status failed after the faults stopped"
  fi
fi

rss_warm="$(head -1 "$work/rss.txt" 2>/dev/null || true)"
rss_end=""
if kill -0 "$program_pid" 2>/dev/null; then
  rss_end=$(rss_kb "$program_pid")
  stop_pid "$program_pid"
fi
program_pid=""
stop_pid "$sim_pid"
stop_pid "$cli_sim_pid"
sim_pid="" cli_sim_pid=""

if bad_log "$work/program.log"; then
  fail "the program reported an error on stderr"
  tail -60 "$work/program.log" >&2
fi
for log in "$work/sim.log" "$work/cli-sim.log"; do
  [ -f "$log" ] && bad_log "$log" && fail "the simulator reported an error ($log)"
done

# Each dropped connection: the program back within 3 s.
backs="$(sed -n 's/.*client back \([0-9]*\) ms after the dropped connection.*/\1/p' "$work/sim.log")"
if [ -n "$backs" ]; then
  slowest="$(echo "$backs" | sort -n | tail -1)"
  echo "soak: dropped connections: $(echo "$backs" | wc -l), the program back after $(echo "$backs" | sort -n | head -1)…${slowest} ms"
  [ "$slowest" -le 3000 ] || fail "the program connected again only after ${slowest} ms"
fi
served="$(grep -o 'served .*' "$work/sim.log" | tail -1 || true)"
requests="$(echo "$served" | sed -n 's/^served \([0-9]*\) requests.*/\1/p')"
echo "soak: simulator: ${served:-no summary}"
[ -f "$work/cli-sim.log" ] && echo "soak: tool's simulator: $(grep -o 'served .*' "$work/cli-sim.log" | tail -1)"
# The program must have kept polling: at least one request every two seconds on average.
if [ -z "$requests" ] || [ "$requests" -lt $((duration / 2)) ]; then
  fail "the program sent only ${requests:-no} requests in $duration s"
fi
if [ -n "$rss_warm" ] && [ -n "$rss_end" ]; then
  growth=$((rss_end - rss_warm))
  echo "soak: program resident memory: ${rss_warm} kB after warm-up, ${rss_end} kB at the end, growth ${growth} kB (limit ${rss_limit_kb} kB); samples: $(tr '\n' ' ' <"$work/rss.txt")"
  [ "$growth" -lt "$rss_limit_kb" ] || fail "resident memory grew by ${growth} kB"
else
  fail "no memory samples (warm-up ${warmup} s, run ${duration} s)"
fi
[ -x "$cli" ] && echo "soak: largon-cli: $cli_runs runs, $cli_failed gave up under faults, $archives archives saved and checked, $mismatches differing from the terminal"

if [ "${#failures[@]}" -gt 0 ]; then
  echo "soak: FAILED (${#failures[@]}): ${failures[*]}" >&2
  SOAK_KEEP=1
  exit 1
fi
echo "soak: passed"
