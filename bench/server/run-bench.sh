#!/usr/bin/env bash
# Server benchmarks, side by side with SANE's own tools in one run:
#   1. one A4 300 dpi colour page to JPEG: the server (standard mode 0, over
#      loopback) against scanimage locally and scanimage through saned;
#   2. a 10-page feeder job to PNG (mode 2) against scanimage --batch;
#   3. 1,000 scanner-list sessions: the server's RSS and open descriptors
#      before and after; the server's peak RSS during a 600 dpi A4 colour scan;
#   4. twenty A4 300 dpi colour pages on a fresh server (twenty mode-0 JPG
#      jobs, then two mode-2 PNG feeder jobs of ten): its RSS after them and
#      its peak (VmHWM) against one raw page.
# Usage: bench/server/run-bench.sh [build-dir]   (RUNS=7 by default)
# saned's net backend only knows the standard port, so saned listens on
# 127.0.0.1:6566, which must be free.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
build=${1:-$top/build-server}
runs=${RUNS:-7}
server_bin=$build/bin/LanternquillServer
client_bin=$build/bin/lq_bench_client
work=$(mktemp -d /tmp/lqbench-XXXXXX)
server_pid=""
fresh_pid=""
saned_pid=""
cleanup() {
  stop_process "$server_pid"
  stop_process "$fresh_pid"
  stop_process "$saned_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# SANE configurations: local test backend, saned's own, and a net client.
sane_folders "$work"
mkdir -p "$work/out"

# Starts a server whose folders are under $1, on TCP port $2; sets started_pid.
# ForceA4: the test device's area is 297 x 297 mm; jobs ask for A4.
start_server() {
  server_folders "$1" "Port=$2" "DiscoveryPort=$(free_port)" ForceA4=1 EsclPort=0
  run_server "$1" "$work/sane-local" "$server_bin"
  wait_for_socket "$1/pipe" || { echo "the server did not start"; cat "$1/server.out"; exit 1; }
}
tcp=$(free_port)
start_server "$work" "$tcp"
server_pid=$started_pid

start_saned "$work/sane-saned"

a4=(-l 0 -t 0 -x 210 -y 297)

echo "== 1. A4 300 dpi colour page to JPEG ($runs runs each, interleaved; median wall time)"
t_server=(); t_local=(); t_saned=()
for _ in $(seq "$runs"); do
  t_server+=("$(timed "$client_bin" --port "$tcp" --mode 0 --format JPG --resolution 300 --pixel 2 \
                 --out "$work/out/server.jpg")")
  t_local+=("$(timed local_scan --mode Color --resolution 300 "${a4[@]}" --format=jpeg -o "$work/out/local.jpg")")
  [ -n "$saned_pid" ] && t_saned+=("$(timed net_scan --mode Color --resolution 300 "${a4[@]}" --format=jpeg \
                                         -o "$work/out/saned.jpg")")
done
ms=$(median "${t_server[@]}"); ml=$(median "${t_local[@]}")
image_modes "$work/out/server.jpg" "$work/out/local.jpg"
echo "   server (client writes the file):  $(secs "$ms") s"
echo "   scanimage locally:                $(secs "$ml") s   server/local = $(ratio "$ms" "$ml") (target <= 1.25)"
if [ -n "$saned_pid" ]; then
  mn=$(median "${t_saned[@]}")
  echo "   scanimage through saned:          $(secs "$mn") s   server/saned = $(ratio "$ms" "$mn") (target <= 0.80)"
fi

echo "== 2. 10-page feeder job, A4 300 dpi colour PNG ($runs runs each)"
f_server=(); f_local=()
for _ in $(seq "$runs"); do
  rm -f "$work/out"/page-* "$work/out"/batch-*
  f_server+=("$(timed "$client_bin" --port "$tcp" --mode 2 --format PNG --resolution 300 --pixel 2 --out "$work/out")")
  f_local+=("$(timed local_scan --mode Color --resolution 300 "${a4[@]}" --source "Automatic Document Feeder" \
                 --format=png --batch="$work/out/batch-%d.png")")
done
pages_server=$(ls "$work/out"/page-* | wc -l)
pages_local=$(ls "$work/out"/batch-* | wc -l)
fs=$(median "${f_server[@]}"); fl=$(median "${f_local[@]}")
echo "   pages: server $pages_server, scanimage $pages_local"
echo "   server:                 $(secs "$fs") s"
echo "   scanimage --batch:      $(secs "$fl") s   server/local = $(ratio "$fs" "$fl") (target <= 1.25)"

echo "== 3. Memory and descriptors"
rss() { proc_kb "$server_pid" VmRSS; }
fds() { ls "/proc/$server_pid/fd" | wc -l; }
"$client_bin" --port "$tcp" --list 50 > /dev/null
sleep 0.2
rss0=$(rss); fd0=$(fds)
list_time=$("$client_bin" --port "$tcp" --list 1000 | awk '/seconds/ {print $2}')
sleep 0.2
rss1=$(rss); fd1=$(fds)
echo "   1,000 list sessions in ${list_time} s: RSS ${rss0} kB -> ${rss1} kB ($(awk -v a="$rss0" -v b="$rss1" \
     'BEGIN {printf "%+.2f", (b - a) * 100 / a}') %), fds ${fd0} -> ${fd1}"
idle=$(rss)
peak=$("$client_bin" --port "$tcp" --mode 0 --format JPG --resolution 600 --pixel 2 --out "$work/out/600.jpg" \
         --watch "$server_pid" | awk '/peak_rss_kb/ {print $2}')
raw=$($py -c "from PIL import Image; im = Image.open('$work/out/600.jpg'); print(im.size[0] * im.size[1] * 3 // 1024)")
echo "   600 dpi A4 colour scan: peak RSS ${peak} kB (idle ${idle} kB); one raw page ${raw} kB;" \
     "peak/raw = $(ratio "$peak" "$raw") (target < 2)"

echo "== 4. Twenty A4 300 dpi colour pages on a fresh server"
fresh="$work/fresh"
mkdir -p "$fresh/out"
ftcp=$(free_port)
start_server "$fresh" "$ftcp"
fresh_pid=$started_pid
kb() { proc_kb "$fresh_pid" "$1"; }
raw=$((2480 * 3508 * 3 / 1024))
pages() {
  local idle after peak
  idle=$(kb VmRSS)
  "$@"
  sleep 0.5
  after=$(kb VmRSS); peak=$(kb VmHWM)
  echo "   idle ${idle} kB, after ${after} kB ($(ratio "$after" "$raw") x raw), peak ${peak} kB" \
       "($(ratio "$peak" "$raw") x raw); one raw page ${raw} kB (targets: after <= 1.5, peak <= 2)"
}
mode_zero() {
  for i in $(seq 20); do
    "$client_bin" --port "$ftcp" --mode 0 --format JPG --resolution 300 --pixel 2 --out "$fresh/out/$i.jpg" > /dev/null
  done
}
feeder() {
  for run in 1 2; do
    mkdir -p "$fresh/out/run$run"
    "$client_bin" --port "$ftcp" --mode 2 --format PNG --resolution 300 --pixel 2 --out "$fresh/out/run$run" > /dev/null
  done
}
echo "   twenty mode-0 JPG jobs:"
pages mode_zero
echo "   two mode-2 PNG feeder jobs of ten pages (VmHWM since the start):"
pages feeder
echo "   files: $(find "$fresh/out" -type f | wc -l)"
stop_process "$fresh_pid"
fresh_pid=""
