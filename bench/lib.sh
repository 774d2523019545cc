# Helpers the benchmark scripts share; sourced, not run.
py=/usr/bin/python3
free_port() { $py -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port_free() { $py -c "import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(('127.0.0.1',$1))" 2>/dev/null; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }
# Wall time of a command in microseconds.
timed() { local s e; s=$(now_us); "$@" >/dev/null 2>&1; e=$(now_us); echo $(( e - s )); }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
secs() { awk -v us="$1" 'BEGIN {printf "%.3f", us / 1e6}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# saned on 127.0.0.1:6566 with the SANE configuration in $1 (saned.conf added);
# sets saned_pid, empty when the port is taken.
start_saned() {
  saned_pid=""
  echo 127.0.0.1 > "$1/saned.conf"
  if port_free 6566; then
    SANE_CONFIG_DIR="$1" saned -l -b 127.0.0.1 -p 6566 > "$1/saned.out" 2>&1 &
    saned_pid=$!
    sleep 0.5
  else
    echo "port 6566 is taken: the saned comparison is skipped"
  fi
}
