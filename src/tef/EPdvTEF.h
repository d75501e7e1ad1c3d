#pragma once

#include <stdexcept>

// The TEF error family. Every one carries its Portuguese message text in what().
class EPdvTEFErro : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An exchange file or backup copy that is missing, cannot be read, written, renamed or deleted.
class EPdvTEFArquivo : public EPdvTEFErro {
  public:
    using EPdvTEFErro::EPdvTEFErro;
};

// A gateway error (usage, configuration, a step taken out of order).
class EPdvTEFDErro : public EPdvTEFErro {
  public:
    using EPdvTEFErro::EPdvTEFErro;
};

// The gateway program did not acknowledge a request in time.
class EPdvTEFDGPNaoResponde : public EPdvTEFDErro {
  public:
    using EPdvTEFDErro::EPdvTEFDErro;
};

// The wait for a status file was cut short by the host (OnAguardaResp's Interromper): it says
// nothing about the gateway program, so nothing starts it again on that account.
class EPdvTEFDEsperaInterrompida : public EPdvTEFDGPNaoResponde {
  public:
    using EPdvTEFDGPNaoResponde::EPdvTEFDGPNaoResponde;
};

// An operation on a gateway that was not initialised.
class EPdvTEFDGPNaoInicializado : public EPdvTEFDErro {
  public:
    using EPdvTEFDErro::EPdvTEFDErro;
};

// The status file belongs to another request or lacks its trailer.
class EPdvTEFDSTSInvalido : public EPdvTEFDErro {
  public:
    using EPdvTEFDErro::EPdvTEFDErro;
};

// An approval the system undid itself (its amount is not the sale's); the message says so, for
// the caller of the payment.
class EPdvTEFDTransacaoDesfeita : public EPdvTEFDErro {
  public:
    using EPdvTEFDErro::EPdvTEFDErro;
};

// The host's receipt printer failed a command or is not in the state asked for.
class EPdvTEFDECF : public EPdvTEFDErro {
  public:
    using EPdvTEFDErro::EPdvTEFDErro;
};

// A field value that cannot be converted to the type asked for (a date with too few digits, an
// amount that is not a finite number or does not fit 64 bits). It is not a TEF error: it says
// the data is bad, not that the exchange failed.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
