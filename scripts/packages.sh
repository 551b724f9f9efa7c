# Installs the Debian packages that a script needs when they are missing.
# Sourced by the other scripts; `require_packages name...`.

require_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing Debian packages: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y --no-install-recommends "${missing[@]}" >&2; then
        apt-get update >&2 && apt-get install -y --no-install-recommends "${missing[@]}" >&2 || exit 1
    fi
}

# What building the two programs needs.
build_packages=(cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev libx11-xcb-dev hershey-fonts-data
                console-setup-linux libcli11-dev uuid-dev nettle-dev libcurl4-openssl-dev libxml2-dev)

# What the logo program's end-to-end tests and benchmark need: a private X
# server, key presses and window captures, and the count of a step's system
# calls.
logo_test_packages=(xvfb xdotool x11-apps strace)

# What the install's tests need: dpkg-shlibdeps for the Debian package's
# dependencies, and groff and mandoc to check the man pages.
install_test_packages=(dpkg-dev groff-base mandoc)

# The sound server that the idle benchmark measures the address book's
# speaker against.
sound_test_packages=(pulseaudio)

# What ktk's tests read its files with and take theirs from (contacts programs
# nobody here wrote), localedef's sources for a locale that is not UTF-8, and
# script(1) for a terminal of a given width.
ktk_test_packages=(abook python3-vobject khard locales bsdutils)

# What the tests of ktk sync run against: two CardDAV servers, and a sync
# program (with khard above) that stand for the phone; openssl makes the
# certificates of a server that speaks TLS.
sync_test_packages=(radicale xandikos vdirsyncer openssl)

# clang-tidy, which scripts/test runs on the programs' sources.
tidy_packages=(clang-tidy)

# clang-format, which scripts/format lays the sources out with.
format_packages=(clang-format)
