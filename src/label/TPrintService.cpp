#include "label/TPrintService.h"

#include "label/TfrmPrint.h"

#include <exception>
#include <memory>
#include <mutex>

namespace {

// One label at a time: the form variable and the printer selection belong to the whole process.
std::mutex& Trava() {
    static std::mutex trava;
    return trava;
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
    try {
        const std::lock_guard lock(Trava());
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
    } catch (...) {
        Result.Status = "ERRO";
        Result.Mensagem = "Erro desconhecido ao imprimir a etiqueta.";
    }
    return Result;
}
