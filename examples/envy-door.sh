#!/bin/sh
# Envy passes only the node number; its drop files are in <temp path>/<node>/ (envy.ini,
# [paths] temp path, relative to the directory Envy runs in).
envy_temp=${ENVY_TEMP_DIR:-/home/envy/Envy/run/tmp}
exec "$(dirname "$0")/node-wrapper.sh" "$1" "$envy_temp/$1/door.sys"
