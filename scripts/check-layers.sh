#!/usr/bin/env bash
# Fails when a business library includes a header from a library above it. The libraries
# depend one way: util at the bottom; protocol and storage on util; network on util and
# storage; basic on all of them. Nothing in business/ includes Qt or the screens, and the
# protocol library reads no settings.
set -euo pipefail
cd "$(dirname "$0")/../airConditioners/business"

allowed() {
    case "$1" in
        util) echo "" ;;
        protocol) echo "util" ;;
        storage) echo "util" ;;
        network) echo "util storage" ;;
        basic) echo "util protocol storage network" ;;
    esac
}

status=0
for folder in util protocol storage network basic; do
    permitted=" $(allowed "$folder") "
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -n 's/.*#include *[<"]\([A-Za-z0-9_]*\)\/.*/\1/p' <<<"${line#*:}")
        case "$target" in
            util | protocol | storage | network | basic | gui)
                if [ "$target" != "$folder" ] && [[ "$permitted" != *" $target "* ]]; then
                    echo "layer check: $file includes from $target/, above $folder/: ${line#*:}" >&2
                    status=1
                fi
                ;;
        esac
        if [[ "${line#*:}" =~ \#include\ *\<Q ]]; then
            echo "layer check: $file includes Qt: ${line#*:}" >&2
            status=1
        fi
    done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done

# The protocol library takes ports, addresses and bounds from its callers: it reads no settings.
if grep -HnE '^[[:space:]]*#[[:space:]]*include *[<"]util/(Settings|UserDefaults)\.h|(^|[^A-Za-z0-9_])(Settings|UserDefaults)::' \
    protocol/*.h protocol/*.cpp >&2; then
    echo "layer check: protocol/ reads settings above; its callers pass the values in" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "layer check: business libraries depend one way"
exit "$status"
