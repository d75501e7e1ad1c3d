// Decoding of a typical 40-line card receipt by the receipt printer component: joining the
// lines, code page 850, line ends, tags, the model's commands; the bytes are taken by the
// component's send handler instead of a port, so no I/O is measured.
#include <benchmark/benchmark.h>

#include "CupomTipico.h"
#include "posprinter/TPdvPosPrinter.h"

namespace {

void BM_DecodificarCupom(benchmark::State& state) {
    TPdvPosPrinter printer;
    printer.SetModelo(TPdvPosPrinterModelo::ppEscDiebold);
    printer.SetPaginaDeCodigo(TPdvPosPaginaCodigo::pc850);
    printer.SetColunasFonteNormal(48);
    printer.SetLinhasEntreCupons(4);
    printer.SetPorta("NULL");
    size_t bytes = 0;
    printer.OnEnviarStringDevice = [&](const std::string& dados, bool& tratado) {
        bytes += dados.size();
        tratado = true;
    };
    printer.Ativar();
    const std::vector<std::string> cupom = CupomTipico();
    size_t entrada = 0;
    for (const auto& linha : cupom) {
        entrada += linha.size() + 1;
    }
    for (auto _ : state) {
        printer.Buffer().Assign(cupom);
        printer.Imprimir();
    }
    state.counters["receipts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["out_bytes/receipt"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(entrada) * state.iterations());
}
BENCHMARK(BM_DecodificarCupom);

}  // namespace

BENCHMARK_MAIN();
