#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the door server's systemd units with systemd-analyze verify, the service naming the
# built program: any complaint fails, warnings included. Skipped (77) without systemd-analyze.
#   scripts/verify-units.sh UNIT_SOURCE_DIR PROGRAM
set -eu
[ $# -eq 2 ] || { echo "usage: verify-units.sh UNIT_SOURCE_DIR PROGRAM" >&2; exit 2; }
command -v systemd-analyze >/dev/null 2>&1 || { echo "no systemd-analyze: skipped"; exit 77; }
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
cp "$1/cherrytumbler-rlogin.socket" "$units/"
sed "s|@CHERRY_SERVER_BINARY@|$2|" "$1/cherrytumbler-rlogin@.service.in" \
  >"$units/cherrytumbler-rlogin@.service"
# The manual page is checked only once installed; here the units alone.
if ! out=$(cd "$units" && systemd-analyze verify --man=no cherrytumbler-rlogin.socket \
    cherrytumbler-rlogin@.service 2>&1); then
  printf '%s\n' "$out" >&2
  exit 1
fi
if [ -n "$out" ]; then
  printf '%s\n' "$out" >&2
  exit 1
fi
echo "systemd units verified"
