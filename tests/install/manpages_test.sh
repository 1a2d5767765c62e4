#!/usr/bin/env bash
# Every manual page renders without a warning in both formatters; a page that only sources
# another (qz98.1) names one that is there.
#   manpages_test.sh MAN-DIRECTORY
set -euo pipefail
dir=$(cd "$1" && pwd)
status=0
for page in "$dir"/*.1; do
    if source=$(sed -n 's|^\.so man1/||p' "$page") && [[ -n $source ]]; then
        [[ -f $dir/$source ]] || { echo "$page sources $source, which is not there"; status=1; }
        continue
    fi
    for warnings in "$(mandoc -T lint -W warning "$page" 2>&1)" "$(groff -ww -mandoc -Tutf8 -z "$page" 2>&1)"; do
        if [[ -n $warnings ]]; then
            echo "$warnings"
            status=1
        fi
    done
done
exit $status
