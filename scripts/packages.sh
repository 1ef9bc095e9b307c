# SPDX-License-Identifier: MIT
# Installs the Debian packages named as arguments that are not installed yet (sourced). A bare
# NAME means the machine's own architecture, NAME:ARCH another one (added with
# `dpkg --add-architecture` first).
install_missing() {
    local native missing=()
    native=$(dpkg --print-architecture)
    for package in "$@"; do
        local name=${package%%:*} architecture=$native
        [[ $package != *:* ]] || architecture=${package#*:}
        # dpkg-query answers for every installed architecture of a name, so a foreign one must
        # not pass for the one asked for; an architecture-independent package serves them all.
        dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
            grep -qE "^($architecture|all) install ok installed$" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]} ..."
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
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
