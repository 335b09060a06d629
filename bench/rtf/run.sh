#!/bin/bash
# Runs rtfbench: the order text for 500 students read and written by velmrtf against Qt's HTML
# reader and writer, and the join of 40 sections. Usage: run.sh [build-dir] [students] [runs]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$build/bin/rtfbench
[ -x "$bench" ] || { echo "$bench is not built" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$bench" "${2:-500}" "${3:-5}"
