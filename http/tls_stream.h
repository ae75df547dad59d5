#pragma once

// TLS over one connection's non-blocking socket, with the library reading
// and writing the socket itself: a record goes from the library's buffer to
// the system in one call. (A stream that passes records through a memory
// pair costs a copy and a turn of the event loop per record.)

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <cstddef>
#include <memory>
#include <openssl/ssl.h>
#include <utility>

namespace vorlinex {

class TlsStream {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using executor_type = Socket::executor_type;
    using error_code = boost::system::error_code;

    // What one attempt came to: bytes moved, a failure, or the readiness
    // the socket must reach before the same attempt is made again.
    struct Attempt {
        enum class Wait { None, Read, Write };
        std::size_t bytes = 0;
        error_code error;
        Wait wait = Wait::None;
        bool blocked() const { return wait != Wait::None; }
    };

    // As the server's side of the handshake; the socket stays the caller's.
    TlsStream(Socket &socket, SSL_CTX *context);

    executor_type get_executor() { return socket_.get_executor(); }

    Attempt handshake();
    Attempt read(void *data, std::size_t size);
    // Returns once a record is out: bytes is what it took of data.
    Attempt write(const void *data, std::size_t size);
    // Tells the client that nothing more follows; its own notice is not waited for.
    Attempt shutdown();

    // Calls done(error) once attempt() completes, waiting for the socket in
    // between; done may run before this returns.
    template <typename AttemptFn, typename Done>
    void untilDone(AttemptFn attempt, Done done)
    {
        const Attempt result = attempt();
        if (!result.blocked()) {
            done(result.error);
            return;
        }
        socket_.async_wait(waitType(result.wait),
                           [this, attempt = std::move(attempt), done = std::move(done)](const error_code &ec) mutable {
                               if (ec)
                                   done(ec);
                               else
                                   untilDone(std::move(attempt), std::move(done));
                           });
    }

    // The socket's readiness that a blocked attempt waits for.
    static Socket::wait_type waitType(Attempt::Wait wait)
    {
        return wait == Attempt::Wait::Read ? Socket::wait_read : Socket::wait_write;
    }

    // For the HTTP parser's readers. Completes through the event loop, never
    // inside the call, even when the library holds decrypted bytes already.
    template <typename MutableBufferSequence, typename ReadHandler>
    auto async_read_some(const MutableBufferSequence &buffers, ReadHandler &&handler)
    {
        boost::asio::mutable_buffer target;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it)
            if (boost::asio::mutable_buffer piece(*it); piece.size() > 0) {
                target = piece;
                break;
            }
        return boost::asio::async_compose<ReadHandler, void(error_code, std::size_t)>(
            [this, target, result = Attempt{}, started = false](auto &self, const error_code &waited = {}) mutable {
                if (waited) {
                    self.complete(waited, 0);
                    return;
                }
                if (started && !result.blocked()) { // the posted completion of a read done at once
                    self.complete(result.error, result.bytes);
                    return;
                }
                const bool first = !started;
                started = true;
                result = target.size() == 0 ? Attempt{} : read(target.data(), target.size());
                if (result.blocked())
                    socket_.async_wait(waitType(result.wait), std::move(self));
                else if (first)
                    boost::asio::post(socket_.get_executor(), std::move(self));
                else
                    self.complete(result.error, result.bytes);
            },
            handler, socket_);
    }

private:
    Attempt outcome(int result, std::size_t bytes);

    struct Free {
        void operator()(SSL *ssl) const { SSL_free(ssl); }
    };
    Socket &socket_;
    std::unique_ptr<SSL, Free> ssl_;
};

} // namespace vorlinex
