// SPDX-License-Identifier: AGPL-3.0-or-later
// A headless host (the render tool) on an X display whose server hangs up on new
// clients, as an Xvfb does while it resets after its last client left. The
// plug-in's attempt to open the display must fail quietly: the host goes on
// rendering, rather than being ended by the SIGPIPE of a write to the closed
// connection.

#include "BuiltModule.h"
#include "DroppingDisplayNames.h"
#include "Lv2Fixture.h"
#include "TargetPrograms.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
/** Display :N as a resetting X server shows it to a new client: it accepts the
    connection, and hangs up on it when the shim says that the client is about to
    write (the order a real reset gives now and then, made certain). */
class DroppingDisplayServer
{
public:
    DroppingDisplayServer()
    {
        for (int number = 700; number < 1000 && display < 0; ++number)
        {
            display = listenOn (droppingdisplay::socketName (number));
            control = display >= 0 ? listenOn (droppingdisplay::controlName (number)) : -1;

            if (control >= 0)
                displayNumber = number;
            else if (display >= 0)
                display = (close (display), -1);
        }

        if (display >= 0 && pipe2 (stopPipe, O_CLOEXEC) == 0)
            serverThread = std::thread ([this] { serve(); });
    }

    ~DroppingDisplayServer()
    {
        if (serverThread.joinable())
        {
            [[maybe_unused]] const auto written = write (stopPipe[1], "x", 1);
            serverThread.join();
        }

        for (const auto fd : { display, control, stopPipe[0], stopPipe[1] })
            if (fd >= 0)
                close (fd);
    }

    bool isListening() const { return serverThread.joinable(); }
    int number() const { return displayNumber; }
    /** Clients hung up on when the shim asked, just before their first write. */
    int clientsDropped() const { return dropped; }

private:
    static int listenOn (const std::string& name)
    {
        const auto fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = droppingdisplay::abstractAddress (name);

        if (bind (fd, reinterpret_cast<const sockaddr*> (&address.first), address.second) == 0 && listen (fd, 16) == 0)
            return fd;

        close (fd);
        return -1;
    }

    void serve()
    {
        std::vector<int> clients;

        for (;;)
        {
            pollfd fds[] { { display, POLLIN, 0 }, { control, POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };
            const auto ready = poll (fds, 3, clients.empty() ? -1 : unaskedHangUpMs);

            if (ready < 0 && errno != EINTR)
                break;

            // A client that never wrote through the shim would wait for the server's answer forever.
            if (ready == 0)
            {
                for (const auto client : clients)
                    close (client);

                clients.clear();
                continue;
            }

            if (fds[2].revents != 0)
                break;

            if (fds[0].revents != 0)
                if (const auto client = accept4 (display, nullptr, nullptr, SOCK_CLOEXEC); client >= 0)
                    clients.push_back (client);

            if (fds[1].revents != 0)
            {
                if (const auto request = accept4 (control, nullptr, nullptr, SOCK_CLOEXEC); request >= 0)
                    close (request);

                for (const auto client : clients)
                    close (client);

                dropped += static_cast<int> (clients.size());
                clients.clear();
            }
        }

        for (const auto client : clients)
            close (client);
    }

    static constexpr int unaskedHangUpMs = 10000;

    int display = -1, control = -1, displayNumber = -1;
    int stopPipe[2] { -1, -1 };
    std::atomic<int> dropped { 0 };
    std::thread serverThread;

    DroppingDisplayServer (const DroppingDisplayServer&) = delete;
    DroppingDisplayServer& operator= (const DroppingDisplayServer&) = delete;
};

struct Outcome
{
    int status = -1;
    std::string output;
};

/** Runs the render tool with the given arguments on the dropping display, with the shim preloaded. */
Outcome renderOnDisplay (const DroppingDisplayServer& server, const std::vector<std::string>& arguments)
{
    // env(1) sets the tool's display and preload and then becomes the tool, so its status is the tool's.
    const auto number = std::to_string (server.number());
    std::vector<std::string> command { "/usr/bin/env",
                                       "DISPLAY=:" + number,
                                       std::string (droppingdisplay::numberVariable) + "=" + number,
                                       std::string ("LD_PRELOAD=") + TOVIDRELL_DROPPING_CONNECT };
    const auto emulator = targetprograms::emulatorWords();
    command.insert (command.end(), emulator.begin(), emulator.end());
    command.push_back (TOVIDRELL_RENDER_TOOL);
    command.insert (command.end(), arguments.begin(), arguments.end());

    std::vector<char*> argv;

    for (auto& argument : command)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    int pipeFds[2];
    Outcome outcome;

    if (pipe2 (pipeFds, O_CLOEXEC) != 0)
        return outcome;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDERR_FILENO);

    pid_t child = -1;
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (pipeFds[1]);

    char buffer[4096];

    for (ssize_t n; (n = read (pipeFds[0], buffer, sizeof (buffer))) > 0;)
        outcome.output.append (buffer, static_cast<size_t> (n));

    close (pipeFds[0]);

    if (spawned == 0)
        waitpid (child, &outcome.status, 0);

    return outcome;
}

std::string describe (int status)
{
    if (WIFSIGNALED (status))
        return std::string ("ended by signal ") + strsignal (WTERMSIG (status));

    return "exit status " + std::to_string (WEXITSTATUS (status));
}
} // namespace

TEST (DroppedDisplay, AServerThatHangsUpOnNewClientsEndsNoHost)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> arguments;
    };

    const auto output = testing::TempDir() + "dropped-display.wav";
    const Case cases[] {
        { "VST3", { builtModulePath(), output } },
        { "LV2", { "--lv2", lv2test::bundlePath(), output } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        const DroppingDisplayServer server;
        ASSERT_TRUE (server.isListening());

        const auto outcome = renderOnDisplay (server, c.arguments);

        // The plug-in did try the display, and the server hung up on it just before it wrote.
        EXPECT_GT (server.clientsDropped(), 0);
        const auto rendered = WIFEXITED (outcome.status) && WEXITSTATUS (outcome.status) == 0;
        EXPECT_TRUE (rendered) << describe (outcome.status) << "\n" << outcome.output;

        if (! rendered)
            continue;

        // The worked example's gains: the audio is unaffected by the missing display.
        EXPECT_NE (outcome.output.find ("gain 0.401"), std::string::npos) << outcome.output;
        EXPECT_NE (outcome.output.find ("gain 0.996"), std::string::npos) << outcome.output;
    }
}
