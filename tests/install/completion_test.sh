#!/usr/bin/env bash
# The bash completion of qz: options, paths after -d, --shelf, -tg and --queries, and after -b the
# books of the disc given with -d, a directory or an image, or of the shelf.
#   completion_test.sh COMPLETION-FILE QZ SAMPLE-DISC
set -uo pipefail
export LC_ALL=C
source "$1"
qz=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A disc of two book directories whose catalog qz cannot read, the sample disc where a build has
# it, its image under two names, a file named as an image, and a file that is no disc.
mkdir -p disc/KOKUGO disc/HYAKKA build/samples
touch disc/CATALOG KOKUGO.ISO notes.txt
cp -R "$3" build/samples/kitchen
genisoimage -quiet -o kitchen.iso build/samples/kitchen
cp kitchen.iso 'my disc.iso'
# A shelf of the sample disc as a directory and as an image.
mkdir shelf
cp -R build/samples/kitchen shelf/kitchen
cp kitchen.iso shelf/kitchen2.iso

# compopt works only while bash completes a line; here it keeps the options asked for.
compopt() { asked+=" $*"; }

# Completes the last of the words given; prints the candidates sorted, one a line, and then the
# options given to bash, if any.
complete_words() {
    local asked=""
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _qz
    printf '%s\n' "${COMPREPLY[@]}" | sort
    [[ -z $asked ]] || echo "compopt$asked"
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

# Books: the subdirectories of a disc that qz does not list, the listing of one that it does, on
# a directory and on an image, however the disc's path is typed.
check $'HYAKKA\nKOKUGO' qz -d disc -b ''
check 'KOKUGO' qz -drive disc -t -b K
check 'HYAKKA' qz98 -d disc -b H
QZDRIVE=disc check $'HYAKKA\nKOKUGO' qz -b ''
for disc in build/samples/kitchen kitchen.iso 'my\ disc.iso' '"my disc.iso"' "'my disc.iso'" '~/kitchen.iso'; do
    HOME=$work check 'KITCHEN' "$qz" -d "$disc" -b ''
done
QZDRIVE=kitchen.iso check 'KITCHEN' "$qz" -b K

# On a shelf the books are DISC/BOOK, of the shelves given by --shelf or, without -d, by QZSHELF.
check $'kitchen/KITCHEN\nkitchen2.iso/KITCHEN' "$qz" --shelf shelf -b ''
check 'kitchen2.iso/KITCHEN' "$qz" --shelf shelf/ -t -b kitchen2
check $'kitchen.iso/KITCHEN\nkitchen/KITCHEN' "$qz" --shelf kitchen.iso --shelf build/samples/kitchen/ -b ''
QZSHELF=shelf/kitchen:kitchen.iso check $'kitchen.iso/KITCHEN\nkitchen/KITCHEN' "$qz" -b ''
QZSHELF=shelf check 'KITCHEN' "$qz" -d kitchen.iso -b ''
check $'shelf/kitchen\nshelf/kitchen2.iso\ncompopt -o filenames' qz --shelf shelf/k

# Options, and no candidates for a keyword.
check $'-b\n-bc\n-book\n-bookcat\n-bookskip\n-bs' qz -b
check '' qz -d disc はし

# Paths, as file names, so that bash adds no space after a directory: directories and images
# after -d, any file after -tg and --queries.
check $'build/samples\ncompopt -o filenames' qz -d build/sa
check $'KOKUGO.ISO\nbuild\ndisc\nkitchen.iso\nmy disc.iso\nshelf\ncompopt -o filenames' qz -d ''
check $'kitchen.iso\ncompopt -o filenames' qz98 -drive k
check $'notes.txt\ncompopt -o filenames' qz -tg no
check $'build\ncompopt -o filenames' qz --queries bu
exit $status
