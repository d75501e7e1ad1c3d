/*
 * Exercises rest::ToJson and rest::FromJson on the record types without a server. Rendering must
 * be compact, in declaration order, with strings escaped and lists kept in order. Decoding matches
 * member names exactly, skips unknown and nested members, leaves absent ones at their defaults and
 * keeps currency exact. Every bad body throws EMVCDeserializationException carrying an HTTP
 * status: 400 for broken JSON, bad UTF-8, wrong member types or an out-of-range Valor, and 500
 * when valid JSON is not an object.
 */
#include "rest/JsonCoding.h"

#include <gtest/gtest.h>

#include "http/EMVCException.h"
#include "support/CaseName.h"

namespace {

using rest::FromJson;
using rest::ToJson;

TEST(JsonRendering, RecordsAreCompactObjectsInDeclarationOrder) {
    EXPECT_EQ(ToJson(TCliente{"7", "José d'Ávila", "123", ""}),
              R"({"Registro":"7","Nome":"José d'Ávila","Cgc":"123","Ie":""})");
    // Valor renders as a JSON number with trailing zeros dropped: 10.50 parses and comes out as
    // 10.5.
    EXPECT_EQ(ToJson(TOrdemTef{"tk", "55", Currency::Parse("10.50")}),
              R"({"Token":"tk","NumeroNf":"55","Valor":10.5})");
    // A default TRetornoTef renders every member as false or an empty string; none is left out.
    EXPECT_EQ(ToJson(TRetornoTef{}),
              R"({"Status":false,"Mensagem":"","Rede":"","NSU":"","cAut":""})");
    EXPECT_EQ(ToJson(TRetornoTef{true, "ok", "REDE", "123", "A1"}),
              R"({"Status":true,"Mensagem":"ok","Rede":"REDE","NSU":"123","cAut":"A1"})");
    EXPECT_EQ(ToJson(TRetorno{"OK", "Concluido!"}), R"({"Status":"OK","Mensagem":"Concluido!"})");
    EXPECT_EQ(ToJson(TEtiqueta{"a", "b"}), R"({"Nome":"a","Descricao":"b"})");
}

TEST(JsonRendering, StringsAreEscaped) {
    EXPECT_EQ(ToJson(TEtiqueta{"a\"b\\c\n", std::string("\x01", 1)}),
              R"({"Nome":"a\"b\\c\n","Descricao":"\u0001"})");
}

TEST(JsonRendering, ListsKeepTheirOrder) {
    std::vector<std::unique_ptr<TCliente>> list;
    // Pushed with Registro 2 before 1: the output keeps insertion order, not key order. An empty
    // vector renders as [].
    list.push_back(std::make_unique<TCliente>(TCliente{"2", "B", "", ""}));
    list.push_back(std::make_unique<TCliente>(TCliente{"1", "A", "", ""}));
    EXPECT_EQ(
        ToJson(list),
        R"([{"Registro":"2","Nome":"B","Cgc":"","Ie":""},{"Registro":"1","Nome":"A","Cgc":"","Ie":""}])");
    EXPECT_EQ(ToJson(std::vector<TCliente>{}), "[]");
}

TEST(JsonDecoding, NamesAreCaseSensitiveAndExtraMembersIgnored) {
    // "nome" differs only in case and is ignored, as are the unknown "extra" and "n", even when
    // null; the absent Registro stays "".
    const TCliente c =
        FromJson<TCliente>(R"({"nome":"x","Nome":"Ana","Ie":"9","extra":[1,{"a":2}],"n":null})");
    EXPECT_EQ(c.Nome, "Ana");
    EXPECT_EQ(c.Ie, "9");
    EXPECT_EQ(c.Registro, "");
    EXPECT_EQ(FromJson<TEtiqueta>(R"({"nome":"x"})").Nome, "");
    EXPECT_EQ(FromJson<TEtiqueta>(R"({"Nome":"só"})").Descricao, "");
}

TEST(JsonDecoding, NestedMembersDoNotLeakIntoTheRecord) {
    const TCliente c = FromJson<TCliente>(R"({"x":{"Nome":"inner"},"y":[{"Nome":"arr"}]})");
    EXPECT_EQ(c.Nome, "");
}

TEST(JsonDecoding, ValorKeepsEveryDigit) {
    EXPECT_EQ(FromJson<TOrdemTef>(R"({"Valor":10.5})").Valor,
              FromJson<TOrdemTef>(R"({"Valor":10.50})").Valor);
    // 922337203685477.5807 has four decimals, so it is 9223372036854775807 ten-thousandths, the
    // int64 maximum: no digit is lost at the top of the range. 12 gives 120000, and an absent
    // Valor gives 0.
    EXPECT_EQ(FromJson<TOrdemTef>(R"({"Valor":922337203685477.5807})").Valor.TenThousandths(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FromJson<TOrdemTef>(R"({"Valor":12})").Valor.TenThousandths(), 120000);
    EXPECT_EQ(FromJson<TOrdemTef>(R"({"Token":"t"})").Valor.TenThousandths(), 0);
}

TEST(JsonDecoding, StatusBooleanAndStrings) {
    const TRetornoTef r = FromJson<TRetornoTef>(R"({"Status":true,"cAut":"X"})");
    EXPECT_TRUE(r.Status);
    EXPECT_EQ(r.cAut, "X");
}

struct DecodeError {
    const char* name;
    const char* body;
    int status;
    const char* message;  // empty: any text
};

class JsonDecodingError : public testing::TestWithParam<DecodeError> {};

TEST_P(JsonDecodingError, IsAnEngineErrorWithStatusAndMessage) {
    try {
        FromJson<TOrdemTef>(GetParam().body);
        FAIL() << "no error for " << GetParam().body;
    } catch (const EMVCDeserializationException& e) {
        EXPECT_EQ(e.HttpErrorCode(), GetParam().status) << GetParam().body;
        // An empty message in the table accepts any text, as long as there is some.
        if (*GetParam().message != '\0') {
            EXPECT_EQ(std::string(e.what()), GetParam().message);
        } else {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, JsonDecodingError,
    testing::Values(
        DecodeError{"EmptyBody", "", 400, "Invalid body"},
        DecodeError{"UnclosedObject", "{", 400, ""}, DecodeError{"NotJson", "not json", 400, ""},
        DecodeError{"TrailingText", "{} x", 400, ""},
        DecodeError{"InvalidUtf8", "{\"Token\":\"\xff\"}", 400, ""},
        DecodeError{"Array", "[1,2]", 500, "Invalid JSON. Expected object got array"},
        DecodeError{"String", "\"text\"", 500, "Invalid JSON. Expected object got string"},
        DecodeError{"Number", "42", 500, "Invalid JSON. Expected object got number"},
        DecodeError{"Null", "null", 500, "Invalid JSON. Expected object got null"},
        DecodeError{"NumberForString", R"({"Token":5})", 400,
                    "Invalid type for member \"Token\": expected string, got number"},
        DecodeError{"NullForString", R"({"Token":null})", 400,
                    "Invalid type for member \"Token\": expected string, got null"},
        DecodeError{"StringForValor", R"({"Valor":"10.5"})", 400,
                    "Invalid type for member \"Valor\": expected number, got string"},
        DecodeError{"NullForValor", R"({"Valor":null})", 400,
                    "Invalid type for member \"Valor\": expected number, got null"},
        DecodeError{"ObjectForString", R"({"NumeroNf":{}})", 400,
                    "Invalid type for member \"NumeroNf\": expected string, got object"},
        DecodeError{"ValorBeyondRange", R"({"Valor":1e30})", 400,
                    "Invalid value for member \"Valor\": 1e30 is beyond the currency range"}),
    support::CaseName());

TEST(JsonDecoding, BooleanMemberRefusesOtherKinds) {
    // Only true and false set Status: the string "true" and the number 1 both throw.
    EXPECT_THROW(FromJson<TRetornoTef>(R"({"Status":"true"})"), EMVCDeserializationException);
    EXPECT_THROW(FromJson<TRetornoTef>(R"({"Status":1})"), EMVCDeserializationException);
}

}  // namespace
