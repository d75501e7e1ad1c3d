#include "platform/PrintScheduler.h"

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long>& DeadlineMs() {
    static std::atomic<long long> ms{5000};
    return ms;
}

std::mutex& SilenceLock() {
    static std::mutex lock;
    return lock;
}
std::optional<Clock::time_point>& Silence() {
    static std::optional<Clock::time_point> when;
    return when;
}

// How often a waiting request looks at its conversation's deadline.
constexpr std::chrono::milliseconds kPoll{200};

std::string Seconds(std::chrono::milliseconds d) {
    const long long tenths = (d.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "," + std::to_string(tenths % 10);
    }
    return text;
}

}  // namespace

std::chrono::milliseconds PrintSchedulerDeadline() {
    return std::chrono::milliseconds(DeadlineMs().load());
}

void SetPrintSchedulerDeadline(std::chrono::milliseconds deadline) {
    DeadlineMs().store(std::max<long long>(deadline.count(), 1));
}

std::optional<std::chrono::steady_clock::time_point> LastPrintSchedulerSilence() {
    const std::lock_guard lock(SilenceLock());
    return Silence();
}

struct PrintSchedulerConnection::State {
    http_t* http = nullptr;
    std::string server;
    std::chrono::milliseconds deadline{};
    Clock::time_point end;
    bool silent = false;

    // libcups asks this whenever a request has waited kPoll without an answer: 1 waits on,
    // 0 fails the request.
    static int KeepWaiting(http_t* http, void* data) {
        auto* state = static_cast<State*>(data);
        const Clock::time_point now = Clock::now();
        if (now < state->end) {
            return 1;
        }
        if (!state->silent) {
            state->silent = true;
            // The conversation's further requests (libcups retries, and some calls send
            // several) fail at once.
            httpSetTimeout(http, 0.001, &KeepWaiting, state);
            const std::lock_guard lock(SilenceLock());
            Silence() = now;
        }
        return 0;
    }
};

PrintSchedulerConnection::PrintSchedulerConnection() : state_(std::make_unique<State>()) {
    state_->server = cupsServer();
    state_->deadline = PrintSchedulerDeadline();
    state_->http =
        httpConnect2(state_->server.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                     static_cast<int>(state_->deadline.count()), nullptr);
    if (state_->http == nullptr) {
        const char* text = cupsLastErrorString();
        throw PrintSchedulerError(
            "o serviço de impressão (CUPS em " + state_->server + ") não responde: " +
            (text != nullptr && *text != '\0' ? std::string(text)
                                              : std::string(ippErrorString(cupsLastError()))));
    }
    Begin();
    // One small request first: a scheduler that takes connections and never answers is found
    // out by it alone. Calls such as cupsGetDests2 send several requests, and libcups gives each
    // a second of its own before it looks at the deadline.
    ippDelete(cupsDoRequest(state_->http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (Silent()) {
        const std::string message = SilenceMessage();
        httpClose(state_->http);
        throw PrintSchedulerError(message);
    }
    Begin();
}

PrintSchedulerConnection::~PrintSchedulerConnection() {
    httpClose(state_->http);
}

_http_s* PrintSchedulerConnection::Http() const {
    return state_->http;
}

const std::string& PrintSchedulerConnection::Server() const {
    return state_->server;
}

void PrintSchedulerConnection::Begin() {
    state_->end = Clock::now() + state_->deadline;
    state_->silent = false;
    httpSetTimeout(state_->http, std::chrono::duration<double>(kPoll).count(), &State::KeepWaiting,
                   state_.get());
}

bool PrintSchedulerConnection::Silent() const {
    return state_->silent;
}

std::string PrintSchedulerConnection::SilenceMessage() const {
    return "o serviço de impressão (CUPS em " + state_->server + ") não respondeu em " +
           Seconds(state_->deadline) + " s";
}

}  // namespace platform
