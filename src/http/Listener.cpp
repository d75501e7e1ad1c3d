/*
 * Opens a server's listening sockets and accepts its connections, handing each one to a socket
 * thread in turn. The constructor binds either one wildcard socket or one socket per configured
 * address, and throws EServerError on any failure. Start then arms an asynchronous accept on each
 * acceptor. Each accepted socket goes through Admit, which enforces the connection bound kept in
 * ServerContext before it creates a Session on the chosen thread. Close sets closed_, so that
 * pending accept and retry handlers stop re-arming.
 */
#include "http/Listener.h"

#include "http/HttpServer.h"
#include "http/NativeSocket.h"
#include "http/ServerContext.h"
#include "http/Session.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

namespace web {

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

// The refusal of a connection beyond the bound, sent without waiting.
constexpr std::string_view kTooManyConnections =
    "HTTP/1.1 503 Service Unavailable\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "Content-Length: 25\r\n"
    "Connection: close\r\n"
    "\r\n"
    "Too many open connections";

std::string ListenError(int port, const error_code& ec) {
    return "Não foi possível escutar na porta " + std::to_string(port) + ": " + ec.message();
}

// These two errors mean the port itself cannot be used, so an IPv4 retry would not help and the
// error is reported as is.
bool PortIsTakenOrForbidden(const error_code& ec) {
    return ec == net::error::address_in_use || ec == net::error::access_denied;
}

}  // namespace

Listener::Listener(ServerContext& context, const std::vector<std::string>& bindings, int port)
    : context_(context) {
    error_code ec;
    if (bindings.empty()) {
        // One socket for IPv4 and IPv6; only IPv4 where the machine has no IPv6.
        auto acceptor =
            Open({net::ip::address_v6::any(), static_cast<unsigned short>(port)}, true, ec);
        // Any other failure of the dual-stack IPv6 socket, such as a machine without IPv6, falls
        // back to an IPv4-only wildcard.
        if (ec && !PortIsTakenOrForbidden(ec)) {
            acceptor =
                Open({net::ip::address_v4::any(), static_cast<unsigned short>(port)}, false, ec);
        }
        if (ec) {
            throw EServerError(ListenError(port, ec));
        }
        acceptors_.push_back(std::move(acceptor));
        return;
    }
    for (const auto& binding : bindings) {
        // Each binding must be a literal IP address; make_address does not resolve host names.
        const auto address = net::ip::make_address(binding, ec);
        if (ec) {
            throw EServerError("Endereço inválido para escutar: \"" + binding + "\"");
        }
        auto acceptor = Open({address, static_cast<unsigned short>(port)}, false, ec);
        if (ec) {
            throw EServerError(ListenError(port, ec));
        }
        acceptors_.push_back(std::move(acceptor));
        // With port 0 every binding shares the port the first one got.
        port = acceptors_.front().local_endpoint().port();
    }
}

// Each step runs only while no error is set, so ec holds the first failure. The acceptor is
// returned either way, and callers test ec. Every acceptor is opened on the first socket thread's
// io.
tcp::acceptor Listener::Open(const tcp::endpoint& endpoint, bool dualStack, error_code& ec) {
    tcp::acceptor acceptor(context_.socketThreads.front()->io);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec && dualStack) {
        acceptor.set_option(net::ip::v6_only(false), ec);
    }
    // A refusal from native::ClaimAddress is reported as access_denied, which the wildcard path
    // treats as a port that cannot be used.
    if (!ec && !native::ClaimAddress(static_cast<std::intptr_t>(acceptor.native_handle()))) {
        ec = net::error::access_denied;
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    return acceptor;
}

int Listener::Port() const {
    // The first acceptor's port is the port of every acceptor, since later bindings reuse it.
    return acceptors_.front().local_endpoint().port();
}

void Listener::Start() {
    for (auto& acceptor : acceptors_) {
        Accept(acceptor);
    }
}

void Listener::Close() {
    closed_ = true;
    for (auto& acceptor : acceptors_) {
        error_code ignored;
        acceptor.close(ignored);
    }
}

void Listener::Accept(tcp::acceptor& acceptor) {
    // Connections are spread round-robin. The socket thread is picked when the accept is armed,
    // and the new socket is created on that thread's io.
    const std::size_t thread = next_;
    next_ = (next_ + 1) % context_.socketThreads.size();
    acceptor.async_accept(
        context_.socketThreads[thread]->io,
        [this, &acceptor, thread](const error_code& ec, tcp::socket socket) {
            // After Close, or when the accept was cancelled, the loop ends without re-arming.
            if (ec == net::error::operation_aborted || closed_) {
                return;
            }
            if (!ec) {
                Admit(std::move(socket), thread);
                Accept(acceptor);
                return;
            }
            if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
                ec == net::error::no_memory || ec.value() == ENFILE) {
                // Out of descriptors: give running connections a moment to end instead of
                // spinning.
                auto pause = std::make_shared<net::steady_timer>(context_.socketThreads.front()->io,
                                                                 std::chrono::milliseconds(50));
                // The timer is a shared_ptr captured by its own handler, which keeps it alive
                // until it fires.
                pause->async_wait([this, &acceptor, pause](const error_code& waited) {
                    if (!waited && !closed_) {
                        Accept(acceptor);
                    }
                });
                return;
            }
            // Any other accept error is skipped, and accepting resumes at once.
            Accept(acceptor);
        });
}

void Listener::Admit(tcp::socket socket, std::size_t thread) {
    // At the bound, the connection that has waited longest for a request is closed on its own
    // thread, and admission goes on without waiting for that close.
    if (context_.open >= context_.maxConnections) {
        if (auto longest = context_.TakeLongestWaiting()) {
            // It makes room; it closes on its own thread.
            SocketThread& home = longest->home;
            net::post(home.io, [longest = std::move(longest)] { longest->Close(); });
        } else {
            error_code ignored;
            // When every connection is busy, a fixed 503 is sent with one non-blocking send, whose
            // errors and partial writes are ignored. The socket is then closed and not counted.
            socket.non_blocking(true, ignored);
            socket.send(net::buffer(kTooManyConnections), 0, ignored);
            socket.close(ignored);
            return;
        }
    }
    // `open` counts admitted connections; the Session is started on its own socket thread through
    // post.
    ++context_.open;
    SocketThread& home = *context_.socketThreads[thread];
    auto session = std::make_shared<Session>(home, std::move(socket));
    net::post(home.io, [session = std::move(session)] { session->Start(); });
}

}  // namespace web
