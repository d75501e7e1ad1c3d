#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct _http_s;  // libcups' http_t

namespace platform {

// How long the print scheduler (CUPS) has to answer one conversation (listing the printers,
// reading a printer's settings, taking a job): 5 seconds unless set otherwise. Process-wide.
std::chrono::milliseconds PrintSchedulerDeadline();
void SetPrintSchedulerDeadline(std::chrono::milliseconds deadline);

// When a conversation of this process last ended because the scheduler did not answer within
// its deadline; empty when that never happened.
std::optional<std::chrono::steady_clock::time_point> LastPrintSchedulerSilence();

// The scheduler could not be reached.
class PrintSchedulerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A connection to the scheduler that CUPS_SERVER and client.conf choose (as this thread read
// them), on which every request must be answered within the deadline of its conversation: a
// scheduler that takes a connection and never answers makes the request fail, and Silent()
// says so, instead of holding the caller for minutes. One thread at a time.
class PrintSchedulerConnection {
  public:
    // Connects, checks with one request that the scheduler answers, and begins the first
    // conversation. Throws PrintSchedulerError when the scheduler cannot be reached, or does not
    // answer, within the deadline (the message then is SilenceMessage()).
    PrintSchedulerConnection();
    ~PrintSchedulerConnection();
    PrintSchedulerConnection(const PrintSchedulerConnection&) = delete;
    PrintSchedulerConnection& operator=(const PrintSchedulerConnection&) = delete;

    // For the libcups calls.
    _http_s* Http() const;
    // The scheduler's address: a host name or a local socket.
    const std::string& Server() const;

    // Begins a conversation: its requests get the whole deadline from now on.
    void Begin();
    // The current conversation ran out of time waiting for the scheduler.
    bool Silent() const;
    // "o serviço de impressão (CUPS em <server>) não respondeu em <n> s"
    std::string SilenceMessage() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
