/*
 * Converts the REST records to JSON text and back. One field table per record type is the only
 * list of its members. Rendering walks the table and writes the members in that order. Decoding
 * parses the body once with a boost::json basic_parser whose handler keeps only the members of the
 * top-level object. It then assigns each table field found there, checking its JSON type. Members
 * not in the table are ignored, and fields missing from the body keep their default values.
 */
#include "rest/JsonCoding.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>

#include <map>
#include <stdexcept>
#include <tuple>

#include "http/EMVCException.h"
#include "http/JsonText.h"

namespace rest {

namespace {

using web::JsonQuote;

// --- The field tables: the one place that names each record's members and their order. ---

template <class Record, class Member>
struct Field {
    // The member's JSON name, which is also the key looked up when decoding.
    std::string_view name;
    // Pointer to the record member, so rendering and decoding reach the member through the same
    // entry.
    Member Record::*member;
};

// Declared but never defined: converting a record type that has no field table fails to compile.
template <class Record>
struct Fields;

template <>
struct Fields<TCliente> {
    // The tuple's order is the order the members are written in the JSON.
    static constexpr auto value =
        std::tuple{Field{"Registro", &TCliente::Registro}, Field{"Nome", &TCliente::Nome},
                   Field{"Cgc", &TCliente::Cgc}, Field{"Ie", &TCliente::Ie}};
};

template <>
struct Fields<TOrdemTef> {
    static constexpr auto value =
        std::tuple{Field{"Token", &TOrdemTef::Token}, Field{"NumeroNf", &TOrdemTef::NumeroNf},
                   Field{"Valor", &TOrdemTef::Valor}};
};

template <>
struct Fields<TRetornoTef> {
    static constexpr auto value =
        std::tuple{Field{"Status", &TRetornoTef::Status}, Field{"Mensagem", &TRetornoTef::Mensagem},
                   Field{"Rede", &TRetornoTef::Rede}, Field{"NSU", &TRetornoTef::NSU},
                   Field{"cAut", &TRetornoTef::cAut}};
};

template <>
struct Fields<TPagamentoTef> {
    static constexpr auto value = std::tuple{
        Field{"NumeroNf", &TPagamentoTef::NumeroNf}, Field{"Estado", &TPagamentoTef::Estado},
        Field{"Status", &TPagamentoTef::Status},     Field{"Mensagem", &TPagamentoTef::Mensagem},
        Field{"Rede", &TPagamentoTef::Rede},         Field{"NSU", &TPagamentoTef::NSU},
        Field{"cAut", &TPagamentoTef::cAut},         Field{"Valor", &TPagamentoTef::Valor},
        Field{"Inicio", &TPagamentoTef::Inicio},     Field{"Fim", &TPagamentoTef::Fim}};
};

template <>
struct Fields<TRetorno> {
    static constexpr auto value =
        std::tuple{Field{"Status", &TRetorno::Status}, Field{"Mensagem", &TRetorno::Mensagem}};
};

template <>
struct Fields<TEtiqueta> {
    static constexpr auto value =
        std::tuple{Field{"Nome", &TEtiqueta::Nome}, Field{"Descricao", &TEtiqueta::Descricao}};
};

// --- Rendering ---

void AppendValue(std::string& out, const std::string& value) {
    // JsonQuote supplies the quotes and escaping.
    out += JsonQuote(value);
}
void AppendValue(std::string& out, bool value) {
    out += value ? "true" : "false";
}
void AppendValue(std::string& out, Currency value) {
    // Currency is written bare, as a JSON number.
    out += value.ToString();
}

// A comma is needed only once something follows the opening "{", whose size is 1; this also works
// inside RenderList, since `out` there is a fresh string per record.
void AppendMember(std::string& out, std::string_view name, const auto& value) {
    if (out.size() > 1) {
        out += ',';
    }
    out += JsonQuote(name);
    out += ':';
    AppendValue(out, value);
}

// A fold over the field tuple expands to one AppendMember per field, in table order, with no loop
// at run time.
template <class Record>
std::string Render(const Record& record) {
    std::string out = "{";
    std::apply(
        [&](const auto&... field) { (AppendMember(out, field.name, record.*field.member), ...); },
        Fields<Record>::value);
    out += '}';
    return out;
}

template <class List, class Deref>
std::string RenderList(const List& records, Deref deref) {
    // The same size check puts a comma before every element but the first; an empty list gives
    // "[]".
    std::string out = "[";
    for (const auto& item : records) {
        if (out.size() > 1) {
            out += ',';
        }
        out += Render(deref(item));
    }
    out += ']';
    return out;
}

// --- Decoding ---

enum class JsonKind { Object, Array, String, Number, Boolean, Null };

const char* KindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::Object:
            return "object";
        case JsonKind::Array:
            return "array";
        case JsonKind::String:
            return "string";
        case JsonKind::Number:
            return "number";
        case JsonKind::Boolean:
            return "boolean";
        case JsonKind::Null:
            return "null";
    }
    return "unknown";
}

// One member of the top-level object. Numbers keep their text so amounts are read exactly.
struct MemberValue {
    // Defaults to Null, which is also what an unset member would report.
    JsonKind kind = JsonKind::Null;
    std::string text;  // string content or number text
    bool boolean = false;
};

// Collects the kind of the top-level value and, when it is an object, its direct members;
// nested values are only validated by the parser.
class TopLevelHandler {
  public:
    // The parser's handler contract asks for these limits; size_t(-1) sets none.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    JsonKind topKind = JsonKind::Null;
    // std::less<> lets find take the field's string_view without building a std::string.
    std::map<std::string, MemberValue, std::less<>> members;

    bool on_document_begin(boost::json::error_code&) { return true; }
    bool on_document_end(boost::json::error_code&) { return true; }
    bool on_array_begin(boost::json::error_code&) { return Open(JsonKind::Array); }
    bool on_array_end(std::size_t, boost::json::error_code&) { return Close(); }
    bool on_object_begin(boost::json::error_code&) { return Open(JsonKind::Object); }
    bool on_object_end(std::size_t, boost::json::error_code&) { return Close(); }
    // Long strings arrive in parts; they collect in `pending_` until on_string delivers the last
    // piece.
    bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        pending_.append(s.data(), s.size());
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        pending_.append(s.data(), s.size());
        return Scalar(JsonKind::String);
    }
    // Only keys at depth 1, the top-level object's own members, are kept; nested keys are dropped.
    bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        if (depth_ == 1) {
            key_.append(s.data(), s.size());
        }
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
        if (depth_ == 1) {
            key_.append(s.data(), s.size());
        }
        return true;
    }
    bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
        pending_.append(s.data(), s.size());
        return true;
    }
    // The value argument is unused: `s` is the last piece of the number's text, and together with
    // the parts already in `pending_` it gives the exact text, such as "12.50".
    bool on_int64(std::int64_t, boost::json::string_view s, boost::json::error_code&) {
        return Number(s);
    }
    bool on_uint64(std::uint64_t, boost::json::string_view s, boost::json::error_code&) {
        return Number(s);
    }
    bool on_double(double, boost::json::string_view s, boost::json::error_code&) {
        return Number(s);
    }
    bool on_bool(bool b, boost::json::error_code&) {
        boolean_ = b;
        return Scalar(JsonKind::Boolean);
    }
    bool on_null(boost::json::error_code&) { return Scalar(JsonKind::Null); }
    bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

  private:
    // Record runs before depth rises, so a container is logged at the depth where it appears: the
    // document itself at 0, or a member of the top-level object at 1.
    bool Open(JsonKind kind) {
        Record(kind);
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }
    bool Number(boost::json::string_view s) {
        pending_.append(s.data(), s.size());
        return Scalar(JsonKind::Number);
    }
    bool Scalar(JsonKind kind) {
        Record(kind);
        pending_.clear();
        return true;
    }
    // A value starts: the document itself at depth 0, a member of the top-level object at 1.
    void Record(JsonKind kind) {
        // A value nested deeper than 1 is not recorded, but its kind reaches the member it belongs
        // to: {"a":{"b":1}} gives member "a" of kind Object with empty text.
        if (depth_ == 0) {
            topKind = kind;
        } else if (depth_ == 1 && topKind == JsonKind::Object) {
            // A repeated key overwrites the earlier entry, so the last occurrence wins.
            MemberValue& member = members[key_];
            member.kind = kind;
            member.text = pending_;
            member.boolean = boolean_;
            // Clearing the key after each member keeps the next member's key parts from being
            // appended to this one.
            key_.clear();
        }
    }

    int depth_ = 0;
    std::string key_;
    std::string pending_;
    bool boolean_ = false;
};

// A wrong type is a client error, so the exception carries status 400.
[[noreturn]] void WrongType(std::string_view name, const char* expected, JsonKind got) {
    throw EMVCDeserializationException("Invalid type for member \"" + std::string(name) +
                                           "\": expected " + expected + ", got " + KindName(got),
                                       400);
}

void Assign(std::string_view name, const MemberValue& value, std::string& target) {
    if (value.kind != JsonKind::String) {
        WrongType(name, "string", value.kind);
    }
    target = value.text;
}

void Assign(std::string_view name, const MemberValue& value, bool& target) {
    if (value.kind != JsonKind::Boolean) {
        WrongType(name, "boolean", value.kind);
    }
    target = value.boolean;
}

// The number's original text goes to Currency::Parse, so "12.50" is never passed through a double.
// A parse failure is rethrown as status 400 with the parser's message.
void Assign(std::string_view name, const MemberValue& value, Currency& target) {
    if (value.kind != JsonKind::Number) {
        WrongType(name, "number", value.kind);
    }
    try {
        target = Currency::Parse(value.text);
    } catch (const std::exception& e) {
        throw EMVCDeserializationException(
            "Invalid value for member \"" + std::string(name) + "\": " + e.what(), 400);
    }
}

TopLevelHandler ParseTopLevel(std::string_view body) {
    if (body.empty()) {
        throw EMVCDeserializationException("Invalid body", 400);
    }
    boost::json::basic_parser<TopLevelHandler> parser{boost::json::parse_options{}};
    boost::json::error_code ec;
    // more=false gives the whole body as the complete document, so a cut-off body fails here with
    // the parser's error.
    const std::size_t used = parser.write_some(false, body.data(), body.size(), ec);
    // When the parser stops before the end of the body with no error, the rest is reported as
    // extra data; the message of the error code becomes the 400 text.
    if (!ec && used < body.size()) {
        ec = boost::json::error::extra_data;
    }
    if (ec) {
        throw EMVCDeserializationException(ec.message(), 400);
    }
    TopLevelHandler handler = std::move(parser.handler());
    // A body that is valid JSON but not an object, such as "[]" or "5", is rejected here with
    // status 500.
    if (handler.topKind != JsonKind::Object) {
        throw EMVCDeserializationException(
            std::string("Invalid JSON. Expected object got ") + KindName(handler.topKind), 500);
    }
    return handler;
}

}  // namespace

// A member absent from the body leaves that field as the default-constructed Record set it.
template <class Record>
Record FromJson(std::string_view body) {
    const TopLevelHandler parsed = ParseTopLevel(body);
    Record record;
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    // A body member of the wrong type for its field stops decoding with a 400,
                    // even when the remaining fields are valid.
                    auto it = parsed.members.find(field.name);
                    if (it != parsed.members.end()) {
                        Assign(field.name, it->second, record.*field.member);
                    }
                }(),
                ...);
        },
        Fields<Record>::value);
    return record;
}

// The template is defined in this file, so these lines create the forms other files link against.
template TCliente FromJson<TCliente>(std::string_view);
template TOrdemTef FromJson<TOrdemTef>(std::string_view);
template TRetornoTef FromJson<TRetornoTef>(std::string_view);
template TRetorno FromJson<TRetorno>(std::string_view);
template TEtiqueta FromJson<TEtiqueta>(std::string_view);

std::string ToJson(const TCliente& record) {
    return Render(record);
}
std::string ToJson(const TOrdemTef& record) {
    return Render(record);
}
std::string ToJson(const TRetornoTef& record) {
    return Render(record);
}
std::string ToJson(const TPagamentoTef& record) {
    return Render(record);
}
std::string ToJson(const TRetorno& record) {
    return Render(record);
}
std::string ToJson(const TEtiqueta& record) {
    return Render(record);
}

std::string ToJson(const std::vector<TCliente>& records) {
    return RenderList(records, [](const TCliente& c) -> const TCliente& { return c; });
}

// Each pointer is dereferenced to reach the record, so the list is rendered exactly as the vector
// of records is.
std::string ToJson(const std::vector<std::unique_ptr<TCliente>>& records) {
    return RenderList(records,
                      [](const std::unique_ptr<TCliente>& c) -> const TCliente& { return *c; });
}

}  // namespace rest
