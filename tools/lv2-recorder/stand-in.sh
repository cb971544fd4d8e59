#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Makes a stand-in for the plug-in's LV2 bundle: the product's URI and description (its ports,
# features and options as hosts read them) with the host recorder (HostRecorder.c) as its
# binary, so a real host meets the same plug-in and the recorder writes down what it is given.
# Prints the plug-in's URI, which the recorder must be told (LV2_RECORDER_URI).
#   tools/lv2-recorder/stand-in.sh BUNDLE STAND_IN_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(cd "$1" && pwd)"
stand_in="$2"
uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"
rm -rf "$stand_in"
mkdir -p "$stand_in"
cc -shared -fPIC -O1 -Wall -Wextra -o "$stand_in/recorder.so" "$here/HostRecorder.c"
cp "$bundle/dsp.ttl" "$stand_in/"
cat > "$stand_in/manifest.ttl" <<TTL
@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<$uri>
	a lv2:Plugin ;
	lv2:binary <recorder.so> ;
	rdfs:seeAlso <dsp.ttl> .
TTL
echo "$uri"
