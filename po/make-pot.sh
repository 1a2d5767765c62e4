#!/usr/bin/env bash
# Writes the template of the message catalogs from the sources: every text of the viewer, pglook
# and trayout marked with Tr(...) or N_(...), each flagged as a printf format so that msgfmt
# checks that a translation keeps its directives. A new language begins as a copy of it
# (msginit -i qz.pot -l LANG -o po/LANG.po); an existing one takes new messages with msgmerge.
#   make-pot.sh SOURCE-DIRECTORY OUTPUT
set -euo pipefail
source_dir=$1
output=$(realpath -m "$2")
cd "$source_dir"
mapfile -t sources < <(find src tools/pglook tools/trayout -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 -k --keyword=Tr --keyword=N_ --flag=Tr:1:c-format \
    --flag=N_:1:c-format --add-location=file --package-name=qz --msgid-bugs-address="the qz developers" \
    --output="$output" "${sources[@]}"
