#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install and runs
# protocolsbench on it; the bench gives the largest speciality's course a discipline of three
# modules with scores, and ranks it.
# Usage: run.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" protocolsbench "${1:-$here/../../build}" "${2:-100000}" 5
