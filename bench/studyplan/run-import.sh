#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install and runs importbench
# on it.
# Usage: run-import.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" importbench "${1:-$here/../../build}" "${2:-1000}" 5
