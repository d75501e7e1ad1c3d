// Serves the program's web module (TMyWebModule: authentication, routes, the clients service)
// through rest::HttpServer, with the connection definition pointing at the given database,
// until it gets SIGINT or SIGTERM. Usage: bench_clients_server <port> <database>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "rest/HttpServer.h"
#include "rest/TMyWebModule.h"
#include "rest/WebModule.h"
#include "store/ConnectionDefinition.h"
#include "store/ConnectionDefinitions.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_clients_server <port> <database>\n";
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CreatePoolConnection();
    auto definition = store::ConnectionDefinitions::Get(store::kConnectionDefName).value();
    for (std::string& line : definition.Params) {
        if (line.rfind("Database=", 0) == 0) {
            line = std::string("Database=") + argv[2];
        }
    }
    store::ConnectionDefinitions::Add(definition);
    rest::SetWebModuleClass([] { return std::make_unique<TMyWebModule>(); });

    rest::HttpServer server;
    try {
        server.ClearBindings();
        server.SetDefaultPort(std::atoi(argv[1]));
        server.SetActive(true);
    } catch (const rest::EServerError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cout << "listening on port " << server.BoundPort() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    server.SetActive(false);
    return 0;
}
