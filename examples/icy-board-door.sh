#!/bin/sh
# Icy Board writes DOOR.SYS beside this script (copy it into a directory of its own, e.g.
# /opt/cherrytumbler/icy/) and passes no arguments.
cd "${CHERRY_GAME_DIR:-/opt/cherrytumbler}" || exit 1
exec "${CHERRY_BIN:-cherrytumbler}" "$(dirname "$0")/door-icy-board.cfg" /FD
