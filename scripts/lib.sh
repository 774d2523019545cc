# shellcheck shell=bash
# Shell helpers the scripts, the benchmarks and the shell tests share; sourced,
# not run. Each does one small thing the same way everywhere: ports chosen at
# run time, servers and clients with folders of their own, waiting without
# opening a session.
py=/usr/bin/python3

# free_port [tcp|udp] [PORT]: a port of 127.0.0.1 that is free now (TCP
# unless udp is given); PORT itself when it is free.
# shellcheck disable=SC2120 # both arguments may be left out
free_port() {
  $py - "${1:-tcp}" "${2:-0}" <<'PY'
import socket, sys
kind = socket.SOCK_DGRAM if sys.argv[1] == "udp" else socket.SOCK_STREAM
for port in (int(sys.argv[2]), 0):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(s.getsockname()[1])
        break
PY
}

# image_size FILE: the picture's width and height as PIL reads them (WxH).
image_size() { $py -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$1"; }

# stop_process PID: ends the process (when PID is not empty) and waits for it;
# a process that has already gone is no error.
stop_process() {
  [ -n "${1:-}" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# server_folders DIR SETTING...: the folders of a server of its own under DIR
# (data, temp, home, config) and its Settings.ini, the SETTINGs one a line
# under [Server].
server_folders() {
  local dir=$1 data="$1/data/Brightfen/Lanternquill Server"
  shift
  mkdir -p "$data" "$dir/temp" "$dir/home" "$dir/config"
  { echo '[Server]'; printf '%s\n' "$@"; } > "$data/Settings.ini"
}

# run_server DIR SANE-DIR [NAME=VALUE...] COMMAND...: starts COMMAND (the
# server, or a wrapper and the server) in the background with nothing of the
# caller's environment but PATH: the folders of server_folders DIR, SANE's
# configuration from SANE-DIR, the control socket at DIR/pipe and the NAMEs
# given; its output goes to DIR/server.out. Sets started_pid.
run_server() {
  local dir=$1 sane=$2
  shift 2
  env -i PATH="$PATH" LANTERNQUILL_COMMON_APPDATA="$dir/data" TEMP="$dir/temp" HOME="$dir/home" \
    XDG_CONFIG_HOME="$dir/config" LANTERNQUILL_PIPE="$dir/pipe" SANE_CONFIG_DIR="$sane" "$@" \
    > "$dir/server.out" 2>&1 &
  # shellcheck disable=SC2034 # the caller's
  started_pid=$!
}

# wait_for_socket PATH: waits up to 10 s for the Unix socket PATH; a server
# makes its control socket once it has started.
wait_for_socket() {
  local _
  for _ in $(seq 200); do
    [ -S "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# wait_listening PORT PID: waits up to 20 s for a listener on TCP PORT, seen in
# /proc without opening a session (which the server would log); fails at once
# when the process PID has ended.
wait_listening() {
  local hex _
  hex=$(printf '%04X' "$1")
  for _ in $(seq 200); do
    grep -Eq "^ *[0-9]+: [0-9A-F]+:$hex [0-9A-F]+:[0-9A-F]+ 0A " /proc/net/tcp /proc/net/tcp6 && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# client_home DIR: the folders of a client of its own under DIR (home, config,
# data, runtime, tmp, appdata); sets client_env to the env command that runs a
# client with them and without a display.
client_home() {
  mkdir -p "$1"/{home,config,data,runtime,tmp,appdata}
  chmod 700 "$1/runtime"
  # shellcheck disable=SC2034 # the caller's
  client_env=(env HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data"
    XDG_RUNTIME_DIR="$1/runtime" TEMP="$1/tmp" TMPDIR="$1/tmp"
    LANTERNQUILL_COMMON_APPDATA="$1/appdata" QT_QPA_PLATFORM=offscreen)
}

# mdns_namespace: inside private network and mount namespaces, lo up and able
# to multicast (avahi-daemon serves only such interfaces), and a /run of their
# own for the system bus and avahi's socket. Needs root in them.
mdns_namespace() {
  ip link set lo up
  ip link set lo multicast on
  mount -t tmpfs tmpfs /run
  mkdir -p /run/dbus /run/avahi-daemon
}

# start_avahi: starts avahi-daemon (the system bus must be there) and waits up
# to 10 s for its socket.
start_avahi() {
  local _
  avahi-daemon --no-chroot -D
  for _ in $(seq 100); do
    [ -S /run/avahi-daemon/socket ] && return 0
    sleep 0.1
  done
  return 1
}
