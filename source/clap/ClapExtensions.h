// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "ClapApi.h"

/** A new instance for the host, its calls wired to it; the host's destroy call deletes it. */
const clap_plugin* createClapInstance (const clap_host* host, const clap_plugin_descriptor* descriptor);
