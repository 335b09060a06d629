#!/bin/bash
# Makes (once) an embedded database of demo students and an empty one with velmor-install and
# runs replbench on them.
# Usage: run.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
empty=$build/bench-register/empty.fdb
if [ ! -f "$empty" ] || [ "$build/bin/velmor-install" -nt "$empty" ]; then
    mkdir -p "$(dirname "$empty")"
    "$build/bin/velmor-install" --replace --password masterkey "$empty" || exit 1
fi
exec "$here/../common/run-bench.sh" replbench "$build" "${2:-100000}" "$empty" 3
