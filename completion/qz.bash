# bash completion for qz and qz98: the options; paths as bash completes them, directories and
# disc images (*.iso) after -d and --shelf, any file after -tg and --queries; and after -b the
# books of the disc that -d (or QZDRIVE) names, as qz lists them, a directory or an image alike,
# or on a shelf (--shelf, or QZSHELF without -d) its books as DISC/BOOK.

# A word of the command line as the shell reads it: its quotes or backslashes taken off, and a
# leading ~/ the home directory.
_qz_unquote() {
    local word=$1
    case $word in
        \'*\' | \"*\") word=${word:1:-1} ;;
        *) IFS= read word <<< "$word" ;;
    esac
    [[ $word == '~/'* ]] && word=$HOME/${word:2}
    printf '%s\n' "$word"
}

# The disc that the words typed so far name.
_qz_disc() {
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -d | -drive) _qz_unquote "${COMP_WORDS[i + 1]}" && return ;;
        esac
    done
    printf '%s\n' "${QZDRIVE-}"
}

# The shelf that the words typed so far give, one path a line: those of --shelf, else (without
# -d) those of QZSHELF.
_qz_shelf() {
    local i given="" drive=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --shelf) given+=$(_qz_unquote "${COMP_WORDS[i + 1]}")$'\n' ;;
            -d | -drive) drive=yes ;;
        esac
    done
    if [[ -n $given ]]; then
        printf '%s' "$given"
    elif [[ -z $drive && -n ${QZSHELF-} ]]; then
        tr ':' '\n' <<< "$QZSHELF"
    fi
}

# The books of a shelf, as DISC/BOOK: the name of each book's disc and its directory, from the
# listing that the program being completed writes for -bc.
_qz_shelf_books() {
    local program=$1 path disc directory arguments=()
    while IFS= read -r path; do
        [[ -n $path ]] && arguments+=(--shelf "$path")
    done
    ((${#arguments[@]})) || return
    "$program" "${arguments[@]}" --json -bc < /dev/null 2> /dev/null |
        sed -n 's/^{"listing":"books","number":[0-9]*,"directory":"\([^"\\]*\)",.*,"disc":"\([^"\\]*\)"}$/\2\t\1/p' |
        while IFS=$'\t' read -r disc directory; do
            while [[ $disc == */ && $disc != / ]]; do disc=${disc%/}; done
            printf '%s/%s\n' "${disc##*/}" "$directory"
        done
}

# The books of a disc: the directories of the listing that the program being completed (qz or
# qz98) writes for -bc; a directory whose catalog it does not list offers its subdirectories.
_qz_books() {
    local program=$1 disc=$2 listed entry
    [[ -n $disc && -e $disc ]] || return
    listed=$("$program" -d "$disc" --json -bc < /dev/null 2> /dev/null |
        sed -n 's/^{"listing":"books","number":[0-9]*,"directory":"\([^"\\]*\)".*/\1/p')
    if [[ -n $listed ]]; then
        printf '%s\n' "$listed"
        return
    fi
    for entry in "$disc"/*/; do
        entry=${entry%/}
        [[ -d $entry ]] && printf '%s\n' "${entry##*/}"
    done
}

# Paths beginning with the word being completed, given to bash as file names: it quotes them,
# ends a directory with / and a file with a space. After -d only directories and disc images.
_qz_paths() {
    local kind=$1 cur=$2 path real
    compopt -o filenames
    while IFS= read -r path; do
        real=$path
        [[ $real == '~/'* ]] && real=$HOME/${real:2}
        if [[ $kind == files || -d $real || $real == *.[iI][sS][oO] ]]; then
            COMPREPLY+=("$path")
        fi
    done < <(compgen -f -- "$cur")
}

_qz() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="-d -drive -b -book -bs -bookskip -bc -bookcat -rc -refercat -t -title -to -texout
        -e -endcount -ak -agreement -ck -condition -pk -conpound -pc -compcat -hd -dump -sd -strdump
        -cr -copyright -lg -loadgaiji -ug -unusegaiji -tg -tablegaiji -mg -makegaiji -qzg -QZg
        -v -verbose -help --help --version --json --queries --shelf --interactive --fulltext
        --fulltext-index --serve"
    COMPREPLY=()
    case $prev in
        -d | -drive | --shelf)
            _qz_paths discs "$cur"
            return
            ;;
        -tg | -tablegaiji | --queries)
            _qz_paths files "$cur"
            return
            ;;
        -b | -book)
            local books program shelf
            program=$(_qz_unquote "${COMP_WORDS[0]}")
            shelf=$(_qz_shelf)
            if [[ -n $shelf ]]; then
                books=$(_qz_shelf_books "$program" <<< "$shelf")
            else
                books=$(_qz_books "$program" "$(_qz_disc)")
            fi
            mapfile -t COMPREPLY < <(compgen -W "$books" -- "$cur")
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    fi
}

complete -F _qz qz qz98
