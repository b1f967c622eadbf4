# Debian source packages for the cross builds (tools/web/build.sh,
# tools/windows/build-deps.sh), sourced by them: a private apt configuration
# (its own sources list with the deb-src entry, lists and cache in a
# temporary folder, removed at exit), so the system's apt configuration is
# never touched.
#
# Call private_apt once in the script's own shell before source_version or
# fetch_source run inside $(...): a subshell's configuration would be made
# again for every call and never removed.

debian_source_dir=""
debian_source_cleanup() { [ -n "$debian_source_dir" ] && rm -rf "$debian_source_dir"; return 0; }
trap debian_source_cleanup EXIT
apt_opts=()

private_apt() {
  [ -n "$debian_source_dir" ] && return 0
  echo "== Reading the source packages' index (a private apt configuration)" >&2
  debian_source_dir=$(mktemp -d)
  local suite archive
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  # The machine's own Debian archive, as its apt sources name it; the main
  # archive only: the security archive's source files are not served.
  # Either file may be missing: their absence is not an error here.
  archive=$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null
               sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
                 /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
               true; } |
             tr ' ' '\n' | grep -v -- '-security' | grep '/debian/\?$' | head -n 1 || true)
  [ -n "$archive" ] || { echo "$(basename "$0"): no Debian archive in apt's sources" >&2; exit 1; }
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" \
    >"$debian_source_dir/sources.list"
  mkdir -p "$debian_source_dir/lists/partial" "$debian_source_dir/cache/archives/partial"
  apt_opts=(-o "Dir::Etc::SourceList=$debian_source_dir/sources.list"
            -o Dir::Etc::SourceParts=/nonexistent -o "Dir::State::Lists=$debian_source_dir/lists"
            -o "Dir::Cache=$debian_source_dir/cache" -o Debug::NoLocking=1
            -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq
}

source_version() {  # source_version PACKAGE: the version apt would fetch
  private_apt
  apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n 1
}

fetch_source() {  # fetch_source PACKAGE DIR: unpacks it in DIR and prints its folder
  private_apt
  (cd "$2" && apt-get "${apt_opts[@]}" source -qq "$1" >/dev/null 2>&1 ||
     apt-get "${apt_opts[@]}" source "$1" >&2)
  find "$2" -maxdepth 1 -mindepth 1 -type d | head -n 1
}
