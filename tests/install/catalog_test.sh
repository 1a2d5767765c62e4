#!/usr/bin/env bash
# The message catalogs against the messages of the sources (po/make-pot.sh): every message keeps
# its text through code page 932, in which the programs hold it and from which it is looked up;
# the English catalog translates every message and no other; and every catalog's translations
# keep the printf directives of their messages.
#   catalog_test.sh SOURCE-DIRECTORY
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$source_dir/po/make-pot.sh" "$source_dir" "$work/qz.pot"
if ! iconv -f UTF-8 -t CP932 "$work/qz.pot" | iconv -f CP932 -t UTF-8 | cmp -s - "$work/qz.pot"; then
    echo "a message does not come back the same from code page 932, so no catalog can translate it:"
    diff <(iconv -f UTF-8 -t CP932 "$work/qz.pot" | iconv -f CP932 -t UTF-8) "$work/qz.pot" || true
    exit 1
fi
# A message without an English translation, or an English one of a message no longer there.
msgcmp "$source_dir/po/en.po" "$work/qz.pot"
msgcmp --use-untranslated "$work/qz.pot" "$source_dir/po/en.po"
# Each catalog brought up to the template takes the template's format flags, which msgfmt checks.
for catalog in "$source_dir"/po/*.po; do
    msgmerge --quiet --no-fuzzy-matching "$catalog" "$work/qz.pot" -o "$work/merged.po"
    msgfmt --check -o /dev/null "$work/merged.po"
done
