// Runs one card sale of 10.00 as the data module runs it (confirmation before the receipts,
// receipts printed through the host events) and kills itself with SIGKILL at the step named on
// the command line, so that nothing of the program's own cleaning up runs. With the step "fim" the
// sale completes and it exits 0.
//
//   tef_venda_interrompida_driver GATEWAY_FOLDER BACKUP_FOLDER STEP
//
// Steps, in the order a sale passes them:
//   status-da-venda       the sale acknowledged, its response not read yet
//   aprovada              the approval read, its backup copy not written yet
//   copia-gravada         the backup copy written, the approval pending
//   antes-da-confirmacao  the receipts about to begin, nothing confirmed
//   confirmacao-entregue  the CNF handed to the gateway program, its status not read yet
//   confirmacao-repetida  the CNF not acknowledged in time, about to be tried again (the status
//                         wait is 1 s here, for a simulator that ignores the CNF)
//   confirmada            the CNF acknowledged, the host not told yet
//   comprovante-impresso  the receipt printed (the host closing the linked receipt)
//   antes-de-apagar       the files about to be deleted
//   arquivos-apagados     the files deleted, keyboard and mouse about to be given back

#include <cstdio>
#include <string>

#include "tef/TPdvTEFD.h"
#include "tef/TPdvTEFDDial.h"
#include "tef/support/Processo.h"

namespace {

std::string gPasso;
bool gApagando = false;

void Morre(const char* passo) {
    if (gPasso == passo) {
        std::fflush(nullptr);
        tefsupport::MorreAgora();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s GATEWAY_FOLDER BACKUP_FOLDER STEP\n", argv[0]);
        return 2;
    }
    gPasso = argv[3];

    TPdvTEFD tef;
    tef.SetGPAtual(gpTefDial);
    tef.SetEsperaSleep(10);
    tef.SetEsperaSTS(gPasso == "confirmacao-repetida" ? 1 : 30);
    tef.TEFDial().DefinirPasta(argv[1]);
    tef.TEFDial().SetGPExeName("");
    tef.TEFDial().AutoAtivarGP = false;
    tef.SetPathBackup(argv[2]);
    tef.ConfirmarAntesDosComprovantes = true;
    tef.SetAutoEfetuarPagamento(false);
    tef.SetAutoFinalizarCupom(false);
    tef.EsperaMinimaMensagemFinal = 0;

    std::string estado = "L";
    tef.OnExibeMsg = [](TPdvTEFDOperacaoMensagem, const std::string&, int&) {};
    tef.OnInfoECF = [&](TPdvTEFDInfoECF op, std::string& r) {
        r = op == ineEstadoECF ? estado : op == ineSubTotal ? "10.00" : "0";
    };
    tef.OnComandaECF = [&](TPdvTEFDOperacaoECF op, TPdvTEFDResp&, int& r) {
        if (op == opeFechaVinculado) {
            Morre("comprovante-impresso");
        }
        r = 1;
    };
    tef.OnComandaECFAbreVinculado = [](const std::string&, const std::string&, double, int& r) {
        r = 1;
    };
    tef.OnComandaECFImprimeVia = [](TPdvTEFDTipoRelatorio, int, const std::vector<std::string>&,
                                    int& r) { r = 1; };
    tef.OnDepoisConfirmarTransacoes = [](TPdvTEFDRespostasPendentes&) { Morre("confirmada"); };
    tef.OnGravarLog = [](TPdvTEFDTipo, const std::string& linha, bool&) {
        if (linha.find("LerRespostaRequisicao: CRT, Aguardando") != std::string::npos) {
            Morre("status-da-venda");
        } else if (linha.find("nova tentativa") != std::string::npos) {
            Morre("confirmacao-repetida");
        } else if (linha.find(" ProcessarRespostaPagamento: ") != std::string::npos) {
            Morre("aprovada");
        } else if (linha == "TEF_DIAL FinalizarResposta: CRT") {
            Morre("copia-gravada");
        } else if (linha == "ConfirmarTransacoesPendentes") {
            Morre("antes-da-confirmacao");
        } else if (linha.find("FinalizarRequisicao: CNF, Aguardando") != std::string::npos) {
            Morre("confirmacao-entregue");
        } else if (linha == "ApagarRespostasPendentes") {
            gApagando = true;
            Morre("antes-de-apagar");
        } else if (gApagando && linha == "BloquearMouseTeclado: NAO") {
            Morre("arquivos-apagados");
        }
    };

    tef.Inicializar(gpTefDial);
    estado = "P";
    if (!tef.CRT(10, "01", "123456", 0)) {
        std::puts("recusada");
        return 1;
    }
    estado = "L";
    tef.ImprimirTransacoesPendentes();
    std::puts("fim");
    return 0;
}
