#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace web {

class ServerContext;

// The listening sockets of an activation, on the first socket thread. Each connection is
// accepted straight onto the next socket thread in turn, which owns it as a Session from then
// on; at the bound of connections the one that has waited longest for a request makes room, or
// the new one is refused with 503 when every connection is in the middle of a request.
class Listener {
  public:
    // Opens the sockets: only `bindings`, or the wildcard address (IPv4 and IPv6) when there are
    // none. Throws EServerError when the port cannot be listened on.
    Listener(ServerContext& context, const std::vector<std::string>& bindings, int port);

    // The port listened on (the one the system chose when 0 was asked for).
    int Port() const;
    // On the first socket thread, from here on.
    void Start();
    void Close();

  private:
    void Accept(boost::asio::ip::tcp::acceptor& acceptor);
    void Admit(boost::asio::ip::tcp::socket socket, std::size_t thread);
    boost::asio::ip::tcp::acceptor Open(const boost::asio::ip::tcp::endpoint& endpoint,
                                        bool dualStack, boost::system::error_code& ec);

    ServerContext& context_;
    std::vector<boost::asio::ip::tcp::acceptor> acceptors_;
    std::size_t next_ = 0;  // the socket thread of the next connection
    bool closed_ = false;
};

}  // namespace web
