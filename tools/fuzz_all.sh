#!/usr/bin/env bash
# Builds every libFuzzer target of the project (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for a bounded time, at most
# KST_FUZZ_PARALLEL (default 2) at a time and at a lowered priority.
# Usage: tools/fuzz_all.sh [seconds per target] [target ...]   (default 60, all)
# Seeds: the target's committed inputs (tests/data/fuzz/<target>/) and the
# tests' fixtures; dictionaries from tests/fuzz/dict/ where the format has
# tokens. Corpora grow in build-fuzz/fuzz/<target>-corpus; a crash, a leak or
# an allocation over 256 MB leaves its input as build-fuzz/fuzz/<target>-crash-*
# (copy it to tests/data/fuzz/<target>/ once the fault is mended). Each
# target's closing statistics land in build-fuzz/fuzz/<target>.log; a summary
# line per target (runs, coverage, seconds) is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
readers=(settings registry font_style map_description package_data package_description place_list style_names
         object_lists promo_list promo_picture places skin_tga photo_gps tile_jxl tile_png tile_jpeg
         elevation_blob mbtiles tms)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${readers[@]}" clw gps_xml gps_text gps_kmz gps_xmldiff project_load project_texts)
fi
source tools/fuzz_setup.sh
build=()
for t in "${targets[@]}"; do
  case $t in
    clw) build+=(clw_reader_fuzz clw_fuzz_seeds) ;;
    gps_*) build+=(${t}_fuzz) ;;
    project_load) build+=(fuzz_project_load make_project_file) ;;
    project_texts) build+=(fuzz_project_texts) ;;
    *) build+=(fuzz_$t) ;;
  esac
done
fuzzBuild "${build[@]}"
out=build-fuzz/fuzz
mkdir -p "$out"
data=tests/data
# The fixtures a normal build made (test stores, packages, skins) seed several targets.
made=(build)
[ -d build ] || made=()

# seed <target> <file or folder>...: copies into the target's corpus.
seed() {
  local dir="$out/$1-corpus"; shift
  mkdir -p "$dir"
  for f in "$@"; do
    if [ -d "$f" ]; then find "$f" -type f -size -2M -exec cp -t "$dir" {} + 2>/dev/null || true
    elif [ -f "$f" ]; then cp "$f" "$dir/" ; fi
  done
}
for t in "${readers[@]}"; do seed "$t" "$data/fuzz/$t"; done
seed package_data $(find "${made[@]:-/nonexistent}" -name '*.kpkg' -size -2M 2>/dev/null | head -20)
seed package_description $(find "${made[@]:-/nonexistent}" -path '*3dpool/info/*.kst' 2>/dev/null | head -20)
seed style_names $(find "${made[@]:-/nonexistent}" -path '*3dpool*' -name 'info.txt' 2>/dev/null | head -20)
seed place_list $(find "${made[@]:-/nonexistent}" -path '*3dpool/info/*gps.xml' 2>/dev/null | head -20)
seed skin_tga $(find "${made[@]:-/nonexistent}" -name '*.tga' -size -2M 2>/dev/null | head -10)
seed mbtiles $(find "${made[@]:-/nonexistent}" -name '*.mbtiles' -size -2M 2>/dev/null | head -10)
seed tms $(find "${made[@]:-/nonexistent}" -name 'tms.xml' 2>/dev/null | head -10)
seed tile_png $(find "${made[@]:-/nonexistent}" -path '*tms*' -name '*.png' -size -64k 2>/dev/null | head -20)
seed tile_jpeg $(find "${made[@]:-/nonexistent}" -path '*tms*' -name '*.jpg' -size -64k 2>/dev/null | head -20)
seed map_description $(find "${made[@]:-/nonexistent}" -name '*.qmf' 2>/dev/null | head -10 | while read -r f; do
  c="$out/map_description-corpus/seed-$(basename "$f")"; mkdir -p "$(dirname "$c")"; { printf '\0'; cat "$f"; } > "$c"; done)
if [ -x build/tools/make_exif_fixture ]; then
  mkdir -p "$out/photo_gps-corpus"
  build/tools/make_exif_fixture "$out/photo_gps-corpus/seed-ne.jpg" latref=N lat=48/1,8/1,3000/100 lonref=E \
    lon=11/1,34/1,0/1 || true
  build/tools/make_exif_fixture "$out/photo_gps-corpus/seed-sw.jpg" latref=S lat=1/1,2/1,3/1 lonref=W \
    lon:srational=4/1,5/1,6/1 || true
fi

# The older targets keep their own seeding (their scripts, run for 0 seconds of fuzzing).
for t in "${targets[@]}"; do
  case $t in
    clw) mkdir -p "$out/clw-corpus"; build-fuzz/tests/scene/fuzz/clw_fuzz_seeds "$out/clw-corpus" ;;
    gps_*) KST_FUZZ_FAMILIES=${t#gps_} tools/fuzz_gps.sh 1 >/dev/null 2>&1 || true ;;
    project_load)
      mkdir -p "$out/project_load-corpus"
      for v in 512 1024 2048 3072 3840; do
        build-fuzz/tools/make_project_file "$v" KHD5 "$out/project_load-corpus/seed_$v.prj"
      done
      seed project_load "$data/files/fuzz" ;;
  esac
done

binary() {
  case $1 in
    clw) echo build-fuzz/tests/scene/fuzz/clw_reader_fuzz ;;
    gps_*) echo build-fuzz/tests/files/fuzz/${1}_fuzz ;;
    project_load) echo build-fuzz/tests/files/fuzz/fuzz_project_load ;;
    project_texts) echo build-fuzz/tests/project/fuzz/fuzz_project_texts ;;
    *) echo build-fuzz/tests/fuzz/fuzz_$1 ;;
  esac
}
corpus() {
  case $1 in
    gps_*) echo "$out/gps-${1#gps_}-corpus" ;;
    *) echo "$out/$1-corpus" ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local t=$1 dir dict=() extra=()
  dir=$(corpus "$t"); mkdir -p "$dir"
  [ -f "tests/fuzz/dict/$t.dict" ] && dict=(-dict="tests/fuzz/dict/$t.dict")
  case $t in gps_xml|gps_xmldiff) dict=(-dict=tests/files/fuzz/xml.dict) ;; esac
  case $t in object_lists|mbtiles|skin_tga|package_data) extra=(-max_len=1500000) ;; esac
  nice -n 10 "$(binary "$t")" "${dict[@]}" "${extra[@]}" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2560 -malloc_limit_mb=256 -print_final_stats=1 -artifact_prefix="$out/$t-" "$dir" \
    > "$out/$t.log" 2>&1
}
parallel=${KST_FUZZ_PARALLEL:-2}
status=0
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || status=1; done
  echo "== $t for $seconds s"
  run "$t" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || status=1; done
for t in "${targets[@]}"; do
  log="$out/$t.log"
  done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  verdict=ok
  grep -q -E '==ERROR|runtime error|SUMMARY: (Address|Undefined|Leak)|out-of-memory|timeout after|deadly signal' "$log" && verdict=FAULT
  echo "$t: $verdict, ${done_line:-no closing statistics}, ${cov:-cov ?}"
done
exit $status
