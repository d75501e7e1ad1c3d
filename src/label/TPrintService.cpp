#include "label/TPrintService.h"

#include "label/TfrmPrint.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/PrintScheduler.h"

namespace {

// One label at a time: the form variable and the printer selection belong to the whole process.
std::mutex& Trava() {
    static std::mutex trava;
    return trava;
}

using Relogio = std::chrono::steady_clock;

// The last label given up because the print scheduler did not answer, under the lock. Labels
// that were already waiting for the lock then get its answer at once instead of each waiting
// out the deadline again on the same scheduler; a label that arrives afterwards asks anew.
struct SemResposta {
    Relogio::time_point quando;
    std::string mensagem;
};
std::optional<SemResposta>& UltimaSemResposta() {
    static std::optional<SemResposta> ultima;
    return ultima;
}

// Clears frmPrint when the label's form goes, on every path.
struct FormularioAtual {
    explicit FormularioAtual(TfrmPrint* form) { frmPrint = form; }
    ~FormularioAtual() { frmPrint = nullptr; }
    FormularioAtual(const FormularioAtual&) = delete;
    FormularioAtual& operator=(const FormularioAtual&) = delete;
};

}  // namespace

TRetorno TPrintService::Imprimir(const std::string& Linha1, const std::string& Linha2,
                                 label::Preview Preview) {
    TRetorno Result;
    const Relogio::time_point chegada = Relogio::now();
    const std::lock_guard lock(Trava());
    if (const auto& ultima = UltimaSemResposta(); ultima && ultima->quando >= chegada) {
        Result.Status = "ERRO";
        Result.Mensagem = ultima->mensagem;
        return Result;
    }
    const Relogio::time_point inicio = Relogio::now();
    try {
        const auto form = std::make_unique<TfrmPrint>();
        const FormularioAtual atual(form.get());
        form->Linha1 = Linha1;
        form->Linha2 = Linha2;
        form->RLReport1.Title = "Imprimir";
        if (Preview == label::Preview::Yes) {
            form->RLReport1.PreviewModal();
        } else {
            form->RLReport1.Print();
        }
        Result.Status = "OK";
        Result.Mensagem = "Concluido!";
    } catch (const std::exception& e) {
        Result.Status = "ERRO";
        Result.Mensagem = e.what();
        if (const auto silencio = platform::LastPrintSchedulerSilence();
            silencio && *silencio >= inicio) {
            UltimaSemResposta() = SemResposta{*silencio, Result.Mensagem};
        }
    } catch (...) {
        Result.Status = "ERRO";
        Result.Mensagem = "Erro desconhecido ao imprimir a etiqueta.";
    }
    return Result;
}
