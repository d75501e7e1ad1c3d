#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/TCliente.h"
#include "store/TServiceBase.h"

// Client records of table clifor. Every operation takes a connection of its own and runs one
// SQL statement built as text, every value written as an SQL string literal.
class TClientesService : public TServiceBase {
  public:
    TClientesService() = delete;

    // Every client ordered by name, each column passed through normalize. Logs each name as
    // stored and then "ITENS NA LISTA: " + the count to the request log.
    // Throws EFDDBEngineException for database errors.
    static std::vector<std::unique_ptr<TCliente>> GetClientes();
    // The client with that record number (blanks around it ignored), as stored.
    // Throws EClienteNaoEncontrado "Cliente nao encontrado." when there is none, and
    // EFDDBEngineException for database errors (a key that is not a number among them).
    static std::unique_ptr<TCliente> GetCliente(const std::string& ARegistro);
    // Inserts the client under a new number from sp_get_sequence (ACliente.Registro is not
    // used). False, without inserting, when no number could be had or anything failed.
    static bool Post(const TCliente& ACliente);
    // Changes name, tax number and state registration of client ACliente.Registro. True when
    // the statement ran, also when no row matched; false on any error.
    static bool Update(const TCliente& ACliente);
    // Removes the client with number `id`. True when the statement ran, also when no row
    // matched; false on any error.
    static bool Delete(const std::string& id);
};
