#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The system's print spooler as a client of it: the installed printers, finding one by its name,
// and raw jobs (bytes the printer takes as they are). Linux: CUPS, each conversation within the
// scheduler's deadline (PrintScheduler.h). Windows: the spooler's API (winspool).
namespace platform {

class SpoolerError : public std::runtime_error {
  public:
    enum class Kind {
        Unreachable,  // the spooler could not be reached or did not answer (the text says which)
        NotFound,     // no printer of that name
        Refused,      // the spooler refused or lost the job (the text is its reason)
    };
    SpoolerError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

struct PrinterList {
    std::vector<std::string> names;  // as the system lists them
    std::string defaultName;         // empty when the system has no default printer
};

// Throws SpoolerError (Unreachable).
PrinterList ListPrinters();

// The printer of `printers` that `wanted` names: the same name ignoring the case of ASCII
// letters, or else a printer of another server listed as "name@server" by its own name. Empty
// when none.
std::string MatchPrinter(const std::vector<std::string>& printers, std::string_view wanted);

// Hands `data` to `printer` as one raw job named `document` and returns the job's number once
// the spooler holds all of it. Every answer of the spooler is checked; a job it refuses is
// cancelled. Throws SpoolerError.
int SubmitRawJob(const std::string& printer, const std::string& document, std::string_view data);

}  // namespace platform
