#pragma once

namespace store {
// Name of the connection definition every data service connects through.
inline constexpr const char* kConnectionDefName = "CONEXAO_SERVIDOR_DMVC";
}  // namespace store

// Registers the connection definition "CONEXAO_SERVIDOR_DMVC", with a pool for its connections,
// in the process-wide registry of connection definitions. Run once at start-up, before the HTTP
// server starts.
// Server, Port, Database, User_Name and Password may be overridden in section FIREBIRD of
// Korvel.ini beside the executable; a missing or empty key keeps the built-in value.
void CreatePoolConnection();
