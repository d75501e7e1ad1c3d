#include "support/ServeUntilStopped.h"

#include "rest/HttpServer.h"

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <utility>

namespace bench {

int ServeUntilStopped(int port, rest::WebModuleFactory factory) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    rest::SetWebModuleClass(std::move(factory));
    rest::HttpServer server;
    try {
        server.ClearBindings();
        server.SetDefaultPort(port);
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

}  // namespace bench
