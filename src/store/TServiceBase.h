#pragma once

#include <memory>
#include <string>

#include "store/Connection.h"

// Base of the data services: connections, new record numbers and text clean-up.
// No state; every operation is class-level. Text is UTF-8 and handled character by
// character (a character is one Unicode code point).
class TServiceBase {
  public:
    TServiceBase() = delete;

    // A new connection on the definition "CONEXAO_SERVIDOR_DMVC", not connected yet: on first
    // use it takes an open server connection from the definition's pool, and gives it back when
    // destroyed. Never fails.
    static std::unique_ptr<store::Connection> GetConnection();

    // The next record number for table `Tabela` from the database procedure sp_get_sequence,
    // or -1 when none could be had (no connection, no procedure, not an integer). Never throws.
    static int GetId(store::Connection& con, const std::string& Tabela);

    // Only blanks, ASCII digits and ASCII letters, accented letters first turned into their
    // base letter: "José d'Ávila/Çé" gives "Jose dAvilaCe".
    static std::string normalize(const std::string& s);
    // `pPalavra` without every character that occurs in `pCaracteres`.
    static std::string RemoveCaracter(const std::string& pPalavra, const std::string& pCaracteres);
    // Accented Latin letters of Latin-1 (À to ý) replaced by their base letter; every other
    // character, "Å", "Æ", "Ø", "ß" and "ÿ" among them, passes unchanged.
    static std::string RemoveAcentos(const std::string& Palavra);
};
