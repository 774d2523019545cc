#!/usr/bin/env bash
# Resident memory of the eSCL side over twenty A4 300 dpi colour pages
# through Debian's sane-airscan (scanimage, PNG as sane-airscan asks), side
# by side with AirSane (an open SANE-to-eSCL server) when its binary is
# given: twenty platen scans (a job each), then two feeder runs of ten pages
# on a fresh start. Each server's VmRSS at rest before, after the pages, and
# its peak (VmHWM), against one raw page (2480 x 3508 x 3 bytes).
#   bench/escl/memory-bench.sh BUILD-DIR [AIRSANED]
# AirSane serves only scanners it could announce over mDNS, so both servers
# run in a private network namespace with its own avahi-daemon (as the mDNS
# test does); where none can be made, only this server is measured.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
airsaned=${2:-}
source "$top/bench/lib.sh"
if [ "${LQ_MEMORY_INSIDE:-}" != 1 ]; then
  if unshare -n -m -p -f true 2>/dev/null; then
    exec unshare -n -m -p -f --mount-proc env LQ_MEMORY_INSIDE=1 bash "$0" "$@"
  fi
  echo "   (no private network namespace: AirSane is not measured)"
  airsaned=""
else
  mdns_namespace
  dbus-daemon --system --fork
  # Without it AirSane finds no scanner to serve, which its figures show.
  start_avahi || true
fi

work=$(mktemp -d /tmp/lq-escl-memory-XXXXXX)
pid=""
stop_server() {
  stop_process "$pid"
  pid=""
}
trap 'stop_server; rm -rf "$work"' EXIT
mkdir -p "$work/sane" "$work/out"
cp "$top/tests/sane/dll.conf" "$top/tests/sane/test.conf" "$work/sane/"
raw_kb=$((2480 * 3508 * 3 / 1024))

# Starts one server on a free port; sets pid and url.
start_lanternquill() {
  local run="$work/lq-$1" escl
  escl=$(free_port)
  server_folders "$run" "Port=$(free_port)" "DiscoveryPort=$(free_port)" "EsclPort=$escl" EsclTlsPort=0 Mdns=0
  run_server "$run" "$work/sane" "$build/bin/LanternquillServer"
  pid=$started_pid
  url="http://127.0.0.1:$escl/eSCL"
}
start_airsane() {
  local run="$work/as-$1" port
  mkdir -p "$run"
  port=$(free_port)
  : > "$run/empty.conf"
  SANE_CONFIG_DIR="$work/sane" "$airsaned" --listen-port="$port" --interface=lo --hotplug=false \
    --network-hotplug=false --web-interface=false --access-file="$run/empty.conf" \
    --ignore-list="$run/empty.conf" --options-file="$run/empty.conf" > "$run/out" 2>&1 &
  pid=$!
  url="http://127.0.0.1:$port/eSCL"
}
kb() { proc_kb "$pid" "$1"; }
# The scans of one run against the server at $url: platen or feeder.
scan() {
  local client="$work/client-$1"
  airscan_config "$client" S "$url"
  local a4=(-d airscan:e0:S --mode Color --resolution 300 -l 0 -t 0 -x 210 -y 297 --format=png)
  rm -f "$work/out"/*
  if [ "$2" = feeder ]; then
    for run in 1 2; do
      SANE_CONFIG_DIR="$client" scanimage "${a4[@]}" --source ADF --batch="$work/out/$run-%d.png" > /dev/null 2>&1
    done
  else
    for page in $(seq 20); do SANE_CONFIG_DIR="$client" scanimage "${a4[@]}" -o "$work/out/$page.png" 2>/dev/null; done
  fi
}
# One line: server, run kind, figures.
measure() {
  local name=$1 kind=$2 idle after peak pages
  "start_$name" "$kind"
  for _ in $(seq 100); do curl -sf -o /dev/null "$url/ScannerCapabilities" && break; sleep 0.1; done
  sleep 0.5
  idle=$(kb VmRSS)
  scan "$name-$kind" "$kind"
  sleep 1
  after=$(kb VmRSS); peak=$(kb VmHWM)
  pages=$(ls "$work/out" | wc -l)
  stop_server
  printf '   %-12s %-7s %5s pages  idle %6s kB  after %6s kB (%s x raw)  peak %6s kB (%s x raw)\n' \
    "$name" "$kind" "$pages" "$idle" "$after" "$(ratio "$after" "$raw_kb")" "$peak" "$(ratio "$peak" "$raw_kb")"
}
servers=(lanternquill)
[ -n "$airsaned" ] && servers+=(airsane)
echo "   one raw page: $raw_kb kB; targets: after <= 1.5 x raw, peak <= 2 x raw"
for kind in platen feeder; do
  for name in "${servers[@]}"; do measure "$name" "$kind"; done
done
[ -n "$airsaned" ] || echo "   AirSane: not measured (give its airsaned as the second argument)"
