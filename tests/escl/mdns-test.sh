#!/usr/bin/env bash
# mDNS, end to end, in a private network namespace where only lo is up: the
# server announces each shared scanner through a private avahi-daemon,
# avahi-browse resolves them with their TXT keys, sane-airscan with discovery
# on finds and scans one, and the server, whose own SANE has sane-airscan with
# discovery on too, does not list its own scanners again. The server starts
# before the system bus and avahi-daemon, and meets avahi-daemon's restart
# (about 40 s in all: it tries the bus again after 30 s).
#   mdns-test.sh SERVER-BINARY SANE-CONFIG-DIR
# Exits 77 (skipped) where the namespace cannot be made.
set -euo pipefail
server_bin=$1
sane_dir=$2

if [ "${LQ_MDNS_INSIDE:-}" != 1 ]; then
  # A pid namespace too: whatever runs inside ends with the test.
  if ! unshare -n -m -p -f true 2>/dev/null; then
    echo "SKIP: no private network namespace can be made here (unshare -n -m needs root or user namespaces)"
    exit 77
  fi
  exec unshare -n -m -p -f --mount-proc env LQ_MDNS_INSIDE=1 bash "$0" "$@"
fi

fail() { echo "FAIL: $*"; [ -f "$log" ] && tail -30 "$log"; exit 1; }

work=$(mktemp -d /tmp/lq-mdns-XXXXXX)
# Where the fresh /run below is made: beside the work folder, never in it,
# since that is removed with everything in it.
fresh=$(mktemp -d /tmp/lq-mdns-run-XXXXXX)
trap 'rm -rf "$work"; rmdir "$fresh" 2>/dev/null || true' EXIT
ip link set lo up
# avahi-daemon only serves interfaces that can multicast.
ip link set lo multicast on
# The system bus and avahi's socket, private to this namespace: a fresh /run.
# The server program and the SANE configuration keep their paths when they
# lie below /run (a checkout there): the real /run is kept below the fresh
# one, and they are links to it.
keep=()
for path in "$(dirname "$(realpath "$server_bin")")" "$(realpath "$sane_dir")"; do
  case $path in /run/*) keep+=("$path") ;; esac
done
mount -t tmpfs tmpfs "$fresh"
if [ ${#keep[@]} -gt 0 ]; then
  mkdir "$fresh/.lq-real-run"
  mount --rbind /run "$fresh/.lq-real-run"
fi
mount --no-mtab --move "$fresh" /run
for path in "${keep[@]}"; do
  mkdir -p "$(dirname "$path")"
  ln -s "/run/.lq-real-run/${path#/run/}" "$path"
done
mkdir -p /run/dbus /run/avahi-daemon
start_avahi() {
  avahi-daemon --no-chroot -D
  for _ in $(seq 100); do [ -S /run/avahi-daemon/socket ] && break; sleep 0.1; done
  [ -S /run/avahi-daemon/socket ] || fail "avahi-daemon did not start"
}

# The server's SANE: the test backend, and sane-airscan discovering on lo.
mkdir -p "$work/sane" "$work/client" "$work/data/Brightfen/Lanternquill Server" "$work/temp" "$work/home"
cp "$sane_dir/test.conf" "$work/sane/"
printf 'test\nairscan\n' > "$work/sane/dll.conf"
printf '[options]\ndiscovery = enable\nws-discovery = off\n' > "$work/sane/airscan.conf"
printf 'airscan\n' > "$work/client/dll.conf"
printf '[options]\ndiscovery = enable\nws-discovery = off\n' > "$work/client/airscan.conf"
# Nothing else listens in this namespace: the default ports are free.
printf '[Server]\nEsclPort=8901\nEsclTlsPort=8902\nMdns=1\nLocation=Room 2, second floor\n' \
  > "$work/data/Brightfen/Lanternquill Server/Settings.ini"
log="$work/data/Brightfen/Lanternquill Server/LanternquillService.log"
env LANTERNQUILL_COMMON_APPDATA="$work/data" TEMP="$work/temp" HOME="$work/home" LANTERNQUILL_PIPE="$work/pipe" \
  SANE_CONFIG_DIR="$work/sane" "$server_bin" > "$work/server.out" 2>&1 &
server_pid=$!
# The server comes up before the system bus: it says so once and tries again
# (every 30 s); then, with the bus there, it waits for avahi-daemon.
for _ in $(seq 100); do grep -qs "mDNS: the Avahi daemon cannot be reached" "$log" && break; sleep 0.1; done
grep -q "mDNS: the Avahi daemon cannot be reached" "$log" || fail "the missing system bus was not logged"
dbus-daemon --system --fork
for _ in $(seq 450); do grep -qs "mDNS: waiting for the Avahi daemon" "$log" && break; sleep 0.1; done
grep -q "mDNS: waiting for the Avahi daemon" "$log" || fail "the server did not try again and wait for avahi-daemon"
[ "$(grep -c 'mDNS: the Avahi daemon cannot be reached' "$log")" -eq 1 ] || fail "the missing bus was logged more than once"
start_avahi

resolve() {
  local found=""
  for _ in $(seq 60); do
    # Names come escaped as \DDD (decimal).
    found=$(avahi-browse -rpt "${1:-_uscan._tcp}" 2>/dev/null | grep '^=;lo;IPv4;' | perl -pe 's/\\(\d{3})/chr($1)/ge' || true)
    [ "$(printf '%s\n' "$found" | grep -c '^=')" -ge 2 ] && break
    sleep 0.5
  done
  printf '%s\n' "$found"
}

# Each shared scanner, resolved with its TXT keys.
resolved=$(resolve)
echo "$resolved"
[ "$(printf '%s\n' "$resolved" | grep -c '^=')" -eq 2 ] || fail "two scanners were not resolved"
host=$(hostname)
for name in "test:0" "test:1"; do
  line=$(printf '%s\n' "$resolved" | grep -F ";Noname frontend-tester (${name}) @ ${host};" | head -1) \
    || fail "no service for $name"
  for key in '"txtvers=1"' '"vers=2.63"' '"uuid=' '"pdl=image/jpeg,image/png,application/pdf"' \
             '"cs=color,grayscale,binary"' '"is=platen,adf"' '"duplex=F"' "\"ty=Noname frontend-tester (${name})\"" \
             '"adminurl=http://' '"representation=http://' '"note=Room 2, second floor"'; do
    case "$line" in *"$key"*) ;; *) fail "$name lacks $key: $line" ;; esac
  done
  case "$line" in *';8901;'*) ;; *) fail "$name is not at port 8901: $line" ;; esac
done
printf '%s\n' "$resolved" | grep -q '"rs=eSCL"' || fail "no scanner at rs=eSCL"
printf '%s\n' "$resolved" | grep -Eq '"rs=eSCL-[0-9a-f]{8}"' || fail "no scanner at rs=eSCL-<id>"
printf '%s\n' "$resolved" | grep -q '"rs=/' && fail "rs has a leading slash"

# Beside each, the same name over HTTPS at the TLS port.
secure=$(resolve _uscans._tcp)
echo "$secure"
for name in "test:0" "test:1"; do
  line=$(printf '%s\n' "$secure" | grep -F ";Noname frontend-tester (${name}) @ ${host};" | head -1) \
    || fail "no HTTPS service for $name"
  case "$line" in *';8902;'*'"adminurl=https://'*) ;; *) fail "$name is not at HTTPS port 8902: $line" ;; esac
done
# A loaded machine (the sanitizer builds) may take a while over the first
# handshake: a few tries, each with a limit, and why a try failed.
fetched=""
for _ in $(seq 5); do
  if curl -sSk --max-time 15 "https://${host}.local:8902/eSCL/ScannerCapabilities" \
       --resolve "${host}.local:8902:127.0.0.1" -o "$work/caps.xml" &&
     grep -q '<scan:ScannerCapabilities' "$work/caps.xml"; then
    fetched=1
    break
  fi
  echo "capabilities over HTTPS: this try failed; trying again"
  sleep 1
done
[ -n "$fetched" ] || fail "no capabilities over HTTPS at ${host}.local"

# sane-airscan discovers the scanners and scans from one.
listing=$(SANE_CONFIG_DIR="$work/client" scanimage -L 2>/dev/null)
echo "$listing"
device=$(printf '%s\n' "$listing" | grep -o "airscan:e[0-9]*:Noname frontend-tester (test:0) @ ${host}" | head -1)
[ -n "$device" ] || fail "sane-airscan did not find the announced scanner"
SANE_CONFIG_DIR="$work/client" scanimage -d "$device" --resolution 75 -x 30 -y 20 --format=png \
  -o "$work/page.png" 2>/dev/null || fail "scanning through the discovered scanner failed"
size=$(/usr/bin/python3 -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' \
  "$work/page.png")
[ "$size" = "89x59" ] || fail "the page is $size, not 89x59"

# The server's own SANE finds those scanners too: a restart through the
# control pipe makes it read its scanners again, and it leaves them out.
restart() {
  /usr/bin/python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET); s.connect(sys.argv[1])
s.send((13).to_bytes(4, "little")); s.recv(4)' "$work/pipe"
}
for _ in $(seq 20); do
  restart
  sleep 1
  grep -q "is this server's own scanner and is not listed" "$log" && break
done
grep "is this server's own scanner" "$log" || fail "the server did not meet its own scanners"
curl -s http://127.0.0.1:8901/ > "$work/page.html"
shown=$(grep -c '<section class="scanner"' "$work/page.html" || true)
[ "$shown" -eq 2 ] || fail "the server lists $shown scanners, not its own 2"
grep -q 'eSCL Noname' "$work/page.html" && fail "the server lists its own scanners again"

grep -q "mDNS: announcing the scanners through the Avahi daemon" "$log" || fail "no announcement in the log"

# avahi-daemon restarts: logged once, and the scanners are announced again.
avahi-daemon -k
for _ in $(seq 100); do grep -qs "mDNS: the Avahi daemon went away" "$log" && break; sleep 0.1; done
grep -q "mDNS: the Avahi daemon went away" "$log" || fail "the daemon's end was not noticed"
start_avahi
[ "$(resolve | grep -c '^=')" -eq 2 ] || fail "the scanners were not announced again"
[ "$(grep -c 'mDNS: the Avahi daemon went away' "$log")" -eq 1 ] || fail "the daemon's end was logged more than once"
kill -0 "$server_pid" 2>/dev/null || fail "the server ended"

# A second server on this host shares the same scanners: its names are taken,
# and Avahi's alternatives are announced instead.
mkdir -p "$work/data2/Brightfen/Lanternquill Server"
printf '[Server]\nPort=8910\nDiscoveryPort=8761\nEsclPort=8903\nEsclTlsPort=0\nMdns=1\n' \
  > "$work/data2/Brightfen/Lanternquill Server/Settings.ini"
env LANTERNQUILL_COMMON_APPDATA="$work/data2" TEMP="$work/temp" HOME="$work/home" LANTERNQUILL_PIPE="$work/pipe2" \
  SANE_CONFIG_DIR="$sane_dir" "$server_bin" > "$work/server2.out" 2>&1 &
second=""
for _ in $(seq 60); do
  second=$(avahi-browse -rpt _uscan._tcp 2>/dev/null | grep '^=;lo;IPv4;' | perl -pe 's/\\(\d{3})/chr($1)/ge' \
    | grep ';8903;' || true)
  [ "$(printf '%s\n' "$second" | grep -c '^=')" -ge 2 ] && break
  sleep 0.5
done
echo "$second"
printf '%s\n' "$second" | grep -qF ";Noname frontend-tester (test:0) @ ${host} #2;" \
  || fail "the second server did not take an alternative name"
# Without Location, the note is the host name.
printf '%s\n' "$second" | grep -qF "\"note=${host}\"" || fail "the second server's note is not the host name"
grep -q "is taken; announcing as" "$work/data2/Brightfen/Lanternquill Server/LanternquillService.log" \
  || fail "the name collision was not logged"
echo "PASS"
