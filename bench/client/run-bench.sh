#!/usr/bin/env bash
# Client benchmarks, side by side in one run with the bench protocol client
# (bench/server/LqBenchClient.cpp) on the same server:
#   1. a 10-page A4 300 dpi colour feeder job, one multipage PDF and one PNG
#      per page: LanternquillClient from its command line (offscreen, start-up
#      and exit included) against lq_bench_client;
#   2. one A4 300 dpi colour JPEG (mode 0): the client against lq_bench_client
#      plus the client's bare start-up and exit, measured alone (and, for
#      where that time goes, a bare Qt window's start-up and exit);
#   3. the client's resident memory while it receives a file of about 100 MB
#      (an A4 600 dpi colour BMP), against the same client receiving a small
#      page;
#   4. a preview from the click to the picture in the window, against
#      scanimage scanning the same area at the same resolution here plus
#      decoding its picture (lq_bench_view);
#   5. the received pages strip: how late the window answers while a 10-page
#      A4 300 dpi PDF's thumbnails are made, and the resident memory with 500
#      pages in it.
# Usage: bench/client/run-bench.sh [build-dir]   (RUNS=7 by default; SECTIONS="4 5"
# runs only those)
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
build=${1:-$top/build}
runs=${RUNS:-7}
sections=" ${SECTIONS:-1 2 3 4 5} "
want() { [[ "$sections" == *" $1 "* ]]; }
server_bin=$build/bin/LanternquillServer
client_bin=$build/bin/LanternquillClient
bench_bin=$build/bin/lq_bench_client
empty_bin=$build/bin/lq_empty_window
view_bin=$build/bin/lq_bench_view
for bin in "$server_bin" "$client_bin" "$bench_bin" "$empty_bin" "$view_bin"; do
  [ -x "$bin" ] || { echo "run-bench: $bin is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/lqclientbench-XXXXXX)
server_pid=""
cleanup() {
  stop_process "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# The server on SANE's test backend; ForceA4 makes every page A4. No eSCL
# listener and no mDNS announcement: only the sessions are measured.
mkdir -p "$work/out"
tcp=$(free_port)
udp=$(free_port)
server_folders "$work" "Port=$tcp" "DiscoveryPort=$udp" ForceA4=1 EsclPort=0 Mdns=0
run_server "$work" "$top/tests/sane" "$server_bin"
server_pid=$started_pid
wait_for_socket "$work/pipe" || { echo "the server did not start"; cat "$work/server.out"; exit 1; }

# The client: empty settings of its own, no display.
client_home "$work/client"
# Wall time in microseconds of one client scan into a fresh folder; fails
# when the client does not end with 0.
client_scan() {
  local dir=$work/out/c s e
  rm -rf "$dir"; mkdir -p "$dir"
  s=$(now_us)
  "${client_env[@]}" "$client_bin" "/srv=127.0.0.1:$tcp" /scanner=test:0 "/path=$dir" "$@" /start=1 /close=1 \
    > /dev/null 2>&1 || { echo "client scan $* failed" >&2; exit 1; }
  e=$(now_us)
  echo $(( e - s ))
}
bench_scan() {
  local dir=$work/out/b s e
  rm -rf "$dir"; mkdir -p "$dir"
  s=$(now_us)
  "$bench_bin" --port "$tcp" --scanner test:0 --resolution 300 --pixel 2 "$@" > /dev/null 2>&1 \
    || { echo "bench client $* failed" >&2; exit 1; }
  e=$(now_us)
  echo $(( e - s ))
}
empty_window() { timed "${client_env[@]}" "$empty_bin"; }
# No server stored, no scanner: the scan stops at once and the window closes.
bare_start() { timed "${client_env[@]}" "$client_bin" /start=1 /close=1; }

if want 1; then
echo "== 1. 10-page feeder job, A4 300 dpi colour ($runs runs each, interleaved; median wall time)"
for kind in pdf png; do
  t_client=(); t_bench=(); t_bare=()
  for _ in $(seq "$runs"); do
    t_bare+=("$(bare_start)")
    if [ "$kind" = pdf ]; then
      t_client+=("$(client_scan /mode=3 /resolution=300 /ext=pdf /adf /onefile=1)")
      t_bench+=("$(bench_scan --mode 3 --format PDF --out "$work/out/b/job.pdf")")
    else
      t_client+=("$(client_scan /mode=3 /resolution=300 /ext=png /adf)")
      t_bench+=("$(bench_scan --mode 2 --format PNG --out "$work/out/b")")
    fi
  done
  ls "$work/out/c" > "$work/files.txt"
  mc=$(median "${t_client[@]}"); mb=$(median "${t_bench[@]}"); ms=$(median "${t_bare[@]}")
  printf '   %s: client %s s (%s files), bench client %s s   client/bench = %s (target <= 1.15)\n' \
    "$kind" "$(secs "$mc")" "$(wc -l < "$work/files.txt")" "$(secs "$mb")" "$(ratio "$mc" "$mb")"
  printf '        the client without its bare start-up and exit (%s s): %s s, %s x the bench client\n' \
    "$(secs "$ms")" "$(secs $(( mc - ms )))" "$(ratio $(( mc - ms )) "$mb")"
done
fi

if want 2; then
echo "== 2. One A4 300 dpi colour page to JPEG (mode 0, $runs runs each)"
t_client=(); t_bench=(); t_bare=(); t_empty=()
for _ in $(seq "$runs"); do
  t_client+=("$(client_scan /mode=3 /resolution=300 /ext=jpg)")
  t_bench+=("$(bench_scan --mode 0 --format JPG --out "$work/out/b/page.jpg")")
  t_bare+=("$(bare_start)")
  t_empty+=("$(empty_window)")
done
mc=$(median "${t_client[@]}"); mb=$(median "${t_bench[@]}"); ms=$(median "${t_bare[@]}"); me=$(median "${t_empty[@]}")
echo "   client:                        $(secs "$mc") s"
echo "   bench client:                  $(secs "$mb") s"
echo "   client start-up and exit:      $(secs "$ms") s   (a bare Qt window: $(secs "$me") s)"
echo "   client / (bench + start-up) = $(ratio "$mc" $(( mb + ms ))) (target <= 1.15)"
fi

if want 3; then
echo "== 3. Client memory while it receives a file of about 100 MB"
# Runs one client scan and samples, every millisecond, its VmRSS and the bytes
# that have reached the output folder (blocks written, not the announced size
# the file is set to at once). Prints the RSS when the first bytes arrived, the
# peak RSS while they arrived, and the bytes received.
memory_run() {
  local dir=$work/out/m
  rm -rf "$dir"; mkdir -p "$dir"
  $py - "$dir" "${client_env[@]:1}" -- "$client_bin" "/srv=127.0.0.1:$tcp" /scanner=test:0 "/path=$dir" "$@" \
    /start=1 /close=1 <<'PY'
import os, subprocess, sys, time
folder = sys.argv[1]
split = sys.argv.index("--")
env = dict(os.environ)
env.update(kv.split("=", 1) for kv in sys.argv[2:split])
client = subprocess.Popen(sys.argv[split + 1:], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def rss():
    try:
        with open("/proc/%d/status" % client.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
def written():
    return sum(os.stat(os.path.join(folder, n)).st_blocks * 512 for n in os.listdir(folder))
before = peak = 0
while client.poll() is None:
    r, w = rss(), written()
    if w == 0:
        before = max(before, r)
    else:
        peak = max(peak, r)
    time.sleep(0.001)
size = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
print(before, peak, size, client.returncode)
PY
}
read -r before peak bytes rc < <(memory_run /mode=3 /resolution=600 /ext=bmp)
[ "$rc" = 0 ] || { echo "the 600 dpi scan failed"; exit 1; }
echo "   file: $bytes bytes (A4 600 dpi colour BMP)"
echo "   client RSS when the first bytes arrived: $before kB; peak while they arrived: $peak kB"
echo "   growth: $(( peak - before )) kB (target < 10240 kB)"
fi

if want 4; then
echo "== 4. A preview, click to picture ($runs runs each, interleaved; median)"
"${client_env[@]}" SANE_CONFIG_DIR="$top/tests/sane" "$view_bin" preview "127.0.0.1:$tcp" test:0 "$runs"
fi

if want 5; then
echo "== 5. The received pages strip"
strip_dir=$work/out/strip
mkdir -p "$strip_dir"
"${client_env[@]}" "$client_bin" "/srv=127.0.0.1:$tcp" /scanner=test:0 "/path=$strip_dir" /adf /onefile=1 /ext=pdf \
  /mode=3 /resolution=300 /start=1 /close=1 > /dev/null 2>&1 || { echo "the PDF for the strip failed"; exit 1; }
pdf=$(ls "$strip_dir"/*.PDF)
echo "   one 10-page A4 300 dpi colour PDF ($(stat -c %s "$pdf") bytes):"
"${client_env[@]}" "$view_bin" strip "$pdf" 1
echo "   the same PDF arriving 50 times (500 pages):"
"${client_env[@]}" "$view_bin" strip "$pdf" 50
fi
