# SPDX-License-Identifier: MIT
# A library for the other scripts, read with `. scripts/packages.sh`. Run on its own it does
# nothing but say so (bash is needed for the command line's words).
if [ "${BASH_SOURCE:-$0}" = "$0" ]; then
    [ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
    program=packages.sh
    help_text="Usage: . scripts/packages.sh
The Debian packages the other scripts need, for them to read with '.': the
functions install_missing, missing_packages, installed, add_architectures and
job_count. Run on its own, it does nothing.

  -h, --help       show this help and exit
"
    . "$(dirname -- "$0")/script_line.bash"
    script_operands 0 "$@"
    usage_error "a library for the other scripts, not a command: they read it with '.'"
fi

# Installs the Debian packages named as arguments that are not installed yet (sourced). A bare
# NAME means the machine's own architecture, NAME:ARCH another one (added with
# `dpkg --add-architecture` first).
install_missing() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    # shellcheck disable=SC2206 # one word per package
    local names=($missing)
    echo "Installing ${names[*]} ..."
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${names[@]}"
}

# Those of the named packages (NAME or NAME:ARCH, as for install_missing) that are not
# installed, on one line (sourced).
missing_packages() {
    local missing=()
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    echo "${missing[*]}"
}

# Whether the package (NAME or NAME:ARCH) is installed (sourced). dpkg-query answers for every
# installed architecture of a name, so a foreign one must not pass for the one asked for; an
# architecture-independent package serves them all.
installed() {
    local name=${1%%:*} architecture
    architecture=$(dpkg --print-architecture)
    [[ $1 != *:* ]] || architecture=${1#*:}
    dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
        grep -qE "^($architecture|all) install ok installed$"
}

# Adds the named foreign architectures to dpkg where missing, so that their packages can be
# installed beside the machine's own (sourced).
add_architectures() {
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    for architecture in "$@"; do
        [ "$architecture" = "$(dpkg --print-architecture)" ] && continue
        dpkg --print-foreign-architectures | grep -qx "$architecture" ||
            $sudo dpkg --add-architecture "$architecture"
    done
    # A new architecture's packages are all missing, so install_missing's update fetches its lists.
}

# How many jobs every leg builds and tests with: VELMORA_JOBS when set, else one per processor
# (sourced).
job_count() {
    echo "${VELMORA_JOBS:-$(nproc)}"
}
