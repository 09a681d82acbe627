#!/usr/bin/env bash
# Installs the Debian packages listed in deps/*.txt that are not installed yet.
# Usage: tools/install_deps.sh [--bench]   (bench-only lists: deps/bench*.txt)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
want=()
for f in "$root"/deps/*.txt; do
  case "$(basename "$f")" in
    bench*) [ "${1:-}" = "--bench" ] || continue ;;
  esac
  while read -r line; do
    line="${line%%#*}"
    for pkg in $line; do want+=("$pkg"); done
  done < "$f"
done
missing=()
for pkg in $(printf '%s\n' "${want[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y --no-install-recommends "${missing[@]}"
