# shellcheck shell=bash
# Helpers the benchmark scripts share; sourced, not run. Those the other
# scripts use too (ports, servers and clients of their own) are in
# scripts/lib.sh.
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
bench_sane=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/sane" && pwd)

port_free() { $py -c "import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1',$1))" 2>/dev/null; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }
# Wall time of a command in microseconds.
timed() { local s e; s=$(now_us); "$@" >/dev/null 2>&1; e=$(now_us); echo $(( e - s )); }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
secs() { awk -v us="$1" 'BEGIN {printf "%.3f", us / 1e6}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# proc_kb PID FIELD: a figure of /proc/PID/status in kB (VmRSS, VmHWM).
proc_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
# image_modes FILE...: each picture's name, size and mode as PIL reads them.
image_modes() {
  $py -c "from PIL import Image; import sys
for f in sys.argv[1:]:
    im = Image.open(f); im.load(); print('   ', f.split('/')[-1], im.size, im.mode)" "$@"
}

# sane_folders DIR: SANE configurations under DIR for the comparisons:
# sane-local (the test backend here), sane-saned (the same, for saned) and
# sane-net (the net backend, to saned on 127.0.0.1). local_scan and net_scan
# scan test:0 through the first and the last.
sane_folders() {
  sane_root=$1
  mkdir -p "$1/sane-local" "$1/sane-saned" "$1/sane-net"
  cp "$bench_sane/dll.conf" "$bench_sane/test.conf" "$1/sane-local/"
  cp "$bench_sane/dll.conf" "$bench_sane/test.conf" "$1/sane-saned/"
  echo net > "$1/sane-net/dll.conf"
  printf 'connect_timeout = 10\n127.0.0.1\n' > "$1/sane-net/net.conf"
}
local_scan() { SANE_CONFIG_DIR="$sane_root/sane-local" scanimage -d test:0 "$@"; }
net_scan() { SANE_CONFIG_DIR="$sane_root/sane-net" scanimage -d net:127.0.0.1:test:0 "$@"; }

# airscan_config DIR NAME URL: a SANE configuration in DIR that reaches the eSCL
# scanner at URL through sane-airscan alone, as airscan:e0:NAME, discovery off.
airscan_config() {
  mkdir -p "$1"
  echo airscan > "$1/dll.conf"
  printf '[devices]\n"%s" = %s, eSCL\n[options]\ndiscovery = disable\n' "$2" "$3" > "$1/airscan.conf"
}

# saned on 127.0.0.1:6566 with the SANE configuration in $1 (saned.conf added);
# sets saned_pid, empty when the port is taken.
start_saned() {
  saned_pid=""
  echo 127.0.0.1 > "$1/saned.conf"
  if port_free 6566; then
    SANE_CONFIG_DIR="$1" saned -l -b 127.0.0.1 -p 6566 > "$1/saned.out" 2>&1 &
    # shellcheck disable=SC2034 # the caller's
    saned_pid=$!
    sleep 0.5
  else
    echo "port 6566 is taken: the saned comparison is skipped"
  fi
}
