#!/usr/bin/env bash
# The include check itself: it passes a tree that keeps its layers and reports each kind of
# crossing in one that does not.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{engine/core,engine/platform/sdl,net,gui,world,core,app}

# Includes that keep to their layers, including ones that look alike.
printf '#include "engine/core/Log.h"\n#include <SDL.h>\n' >"$tree/engine/platform/sdl/Backend.cpp"
printf '#include "engine/core/Log.h"\n#include "net/Value.h"\n#include <string>\n' >"$tree/gui/Node.cpp"
printf '#include "gui/Node.h"\n#include "world/Object.h"\n// #include <SDL.h> is only spoken of\n' >"$tree/core/Main.cpp"
if ! out=$(bash "$check" "$tree" 2>&1); then
  echo "a tree that keeps its layers failed: $out" >&2
  exit 1
fi

# One crossing of each kind.
printf '#include <SDL.h>\n' >"$tree/app/Window.cpp"
printf '#  include <curl/curl.h>\n' >"$tree/net/Http.cpp"
printf '#include <vorbis/vorbisfile.h>\n#include <libnotify/notify.h>\n' >"$tree/world/Sound.h"
printf '#include "core/Main.h"\n' >"$tree/gui/Bad.cpp"
printf '#include "gui/Node.h"\n' >"$tree/engine/core/Bad.h"
status=0
out=$(bash "$check" "$tree" 2>&1) || status=$?
expected=("app/Window.cpp:1:" "net/Http.cpp:1:" "world/Sound.h:1:" "world/Sound.h:2:" "gui/Bad.cpp:1:"
  "engine/core/Bad.h:1:" "6 include(s)")
failed=0
[ "$status" -ne 0 ] || { echo "the check passed a tree that crosses its layers" >&2; failed=1; }
for line in "${expected[@]}"; do
  grep -qF -- "$line" <<<"$out" || { echo "not reported: $line" >&2; failed=1; }
done
if [ "$failed" -ne 0 ]; then
  echo "$out" >&2
  exit 1
fi
echo "the include check reports every kind of crossing"
