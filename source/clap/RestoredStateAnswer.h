// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

/** What a processor can tell a CLAP host that the framework's setStateInformation cannot: that
    it refused the state it was last given (and kept its own), so that the host's state load is
    answered false and the host can warn the user. */
class RestoredStateAnswer
{
public:
    virtual ~RestoredStateAnswer() = default;

    /** False after a restore that refused its state. */
    virtual bool lastStateWasRestored() = 0;
};
