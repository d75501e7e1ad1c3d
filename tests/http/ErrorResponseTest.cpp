/*
 * Tests TMVCErrorResponse::Make and ToJson, whose JSON always lists the same keys in a fixed
 * order. Items strings become objects with a "message" key. ExceptionClassName reports an
 * exception's runtime type, not its static one.
 */
#include "http/TMVCErrorResponse.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "http/EMVCException.h"

namespace {

TEST(TMVCErrorResponse, StatusMessageAndErrorObjects) {
    // Status 200 gives reasonstring "ok" and 500 gives "error". An omitted class name is written
    // as "".
    EXPECT_EQ(TMVCErrorResponse::Make(200, "Cliente cadastrado com sucesso!").ToJson(),
              R"({"classname":"","detailedmessage":"","apperrorcode":0,"items":[],)"
              R"("statuscode":200,"reasonstring":"ok","message":"Cliente cadastrado com sucesso!",)"
              R"("data":null})");
    TMVCErrorResponse error = TMVCErrorResponse::Make(500, "boom", "EMVCException");
    error.Items = {"one", "two"};
    EXPECT_EQ(error.ToJson(),
              R"({"classname":"EMVCException","detailedmessage":"","apperrorcode":0,)"
              R"("items":[{"message":"one"},{"message":"two"}],"statuscode":500,)"
              R"("reasonstring":"error","message":"boom","data":null})");
}

TEST(ExceptionClassName, NamesTheDynamicType) {
    const EMVCException base("x");
    const EMVCDeserializationException derived("y", 400);
    // Held through a std::runtime_error reference, the derived name still comes out.
    const std::runtime_error& asBase = derived;
    EXPECT_EQ(web::ExceptionClassName(base), "EMVCException");
    EXPECT_EQ(web::ExceptionClassName(asBase), "EMVCDeserializationException");
    EXPECT_EQ(web::ExceptionClassName(std::runtime_error("z")), "std::runtime_error");
}

}  // namespace
