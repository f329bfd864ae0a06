#!/usr/bin/env bash
# The layers the build keeps, checked on the sources:
#   - the game folders never include a platform header (SDL and its add-ons, curl, the sound
#     and picture codecs, libnotify and GLib, fontconfig, FreeType, HarfBuzz): those belong
#     to engine/ and its platform backends;
#   - engine/ never includes a game folder;
#   - each game folder includes only the game folders below it, in the order
#     net, settings, assets, gui, world, core, app (so gui/ and world/ never include core/).
# Usage: check-includes.sh [SOURCE_ROOT]   (default: the tree this script lies in)
# Prints each offending line as file:line: include, and why; fails when there is any.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)"}
cd "$root"

layers=(net settings assets gui world core app)
platform='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL[^/>"]*[.]h|SDL2/|curl/|vorbis/|ogg/|mpg123[.]h|opus|png[.]h|pngconf[.]h|jpeglib[.]h|turbojpeg[.]h|libnotify/|glib[.]h|glib/|gio/|gdk-pixbuf/|fontconfig/|ft2build[.]h|freetype/|harfbuzz/|hb[.]h|hb-)'
failures=0

# Lines of the C++ files under a folder that match an extended pattern, as file:line:text.
matches() {
  local folder=$1 pattern=$2
  [ -d "$folder" ] || return 0
  grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' "$pattern" "$folder" || true
}

report() {
  local why=$1 found=$2
  [ -n "$found" ] || return 0
  while IFS= read -r line; do
    echo "$line   <- $why"
    failures=$((failures + 1))
  done <<<"$found"
}

for ((i = 0; i < ${#layers[@]}; ++i)); do
  folder=${layers[$i]}
  report "a platform header in the game folder $folder/" "$(matches "$folder" "$platform")"
  above=("${layers[@]:$((i + 1))}")
  if [ ${#above[@]} -gt 0 ]; then
    alternatives=$(IFS='|'; echo "${above[*]}")
    report "$folder/ includes a folder above it" \
      "$(matches "$folder" "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($alternatives)/")"
  fi
done
all=$(IFS='|'; echo "${layers[*]}")
report "engine/ includes a game folder" "$(matches engine "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($all)/")"

if [ "$failures" -gt 0 ]; then
  echo "layers: $failures include(s) cross a layer (see docs/architecture.md, Layers)" >&2
  exit 1
fi
echo "layers: every include keeps to its layer"
