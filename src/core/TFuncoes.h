#pragma once

#include <stdexcept>
#include <string>

// An input/output failure (a file that is missing, locked or cannot be written).
class EInOutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program's shared utilities. Every operation is class-level; the class holds no state.
class TFuncoes {
  public:
    TFuncoes() = delete;

    // Appends "dd/MM/yyyy hh:mm:ss: " + S + CR LF to KORVEL_LOG.txt beside the executable.
    // The file must already exist. Throws EInOutError when it is missing or cannot be written.
    static void GravarLog(const std::string& S);

    // Private-profile style INI access; see the .cpp for the exact rules.
    static std::string IniFileReadString(const std::string& Arquivo, const std::string& Secao,
                                         const std::string& Ident);
    // Throws EInOutError when the file cannot be written.
    static void IniFileWriteString(const std::string& Arquivo, const std::string& Secao,
                                   const std::string& Ident, const std::string& Valor);

    // Autostart entry "Lumbrant": registered when present with a non-empty command.
    static bool EstaResident();
    static void Resident(const std::string& ProgPath);

    static std::string StrToMD5(const std::string& texto);

    // Writes reset.sh in the temporary folder and launches it detached; the script ends
    // every process running CaminhoExecutavel and starts it again 3 seconds later.
    // Throws EInOutError when the script cannot be written (nothing is launched then).
    static void ResetarApp(const std::string& NomeProcesso, const std::string& CaminhoExecutavel);
};
