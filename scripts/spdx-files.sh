#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source files that carry the licence line, and the line each takes; sourced by
# add-spdx.sh and check-spdx.sh, run from the repository's root.

spdx_text='SPDX-License-Identifier: MIT'

# Every source file, one a line, sorted: code, CMake, scripts, and any file that starts with a
# shebang, under the source folders, plus every CMakeLists.txt. Data (fixtures, seeds) is not
# source and is left out by its name; so is everything under tests/fixtures/, whose files
# (the rooms check's little tree among them) are inputs the tests read line by line.
spdx_files() {
  local dirs=() dir
  for dir in src tests fuzz bench cmake scripts .ci; do
    [ -d "$dir" ] && dirs+=("$dir")
  done
  {
    find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cmake' \
      -o -name 'CMakeLists.txt' -o -name '*.sh' -o -name '*.py' \) -print
    find . -name CMakeLists.txt -not -path './build*' -not -path './.git/*' -print | sed 's|^\./||'
    find "${dirs[@]}" -type f ! -name '*.*' -print | while IFS= read -r f; do
      spdx_has_shebang "$f" && printf '%s\n' "$f"
    done
  } | grep -v '^tests/fixtures/' | sort -u
}

# True when the file starts with "#!".
spdx_has_shebang() {
  [ "$(head -c 2 "$1" | tr -d '\0')" = '#!' ]
}

# The comment a file's licence line is written in.
spdx_line() {
  case $1 in
    *.cpp | *.h | *.c) printf '// %s\n' "$spdx_text" ;;
    *) printf '# %s\n' "$spdx_text" ;;
  esac
}

# True when the file carries its licence line as its first line, or its second after a shebang.
spdx_has_line() {
  local want first second
  want=$(spdx_line "$1")
  first=$(sed -n 1p "$1")
  second=$(sed -n 2p "$1")
  [ "$first" = "$want" ] || { [ "${first#\#!}" != "$first" ] && [ "$second" = "$want" ]; }
}
