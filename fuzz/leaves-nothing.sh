#!/bin/sh
# Runs a fuzz target's replay with a temporary directory of its own and fails
# when the replay leaves anything in it.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$@" >/dev/null
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary directory: $left" >&2
  exit 1
fi
