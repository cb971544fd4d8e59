// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

/** A parameter's changes on their way to the host: the editor (or a restored state) moves it on
    one thread, and the host hears of it in its next process call or flush on another, as a
    gesture's begin, the newest value and the gesture's end, in that order.

    No lock, no allocation: any thread may report, and one thread at a time (the host never
    processes and flushes at once) takes what is pending. Reports that arrive faster than the host
    takes them fold into one value; a gesture that begins and ends meanwhile still reaches the host
    whole.
*/
class HostParameterChanges
{
public:
    enum class Kind
    {
        gestureBegin,
        value,
        gestureEnd
    };

    void reportValue (float newValue) noexcept
    {
        value.store (newValue);
        valueSerial.fetch_add (1);
    }

    void reportGestureBegin() noexcept { begins.fetch_add (1); }
    void reportGestureEnd() noexcept { ends.fetch_add (1); }

    /** Hands each pending event to send (a callable taking a Kind and a value, returning false when
        the host's list is full), stopping at the first refused: the rest waits for the next call. */
    template <typename Send>
    void take (Send&& send) noexcept
    {
        // Ends first: a gesture's begin is always counted before its end.
        const auto endsNow = ends.load();
        const auto beginsNow = begins.load();
        const auto serialNow = valueSerial.load();

        const auto hostHasOpen = [this] { return sentBegins != sentEnds; };

        // A gesture the host has open ended, and another began since: close the first.
        if (hostHasOpen() && endsNow != sentEnds && beginsNow != sentBegins)
        {
            if (! send (Kind::gestureEnd, 0.0f))
                return;

            sentEnds = sentBegins;
        }

        if (! hostHasOpen() && beginsNow != sentBegins)
        {
            if (! send (Kind::gestureBegin, 0.0f))
                return;

            // The host's one gesture stands for every begin since; it stays open unless each ended.
            sentEnds = endsNow == beginsNow ? beginsNow - 1 : endsNow;
            sentBegins = beginsNow;
        }

        if (serialNow != sentSerial)
        {
            if (! send (Kind::value, value.load()))
                return;

            sentSerial = serialNow;
        }

        if (hostHasOpen() && endsNow == beginsNow && endsNow != sentEnds)
        {
            if (! send (Kind::gestureEnd, 0.0f))
                return;

            sentEnds = endsNow;
        }
    }

private:
    std::atomic<float> value { 0.0f };
    std::atomic<uint32_t> valueSerial { 0 }, begins { 0 }, ends { 0 };

    // The taking thread's own.
    uint32_t sentSerial = 0, sentBegins = 0, sentEnds = 0;
};
