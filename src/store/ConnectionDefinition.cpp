#include "store/ConnectionDefinition.h"

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "core/TFuncoes.h"
#include "platform/Paths.h"
#include "store/ConnectionDefinitions.h"

namespace {

// A value from section FIREBIRD of Korvel.ini beside the executable, or `fallback` when the
// file, the section or the key is missing or the value is empty.
std::string Setting(const std::string& iniFile, const std::string& key, const char* fallback) {
    std::string value = TFuncoes::IniFileReadString(iniFile, "FIREBIRD", key);
    return value.empty() ? fallback : value;
}

}  // namespace

void CreatePoolConnection() {
    const std::string iniFile = platform::ExecutableFolder() + "Korvel.ini";
    store::ConnectionDefinition definition;
    definition.Name = store::kConnectionDefName;
    definition.DriverID = "FB";
    definition.Params = {
        "DriverID=FB",
        "User_Name=" + Setting(iniFile, "User_Name", "sysdba"),
        "Password=" + Setting(iniFile, "Password", "lanternfy"),
        "Protocol=TCPIP",
        "CharacterSet=WIN1252",
        "Server=" + Setting(iniFile, "Server", "localhost"),
        "Port=" + Setting(iniFile, "Port", "3050"),
        "Database=" + Setting(iniFile, "Database", "F:\\MARELO.FDB"),
    };
    // How long a call to the server may take, in milliseconds (FireDAC's name for it).
    const std::string timeout = Setting(iniFile, "CmdExecTimeout", "30000");
    try {
        const long long milliseconds = std::stoll(timeout);
        if (milliseconds > 0) {
            definition.Pool.callTimeout = std::chrono::milliseconds(milliseconds);
        }
    } catch (const std::exception&) {
        // Not a number: the default stands.
    }
    store::ConnectionDefinitions::Add(std::move(definition));
}
