// Loaded with LD_PRELOAD into a test process: moves the wall clock (CLOCK_REALTIME, time,
// gettimeofday) by TEF_SALTO_SEGUNDOS seconds once TEF_SALTO_APOS_MS milliseconds have passed on
// the monotonic clock, the way an administrator or a time service may set the clock while the
// program waits. The monotonic clock is left alone.

#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

ClockGettime Real() {
    static const auto real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

long Env(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor != nullptr ? std::atol(valor) : 0;
}

long Salto() {
    static const long segundos = Env("TEF_SALTO_SEGUNDOS");
    static const long aposMs = Env("TEF_SALTO_APOS_MS");
    static timespec inicio = [] {
        timespec t{};
        Real()(CLOCK_MONOTONIC, &t);
        return t;
    }();
    timespec agora{};
    Real()(CLOCK_MONOTONIC, &agora);
    const long passadoMs =
        (agora.tv_sec - inicio.tv_sec) * 1000 + (agora.tv_nsec - inicio.tv_nsec) / 1000000;
    return passadoMs >= aposMs ? segundos : 0;
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
    const int r = Real()(id, ts);
    if (r == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) {
        ts->tv_sec += Salto();
    }
    return r;
}

extern "C" int gettimeofday(struct timeval* tv, void* /*tz*/) {
    timespec ts{};
    const int r = clock_gettime(CLOCK_REALTIME, &ts);
    // The declaration says tv is never null, but callers do pass null.
    struct timeval* volatile destino = tv;
    if (r == 0 && destino != nullptr) {
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
    }
    return r;
}

extern "C" time_t time(time_t* t) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (t != nullptr) {
        *t = ts.tv_sec;
    }
    return ts.tv_sec;
}
