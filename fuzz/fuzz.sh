#!/usr/bin/env bash
# Runs the fuzzing harnesses.
#
#   fuzz/fuzz.sh short BIN-DIR [SECONDS]
#       each harness of BIN-DIR (fuzz_NAME) for SECONDS (default 20), starting from its corpus
#       and its regression inputs, the inputs it adds going to a scratch directory; fails on the
#       first finding. The corpus in the repository stays as it is.
#   fuzz/fuzz.sh long BIN-DIR NAME SECONDS [JOBS]
#       harness NAME for SECONDS in JOBS processes at once (default 1) that share the corpus
#       fuzz-corpus/NAME in the current directory: it starts from the seeds and keeps, from one
#       long run to the next, the inputs that add coverage. Logs in fuzz-NAME.*.log; the last
#       line gives the executions, their rate and the coverage of the corpus.
#   fuzz/fuzz.sh seeds MKBOOK
#       writes the seed corpora and the fixed discs' files again with the book writer.
#
# A finding's input is written to fuzz-findings/NAME/ in the current directory (QZFUZZ_FINDINGS
# chooses another); keep it in fuzz/regressions/NAME/ once its cause is fixed. The corpora in the
# repository hold the seeds and what the regressions or a long run showed worth keeping.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
findings=${QZFUZZ_FINDINGS:-$PWD/fuzz-findings}

# -close_fd_mask=2: libFuzzer and the sanitizers report on their own copy of standard error, the
# harness captures the programs' streams.
options=(-close_fd_mask=2 "-dict=$here/qz.dict" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# The largest input of harness $1: books and files of a few dozen blocks, images a little more.
# Gaiji: a font's header block and one block of glyphs (the header can make them many small ones
# or a few large ones); -mg draws every glyph a font holds, and larger fonts only make each run
# longer. Query streams: a few hundred queries, each of which may write the whole fixed book.
max_len() {
    case $1 in
        image) echo 131072 ;;
        gaiji) echo 4097 ;;
        queries) echo 4096 ;;
        *) echo 65536 ;;
    esac
}

# The corpora a run of harness $1 reads: its corpus and, when it has any, its regression inputs.
inputs() {
    echo "$here/corpus/$1"
    if [ -d "$here/regressions/$1" ]; then
        echo "$here/regressions/$1"
    fi
}

run_short() {
    local bin=$1 seconds=${2:-20} harness name work
    for harness in "$bin"/fuzz_*; do
        name=${harness##*/fuzz_}
        work=$(mktemp -d)
        mkdir -p "$findings/$name"
        echo "== $name: $seconds s"
        if ! "$harness" "${options[@]}" -max_len="$(max_len "$name")" -max_total_time="$seconds" \
                "-artifact_prefix=$findings/$name/" \
                "$work" $(inputs "$name") 2>"$work.log"; then
            cat "$work.log"
            echo "fuzz: $name found a fault; its input is in $findings/$name/" >&2
            rm -rf "$work" "$work.log"
            return 1
        fi
        grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work.log" || true
        rm -rf "$work" "$work.log"
        rmdir "$findings/$name" "$findings" 2>/dev/null || true
    done
}

run_long() {
    local bin=$1 name=$2 seconds=$3 jobs=${4:-1} corpus=$PWD/fuzz-corpus/$2 job
    local began=$SECONDS
    mkdir -p "$findings/$name" "$corpus"
    # Each process fuzzes on its own and takes up what the others add to the shared corpus.
    # Leaks are left to the short runs: looking for them after each new input costs a tenth.
    for job in $(seq "$jobs"); do
        "$bin/fuzz_$name" "${options[@]}" -max_len="$(max_len "$name")" -detect_leaks=0 \
            -max_total_time="$seconds" "-artifact_prefix=$findings/$name/" "$corpus" $(inputs "$name") \
            2>"fuzz-$name.$job.log" &
    done
    local failed=0
    for job in $(seq "$jobs"); do
        wait -n || failed=1
    done
    # The total of the processes, and the coverage of the corpus they leave.
    local runs rate coverage
    runs=$(awk '/^stat::number_of_executed_units/ { n += $2 } END { print n }' fuzz-"$name".[0-9]*.log)
    rate=$(awk '/^stat::average_exec_per_sec/ { n += $2 } END { print n }' fuzz-"$name".[0-9]*.log)
    coverage=$("$bin/fuzz_$name" "${options[@]}" -runs=0 "$corpus" $(inputs "$name") 2>&1 |
               sed -n 's/^#[0-9]*.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/cov \1, ft \2/p')
    echo "$name: $runs runs in $((SECONDS - began)) s by $jobs processes, $rate per second; corpus: $coverage"
    rmdir "$findings/$name" "$findings" 2>/dev/null || true
    return "$failed"
}

case ${1:-} in
    short) run_short "${@:2}" ;;
    long) run_long "${@:2}" ;;
    seeds) python3 "$here/seeds/seeds.py" "$2" "$here" ;;
    *) sed -n '2,/^set/p' "$0" | sed '$d' >&2; exit 2 ;;
esac
