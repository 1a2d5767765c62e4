#!/usr/bin/env bash
# Installs the build into a temporary prefix and looks up a word with the installed programs on
# the installed sample book; then builds the Debian package, which must hold the same files and
# pass lintian.
#   install_test.sh BUILD-DIRECTORY
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" > /dev/null
for file in bin/qz bin/qz98 bin/pglook bin/trayout bin/mkbook \
    share/man/man1/qz.1.gz share/man/man1/qz98.1.gz share/man/man1/pglook.1.gz \
    share/man/man1/trayout.1.gz share/man/man1/mkbook.1.gz share/doc/qz/kitchen.src \
    share/doc/qz/kitchen.map share/doc/qz/LICENSE share/doc/qz/copyright share/doc/qz/changelog.gz \
    share/qz/maps/KITCHEN.map share/bash-completion/completions/qz share/bash-completion/completions/qz98 \
    share/locale/en/LC_MESSAGES/qz.mo; do
    [[ -f $work/usr/$file ]] || { echo "not installed: $file"; exit 1; }
done

"$work/usr/bin/mkbook" "$work/usr/share/doc/qz/kitchen.src" "$work/kitchen"
found=$(cd "$work" && env -i LC_ALL=C.UTF-8 "$work/usr/bin/qz" -d kitchen -t はし)
expected=$'『出典：台所のことば』\n\nはし【箸】\nはし【端】'
[[ $found == "$expected" ]] || { echo "the installed qz found:"; echo "$found"; exit 1; }
mapped=$(cd "$work" && env -i LC_ALL=C.UTF-8 "$work/usr/bin/qz" -d kitchen -tg "$work/usr/share/doc/qz/kitchen.map" -t ほっけ)
[[ $mapped == *ほっけ【𩸽】* ]] || { echo "the installed map gave:"; echo "$mapped"; exit 1; }
# The same map, installed where the book finds it by itself.
kept=$(cd "$work" && env -i LC_ALL=C.UTF-8 XDG_DATA_DIRS="$work/usr/share" "$work/usr/bin/qz" -d kitchen -t ほっけ)
[[ $kept == *ほっけ【𩸽】* ]] || { echo "the installed qz did not find its map by itself:"; echo "$kept"; exit 1; }
# The installed programs find the catalogs installed beside them.
english=$(cd "$work" && env -i LANG=en_US.UTF-8 "$work/usr/bin/qz" -d kitchen -x 2>&1 || true)
[[ $english == "qz: '-x' is no option."* ]] || { echo "the installed qz told in English:"; echo "$english"; exit 1; }
# An image is read through the library that the installed qz opens when it meets one.
genisoimage -quiet -o "$work/kitchen.iso" "$work/kitchen"
imaged=$(cd "$work" && env -i LC_ALL=C.UTF-8 "$work/usr/bin/qz" -d kitchen.iso -t はし 2>&1)
[[ $imaged == "$expected" ]] || { echo "the installed qz found on the image:"; echo "$imaged"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/package/*.deb)
installed=$(cd "$work" && find usr ! -type d | sort)
contents=$(dpkg-deb -c "$deb")
packaged=$(awk '{print $6}' <<< "$contents" | sed 's|^\./||' | grep -v '/$' | sort)
if [[ $installed != "$packaged" ]]; then
    echo "the package differs from the installation:"
    diff <(echo "$installed") <(echo "$packaged") || true
    exit 1
fi

# The programs open libiso9660 rather than link it, so no dependency of theirs brings it: the
# package must depend on a package that ships it.
depends=$(dpkg-deb -f "$deb" Depends)
for package in $(echo "$depends" | sed 's/([^)]*)//g; s/[,|]/ /g'); do
    if dpkg -L "$package" 2> /dev/null | grep '/libiso9660\.so\.[0-9]*$' > /dev/null; then
        iso9660=$package
    fi
done
[[ -n ${iso9660-} ]] || { echo "the package depends on no package that ships libiso9660: $depends"; exit 1; }

# The package as Debian has one: the completion recommends bash-completion, qz98's manual page is
# a link to qz's, and lintian finds nothing wrong (no error, no warning).
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == bash-completion ]] || { echo "the package recommends '$recommends'"; exit 1; }
grep -q '^l.* \./usr/share/man/man1/qz98\.1\.gz -> qz\.1\.gz$' <<< "$contents" ||
    { echo "qz98's manual page is no link to qz's:"; grep qz98 <<< "$contents"; exit 1; }
if ! command -v lintian > /dev/null; then
    echo "lintian is not installed: everything else passed, but the package is not checked by it"
    exit 77
fi
lintian --fail-on error,warning "$deb" || { echo "lintian finds the package at fault"; exit 1; }
