// SPDX-License-Identifier: AGPL-3.0-or-later
// Starting a program this build made (a tool, a host, a test binary) from a test. A cross
// build's tests run under the build's emulator, and so must the programs they start: CTest gives
// every test of such a build the emulator's command in TOVIDRELL_EMULATOR (tests/CMakeLists.txt),
// which the test scripts put before such programs too. Natively, and inside Wine, where a
// Windows program starts Windows programs itself, it is empty.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace targetprograms
{

/** The words of the emulator to start this build's programs under; none natively. */
inline std::vector<std::string> emulatorWords()
{
    std::vector<std::string> words;
#if ! defined(_WIN32)
    if (const auto* emulator = std::getenv ("TOVIDRELL_EMULATOR"))
    {
        std::istringstream in (emulator);

        for (std::string word; in >> word;)
            words.push_back (word);
    }
#endif
    return words;
}

/** The start of a shell command that runs this build's program at `path`, each word quoted. */
inline std::string shellCommand (const std::string& path)
{
    std::string command;

    for (const auto& word : emulatorWords())
        command += "'" + word + "' ";

    return command + "'" + path + "'";
}

} // namespace targetprograms
