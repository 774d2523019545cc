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
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$fresh_pid" ] && kill "$fresh_pid" 2>/dev/null && wait "$fresh_pid" 2>/dev/null || true
fresh_pid=""
  [ -n "$saned_pid" ] && kill "$saned_pid" 2>/dev/null && wait "$saned_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# SANE configurations: local test backend, saned's own, and a net client.
mkdir -p "$work/sane-local" "$work/sane-saned" "$work/sane-net" "$work/data/Brightfen/Lanternquill Server" \
         "$work/temp" "$work/home" "$work/config" "$work/out"
cp "$top/tests/sane/dll.conf" "$top/tests/sane/test.conf" "$work/sane-local/"
cp "$top/tests/sane/dll.conf" "$top/tests/sane/test.conf" "$work/sane-saned/"
echo net > "$work/sane-net/dll.conf"
printf 'connect_timeout = 10\n127.0.0.1\n' > "$work/sane-net/net.conf"

# Starts a server whose folders are under $1, on TCP port $2; sets started_pid.
# ForceA4: the test device's area is 297 x 297 mm; jobs ask for A4.
start_server() {
  mkdir -p "$1/data/Brightfen/Lanternquill Server" "$1/temp" "$1/home" "$1/config"
  printf '[Server]\nPort=%s\nDiscoveryPort=%s\nForceA4=1\nEsclPort=0\n' "$2" "$(free_port)" \
    > "$1/data/Brightfen/Lanternquill Server/Settings.ini"
  env -i PATH="$PATH" LANTERNQUILL_COMMON_APPDATA="$1/data" TEMP="$1/temp" HOME="$1/home" \
    XDG_CONFIG_HOME="$1/config" LANTERNQUILL_PIPE="$1/pipe" SANE_CONFIG_DIR="$work/sane-local" \
    "$server_bin" > "$1/server.out" 2>&1 &
  started_pid=$!
  for _ in $(seq 100); do [ -S "$1/pipe" ] && break; sleep 0.05; done
  [ -S "$1/pipe" ] || { echo "the server did not start"; cat "$1/server.out"; exit 1; }
}
tcp=$(free_port)
start_server "$work" "$tcp"
server_pid=$started_pid

start_saned "$work/sane-saned"

a4=(-l 0 -t 0 -x 210 -y 297)
local_scan() { SANE_CONFIG_DIR="$work/sane-local" scanimage -d test:0 "$@"; }
net_scan() { SANE_CONFIG_DIR="$work/sane-net" scanimage -d net:127.0.0.1:test:0 "$@"; }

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
$py -c "from PIL import Image; import sys
for f in sys.argv[1:]:
    im = Image.open(f); im.load(); print('   ', f.split('/')[-1], im.size, im.mode)" \
  "$work/out/server.jpg" "$work/out/local.jpg"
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
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$server_pid/status"; }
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
kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$fresh_pid/status"; }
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
kill "$fresh_pid" 2>/dev/null && wait "$fresh_pid" 2>/dev/null || true
fresh_pid=""
