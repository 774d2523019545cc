#!/usr/bin/env bash
# The document steps side by side, in one run, on ten rendered A4 text pages
# at 300 dpi: end to end through the server (the pages come from a feeder of
# the tests' fake SANE backend, the client's command line asks for one
# searchable PDF), and our library path alone (documents_bench: pages in one
# after another, recognised while the next is read), against the tesseract
# command page by page (one thread, on one core like ours) and against
# ocrmypdf -j 2 on the same ten page images (on both cores like ours).
#
#   bench/documents/run-bench.sh [BUILD] [L|RGB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
mode=${2:-L}
source "$here/../lib.sh"
page_script="$here/../../tests/documents/text_page.py"
work=$(mktemp -d)
server_pid=""
cleanup() {
  stop_process "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT
pages=10
rounds=${ROUNDS:-3}
ext=$([ "$mode" = RGB ] && echo ppm || echo pgm)

# Wall seconds, user, system, peak KiB of a command (GNU time).
measure() { /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }; cat "$work/time"; }
sum_times() { awk '{w+=$1; u+=$2; s+=$3; if ($4>m) m=$4} END {printf "%.2f %.2f %.2f %d\n", w, u, s, m}'; }

echo "rendering $pages A4 pages at 300 dpi ($mode)"
for n in $(seq -w 1 $pages); do
  $py "$page_script" page "$work/page$n.$ext" --mode "$mode" --seed "$n" --truth "$work/truth$n.txt"
done
cat "$work"/truth*.txt > "$work/truth.txt"
# ocrmypdf takes images, not PNM: the same pixels as one multipage TIFF.
$py -c "
import sys
from PIL import Image
pages = [Image.open(p) for p in sys.argv[2:]]
pages[0].save(sys.argv[1], save_all=True, append_images=pages[1:], compression='tiff_deflate', dpi=(300, 300))
" "$work/pages.tif" "$work"/page*.$ext
raw=$($py -c "print(2480 * 3508 * (3 if '$mode' == 'RGB' else 1) // 1024)")

# The server: one device of the fake backend whose feeder holds the ten
# pages, scanned at the files' own size; no eSCL, no mDNS. `taskset` pins it
# (and so its workers, one per core it may use) when given.
start_server() {
  local dir=$work/server
  rm -rf "$dir"
  mkdir -p "$dir/sane"
  echo lqfake > "$dir/sane/dll.conf"
  for n in $(seq 1 $pages); do ln -s "$work/page$(printf %02d "$n").$ext" "$dir/sane/page$n.$ext"; done
  echo "docs;Lanternquill;Text Feeder;$pages;file:$dir/sane/page%d.$ext" > "$dir/sane/lqfake.conf"
  port=$(free_port)
  server_folders "$dir" "Port=$port" "DiscoveryPort=$(free_port)" EsclPort=0 EsclTlsPort=0 Mdns=0
  run_server "$dir" "$dir/sane" LD_LIBRARY_PATH="$build/tests/server/fakesane" "$@" "$build/bin/LanternquillServer"
  server_pid=$started_pid
  wait_for_socket "$dir/pipe" || { cat "$dir/server.out"; exit 1; }
}
stop_server() {
  stop_process "$server_pid"
  server_pid=""
}
# The server's peak resident memory so far, in KiB.
server_peak() { proc_kb "$server_pid" VmHWM; }
# One feeder job into one searchable PDF through the client's command line:
# "wall user sys peak" with the server's processor time and the peak of its
# memory above what it held idle.
server_job() {
  local name=$1 out=$work/client/out idle before after s e
  shift
  rm -rf "$work/client"
  client_home "$work/client"
  mkdir -p "$out"
  idle=$(server_peak)
  before=$(awk '{print $14 + $15}' "/proc/$server_pid/stat")
  s=$(now_us)
  "${client_env[@]}" "$@" "$build/bin/LanternquillClient" "/srv=127.0.0.1:$port" /scanner=lqfake:docs /adf /onefile=1 /ext=pdf \
    /resolution=300 "/mode=$([ "$mode" = RGB ] && echo 3 || echo 2)" /ocr=eng "/path=$out" /start=1 /close=1 \
    > "$work/client.out" 2>&1 || { cat "$work/client.out" "$work/server/server.out" >&2; exit 1; }
  e=$(now_us)
  after=$(awk '{print $14 + $15}' "/proc/$server_pid/stat")
  # The client names its files in capitals (img_<date>.PDF).
  mv "$out"/*.PDF "$work/$name.pdf" || { cat "$work/client.out" >&2; exit 1; }
  awk -v w="$(( e - s ))" -v t="$(( after - before ))" -v hz="$(getconf CLK_TCK)" -v m="$(( $(server_peak) - idle ))" \
    'BEGIN {printf "%.2f %.2f 0 %d\n", w / 1e6, t / hz, m}'
}

echo "the server, pinned to core 0 (one worker), the client on the same core"
start_server taskset -c 0
server1=$(server_job server1 taskset -c 0)
stop_server
# The two-core comparison carries the machine's noise most (both sides use
# both cores for 10 to 30 s): ROUNDS rounds, the server and ocrmypdf
# interleaved, and the round of median wall time of each.
echo "the server on both cores (two workers) and ocrmypdf -j 2, $rounds rounds, interleaved"
: > "$work/server2.runs"
: > "$work/ocrmypdf.runs"
for _ in $(seq "$rounds"); do
  start_server
  server_job server2 >> "$work/server2.runs"
  stop_server
  measure ocrmypdf -j 2 -l eng "$work/pages.tif" "$work/ocrmypdf.pdf" >> "$work/ocrmypdf.runs"
done
median_run() { sort -n "$1" | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'; }
server2=$(median_run "$work/server2.runs")
ocr=$(median_run "$work/ocrmypdf.runs")
echo "ours, one worker on core 0"
ours1=$(measure taskset -c 0 "$build/bin/documents_bench" --workers 1 "$work/ours1.pdf" "$work"/page*.$ext)
echo "tesseract, page by page, one thread on core 0"
: > "$work/tesseract.times"
for n in $(seq -w 1 $pages); do
  measure env OMP_THREAD_LIMIT=1 taskset -c 0 tesseract "$work/page$n.$ext" "$work/tess$n" -l eng --dpi 300 pdf txt \
    >> "$work/tesseract.times"
done
tess=$(sum_times < "$work/tesseract.times")
echo "ours, two workers on both cores"
ours2=$(measure "$build/bin/documents_bench" --workers 2 "$work/ours2.pdf" "$work"/page*.$ext)
echo "one page untuned and bounded: the tesseract command without and with OMP_THREAD_LIMIT=1, ours"
untuned=$(measure tesseract "$work/page01.$ext" "$work/untuned" -l eng --dpi 300 txt)
bounded=$(measure env OMP_THREAD_LIMIT=1 tesseract "$work/page01.$ext" "$work/bounded" -l eng --dpi 300 txt)
ours_one=$(measure "$build/bin/documents_bench" --workers 1 "$work/one.pdf" "$work/page01.$ext")

for f in server1 server2 ours1 ours2 ocrmypdf; do pdftotext "$work/$f.pdf" "$work/$f.txt"; done
cat "$work"/tess??.txt > "$work/tesseract.txt"
for f in server1 ours1; do
  qpdf --check "$work/$f.pdf" > "$work/qpdf" 2>&1 && grep -q "No syntax or stream encoding errors" "$work/qpdf" &&
    ! grep -q WARNING "$work/qpdf" && echo "qpdf --check: $f is clean" || { echo "qpdf --check $f:"; cat "$work/qpdf"; }
done

row() { read -r w u s m <<< "$2"; printf '| %-40s | %7.2f | %7.2f | %7.2f | %8.1f | %5.2f |\n' "$1" "$w" "$u" "$s" "$(awk -v m="$m" 'BEGIN {print m/1024}')" "$(awk -v m="$m" -v r="$raw" 'BEGIN {print m/r}')"; }
echo
echo "| run ($pages pages, $mode)                         |  wall s |  user s |   sys s | peak MiB | × raw |"
echo "|------------------------------------------|--------:|--------:|--------:|---------:|------:|"
row "server, feeder to client, core 0 (*)" "$server1"
row "server, feeder to client, 2 cores (*)" "$server2"
row "ours, 1 worker, core 0" "$ours1"
row "tesseract page by page, 1 thread, core 0" "$tess"
row "ours, 2 workers" "$ours2"
row "ocrmypdf -j 2" "$ocr"
row "1 page: tesseract, untuned" "$untuned"
row "1 page: tesseract, OMP_THREAD_LIMIT=1" "$bounded"
row "1 page: ours" "$ours_one"
echo
echo "(*) the server's processor time (user and system together in the user column) and the peak of its"
echo "    memory above what it held idle; wall time from the client's start to its end"
echo "one raw page: $raw KiB"
wall() { echo "$1" | cut -d' ' -f1; }
echo "server, core 0 / tesseract on core 0: $(ratio "$(wall "$server1")" "$(wall "$tess")") (target <= 1.1)"
echo "server, 2 cores / ocrmypdf -j 2: $(ratio "$(wall "$server2")" "$(wall "$ocr")") (target <= 0.5;" \
  "medians of $rounds rounds: server $(cut -d' ' -f1 "$work/server2.runs" | tr '\n' ' ')s, ocrmypdf $(cut -d' ' -f1 "$work/ocrmypdf.runs" | tr '\n' ' ')s)"
echo "ours 1 worker / tesseract: $(ratio "$(wall "$ours1")" "$(wall "$tess")")"
echo "ours 2 workers / ocrmypdf: $(ratio "$(wall "$ours2")" "$(wall "$ocr")")"
echo
echo "words of the pages found (of the rendered words):"
for f in server1 server2 ours1 tesseract ours2 ocrmypdf; do printf '  %-10s %s\n' "$f" "$($py "$page_script" found "$work/truth.txt" "$work/$f.txt" | head -1)"; done
echo "tesseract's words that ours holds, and ours that tesseract holds:"
printf '  %s   %s\n' "$($py "$page_script" found "$work/tesseract.txt" "$work/ours1.txt" | head -1)" \
  "$($py "$page_script" found "$work/ours1.txt" "$work/tesseract.txt" | head -1)"
echo "the same for the server's PDF:"
printf '  %s   %s\n' "$($py "$page_script" found "$work/tesseract.txt" "$work/server1.txt" | head -1)" \
  "$($py "$page_script" found "$work/server1.txt" "$work/tesseract.txt" | head -1)"
