#!/bin/bash
# Makes (once) an embedded database of demo students with velmor-install and runs confirmbench
# on it. Usage: run-confirm.sh [build-dir] [students]
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/run-bench.sh" confirmbench "${1:-$here/../../build}" "${2:-5000}" 5
