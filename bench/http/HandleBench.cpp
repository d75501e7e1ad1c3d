// The engine alone: TMyWebModule::Handle for GET /api/ as bench/http's wrk runs send it, with
// no HTTP server and no sockets, so a change in the engine shows in its cost per request.
//   Welcome/threads:N         Basic credentials, no cookie: every request authenticates and
//                             opens a session (the store kept full, as under a long wrk run)
//   WelcomeWithCookie/...     the cookie of an open session instead of credentials
//   NotFound                  a path no route has (404 with the JSON error object)
// Each benchmark thread has a web module of its own, as each connection thread of the server
// has one from the pool.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "http/SessionStore.h"
#include "rest/TMyWebModule.h"

namespace {

namespace http = boost::beast::http;

constexpr const char* kCredentials = "Basic dXNlcjo4NTI=";

web::Request WelcomeRequest() {
    web::Request request{http::verb::get, "/api/", 11};
    request.set(http::field::host, "127.0.0.1:5201");
    request.set(http::field::authorization, kCredentials);
    return request;
}

// The program's one session store, filled once, so every timed request also pushes out the
// oldest session.
web::SessionStore& FullSessionStore() {
    static web::SessionStore store;
    static const bool filled = [] {
        while (store.Count() < web::SessionStore::kMaxSessions) {
            store.Create("user");
        }
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    return store;
}

void Expect(benchmark::State& state, const web::Response& response, unsigned status) {
    if (response.result_int() != status) {
        state.SkipWithError("unexpected status");
    }
}

void Welcome(benchmark::State& state) {
    TMyWebModule module({}, FullSessionStore());
    web::Request request = WelcomeRequest();
    for (auto _ : state) {
        web::Response response = module.Handle(request);
        benchmark::DoNotOptimize(response.body().data());
        Expect(state, response, 200);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Welcome)->ThreadRange(1, 2)->Threads(8)->UseRealTime();

void WelcomeWithCookie(benchmark::State& state) {
    TMyWebModule module({}, FullSessionStore());
    web::Request request = WelcomeRequest();
    const std::string cookie =
        std::string(module.Handle(request)[http::field::set_cookie]).substr(0, 44);
    request.erase(http::field::authorization);
    request.set(http::field::cookie, cookie);
    for (auto _ : state) {
        web::Response response = module.Handle(request);
        benchmark::DoNotOptimize(response.body().data());
        Expect(state, response, 200);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WelcomeWithCookie)->ThreadRange(1, 2)->UseRealTime();

void NotFound(benchmark::State& state) {
    TMyWebModule module({}, FullSessionStore());
    web::Request request = WelcomeRequest();
    request.target("/api/nada/aqui");
    for (auto _ : state) {
        web::Response response = module.Handle(request);
        benchmark::DoNotOptimize(response.body().data());
        Expect(state, response, 404);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NotFound);

}  // namespace

BENCHMARK_MAIN();
