#!/usr/bin/env bash
# Checks the layering of the sources: what each folder may include, and that
# nothing below the shell includes Qt, neither itself nor through a header it
# takes from a Qt folder. Prints every offending include and exits 1 when
# there is one.
#   scripts/check-layers.sh [ROOT]   (default: the project folder)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The folders a folder's sources may include from, lowest layer first. A
# folder not listed here may include anything (tests/).
below_shell="framework device plot dialogs record analysis acquisition view series framework/qt"
declare -A allowed=(
  [framework]="framework"
  [device]="framework device"
  [plot]="framework plot"
  [dialogs]="framework dialogs"
  [record]="framework dialogs record"
  [analysis]="framework dialogs record analysis"
  [acquisition]="framework device record analysis acquisition"
  [view]="framework device plot dialogs record analysis acquisition view"
  [series]="framework device plot dialogs record analysis acquisition view series"
  [framework/qt]="framework framework/qt"
  [app/resources]="framework dialogs record view app/resources"
  # The shell's feature windows: pictures (export, copy, print) and fits
  # serve the others; no feature window includes another beside it, nor
  # the shell that holds them all.
  [app/pictures]="$below_shell app/pictures"
  [app/fit]="$below_shell app/pictures app/fit"
  [app/compare]="$below_shell app/pictures app/fit app/compare"
  [app/browser]="$below_shell app/pictures app/fit app/browser"
  [app/series]="$below_shell app/pictures app/fit app/series"
  [app]="$below_shell app/resources app/pictures app/fit app/compare app/browser app/series app"
  [tools]="framework device plot dialogs record analysis acquisition series view tools
           framework/qt/painter_file.h framework/qt/user_profile.h"
  # The Python module, beside tools/: everything below the shell, no Qt.
  [python]="framework device plot dialogs record analysis acquisition view series python"
)
# Folders whose sources may include Qt.
qt_allowed="framework/qt app app/pictures app/fit app/compare app/browser app/series"

# The folder of the layer table a file belongs to: the longest listed prefix.
layer_of() {
  local file=$1 best="" key
  for key in "${!allowed[@]}"; do
    if [[ $file == "$key"/* && ${#key} -gt ${#best} ]]; then
      best=$key
    fi
  done
  echo "$best"
}

# True when the included file, or the layer it belongs to, is one of the
# allowed entries. Files outside the layer table (tests/) are never allowed.
include_allowed() {
  local included=$1 entry included_layer
  shift
  included_layer=$(layer_of "$included")
  for entry in "$@"; do
    if [[ $included == "$entry" || (-n $included_layer && $included_layer == "$entry") ]]; then
      return 0
    fi
  done
  return 1
}

is_qt_layer() {
  local layer=$1 entry
  for entry in $qt_allowed; do
    [[ $layer == "$entry" ]] && return 0
  done
  return 1
}

includes_qt() {
  grep -qE '#include[[:space:]]*<Q[A-Za-z]+>' "$1"
}

status=0
while IFS= read -r file; do
  layer=$(layer_of "$file")
  [[ -n $layer ]] || continue
  read -r -a permitted <<<"$(echo ${allowed[$layer]})"
  while IFS=: read -r line text; do
    if [[ $text =~ \#include[[:space:]]*\<(Q[A-Za-z]+)\> ]]; then
      if ! is_qt_layer "$layer"; then
        echo "$file:$line: Qt below the shell: $text"
        status=1
      fi
    elif [[ $text =~ \#include[[:space:]]*\"([^\"]+)\" ]]; then
      included=${BASH_REMATCH[1]}
      # Only the project's own folders are layered.
      [[ -e $included ]] || continue
      if ! include_allowed "$included" "${permitted[@]}"; then
        echo "$file:$line: $layer/ may not include $included"
        status=1
      elif ! is_qt_layer "$layer" && is_qt_layer "$(layer_of "$included")" && includes_qt "$included"; then
        echo "$file:$line: $included includes Qt, which $layer/ may not"
        status=1
      fi
    fi
  done < <(grep -n '#include' "$file" || true)
done < <(find . -path ./build -prune -o -path './build-*' -prune -o -path ./tests -prune -o \
           \( -name '*.cpp' -o -name '*.h' \) -print | sed 's#^\./##' | sort)

if [[ $status -eq 0 ]]; then
  echo "layers: ok"
fi
exit $status
