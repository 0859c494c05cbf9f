#!/usr/bin/env bash
# The layering, format and documentation checks pass on a clean tree and fail, naming the
# place, on a planted violation.
#   check_scripts_test.sh SCRIPTS_DIR CLANG_FORMAT_FILE
set -uo pipefail
scripts=$1
clang_format_file=$2
failures=0

expect() {  # expect DESCRIPTION EXPECTED_STATUS PATTERN COMMAND...
  local description=$1 expected=$2 pattern=$3
  shift 3
  local output status
  output=$("$@" 2>&1)
  status=$?
  if [[ $status -ne $expected ]] || ! grep -qF -- "$pattern" <<<"$output"; then
    echo "FAIL: $description (status $status, expected $expected)"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $description"
  fi
}

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/record "$tree"/view "$tree"/plot "$tree"/tools/wqdtool "$tree"/framework/qt
cp "$clang_format_file" "$tree"/.clang-format
printf '#pragma once\nint RecordValue();\n' >"$tree"/record/record.h
printf '#pragma once\nint ViewValue();\n' >"$tree"/view/view.h
printf '#pragma once\nint Painter();\n' >"$tree"/framework/qt/painter.h
printf '#include "view/view.h"\n\n#include "record/record.h"\n\nint ViewValue() {\n    return RecordValue();\n}\n' \
  >"$tree"/view/view.cpp

expect "a clean tree passes the layering check" 0 "layers: ok" bash "$scripts"/check-layers.sh "$tree"
expect "a clean tree passes the format check" 0 "format: ok" bash "$scripts"/check-format.sh "$tree"

printf '#include "record/record.h"\n\n#include "view/view.h"\n\nint RecordValue() {\n    return 1;\n}\n' \
  >"$tree"/record/record.cpp
expect "a lower layer including a higher one fails" 1 \
  "record/record.cpp:3: record/ may not include view/view.h" bash "$scripts"/check-layers.sh "$tree"
rm "$tree"/record/record.cpp

printf '#include <QString>\n\nint PlotValue() { return 1; }\n' >"$tree"/plot/plot.cpp
expect "Qt below the shell fails" 1 "plot/plot.cpp:1: Qt below the shell" \
  bash "$scripts"/check-layers.sh "$tree"
rm "$tree"/plot/plot.cpp

printf '#include "framework/qt/painter.h"\n\nint main() { return Painter(); }\n' \
  >"$tree"/tools/wqdtool/main.cpp
expect "tools using framework/qt beyond file rendering and the profile fails" 1 \
  "tools/ may not include framework/qt/painter.h" bash "$scripts"/check-layers.sh "$tree"
rm "$tree"/tools/wqdtool/main.cpp

printf '#pragma once\n#include <QString>\nQString Profile();\n' >"$tree"/framework/qt/user_profile.h
printf '#include "framework/qt/user_profile.h"\n\nint main() { return 0; }\n' \
  >"$tree"/tools/wqdtool/main.cpp
expect "a header tools may take from framework/qt that includes Qt fails" 1 \
  "tools/wqdtool/main.cpp:1: framework/qt/user_profile.h includes Qt, which tools/ may not" \
  bash "$scripts"/check-layers.sh "$tree"
rm "$tree"/tools/wqdtool/main.cpp "$tree"/framework/qt/user_profile.h

mkdir -p "$tree"/app/resources
printf '#pragma once\nint DialogTemplates();\n' >"$tree"/app/resources/dialog_templates.h
printf '#include "app/resources/dialog_templates.h"\n\nint main() { return DialogTemplates(); }\n' \
  >"$tree"/tools/wqdtool/main.cpp
expect "tools including the shell's resources fails" 1 \
  "tools/wqdtool/main.cpp:1: tools/ may not include app/resources/dialog_templates.h" \
  bash "$scripts"/check-layers.sh "$tree"
rm -r "$tree"/tools/wqdtool/main.cpp "$tree"/app

mkdir -p "$tree"/acquisition
printf '#include "view/view.h"\n\nint Measure() {\n    return ViewValue();\n}\n' \
  >"$tree"/acquisition/run.cpp
expect "acquisition including the view fails" 1 \
  "acquisition/run.cpp:1: acquisition/ may not include view/view.h" \
  bash "$scripts"/check-layers.sh "$tree"
rm -r "$tree"/acquisition

mkdir -p "$tree"/python "$tree"/app
printf '#pragma once\nint ShellValue();\n' >"$tree"/app/shell.h
printf '#include "view/view.h"\n\nint ModuleValue() {\n    return ViewValue();\n}\n' \
  >"$tree"/python/module.cpp
expect "the Python module using the view passes" 0 "layers: ok" \
  bash "$scripts"/check-layers.sh "$tree"
printf '#include "app/shell.h"\n\nint ModuleValue() {\n    return ShellValue();\n}\n' \
  >"$tree"/python/module.cpp
expect "the Python module including the shell fails" 1 \
  "python/module.cpp:1: python/ may not include app/shell.h" bash "$scripts"/check-layers.sh "$tree"
rm -r "$tree"/python "$tree"/app

mkdir -p "$tree"/app/browser "$tree"/app/series "$tree"/app/fit
printf '#pragma once\nint BrowserValue();\n' >"$tree"/app/browser/browser.h
printf '#pragma once\nint FitValue();\n' >"$tree"/app/fit/fit.h
printf '#include "app/fit/fit.h"\n\nint SeriesValue() {\n    return FitValue();\n}\n' \
  >"$tree"/app/series/series.cpp
expect "a feature window using the fits passes" 0 "layers: ok" \
  bash "$scripts"/check-layers.sh "$tree"
printf '#include "app/browser/browser.h"\n\nint SeriesValue() {\n    return BrowserValue();\n}\n' \
  >"$tree"/app/series/series.cpp
expect "a feature window including another beside it fails" 1 \
  "app/series/series.cpp:1: app/series/ may not include app/browser/browser.h" \
  bash "$scripts"/check-layers.sh "$tree"
rm -r "$tree"/app

printf 'int  Badly( ){return 1;}\n' >"$tree"/view/badly.cpp
expect "a file that differs from .clang-format fails" 1 "view/badly.cpp" \
  bash "$scripts"/check-format.sh "$tree"

mkdir -p "$tree"/docs
printf '# Map\n\n`view/view.cpp` calls `RecordValue()`; `framework/qt/` paints.\n' >"$tree"/docs/map.md
printf '# Tree\n\nSee `docs/map.md`, `ViewValue` and `wqdtool measure -o run.wqd`.\n' >"$tree"/README.md
expect "documents that name what exists pass" 0 "docs: ok" bash "$scripts"/check-docs.sh "$tree"

printf 'Also `view/gone.cpp`.\n' >>"$tree"/docs/map.md
expect "a document naming a missing file fails" 1 "docs/map.md:4: \`view/gone.cpp\`: no such file" \
  bash "$scripts"/check-docs.sh "$tree"
printf 'Also `CView::OnGone`.\n' >"$tree"/README.md
expect "a document naming a missing identifier fails" 1 "README.md:1: \`CView::OnGone\`: no such identifier" \
  bash "$scripts"/check-docs.sh "$tree"
printf '#pragma once\nint Lonely();\n' >"$tree"/view/lonely.h
printf 'Also `Lonely::RecordValue`.\n' >"$tree"/README.md
expect "a qualified name whose parts stand in different files fails" 1 \
  "README.md:1: \`Lonely::RecordValue\`: no such identifier" bash "$scripts"/check-docs.sh "$tree"
rm "$tree"/view/lonely.h

[[ $failures -eq 0 ]]
