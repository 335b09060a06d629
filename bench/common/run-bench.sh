#!/bin/bash
# Runs a benchmark of the build on an embedded database of demo students, made (once, and again
# when velmor-install is newer) with velmor-install as scripts/make-demo makes the demo's.
# The benchmarks' run.sh call it:
#   run-bench.sh <bench program> <build-dir> <students> [arguments after the database]
set -e
program=$1
build=$2
students=$3
shift 3
bench=$build/bin/$program
install_tool=$build/bin/velmor-install
for file in "$bench" "$install_tool"; do
    [ -x "$file" ] || { echo "$file is not built" >&2; exit 1; }
done

database=$build/bench-register/register-$students.fdb
if [ ! -f "$database" ] || [ "$install_tool" -nt "$database" ]; then
    mkdir -p "$(dirname "$database")"
    "$install_tool" --replace --demo-students "$students" --seed 2024 --password masterkey \
        "$database"
fi
QT_QPA_PLATFORM=offscreen "$bench" "$database" "$@"
