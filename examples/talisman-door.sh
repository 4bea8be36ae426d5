#!/bin/sh
# Talisman passes the node number; its drop files are in <bbs>/temp/<node>/.
talisman_dir=${TALISMAN_DIR:-/home/talisman/bbs}
exec "$(dirname "$0")/node-wrapper.sh" "$1" "$talisman_dir/temp/$1/door.sys"
