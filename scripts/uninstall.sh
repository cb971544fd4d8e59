#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Removes what scripts/build-and-install.sh installed: ~/.vst3/ToviDrell.vst3,
# ~/.lv2/ToviDrell.lv2 and ~/.clap/ToviDrell.clap (or those in the folders named by
# VST3_INSTALL_DIR, LV2_INSTALL_DIR and CLAP_INSTALL_DIR), and the folders themselves when
# nothing else is left in them. Packages it installed stay:
# other software may use them. The Debian package is removed with `apt-get remove tovidrell`.
set -euo pipefail

remove_bundle() {
  local dir="$1" bundle="$2"
  if [ -e "$dir/$bundle" ]; then
    rm -rf "${dir:?}/$bundle"
    echo "Removed $dir/$bundle"
  else
    echo "No $dir/$bundle to remove"
  fi
  rmdir "$dir" 2>/dev/null || true
}

remove_bundle "${VST3_INSTALL_DIR:-$HOME/.vst3}" ToviDrell.vst3
remove_bundle "${LV2_INSTALL_DIR:-$HOME/.lv2}" ToviDrell.lv2
remove_bundle "${CLAP_INSTALL_DIR:-$HOME/.clap}" ToviDrell.clap
