#!/usr/bin/env bash
# Builds the release in Release mode and writes dist/:
#   kestrune-recovery_<version>_amd64.deb
#   kestrune-recovery-offline-<version>-bookworm-amd64/   (the .deb, the Debian 12 packages it
#       needs beyond its required packages, install.sh, README.txt, verify-release.sh and
#       builder-keys/ for the next release's check, SHA256SUMS)
#   kestrune-recovery-offline-<version>-bookworm-amd64.tar.gz
#   SHA256SUMS   (the .deb and the tarball)
# Two runs from the same commit give the same bytes, wherever the checkout lies: the
# time stamps come from the commit's date and build paths are mapped away. The offline
# folder's dependencies are downloaded from the Debian 12 archive (KESTRUNE_DEBIAN_MIRROR,
# default http://deb.debian.org), so the tarball stays the same while the archive does.
# Usage: scripts/package.sh [BUILD_DIR]   (default build/package; needs root or sudo for
#        the first installation of build tools, and network access to the Debian and npm
#        registries)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
take_build_dir "${1:-}" build/package
root=$REPO_ROOT
build=$BUILD_DIR
mkdir -p "$build"
cd "$root"
dist=$root/dist
mirror=${KESTRUNE_DEBIAN_MIRROR:-http://deb.debian.org}

scripts/install-deps.sh package

export LC_ALL=C.UTF-8 TZ=UTC
umask 022
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
version=$(head -n1 VERSION)
pkg=kestrune-recovery
deb_name=${pkg}_${version}_amd64.deb
offline_name=$pkg-offline-$version-bookworm-amd64
echo "== Packaging $pkg $version (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"

# --- Build. Debian's hardening flags; the source and build folders are mapped to fixed
# names so that no path of this machine lands in the binaries. Programs are linked with
# their installed RUNPATH directly (no build-tree path to rewrite later), so test
# programs are listed when tests run rather than right after they are linked.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
maps="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build"
cmake --fresh -S . -B "$build/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRUNE_BUILD_BENCH=OFF -DKESTRUNE_RELEASE_ONLY=ON -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  "-DCMAKE_C_FLAGS=$CFLAGS $CPPFLAGS $maps" "-DCMAKE_CXX_FLAGS=$CXXFLAGS $CPPFLAGS $maps" \
  "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" >/dev/null
cmake --build "$build/cmake" -j "$(nproc)"

# --- Staging tree: whatever the install rules put under /usr, plus the Debian files.
work=$build/deb
stage=$work/debian/$pkg
rm -rf "$work"
mkdir -p "$work/debian"
DESTDIR=$stage cmake --install "$build/cmake" --strip >/dev/null
doc=$stage/usr/share/doc/$pkg
install -d "$doc"
install -m 644 packaging/debian/copyright "$doc/copyright"
find "$stage/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
# A native package: its changelog names this version, dated by the commit.
{
  echo "$pkg ($version) bookworm; urgency=medium"
  echo
  sed 's/^/  /; 1s/^  /  * /' packaging/release-notes.txt
  echo
  echo " -- Kestrune maintainers <maintainers@kestrune.io>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} >"$work/debian/changelog"
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"
cp packaging/debian/control "$work/debian/control"

# Normalised modes and times: the archive then depends only on the files' contents.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod go-w,u+rw {} +
(
  cd "$work"
  # DEBIAN/ marks the package's root, where dpkg-shlibdeps resolves $ORIGIN.
  install -d -m 755 "debian/$pkg/DEBIAN"
  mapfile -t binaries < <(find "debian/$pkg/usr" -type f \( -perm -u+x -o -name '*.so*' \) | sort)
  dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}"
  dpkg-gencontrol -p"$pkg" -P"debian/$pkg" -Tdebian/substvars
)
(cd "$stage" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

rm -rf "$dist"
mkdir -p "$dist"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/$deb_name" >/dev/null
echo "Depends: $(dpkg-deb -f "$dist/$deb_name" Depends)"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$dist/$deb_name" || {
  echo "lintian reports errors" >&2
  exit 1
}

# --- Offline folder.
offline=$dist/$offline_name
mkdir -p "$offline/dependencies"
cp "$dist/$deb_name" "$offline/"
scripts/package-closure.sh "$dist/$deb_name" "${KESTRUNE_APT_DIR:-$build/apt}" "$mirror" "$offline/dependencies"
install -m 755 packaging/offline/install.sh "$offline/install.sh"
# What checks the next release: the verifier and the builders' keys it trusts.
install -m 755 scripts/verify-release.sh "$offline/verify-release.sh"
install -d -m 755 "$offline/builder-keys"
find release/builder-keys -maxdepth 1 -type f \( -name '*.asc' -o -name README.md \) \
  -exec install -m 644 -t "$offline/builder-keys" {} +
sed "s/@VERSION@/$version/g; s/@DEB@/$deb_name/g" packaging/offline/README.txt >"$offline/README.txt"
chmod 644 "$offline/README.txt" "$offline"/*.deb "$offline"/dependencies/*.deb
# A flat package repository over the folder, for install.sh's apt.
(
  cd "$offline"
  dpkg-scanpackages --multiversion . /dev/null 2>/dev/null >Packages
  {
    echo "Origin: kestrune-recovery-offline"
    echo "Label: kestrune-recovery-offline"
    echo "Suite: bookworm"
    # apt wants the date in RFC 1123 form with "UTC" and warns ("Invalid 'Date' entry")
    # when it lacks; the commit's date keeps the file reproducible.
    echo "Date: $(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S UTC')"
    echo "Architectures: amd64 all"
    echo "SHA256:"
    echo " $(sha256sum Packages | cut -d' ' -f1) $(stat -c %s Packages) Packages"
  } >Release
  chmod 644 Packages Release
)
(cd "$offline" && find . -type f ! -name SHA256SUMS -printf '%P\0' | sort -z | xargs -0 sha256sum) \
  >"$offline/SHA256SUMS"
find "$offline" -type d -exec chmod 755 {} +
find "$offline" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

tarball=$offline_name.tar.gz
tar -C "$dist" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$offline_name" | gzip -9n >"$dist/$tarball"
(cd "$dist" && sha256sum "$deb_name" "$tarball" >SHA256SUMS)

echo "== dist/"
(cd "$dist" && cat SHA256SUMS)
echo ".deb size: $(stat -c %s "$dist/$deb_name") bytes"
echo "offline folder size: $(du -sb "$offline" | cut -f1) bytes ($(find "$offline/dependencies" -name '*.deb' | wc -l) dependency packages)"
