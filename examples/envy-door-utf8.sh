#!/bin/sh
# Envy, the entry for callers on UTF-8 terminals: envy-door.sh with the word UTF8 (Envy
# converts nothing itself).
exec "$(dirname "$0")/envy-door.sh" "$1" UTF8
