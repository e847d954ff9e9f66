// Waiting for the server in short slices, so that the program can show that
// it waits, the user can stop the wait, and no wait outlasts the limit.
#pragma once

#include <chrono>

namespace db::pg {

using Clock = std::chrono::steady_clock;

// One wait for the server as the desk sees it: the watcher is told while it
// lasts, and it knows how long it has lasted.
class Waiting {
public:
    Waiting() : start_(Clock::now()) {}
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    int waited() const {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }
    // True once the user asked to stop waiting.
    bool stopAsked() const { return stop_; }

    // Waits a slice at most for the socket; true when it is ready.
    bool poll(int socket, short events);

private:
    static constexpr int kSliceMs = 50;
    Clock::time_point start_;
    bool ticked_ = false;
    bool stop_ = false;
};

} // namespace db::pg
