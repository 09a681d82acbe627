#!/usr/bin/env bash
# Builds the track-reader fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time.
# Usage: tools/fuzz_gps.sh [seconds per family]     (default 120)
# Families: xml (GPX, KML, TCX, CRS), text (TXT, NMEA, TRK, TK, OVL, G7T), kmz,
# xmldiff (the XML formats read as text and through the tree, compared).
# The seed corpus is the test fixtures, the first byte choosing the format.
# Crashes and their inputs land in build-fuzz/fuzz/; corpora grow in
# build-fuzz/fuzz/gps-<family>-corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
source tools/fuzz_setup.sh
fuzzBuild gps_xml_fuzz gps_text_fuzz gps_kmz_fuzz gps_xmldiff_fuzz
out=build-fuzz/fuzz
data=tests/data/files/gps
seed() {  # seed <family> <format index> <file>
  local dir="$out/gps-$1-corpus"
  mkdir -p "$dir"
  { printf "\\x$(printf %02x "$2")"; cat "$3"; } > "$dir/seed-$(basename "$3")"
}
for family in xml xmldiff; do
  for f in "$data"/*.gpx; do seed $family 0 "$f"; done
  for f in "$data"/*.kml; do seed $family 1 "$f"; done
  seed $family 2 "$data/activity.tcx"; seed $family 3 "$data/course.crs"
done
seed text 0 "$data/points.txt"; seed text 1 "$data/mixed.log"; seed text 1 "$data/mixed_lf.log"
seed text 2 "$data/track.trk"; seed text 3 "$data/track.tk"; seed text 4 "$data/track.ovl"
seed text 5 "$data/track.g7t"
mkdir -p "$out/gps-kmz-corpus"
if command -v python3 >/dev/null; then
  python3 - "$data/longname.kml" "$out/gps-kmz-corpus/seed.kmz" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("files/pic.png", b"\x89PNG" * 50)
    z.write(sys.argv[1], "doc.kml")
PY
  { printf '\x00'; cat "$out/gps-kmz-corpus/seed.kmz"; } > "$out/gps-kmz-corpus/seed" && rm "$out/gps-kmz-corpus/seed.kmz"
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for family in ${KST_FUZZ_FAMILIES:-xml text kmz xmldiff}; do
  echo "== gps_${family}_fuzz for ${seconds} s"
  dict=()
  case $family in xml|xmldiff) dict=(-dict=tests/files/fuzz/xml.dict) ;; esac
  build-fuzz/tests/files/fuzz/gps_${family}_fuzz "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/gps-${family}-" "$out/gps-${family}-corpus"
done
