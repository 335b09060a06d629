#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install and runs bdeliverbench
# on it.
# Usage: run.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" bdeliverbench "${1:-$here/../../build}" "${2:-100000}" 5
