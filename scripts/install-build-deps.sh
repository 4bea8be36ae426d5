#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs, from Debian's own archive, what building and testing Cherrytumbler needs and
# this machine lacks; does nothing when everything is already there.
#
#   scripts/install-build-deps.sh            the build and the tests
#   scripts/install-build-deps.sh --fuzz     also clang, its runtime and clang-format (sanitizers,
#                                            fuzzers, the format check)
#   scripts/install-build-deps.sh --lint     also clang-tidy (the static checks over src/)
#   scripts/install-build-deps.sh --package  also lintian (the Debian package's check)
#
# Only apt-get needs root: run as root, or as a user who may use sudo.
set -eu

# systemd: systemd-socket-activate and systemd-analyze for the door server's tests;
# rsh-redone-client and rsh-client (netkit): two real rlogin clients for them.
packages="cmake g++ ninja-build libgtest-dev libgmock-dev systemd rsh-redone-client rsh-client"
for arg in "$@"; do
  case $arg in
    --fuzz) packages="$packages clang clang-format libclang-rt-14-dev" ;;
    --lint) packages="$packages clang-tidy" ;;
    --package) packages="$packages lintian" ;;
    *) echo "install-build-deps.sh: unknown option $arg (--fuzz, --lint, --package)" >&2; exit 2 ;;
  esac
done

missing=
for pkg in $packages; do
  # dpkg -s also answers for packages that were removed but left their configuration.
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed$'; then
    missing="$missing $pkg"
  fi
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo >/dev/null 2>&1; then
  as_root=sudo
else
  echo "install-build-deps.sh: missing packages:$missing" >&2
  echo "install-build-deps.sh: run this as root (or install sudo) to install them" >&2
  exit 1
fi

echo "install-build-deps.sh: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086 # the list is meant to split into package names
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
