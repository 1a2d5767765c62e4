# bash completion for qz and qz98: the options, directories after -d, files after -tg and
# --queries, and after -b the book directories of the disc that -d (or QZDRIVE) names.

# The disc directory that the words typed so far name.
_qz_disc() {
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -d | -drive) printf '%s\n' "${COMP_WORDS[i + 1]}" && return ;;
        esac
    done
    printf '%s\n' "${QZDRIVE-}"
}

_qz() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options="-d -drive -b -book -bs -bookskip -bc -bookcat -rc -refercat -t -title -to -texout
        -e -endcount -ak -agreement -ck -condition -pk -conpound -pc -compcat -hd -dump -sd -strdump
        -cr -copyright -lg -loadgaiji -ug -unusegaiji -tg -tablegaiji -mg -makegaiji -qzg -QZg
        -v -verbose -help --help --version --json --queries"
    COMPREPLY=()
    case $prev in
        -d | -drive)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -tg | -tablegaiji | --queries)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -b | -book)
            local disc books=() entry
            disc=$(_qz_disc)
            if [[ -n $disc && -d $disc ]]; then
                for entry in "$disc"/*/; do
                    [[ -d $entry ]] && books+=("$(basename "$entry")")
                done
            fi
            mapfile -t COMPREPLY < <(compgen -W "${books[*]}" -- "$cur")
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    fi
}

complete -F _qz qz qz98
