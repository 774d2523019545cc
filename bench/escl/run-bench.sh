#!/usr/bin/env bash
# eSCL benchmarks, side by side in one run:
#   1. an A4 300 dpi colour page to JPEG with scanimage through Debian's
#      sane-airscan and the server's eSCL endpoint, against scanimage on the
#      test backend locally and scanimage through saned (net backend);
#   2. a 10-page feeder batch, gray 150 dpi PNG, through sane-airscan against
#      scanimage --batch locally;
#   3. GET ScannerCapabilities: median, 95th percentile and slowest, kept
#      alive and on new connections;
#   4. one A4 300 dpi colour page as JPEG over HTTPS against plain HTTP
#      (curl: ScanJobs, then NextDocument timed, new connection each), and
#      the same A4 scan through sane-airscan over https:// against http://;
#   5. resident memory over twenty A4 300 dpi colour pages through
#      sane-airscan, beside AirSane when AIRSANED names its binary
#      (memory-bench.sh).
# Usage: bench/escl/run-bench.sh [build-dir]   (RUNS=7 by default)
# saned's net backend knows only the standard port, so saned listens on
# 127.0.0.1:6566, which must be free.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/bench/lib.sh"
build=${1:-$top/build}
runs=${RUNS:-7}
server_bin=$build/bin/LanternquillServer
bench_bin=$build/bin/escl_bench

work=$(mktemp -d /tmp/lq-escl-bench-XXXXXX)
server_pid=""
saned_pid=""
cleanup() {
  stop_process "$server_pid"
  stop_process "$saned_pid"
  rm -rf "$work"
}
trap cleanup EXIT

sane_folders "$work"
mkdir -p "$work/out"

escl=$(free_port)
airscan_config "$work/sane-airscan" Lq "http://127.0.0.1:$escl/eSCL"
tls=$(free_port)
server_folders "$work" "Port=$(free_port)" "DiscoveryPort=$(free_port)" "EsclPort=$escl" "EsclTlsPort=$tls" Mdns=0
run_server "$work" "$work/sane-local" "$server_bin"
server_pid=$started_pid
log="$work/data/Brightfen/Lanternquill Server/LanternquillService.log"
for _ in $(seq 100); do grep -qs "eSCL: listening on TCP port $escl" "$log" && break; sleep 0.05; done
grep -qs "eSCL: listening on TCP port $escl" "$log" || { echo "the server did not listen"; cat "$work/server.out"; exit 1; }

start_saned "$work/sane-saned"

a4=(--mode Color --resolution 300 -l 0 -t 0 -x 210 -y 297 --format=jpeg)
airscan_scan() { SANE_CONFIG_DIR="$work/sane-airscan" scanimage -d airscan:e0:Lq "$@"; }

echo "== 1. A4 300 dpi colour page to JPEG ($runs runs each, interleaved; median wall time)"
t_airscan=(); t_local=(); t_saned=()
airscan_scan "${a4[@]}" -o "$work/out/warm.jpg" > /dev/null 2>&1
for _ in $(seq "$runs"); do
  t_airscan+=("$(timed airscan_scan "${a4[@]}" -o "$work/out/airscan.jpg")")
  t_local+=("$(timed local_scan "${a4[@]}" -o "$work/out/local.jpg")")
  [ -n "$saned_pid" ] && t_saned+=("$(timed net_scan "${a4[@]}" -o "$work/out/saned.jpg")")
done
image_modes "$work/out/airscan.jpg" "$work/out/local.jpg"
ma=$(median "${t_airscan[@]}"); ml=$(median "${t_local[@]}")
echo "   scanimage through sane-airscan and eSCL:  $(secs "$ma") s"
echo "   scanimage locally:                        $(secs "$ml") s   airscan/local = $(ratio "$ma" "$ml") (target <= 1.3)"
if [ -n "$saned_pid" ]; then
  mn=$(median "${t_saned[@]}")
  echo "   scanimage through saned:                  $(secs "$mn") s   airscan/saned = $(ratio "$ma" "$mn") (target <= 0.6)"
fi
grep -o 'image/[a-z]*' <(grep "eSCL job" "$log" | head -1) | sed 's/^/   transfer format: /'

echo "== 2. 10-page feeder batch, gray 150 dpi PNG ($runs runs each)"
batch=(--source ADF --mode Gray --resolution 150 -l 0 -t 0 -x 210 -y 297 --format=png)
f_airscan=(); f_local=()
for _ in $(seq "$runs"); do
  rm -f "$work/out"/a-* "$work/out"/l-*
  f_airscan+=("$(timed airscan_scan "${batch[@]}" --batch="$work/out/a-%d.png")")
  f_local+=("$(timed local_scan --source "Automatic Document Feeder" "${batch[@]:2}" --batch="$work/out/l-%d.png")")
done
fa=$(median "${f_airscan[@]}"); fl=$(median "${f_local[@]}")
echo "   pages: airscan $(ls "$work/out"/a-* | wc -l), local $(ls "$work/out"/l-* | wc -l)"
echo "   through sane-airscan:   $(secs "$fa") s"
echo "   scanimage --batch:      $(secs "$fl") s   airscan/local = $(ratio "$fa" "$fl")"

echo "== 3. GET ScannerCapabilities, 1,000 requests each"
"$bench_bin" --port "$escl" --requests 1000 | sed 's/^/   /'
echo "   (target: median < 5 ms)"

echo "== 4. A4 300 dpi colour JPEG page over HTTPS and plain HTTP ($runs runs each, interleaved)"
settings='<scan:ScanSettings xmlns:scan="http://schemas.hp.com/imaging/escl/2011/05/03" xmlns:pwg="http://www.pwg.org/schemas/2010/12/sm"><pwg:InputSource>Platen</pwg:InputSource><scan:ColorMode>RGB24</scan:ColorMode><scan:DocumentFormatExt>image/jpeg</scan:DocumentFormatExt><scan:XResolution>300</scan:XResolution><scan:YResolution>300</scan:YResolution></scan:ScanSettings>'
# Prints the page's time in microseconds (job made first, untimed).
page_time() {
  local base=$1 job
  job=$(curl -sk -D - -o /dev/null -H 'Content-Type: text/xml' --data "$settings" "$base/eSCL/ScanJobs" \
        | tr -d '\r' | awk 'tolower($1) == "location:" {print $2}')
  curl -sk -o "$work/out/page.jpg" -w '%{time_total}\n' "$job/NextDocument" | awk '{printf "%d", $1 * 1e6}'
}
p_plain=(); p_tls=()
page_time "https://127.0.0.1:$tls" > /dev/null
for _ in $(seq "$runs"); do
  p_plain+=("$(page_time "http://127.0.0.1:$escl")")
  p_tls+=("$(page_time "https://127.0.0.1:$tls")")
done
pp=$(median "${p_plain[@]}"); pt=$(median "${p_tls[@]}")
echo "   page size: $(stat -c %s "$work/out/page.jpg") bytes"
echo "   NextDocument over HTTP:   $(secs "$pp") s"
echo "   NextDocument over HTTPS:  $(secs "$pt") s   https/http = $(ratio "$pt" "$pp") (target <= 1.2)"
airscan_config "$work/sane-airscan-tls" Lq "https://127.0.0.1:$tls/eSCL"
airscan_tls_scan() { SANE_CONFIG_DIR="$work/sane-airscan-tls" scanimage -d airscan:e0:Lq "$@"; }
s_plain=(); s_tls=()
for _ in $(seq "$runs"); do
  s_plain+=("$(timed airscan_scan "${a4[@]}" -o "$work/out/airscan.jpg")")
  s_tls+=("$(timed airscan_tls_scan "${a4[@]}" -o "$work/out/airscan-tls.jpg")")
done
sp=$(median "${s_plain[@]}"); st=$(median "${s_tls[@]}")
echo "   sane-airscan over http:   $(secs "$sp") s"
echo "   sane-airscan over https:  $(secs "$st") s   https/http = $(ratio "$st" "$sp") (target <= 1.2)"

echo "== 5. Resident memory over twenty A4 300 dpi colour pages through sane-airscan"
stop_process "$server_pid"
server_pid=""
bash "$top/bench/escl/memory-bench.sh" "$build" "${AIRSANED:-}"
