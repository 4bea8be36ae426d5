#!/bin/sh
# Envy passes only the node number; its drop files are in <temp path>/<node>/ (envy.ini,
# [paths] temp path). Give that path absolute: the wrapper changes to the game directory
# before the door reads the drop file.
envy_temp=${ENVY_TEMP_DIR:-/home/envy/Envy/run/tmp}
exec "$(dirname "$0")/node-wrapper.sh" "$1" "$envy_temp/$1/door.sys"
