#!/bin/sh
# Starts Cherrytumbler for one node when the BBS software passes only a node number
# (or its own placeholders) instead of a door configuration file of ours.
#
#   node-wrapper.sh NODE [DROPFILE [WORD...]]
#
# DROPFILE is the full path of the drop file the BBS wrote for this node (default: the
# layout set below); any further WORDs (SOCKET=4, CONNECT=127.0.0.1:2001, UTF8,
# RLOGIN=HOST:PORT) are passed on to the door after /FD.
#
# Each node gets a configuration file naming that node's drop file; all nodes share one
# game directory (SETUP.DAT and its data folder), which is safe: the record files are
# locked for every read and write. The configuration file is written on every start, so a
# corrected path or name below takes effect at the next visit.
set -eu

# Edit these for your board, or set them in the environment the BBS gives its doors.
game_dir=${CHERRY_GAME_DIR:-/opt/cherrytumbler}
door=${CHERRY_BIN:-cherrytumbler}
bbs_name=${CHERRY_BBS_NAME:-My Linux BBS}
sysop_first=${CHERRY_SYSOP_FIRST:-Sysop}
sysop_last=${CHERRY_SYSOP_LAST:-Name}
# To play on a door server instead of this host's game ("Serving many boards" in the README):
# the server's HOST:PORT, this board's tag there, and the file holding this board's secret
# (mode 600, owned by the user the board runs doors as). Empty: the game is played here.
door_server=${CHERRY_DOOR_SERVER:-}
board_tag=${CHERRY_BOARD_TAG:-}
board_secret_file=${CHERRY_BOARD_SECRET_FILE:-}

node=${1:?usage: node-wrapper.sh NODE [DROPFILE [WORD...]]}
case $node in '' | *[!0-9]*)
  echo "node-wrapper.sh: node must be a number" >&2
  exit 1
  ;;
esac
shift
if [ $# -gt 0 ]; then
  drop_file=$1
  shift
else
  drop_file=/var/bbs/node$node/door.sys
fi

config="$game_dir/node$node.cfg"
# Written beside its final name and renamed over it, so a node starting at the same moment
# never reads half a file.
tmp=$(mktemp "$game_dir/.node$node.cfg.XXXXXX")
trap 'rm -f "$tmp"' EXIT
printf '%s\r\n%s\r\n%s\r\n%s\r\n' "$drop_file" "$bbs_name" "$sysop_first" "$sysop_last" > "$tmp"
chmod 644 "$tmp"
mv -f "$tmp" "$config"
trap - EXIT

cd "$game_dir"
if [ -n "$door_server" ]; then
  export CHERRY_BOARD_TAG="$board_tag" CHERRY_BOARD_SECRET_FILE="$board_secret_file"
  set -- "$@" "RLOGIN=$door_server"
fi
exec "$door" "$config" /FD "$@"
