#pragma once

#include <string>

// A label to print: two lines.
struct TEtiqueta {
    std::string Nome;       // first line
    std::string Descricao;  // second line
};
