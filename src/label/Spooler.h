#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The operating system's print spooler (CUPS) as label printing uses it: the installed printers,
// a printer's resolution and PDF jobs, on a connection to the scheduler that CUPS_SERVER and
// client.conf choose. Each of these conversations must be answered within the scheduler's
// deadline (platform::PrintSchedulerDeadline); one that is not fails with a message saying the
// scheduler did not answer.
namespace label {

// The spooler could not be reached, or refused or lost a job. The text says which and why.
class ESpooler : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ListaDeImpressoras {
    // As the system lists them: "name", or "name/instance" for a saved instance.
    std::vector<std::string> Nomes;
    // The system's default printer; empty when the system has none.
    std::string Padrao;
};

// One connection to the scheduler and its list of printers, for one label job.
class Spooler {
  public:
    // Connects and lists the printers. Throws ESpooler.
    Spooler();
    ~Spooler();
    Spooler(const Spooler&) = delete;
    Spooler& operator=(const Spooler&) = delete;

    const ListaDeImpressoras& Impressoras() const { return lista_; }

    // Dots per inch the printer prints at by default; 300 when the printer does not say.
    int Resolucao(const std::string& impressora);

    // Hands a PDF document of one page size to the printer as a job named `titulo` and returns
    // the job's number once the spooler holds the whole document. Throws ESpooler.
    int EnviarPdf(const std::string& impressora, const std::string& titulo, std::string_view pdf,
                  int larguraMm, int alturaMm);

  private:
    struct Estado;  // the connection and the scheduler's destinations
    std::unique_ptr<Estado> estado_;
    ListaDeImpressoras lista_;
};

}  // namespace label
