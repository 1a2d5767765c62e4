#!/usr/bin/env bash
# The bash completion of qz: options, and after -b the book directories of the disc given with -d.
#   completion_test.sh COMPLETION-FILE
set -uo pipefail
source "$1"
disc=$(mktemp -d)
trap 'rm -rf "$disc"' EXIT
mkdir "$disc/KOKUGO" "$disc/HYAKKA"
touch "$disc/CATALOG"

# Completes the last of the words given; prints the candidates sorted, one a line.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _qz
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

status=0
check() {
    local expected=$1
    shift
    local got
    got=$(complete_words "$@")
    if [[ $got != "$expected" ]]; then
        echo "completing '$*': expected '$expected', got '$got'"
        status=1
    fi
}

check $'HYAKKA\nKOKUGO' qz -d "$disc" -b ''
check 'KOKUGO' qz -drive "$disc" -t -b K
check 'HYAKKA' qz98 -d "$disc" -b H
check $'-b\n-bc\n-book\n-bookcat\n-bookskip\n-bs' qz -b
check '' qz -d "$disc" はし
QZDRIVE=$disc check $'HYAKKA\nKOKUGO' qz -b ''
exit $status
