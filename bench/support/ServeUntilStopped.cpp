#include "support/ServeUntilStopped.h"

#include "http/HttpServer.h"

#include <pthread.h>

#include <csignal>
#include <iostream>
#include <utility>

namespace bench {

int ServeUntilStopped(int port, web::WebModuleFactory factory) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    web::HttpServer server(std::move(factory));
    try {
        server.ClearBindings();
        server.SetDefaultPort(port);
        server.SetActive(true);
    } catch (const web::EServerError& e) {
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
