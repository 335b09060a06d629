#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install and runs testlistbench
# on it; the bench adds the course it measures.
# Usage: run.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" testlistbench "${1:-$here/../../build}" "${2:-1000}" 5
