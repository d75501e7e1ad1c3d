/*
 * Implements the clifor operations. Each one builds its statement text with a helper below, takes
 * a connection from TServiceBase::GetConnection, and runs the statement through Query or ExecSQL.
 * ClienteFrom turns the string rows that come back into TCliente objects, and only the list
 * operation normalizes them. Reads let database errors reach the caller; writes catch every
 * std::exception, log it and answer false.
 */
#include "store/TClientesService.h"

#include "core/AsciiText.h"
#include "core/RequestLog.h"
#include "store/EClienteNaoEncontrado.h"
#include "store/SqlLiteral.h"

namespace {

using store::QuotedStr;

enum class Columns { AsStored, Normalized };

std::unique_ptr<TCliente> ClienteFrom(store::Row& row, Columns columns) {
    // Missing columns become empty strings and extra ones are dropped, so the indexes below stay
    // in range; a two-column row gives an empty Cgc and Ie.
    row.resize(4);
    auto cliente = std::make_unique<TCliente>();
    if (columns == Columns::Normalized) {
        for (std::string& column : row) {
            // Normalization runs before the moves below, so every field of a listed client is
            // already cleaned.
            column = TServiceBase::normalize(column);
        }
    }
    cliente->Registro = std::move(row[0]);
    cliente->Nome = std::move(row[1]);
    cliente->Cgc = std::move(row[2]);
    cliente->Ie = std::move(row[3]);
    return cliente;
}

// The statements, every value written as an SQL string literal.
std::string GetClientesSql() {
    return "select registro, nome, cgc, ie from clifor order by nome";
}

std::string GetClienteSql(const std::string& ARegistro) {
    // The key is passed through core::TrimControls before quoting, so the lookup uses the trimmed
    // text inside a literal.
    return "select registro, nome, cgc, ie from clifor where registro = " +
           QuotedStr(std::string(core::TrimControls(ARegistro)));
}

std::string PostSql(int registro, const TCliente& ACliente) {
    // The new number is quoted as text like every other value; for example, 42 is written as '42'.
    return "insert into clifor(registro, nome, cgc, ie) values(" +
           QuotedStr(std::to_string(registro)) + ", " + QuotedStr(ACliente.Nome) + ", " +
           QuotedStr(ACliente.Cgc) + ", " + QuotedStr(ACliente.Ie) + ")";
}

std::string UpdateSql(const TCliente& ACliente) {
    return "update clifor set nome=" + QuotedStr(ACliente.Nome) +
           ", cgc=" + QuotedStr(ACliente.Cgc) + ", ie=" + QuotedStr(ACliente.Ie) +
           " where registro=" + QuotedStr(ACliente.Registro);
}

std::string DeleteSql(const std::string& id) {
    return "delete from clifor where registro = " + QuotedStr(id);
}

}  // namespace

std::vector<std::unique_ptr<TCliente>> TClientesService::GetClientes() {
    std::vector<std::unique_ptr<TCliente>> clientes;
    std::vector<store::Row> rows = GetConnection()->Query(GetClientesSql());
    clientes.reserve(rows.size());
    for (store::Row& row : rows) {
        // The name is logged as stored, before ClienteFrom normalizes it; the size check keeps a
        // short row from being indexed past its end.
        if (row.size() > 1) {
            core::RequestLog::Info(row[1]);
        }
        clientes.push_back(ClienteFrom(row, Columns::Normalized));
    }
    core::RequestLog::Info("ITENS NA LISTA: " + std::to_string(clientes.size()));
    return clientes;
}

std::unique_ptr<TCliente> TClientesService::GetCliente(const std::string& ARegistro) {
    std::vector<store::Row> rows = GetConnection()->Query(GetClienteSql(ARegistro));
    if (rows.empty()) {
        throw EClienteNaoEncontrado();
    }
    // Only the first row is used, even when the query returns more than one.
    return ClienteFrom(rows.front(), Columns::AsStored);
}

bool TClientesService::Post(const TCliente& ACliente) {
    try {
        // The connection is kept in a variable so that GetId and the insert use the same one; it
        // is destroyed when this scope ends.
        const std::unique_ptr<store::Connection> con = GetConnection();
        const int registro = GetId(*con, "CLIFOR");
        // -1 is GetId's only failure value, and with it no insert is attempted.
        if (registro == -1) {
            return false;
        }
        con->ExecSQL(PostSql(registro, ACliente));
        return true;
    } catch (const std::exception& e) {
        // The answer says only false; the cause goes to the request log.
        core::RequestLog::Error(std::string("TClientesService.Post: ") + e.what());
        return false;
    }
}

bool TClientesService::Update(const TCliente& ACliente) {
    try {
        // ExecSQL returning without an exception counts as success, whether or not a row matched.
        GetConnection()->ExecSQL(UpdateSql(ACliente));
        return true;
    } catch (const std::exception& e) {
        core::RequestLog::Error(std::string("TClientesService.Update: ") + e.what());
        return false;
    }
}

bool TClientesService::Delete(const std::string& id) {
    try {
        GetConnection()->ExecSQL(DeleteSql(id));
        return true;
    } catch (const std::exception& e) {
        core::RequestLog::Error(std::string("TClientesService.Delete: ") + e.what());
        return false;
    }
}
