/*
 * Checks the connection definition registry. One test reads the built-in definition that
 * CreatePoolConnection registers under CONEXAO_SERVIDOR_DMVC. The other shows that Add with an
 * existing name replaces the definition and Remove forgets it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"

namespace {

TEST(CreatePoolConnectionTest, RegistersTheEightParametersInOrder) {
    if (std::filesystem::exists(platform::ExecutableFolder() + "Korvel.ini")) {
        GTEST_SKIP() << "a Korvel.ini beside the test program would override the defaults";
    }
    CreatePoolConnection();
    const auto definition = store::ConnectionDefinitions::Get("CONEXAO_SERVIDOR_DMVC");
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ(definition->DriverID, "FB");
    // The eight Params keep their registration order, each as a Key=Value string.
    EXPECT_EQ(definition->Params, (std::vector<std::string>{
                                      "DriverID=FB", "User_Name=sysdba", "Password=lanternfy",
                                      "Protocol=TCPIP", "CharacterSet=WIN1252", "Server=localhost",
                                      "Port=3050", "Database=F:\\MARELO.FDB"}));
    // Param finds the key regardless of case: "database" matches Database.
    EXPECT_EQ(definition->Param("database"), "F:\\MARELO.FDB");
}

TEST(ConnectionDefinitionsTest, AddReplacesAndRemoveForgets) {
    store::ConnectionDefinitions::Add({"TEST_DEF", "FB", {"Port=1"}});
    store::ConnectionDefinitions::Add({"TEST_DEF", "FB", {"Port=2"}});
    // The second Add under the same name wins, so Port reads 2, not 1.
    EXPECT_EQ(store::ConnectionDefinitions::Get("TEST_DEF")->Param("Port"), "2");
    store::ConnectionDefinitions::Remove("TEST_DEF");
    EXPECT_FALSE(store::ConnectionDefinitions::Get("TEST_DEF").has_value());
}

}  // namespace
