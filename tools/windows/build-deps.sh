#!/usr/bin/env bash
# Builds the static Windows libraries that the cross build links and that
# Debian ships no MinGW build of: libpng and libjpeg-turbo from Debian's own
# source packages, GoogleTest from the sources that libgtest-dev installs. It
# also unpacks Debian's pugixml source, which the cross build compiles itself
# (cmake/Pugixml.cmake), and links it as <deps-dir>/pugixml.
# Usage: tools/windows/build-deps.sh <deps-dir>
# Installs into <deps-dir>/install; a library already installed there is kept.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$1"
prefix="$deps/install"
toolchain="$root/cmake/MinGW64Toolchain.cmake"
jobs="${KESTRUM_JOBS:-$(nproc)}"
mkdir -p "$deps" "$prefix"

# --- Debian source packages, through a private apt state --------------------
# The deb-src entries are the machine's own deb entries with the type changed;
# the package lists go to a folder of our own, so the system's apt state is
# left alone.
apt_dir="$deps/apt"
apt_options=()

prepare_source_lists()
{
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
    : > "$apt_dir/sources.list"

    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$apt_dir/sources.list"
    fi

    local file
    for file in /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >> "$apt_dir/sources.list"
    done

    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt_dir/sources.list.d/$(basename "$file")"
    done

    apt_options=(
        -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "Debug::NoLocking=1"
    )
    apt-get "${apt_options[@]}" update -qq
}

# Unpacks Debian's source of $1 into $deps/src/$1 and prints that folder.
fetch_source()
{
    local package="$1"
    local target="$deps/src/$package"

    if [ ! -f "$target/.unpacked" ]; then
        [ ${#apt_options[@]} -gt 0 ] || prepare_source_lists >&2
        rm -rf "$target"
        mkdir -p "$target"
        # Newest version first; a mirror may lack the files of one version.
        local version
        for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -rV); do
            if (cd "$target" && apt-get "${apt_options[@]}" source -qq "$package=$version" >&2); then
                touch "$target/.unpacked"
                break
            fi
            rm -rf "${target:?}"/*
        done
        [ -f "$target/.unpacked" ] || { echo "No source of $package could be fetched" >&2; return 1; }
    fi

    find "$target" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

cmake_install()
{
    local source="$1" build="$2"
    shift 2
    cmake -S "$source" -B "$build" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POLICY_DEFAULT_CMP0077=NEW \
        "$@" > "$build.log"
    cmake --build "$build" --parallel "$jobs" >> "$build.log"
    cmake --install "$build" >> "$build.log"
}

if [ ! -f "$prefix/lib/libpng.a" ]; then
    echo "Building libpng for Windows"
    source_dir="$(fetch_source libpng1.6)"
    cmake_install "$source_dir" "$deps/build-libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
    echo "Building libjpeg-turbo for Windows"
    source_dir="$(fetch_source libjpeg-turbo)"
    cmake_install "$source_dir" "$deps/build-libjpeg" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    # JUCE's JPEG loader asks for the library's internals.
    cp "$source_dir/jpegint.h" "$prefix/include/"
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
    echo "Building GoogleTest for Windows"
    cmake_install /usr/src/googletest "$deps/build-gtest" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
fi

if [ ! -f "$deps/pugixml/src/pugixml.cpp" ]; then
    source_dir="$(fetch_source pugixml)"
    ln -sfn "$source_dir" "$deps/pugixml"
fi
