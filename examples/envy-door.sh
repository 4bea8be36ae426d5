#!/bin/sh
# Envy passes only the node number; its drop files are in <temp path>/<node>/ (envy.ini,
# [paths] temp path). Give that path absolute: the wrapper changes to the game directory
# before the door reads the drop file. Any words after the node number (UTF8) go on to the
# door. For DORINFO1.DEF or DOOR32.SYS change door.sys below to dorinfo1.def or door32.sys.
envy_temp=${ENVY_TEMP_DIR:-/home/envy/Envy/run/tmp}
node=$1
shift
exec "$(dirname "$0")/node-wrapper.sh" "$node" "$envy_temp/$node/door.sys" "$@"
