/*
 * Lists the print scheduler's printers and hands it raw print jobs through the CUPS client
 * library. Each call opens its own PrintSchedulerConnection through Connect, which turns a failed
 * connection into a SpoolerError of kind Unreachable. After a CUPS request, the connection's
 * Silent flag is checked, and a silent scheduler is reported the same way, with its message passed
 * through Sentence. A job is created, its document is started, its data is written and the
 * document is finished, in that order.
 */
#include "platform/Spooler.h"

#include <cups/cups.h>

#include <memory>

#include "platform/PrintScheduler.h"

namespace platform {

namespace {

// The scheduler's own words, as a sentence.
std::string Sentence(std::string text) {
    // Only an ASCII lowercase first letter is raised, so "connection refused" becomes "Connection
    // refused"; an empty text comes back unchanged.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    return text;
}

std::unique_ptr<PrintSchedulerConnection> Connect() {
    try {
        return std::make_unique<PrintSchedulerConnection>();
    } catch (const PrintSchedulerError& e) {
        throw SpoolerError(SpoolerError::Kind::Unreachable, Sentence(e.what()));
    }
}

}  // namespace

PrinterList ListPrinters() {
    const auto connection = Connect();
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(connection->Http(), &dests);
    if (connection->Silent()) {
        cupsFreeDests(n, dests);
        throw SpoolerError(SpoolerError::Kind::Unreachable, Sentence(connection->SilenceMessage()));
    }
    PrinterList list;
    for (int i = 0; i < n; ++i) {
        // A named instance repeats its printer's name, so only base entries are listed, each once.
        if (dests[i].instance != nullptr) {
            continue;
        }
        list.names.emplace_back(dests[i].name);
        // When no entry is the default, defaultName keeps PrinterList's initial value.
        if (dests[i].is_default) {
            list.defaultName = dests[i].name;
        }
    }
    cupsFreeDests(n, dests);
    return list;
}

int SubmitRawJob(const std::string& printer, const std::string& document, std::string_view data) {
    const auto connection = Connect();
    http_t* http = connection->Http();
    const auto silence = [&] {
        if (connection->Silent()) {
            throw SpoolerError(SpoolerError::Kind::Unreachable,
                               Sentence(connection->SilenceMessage()));
        }
    };
    cups_option_t* options = nullptr;
    const int nOptions = cupsAddOption("raw", "true", 0, &options);
    const int job = cupsCreateJob(http, printer.c_str(), document.c_str(), nOptions, options);
    cupsFreeOptions(nOptions, options);
    // cupsCreateJob returns 0 on failure; a printer the scheduler does not know becomes NotFound,
    // and any other failure becomes Refused.
    if (job <= 0) {
        silence();
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            throw SpoolerError(SpoolerError::Kind::NotFound, cupsLastErrorString());
        }
        throw SpoolerError(SpoolerError::Kind::Refused, cupsLastErrorString());
    }
    bool ok = cupsStartDocument(http, printer.c_str(), job, document.c_str(), CUPS_FORMAT_RAW, 1) ==
              HTTP_STATUS_CONTINUE;
    ok = ok && cupsWriteRequestData(http, data.data(), data.size()) == HTTP_STATUS_CONTINUE;
    const ipp_status_t end = cupsFinishDocument(http, printer.c_str());
    // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones.
    ok = ok && end <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok) {
        // Taken before the cancel request, which would replace the last error.
        const std::string reason = cupsLastErrorString();
        // No cancellation when the scheduler is silent: it would wait for it again.
        silence();
        cupsCancelJob2(http, printer.c_str(), job, 0);
        throw SpoolerError(SpoolerError::Kind::Refused, reason);
    }
    return job;
}

}  // namespace platform
