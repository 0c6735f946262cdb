# Installs Debian packages that are missing, non-interactively. Sourced by the scripts.

korvalt_build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
    libssl-dev libsecret-1-dev libglib2.0-dev
    # the owner check before a locked entry opens
    libpam0g-dev
    libx11-dev libxtst-dev libxfixes-dev libxcb1-dev
    # the interface's symbols: its icon font is copied into the program at build time
    fonts-font-awesome
    # file icons by type where the session's icon theme has none
    adwaita-icon-theme
)
korvalt_test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    dbus dbus-x11 gnome-keyring libsecret-tools
    xvfb xauth openbox xclip xdotool x11-utils trayer
    fonts-dejavu-core
)
# Versioned on purpose: .clang-format and .clang-tidy are written for this release.
korvalt_lint_packages=(
    clang-format-14 clang-tidy-14
)

# The loader fuzz target (scripts/fuzz): libFuzzer and the sanitizer runtimes come with clang.
korvalt_fuzz_packages=(
    clang-14 libclang-rt-14-dev
)

korvalt_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

korvalt_ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    korvalt_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    korvalt_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
