#include "rest/TPrintService.h"

// Placeholder until the label service exists: every label is refused.
TRetorno TPrintService::Imprimir(const std::string&, const std::string&, Preview) {
    return TRetorno{"ERRO", "Serviço ainda não disponível nesta versão."};
}
