#pragma once

// Registers the connection definition "CONEXAO_SERVIDOR_DMVC" in the process-wide registry
// of connection definitions. Run once at start-up, before the HTTP server starts.
void CreatePoolConnection();
