#!/bin/sh
# Magicka passes the node number and the socket; its drop files are in
# <bbs path>/node<N>/. With stdio = false in doors.ini, add SOCKET="$2" at the end.
magicka_dir=${MAGICKA_DIR:-/home/magicka/MagickaBBS}
exec "$(dirname "$0")/node-wrapper.sh" "$1" "$magicka_dir/node$1/door.sys"
