#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails, naming each file, when a source file lacks its licence line (add-spdx.sh adds it).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/spdx-files.sh
. scripts/spdx-files.sh

missing=0
count=0
while IFS= read -r file; do
  count=$((count + 1))
  if ! spdx_has_line "$file"; then
    echo "spdx-check: $file: no \"$(spdx_line "$file")\" line at its top"
    missing=$((missing + 1))
  fi
done < <(spdx_files)
if [ "$missing" -ne 0 ]; then
  echo "spdx-check: $missing of $count source files lack the licence line; run scripts/add-spdx.sh"
  exit 1
fi
echo "spdx-check: all $count source files carry the licence line"
