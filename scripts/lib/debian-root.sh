# shellcheck shell=bash
# Throwaway Debian roots, each from a bare minimal one (debootstrap
# --variant=minbase), for the CI and the package test alike. Sourced by
# bash scripts that run as root:
#   . scripts/lib/debian-root.sh
#   debian_root_find_sources RELEASE || exit   # once: the mirror, from this machine's apt sources
#   debian_root_bootstrap TARBALL WORK          # the bare root, as a tarball
#   debian_root_unpack TARBALL ROOT             # a fresh root from it
# The release (bookworm, trixie ...) is the caller's to name; each root
# gets this machine's mirror and that release's own Debian sources.

# Where the CI keeps its bare roots between runs; the package test takes
# one from there rather than make its own.
debian_root_ci_cache=${CPUIDVIEW_CI_CACHE:-/var/cache/cpuidview-ci}

# Prints "uri suite components..." for every enabled binary ("deb") source
# that apt itself reads: one-line entries in sources.list and *.list, deb822
# stanzas in *.sources.
debian_root_apt_sources() {
    local files=()
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    local f
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ "${#files[@]}" -gt 0 ] || return 0
    awk '
        function flush(   t, u, s, nt, nu, ns, i, j, k, isdeb) {
            if (enabled != "no" && types != "" && uris != "" && suites != "") {
                nt = split(types, t, " "); isdeb = 0
                for (i = 1; i <= nt; i++) if (t[i] == "deb") isdeb = 1
                if (isdeb) {
                    nu = split(uris, u, " "); ns = split(suites, s, " ")
                    for (j = 1; j <= nu; j++) for (k = 1; k <= ns; k++)
                        print u[j], s[k], comps
                }
            }
            types = uris = suites = comps = field = ""; enabled = ""
        }
        FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
        !deb822 {
            sub(/#.*/, "")
            if ($1 != "deb") next
            i = 2
            if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            line = $(i) " " $(i + 1)
            for (j = i + 2; j <= NF; j++) line = line " " $j
            print line
            next
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { value = $0; gsub(/^[ \t]+|[ \t]+$/, "", value); append(field, value); next }
        {
            name = tolower($0); sub(/:.*/, "", name)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
            field = name; append(field, value)
        }
        function append(name, value) {
            if (name == "types") types = types " " value
            else if (name == "uris") uris = uris " " value
            else if (name == "suites") suites = suites " " value
            else if (name == "components") comps = comps " " value
            else if (name == "enabled") enabled = tolower(value)
        }
        END { flush() }
    ' "${files[@]}" | awk '{ $1 = $1; sub(/\/+$/, "", $1); print }'
}

# debian_root_find_sources RELEASE: Debian's own entries (main, updates,
# security) as this machine has them for its own release, named for
# RELEASE instead, in $debian_root_sources: the same mirrors, the other
# release's archives on them. Other archives (vendors' repositories) are not
# Debian's. The mirror to bootstrap from, $debian_root_mirror, is the one
# that carries the release itself. Fails, saying so, if there is none.
debian_root_find_sources() {
    debian_root_release=$1
    local own
    own=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')
    debian_root_sources=$(debian_root_apt_sources |
        awk -v own="${own:-$debian_root_release}" -v s="$debian_root_release" '
            $2 == own || $2 == own "-updates" || $2 == own "-security" { $2 = s substr($2, length(own) + 1); print }' |
        sort -u)
    debian_root_mirror=$(awk -v s="$debian_root_release" '$2 == s { print $1; exit }' <<<"$debian_root_sources")
    if [ -z "$debian_root_mirror" ]; then
        echo "This machine's apt sources name no '$debian_root_release' archive to bootstrap from." >&2
        return 2
    fi
    # Over https the root needs the certificates to reach the mirror again,
    # as a system installed from such a mirror has them.
    debian_root_include=
    if grep -q '^https://' <<<"$debian_root_sources"; then debian_root_include=--include=ca-certificates; fi
}

# The CI's cached bare root for this release and mirror: named after what
# went into it, so that another mirror or set of packages makes another.
debian_root_ci_tarball() {
    local key
    key=$(printf '%s %s minbase 2 %s' "$debian_root_mirror" "$debian_root_release" "$debian_root_include" |
        sha256sum | cut -c1-16)
    echo "$debian_root_ci_cache/$debian_root_release-minbase-$key.tar"
}

# debian_root_bootstrap TARBALL WORK: debootstraps the bare root in a
# folder under WORK (its log there too) and packs it into TARBALL, which
# appears only once complete. Callers test its status (set -e does not
# hold in a function called so).
debian_root_bootstrap() {
    local tarball=$1 work=$2 dir part
    dir=$(mktemp -d "$work/debootstrap.XXXXXX")
    chmod 755 "$dir" # it becomes /
    # shellcheck disable=SC2086 # no include is no argument
    if ! debootstrap --variant=minbase $debian_root_include "$debian_root_release" "$dir" "$debian_root_mirror" \
        >"$work/debootstrap.log" 2>&1; then
        tail -n 30 "$work/debootstrap.log"
        [ -f "$dir/debootstrap/debootstrap.log" ] && tail -n 30 "$dir/debootstrap/debootstrap.log"
        rm -rf --one-file-system "$dir"
        return 1
    fi
    # Bare means bare: no package files or package lists kept with it.
    find "$dir/var/cache/apt" "$dir/var/lib/apt/lists" -type f -delete
    local status=0
    part=$(mktemp "$tarball.XXXXXX") &&
        tar -C "$dir" --numeric-owner -cpf "$part" . && chmod 644 "$part" && mv "$part" "$tarball" || status=1
    [ "$status" -eq 0 ] || rm -f "$part"
    rm -rf --one-file-system "$dir"
    return "$status"
}

# debian_root_unpack TARBALL ROOT: a fresh root from the bare one, with the
# release's Debian sources and the way this machine reaches them (a proxy,
# an archive snapshot whose Release files are past their date, its name
# servers and hosts). Mounts are the caller's.
debian_root_unpack() {
    local tarball=$1 root=$2
    mkdir -p "$root" && tar -C "$root" --numeric-owner -xpf "$tarball" || return
    chmod 755 "$root"
    rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
    # The archive's keyring as the root's release ships it: a .gpg file up
    # to Debian 12, a .pgp file (with a .gpg link or without) later.
    local keyring='' k
    for k in debian-archive-keyring.pgp debian-archive-keyring.gpg; do
        if [ -f "$root/usr/share/keyrings/$k" ]; then keyring=/usr/share/keyrings/$k; break; fi
    done
    local uri s comps
    while read -r uri s comps; do
        printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$s" "${comps:-main}"
        [ -z "$keyring" ] || echo "Signed-By: $keyring"
        echo
    done <<<"$debian_root_sources" >"$root/etc/apt/sources.list.d/debian.sources"
    apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date) ' \
        >"$root/etc/apt/apt.conf.d/90machine" || true
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    cp /etc/hosts "$root/etc/hosts" 2>/dev/null || true
}
