#pragma once

#include <string>

// The fixed command bytes of a printer model.
struct TPdvPosComandos {
    std::string Zera;
    std::string PuloDeLinha = "\n";
    std::string PuloDePagina = "\f";
    std::string EspacoEntreLinhasPadrao;
    std::string EspacoEntreLinhas;
    std::string FonteNormal;
    std::string FonteA;
    std::string FonteB;
    std::string LigaNegrito;
    std::string DesligaNegrito;
    std::string LigaExpandido;
    std::string DesligaExpandido;
    std::string LigaAlturaDupla;
    std::string DesligaAlturaDupla;
    std::string LigaSublinhado;
    std::string DesligaSublinhado;
    std::string LigaInvertido;
    std::string DesligaInvertido;
    std::string LigaCondensado;
    std::string DesligaCondensado;
    std::string LigaItalico;
    std::string DesligaItalico;
    std::string AlinhadoEsquerda;
    std::string AlinhadoCentro;
    std::string AlinhadoDireita;
    std::string CorteTotal;
    std::string CorteParcial;
    std::string Beep;
    std::string LigaModoPagina;
    std::string DesligaModoPagina;
    std::string ImprimePagina;
};

// By how much the normal column count is divided for the condensed and expanded fonts.
struct TPdvPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};
