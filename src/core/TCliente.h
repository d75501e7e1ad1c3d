#pragma once

#include <string>

// A client of table clifor, as the REST interface exchanges it.
struct TCliente {
    std::string Registro;  // the record's key
    std::string Nome;
    std::string Cgc;  // company or personal tax number
    std::string Ie;   // state registration
};
