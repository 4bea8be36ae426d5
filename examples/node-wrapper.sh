#!/bin/sh
# Starts Cherrytumbler for one node when the BBS software passes only a node number
# (or its own placeholders) instead of a door configuration file of ours.
#
#   node-wrapper.sh NODE
#
# Each node gets a configuration file naming that node's drop file; all nodes share one
# game directory (SETUP.DAT and its data folder), which is safe: the record files are
# locked for every read and write.
set -eu
node=${1:?usage: node-wrapper.sh NODE}
case $node in *[!0-9]*) echo "node-wrapper.sh: node must be a number" >&2; exit 1 ;; esac
game_dir=${CHERRY_GAME_DIR:-/opt/cherrytumbler}
config="$game_dir/node$node.cfg"
if [ ! -f "$config" ]; then
  printf '/var/bbs/node%s/door.sys\r\nMy Linux BBS\r\nSysop\r\nName\r\n' "$node" > "$config"
fi
cd "$game_dir"
exec cherrytumbler "$config" /FD
