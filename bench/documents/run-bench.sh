#!/usr/bin/env bash
# The document steps side by side, in one run, on ten rendered A4 text pages
# at 300 dpi: our library path (documents_bench: pages in one after another,
# recognised while the next is read, into one searchable PDF) against the
# tesseract command page by page (one thread, both on one core) and against
# ocrmypdf -j 2 on the same ten page images (both on both cores).
#
#   bench/documents/run-bench.sh [BUILD] [L|RGB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
mode=${2:-L}
source "$here/../lib.sh"
page_script="$here/../../tests/documents/text_page.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages=10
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
echo "ocrmypdf -j 2"
ocr=$(measure ocrmypdf -j 2 -l eng "$work/pages.tif" "$work/ocrmypdf.pdf")
echo "one page untuned and bounded: the tesseract command without and with OMP_THREAD_LIMIT=1, ours"
untuned=$(measure tesseract "$work/page01.$ext" "$work/untuned" -l eng --dpi 300 txt)
bounded=$(measure env OMP_THREAD_LIMIT=1 tesseract "$work/page01.$ext" "$work/bounded" -l eng --dpi 300 txt)
ours_one=$(measure "$build/bin/documents_bench" --workers 1 "$work/one.pdf" "$work/page01.$ext")

for f in ours1 ours2 ocrmypdf; do pdftotext "$work/$f.pdf" "$work/$f.txt"; done
cat "$work"/tess??.txt > "$work/tesseract.txt"
qpdf --check "$work/ours1.pdf" > "$work/qpdf" 2>&1 && grep -q "No syntax or stream encoding errors" "$work/qpdf" &&
  ! grep -q WARNING "$work/qpdf" && echo "qpdf --check: ours is clean" || { echo "qpdf --check:"; cat "$work/qpdf"; }

row() { read -r w u s m <<< "$2"; printf '| %-40s | %7.2f | %7.2f | %7.2f | %8.1f | %5.2f |\n' "$1" "$w" "$u" "$s" "$(awk -v m="$m" 'BEGIN {print m/1024}')" "$(awk -v m="$m" -v r="$raw" 'BEGIN {print m/r}')"; }
echo
echo "| run ($pages pages, $mode)                         |  wall s |  user s |   sys s | peak MiB | × raw |"
echo "|------------------------------------------|--------:|--------:|--------:|---------:|------:|"
row "ours, 1 worker, core 0" "$ours1"
row "tesseract page by page, 1 thread, core 0" "$tess"
row "ours, 2 workers" "$ours2"
row "ocrmypdf -j 2" "$ocr"
row "1 page: tesseract, untuned" "$untuned"
row "1 page: tesseract, OMP_THREAD_LIMIT=1" "$bounded"
row "1 page: ours" "$ours_one"
echo
echo "one raw page: $raw KiB"
echo "ours 1 worker / tesseract: $(ratio "$(echo "$ours1" | cut -d' ' -f1)" "$(echo "$tess" | cut -d' ' -f1)") (target <= 1.1)"
echo "ours 2 workers / ocrmypdf: $(ratio "$(echo "$ours2" | cut -d' ' -f1)" "$(echo "$ocr" | cut -d' ' -f1)")"
echo
echo "words of the pages found (of the rendered words):"
for f in ours1 tesseract ours2 ocrmypdf; do printf '  %-10s %s\n' "$f" "$($py "$page_script" found "$work/truth.txt" "$work/$f.txt" | head -1)"; done
echo "tesseract's words that ours holds, and ours that tesseract holds:"
printf '  %s   %s\n' "$($py "$page_script" found "$work/tesseract.txt" "$work/ours1.txt" | head -1)" \
  "$($py "$page_script" found "$work/ours1.txt" "$work/tesseract.txt" | head -1)"
