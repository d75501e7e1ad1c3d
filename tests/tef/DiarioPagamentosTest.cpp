// The payment journal on real files: what a restart reads back, a last line torn by a crash, the
// size bound, the file's permissions, and what the recovery of an initialisation settles.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/TempDir.h"
#include "tef/DiarioPagamentos.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;
using tef::DiarioPagamentos;
using tef::EstadoPagamento;
using tef::TransacaoRecuperada;

Currency Reais(const char* texto) {
    return Currency::Parse(texto);
}

TRetornoTef Retorno(bool status, const std::string& mensagem, const std::string& nsu = {}) {
    return TRetornoTef{status, mensagem, nsu.empty() ? "" : "REDE", nsu,
                       nsu.empty() ? "" : "A" + nsu};
}

mode_t Modo(const std::string& arquivo) {
    struct stat st {};
    EXPECT_EQ(::lstat(arquivo.c_str(), &st), 0) << arquivo;
    return st.st_mode & 07777;
}

class DiarioTest : public ::testing::Test {
  protected:
    support::TempDir dir;
    const std::string arquivo = dir.File("TEF_PAGAMENTOS.txt");
};

// Every state with every field comes back after a restart, texts with the journal's own
// separators and non-ASCII letters included; a payment that ran when the program stopped comes
// back interrupted.
TEST_F(DiarioTest, ARestartReadsBackEveryPayment) {
    const std::string estranho = "NF\t1\\n\r\n2 ção";
    {
        DiarioPagamentos diario(arquivo);
        const auto a = diario.Iniciar("100", Reais("25.9"));
        diario.Aprovar(a, "REDE", "111", "A111");
        diario.Concluir(a, EstadoPagamento::Aprovado,
                        Retorno(true, "TEF concluído com sucesso!", "111"));
        const auto b = diario.Iniciar(estranho, Reais("3"));
        diario.Concluir(b, EstadoPagamento::NaoProcessado,
                        Retorno(false, "Pagamento não processado!\tlinha\\2\n"));
        diario.Recusar("300", Reais("0.004"), "O valor deve ser maior que zero.");
        const auto c = diario.Iniciar("400", Reais("40"));
        diario.Aprovar(c, "REDE", "444", "A444");
    }
    DiarioPagamentos diario(arquivo);
    const auto a = diario.Consultar("100");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->NumeroNf, "100");
    EXPECT_EQ(a->Estado, "APROVADO");
    EXPECT_TRUE(a->Status);
    EXPECT_EQ(a->Mensagem, "TEF concluído com sucesso!");
    EXPECT_EQ(a->Rede, "REDE");
    EXPECT_EQ(a->NSU, "111");
    EXPECT_EQ(a->cAut, "A111");
    EXPECT_EQ(a->Valor, Reais("25.9"));
    EXPECT_FALSE(a->Inicio.empty());
    EXPECT_FALSE(a->Fim.empty());

    const auto b = diario.Consultar(estranho);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->NumeroNf, estranho);
    EXPECT_EQ(b->Estado, "NAO_PROCESSADO");
    EXPECT_EQ(b->Mensagem, "Pagamento não processado!\tlinha\\2\n");

    const auto c = diario.Consultar("300");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Estado, "RECUSADO");
    EXPECT_EQ(c->Valor, Reais("0.004"));
    EXPECT_EQ(c->Inicio, c->Fim);

    const auto d = diario.Consultar("400");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Estado, "INTERROMPIDO");
    EXPECT_EQ(d->Mensagem, tef::kMensagemInterrompido);
    EXPECT_EQ(d->NSU, "444");
    EXPECT_EQ(d->Fim, "");

    EXPECT_FALSE(diario.Consultar("999"));
    EXPECT_FALSE(diario.Consultar("10")) << "a number is found by the whole of it";
}

// The times are RFC 3339 local time with the offset.
TEST_F(DiarioTest, TimesAreLocalTimeWithTheOffset) {
    DiarioPagamentos diario(arquivo);
    diario.Recusar("1", Reais("1"), "x");
    const std::string inicio = diario.Consultar("1")->Inicio;
    EXPECT_TRUE(
        std::regex_match(inicio, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << inicio;
}

// The latest payment of a number answers; a refusal (another payment running, a bad order) never
// hides an earlier payment of the same number that reached the gateway, but does answer when
// there is nothing else.
TEST_F(DiarioTest, TheLatestPaymentAnswersButARefusalHidesNothing) {
    DiarioPagamentos diario(arquivo);
    diario.Recusar("7", Reais("1"), "Token não especificado.");
    EXPECT_EQ(diario.Consultar("7")->Estado, "RECUSADO");
    const auto primeira = diario.Iniciar("7", Reais("10"));
    diario.Concluir(primeira, EstadoPagamento::NaoProcessado, Retorno(false, "recusada"));
    const auto segunda = diario.Iniciar("7", Reais("10"));
    EXPECT_EQ(diario.Consultar("7")->Estado, "EM_ANDAMENTO");
    diario.Recusar("7", Reais("10"), "Já existe um pagamento em andamento.");
    EXPECT_EQ(diario.Consultar("7")->Estado, "EM_ANDAMENTO");
    diario.Concluir(segunda, EstadoPagamento::Aprovado, Retorno(true, "ok", "9"));
    diario.Recusar("7", Reais("10"), "Token não especificado.");
    EXPECT_EQ(diario.Consultar("7")->Estado, "APROVADO");
    EXPECT_EQ(diario.Consultar("7")->NSU, "9");
}

// A document number too long to keep whole is kept by its digest, and found by itself.
TEST_F(DiarioTest, AVeryLongNumberIsFoundByItself) {
    const std::string longo(5000, '8');
    std::string outro = longo;
    outro.back() = '9';
    DiarioPagamentos diario(arquivo);
    diario.Recusar(longo, Reais("1"), std::string(10000, 'm'));
    const auto achado = diario.Consultar(longo);
    ASSERT_TRUE(achado);
    EXPECT_EQ(achado->NumeroNf, longo);
    EXPECT_EQ(achado->Mensagem.size(), DiarioPagamentos::kTextoMaximo);
    EXPECT_FALSE(diario.Consultar(outro));
    EXPECT_LT(fs::file_size(arquivo), 2 * DiarioPagamentos::kTextoMaximo);
}

// A crash in the middle of a write leaves a last line without its end: it is ignored, cut off,
// and the next change begins a line of its own. Lines that are not the journal's are passed
// over.
struct CasoRasgado {
    const char* name;
    const char* cauda;  // appended to a whole journal
};

class LinhaRasgadaTest : public DiarioTest, public ::testing::WithParamInterface<CasoRasgado> {};

TEST_P(LinhaRasgadaTest, IsIgnoredAndTheJournalGoesOn) {
    {
        DiarioPagamentos diario(arquivo);
        const auto id = diario.Iniciar("1", Reais("10"));
        diario.Concluir(id, EstadoPagamento::Aprovado, Retorno(true, "ok", "11"));
    }
    const std::string inteiro = ReadFile(arquivo);
    WriteFile(arquivo, inteiro + GetParam().cauda);
    {
        DiarioPagamentos diario(arquivo);
        const auto um = diario.Consultar("1");
        ASSERT_TRUE(um);
        EXPECT_EQ(um->Estado, "APROVADO");
        EXPECT_EQ(um->NSU, "11");
        EXPECT_FALSE(diario.Consultar("2"));
        diario.Iniciar("3", Reais("30"));  // one line, and the program stops
    }
    const std::string depois = ReadFile(arquivo);
    EXPECT_TRUE(depois.ends_with("\n"));
    DiarioPagamentos diario(arquivo);
    ASSERT_TRUE(diario.Consultar("1"));
    ASSERT_TRUE(diario.Consultar("3"));
    EXPECT_EQ(diario.Consultar("3")->Estado, "INTERROMPIDO");
    EXPECT_FALSE(diario.Consultar("2"));
}

INSTANTIATE_TEST_SUITE_P(
    Caudas, LinhaRasgadaTest,
    ::testing::Values(
        // The new state of payment 1 torn: the old one stands.
        CasoRasgado{"MudancaRasgada", "P1\t1\tNAO_PROCESSADO\t0\t10\t2026-01-01T00:00:00+00:00"},
        CasoRasgado{"NovoPagamentoRasgado", "P1\t2\tEM_ANDAMENTO\t0\t20\t2026-01-01T00:00:00+0"},
        CasoRasgado{"UmBytes", "P"},
        CasoRasgado{"LinhasEstranhas",
                    "lixo\nP1\t2\tNAO_EXISTE\t0\t20\tx\t\t2\t\t\t\t\n"
                    "P1\t2\tAPROVADO\t0\tvinte\tx\t\t2\t\t\t\t\n"
                    "P1\t2\tAPROVADO\t0\t20\tx\t\t2\t\\q\t\t\t\n"
                    "P1\t2\tAPROVADO\t0\t20\tx\t\t2\t\t\t\n"}),
    support::CaseName());

// The file stays under its bound: the oldest settled payments go, the newest stay, and so does a
// payment not yet settled however old.
TEST_F(DiarioTest, TheOldestPaymentsAreDroppedAtTheBound) {
    constexpr std::size_t kLimite = 4096;
    {
        DiarioPagamentos diario(arquivo, kLimite);
        diario.Iniciar("aberto", Reais("1"));  // the program stops during it
    }
    DiarioPagamentos diario(arquivo, kLimite);
    for (int i = 0; i < 200; ++i) {
        const auto id = diario.Iniciar(std::to_string(i), Reais("10"));
        diario.Concluir(id, EstadoPagamento::Aprovado, Retorno(true, "ok", std::to_string(i)));
        ASSERT_LE(fs::file_size(arquivo), kLimite) << i;
    }
    EXPECT_FALSE(diario.Consultar("0"));
    ASSERT_TRUE(diario.Consultar("199"));
    ASSERT_TRUE(diario.Consultar("aberto"));
    EXPECT_EQ(diario.Consultar("aberto")->Estado, "INTERROMPIDO");
    EXPECT_EQ(Modo(arquivo), 0600u);

    // What a restart reads is what was kept.
    DiarioPagamentos relido(arquivo, kLimite);
    EXPECT_FALSE(relido.Consultar("0"));
    EXPECT_EQ(relido.Consultar("199")->NSU, "199");
    EXPECT_TRUE(relido.Consultar("aberto"));
}

// A file over the bound (written by a run with a larger one) is cut down when it is read.
TEST_F(DiarioTest, AFileOverTheBoundIsCutDownWhenRead) {
    {
        DiarioPagamentos diario(arquivo);
        for (int i = 0; i < 100; ++i) {
            diario.Recusar(std::to_string(i), Reais("1"), "x");
        }
    }
    ASSERT_GT(fs::file_size(arquivo), 2048u);
    DiarioPagamentos diario(arquivo, 2048);
    EXPECT_TRUE(diario.Consultar("99"));
    EXPECT_FALSE(diario.Consultar("0"));
    EXPECT_LE(fs::file_size(arquivo), 2048u);
}

// Owner-only: made so, and made so again when found otherwise; a link in its place is refused,
// never followed; a folder that is not there is a clear error.
TEST_F(DiarioTest, TheFileIsTheOwnersOnly) {
    {
        DiarioPagamentos diario(arquivo);
        diario.Recusar("1", Reais("1"), "x");
    }
    EXPECT_EQ(Modo(arquivo), 0600u);
    ASSERT_EQ(::chmod(arquivo.c_str(), 0644), 0);
    {
        DiarioPagamentos diario(arquivo);
        EXPECT_TRUE(diario.Consultar("1"));
    }
    EXPECT_EQ(Modo(arquivo), 0600u);

    const std::string alvo = dir.File("alvo.txt");
    WriteFile(alvo, "alheio\n");
    const std::string link = dir.File("link.txt");
    fs::create_symlink(alvo, link);
    DiarioPagamentos viaLink(link);
    try {
        viaLink.Iniciar("1", Reais("1"));
        ADD_FAILURE() << "a link was followed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(link), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(alvo), "alheio\n");

    DiarioPagamentos semPasta(dir.File("nao/existe.txt"));
    EXPECT_THROW(semPasta.Iniciar("1", Reais("1")), std::runtime_error);
    EXPECT_THROW(semPasta.Consultar("1"), std::runtime_error);
}

// What an initialisation's recovery settles. Payments: "pendente" (its confirmation pending,
// NSU 10), "comNsu" (interrupted after its approval, NSU 20), "semNsu" (interrupted before the
// program learnt its NSU).
struct CasoRecuperacao {
    const char* name;
    std::vector<TransacaoRecuperada> transacoes;
    bool nadaPendente;
    const char* pendente;
    const char* comNsu;
    const char* semNsu;
    const char* nsuSemNsu;  // the NSU "semNsu" ends with
};

class RecuperacaoTest : public DiarioTest, public ::testing::WithParamInterface<CasoRecuperacao> {};

TEST_P(RecuperacaoTest, SettlesThePaymentsItFinished) {
    {
        DiarioPagamentos diario(arquivo);
        const auto pendente = diario.Iniciar("pendente", Reais("1"));
        diario.Concluir(pendente, EstadoPagamento::ConfirmacaoPendente,
                        Retorno(false, "pendente", "10"));
        const auto comNsu = diario.Iniciar("comNsu", Reais("2"));
        diario.Aprovar(comNsu, "REDE", "20", "A20");
        diario.Iniciar("semNsu", Reais("3"));
    }
    DiarioPagamentos diario(arquivo);
    diario.Iniciar("corrente", Reais("4"));  // the payment initialising
    diario.Recuperar(GetParam().transacoes, GetParam().nadaPendente);
    EXPECT_EQ(diario.Consultar("pendente")->Estado, GetParam().pendente);
    EXPECT_EQ(diario.Consultar("comNsu")->Estado, GetParam().comNsu);
    EXPECT_EQ(diario.Consultar("semNsu")->Estado, GetParam().semNsu);
    EXPECT_EQ(diario.Consultar("semNsu")->NSU, GetParam().nsuSemNsu);
    EXPECT_EQ(diario.Consultar("corrente")->Estado, "EM_ANDAMENTO");
    const auto aprovado = [&](const char* nf) {
        const auto p = diario.Consultar(nf);
        if (p->Estado == std::string("APROVADO")) {
            EXPECT_TRUE(p->Status) << nf;
            EXPECT_EQ(p->Mensagem, tef::kMensagemAprovado) << nf;
            EXPECT_FALSE(p->Fim.empty()) << nf;
        }
        if (p->Estado == std::string("NAO_PROCESSADO")) {
            EXPECT_FALSE(p->Status) << nf;
            EXPECT_EQ(p->Mensagem, tef::kMensagemNaoProcessado) << nf;
            EXPECT_EQ(p->NSU, "") << nf;
        }
    };
    for (const char* nf : {"pendente", "comNsu", "semNsu"}) {
        aprovado(nf);
    }
    // Settled for good: a restart reads the same.
    DiarioPagamentos relido(arquivo);
    EXPECT_EQ(relido.Consultar("semNsu")->Estado, GetParam().semNsu);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RecuperacaoTest,
    ::testing::Values(
        CasoRecuperacao{
            "NadaAinda", {}, false, "CONFIRMACAO_PENDENTE", "INTERROMPIDO", "INTERROMPIDO", ""},
        CasoRecuperacao{"ConfirmadasPeloNsu",
                        {{true, "REDE", "10", "A10"}, {true, "REDE", "20", "A20"}},
                        true,
                        "APROVADO",
                        "APROVADO",
                        "NAO_PROCESSADO",
                        ""},
        CasoRecuperacao{"DesfeitasPeloNsu",
                        {{false, "REDE", "10", "A10"}, {false, "REDE", "20", "A20"}},
                        false,
                        "NAO_PROCESSADO",
                        "NAO_PROCESSADO",
                        "INTERROMPIDO",
                        ""},
        // A confirmed NSU no payment knows is the one that never learnt its own.
        CasoRecuperacao{"ConfirmadaDesconhecida",
                        {{true, "REDE", "30", "A30"}},
                        true,
                        "CONFIRMACAO_PENDENTE",
                        "NAO_PROCESSADO",
                        "APROVADO",
                        "30"},
        // An undone NSU no payment knows says nothing about it.
        CasoRecuperacao{"DesfeitaDesconhecida",
                        {{false, "REDE", "30", "A30"}},
                        false,
                        "CONFIRMACAO_PENDENTE",
                        "INTERROMPIDO",
                        "INTERROMPIDO",
                        ""},
        // The same NSU of another network is another transaction.
        CasoRecuperacao{"OutraRede",
                        {{true, "OUTRA", "20", "B20"}},
                        false,
                        "CONFIRMACAO_PENDENTE",
                        "INTERROMPIDO",
                        "APROVADO",
                        "20"}),
    support::CaseName());

}  // namespace
