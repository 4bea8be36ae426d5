#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence line first in every source file that lacks it (after a shebang, which must
# stay first). Running it again changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/spdx-files.sh
. scripts/spdx-files.sh

added=0
while IFS= read -r file; do
  spdx_has_line "$file" && continue
  line=$(spdx_line "$file")
  tmp=$(mktemp "$file.XXXXXX")
  if spdx_has_shebang "$file"; then
    { sed -n 1p "$file"; printf '%s\n' "$line"; sed 1d "$file"; } >"$tmp"
  else
    { printf '%s\n' "$line"; cat "$file"; } >"$tmp"
  fi
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
  added=$((added + 1))
done < <(spdx_files)
echo "add-spdx: licence line added to $added files"
