#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TCliente.h"
#include "core/TEtiqueta.h"
#include "core/TOrdemTef.h"
#include "core/TPagamentoTef.h"
#include "core/TRetorno.h"
#include "core/TRetornoTef.h"

// The JSON form of the transfer records: one compact object per record, members named exactly
// as the record's fields, in declaration order.
namespace rest {

std::string ToJson(const TCliente& record);
std::string ToJson(const TOrdemTef& record);
std::string ToJson(const TRetornoTef& record);
std::string ToJson(const TPagamentoTef& record);
std::string ToJson(const TRetorno& record);
std::string ToJson(const TEtiqueta& record);
std::string ToJson(const std::vector<TCliente>& records);
std::string ToJson(const std::vector<std::unique_ptr<TCliente>>& records);

// Decodes a request body into a new record (available for TCliente, TOrdemTef, TRetornoTef,
// TRetorno and TEtiqueta). Members are looked up by exact, case-sensitive name; missing members
// keep the record's default, other members are ignored. Throws EMVCDeserializationException:
//  - 400 "Invalid body" for an empty body;
//  - 400 with the parser's message for text that is not JSON;
//  - 500 "Invalid JSON. Expected object got <kind>" when the value is not an object;
//  - 400 naming the member and the expected type for a member of the wrong JSON type
//    (null included), or for a "Valor" beyond the currency range.
template <class Record>
Record FromJson(std::string_view body);

}  // namespace rest
