#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file differs from what the committed .clang-format makes of it.
# Exits 77 (a skip for ctest) when clang-format is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "format-check: $format not found, skipped"
  exit 77
fi

dirs=()
for dir in src tests fuzz bench; do
  [ -d "$dir" ] && dirs+=("$dir")
done
mapfile -d '' files < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

"$format" --dry-run --Werror "${files[@]}"
echo "format-check: ${#files[@]} files as .clang-format has them"
