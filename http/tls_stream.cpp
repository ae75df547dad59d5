#include "http/tls_stream.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cerrno>
#include <new>
#include <openssl/err.h>

namespace vorlinex {

namespace asio = boost::asio;

TlsStream::TlsStream(Socket &socket, SSL_CTX *context) : socket_(socket), ssl_(SSL_new(context))
{
    if (!ssl_ || SSL_set_fd(ssl_.get(), socket.native_handle()) != 1)
        throw std::bad_alloc();
    // A write that the socket takes only in part reports the records sent,
    // as the socket itself would.
    SSL_set_mode(ssl_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_accept_state(ssl_.get());
}

// The library's error queue belongs to the thread: each call starts with it
// empty, so that what it holds afterwards is this connection's.
TlsStream::Attempt TlsStream::handshake()
{
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl_.get());
    return outcome(result, 0);
}

TlsStream::Attempt TlsStream::read(void *data, std::size_t size)
{
    ERR_clear_error();
    std::size_t bytes = 0;
    const int result = SSL_read_ex(ssl_.get(), data, size, &bytes);
    return outcome(result, bytes);
}

TlsStream::Attempt TlsStream::write(const void *data, std::size_t size)
{
    ERR_clear_error();
    std::size_t bytes = 0;
    const int result = SSL_write_ex(ssl_.get(), data, size, &bytes);
    return outcome(result, bytes);
}

TlsStream::Attempt TlsStream::shutdown()
{
    ERR_clear_error();
    SSL_set_shutdown(ssl_.get(), SSL_RECEIVED_SHUTDOWN);
    const int result = SSL_shutdown(ssl_.get());
    return outcome(result < 0 ? result : 1, 0);
}

// A client that goes without its closing notice reads as one that closed,
// as on a plain connection: what it received was complete or it did not care.
TlsStream::Attempt TlsStream::outcome(int result, std::size_t bytes)
{
    if (result > 0)
        return {bytes, {}, Attempt::Wait::None};
    const int systemError = errno;
    switch (SSL_get_error(ssl_.get(), result)) {
    case SSL_ERROR_WANT_READ: return {0, {}, Attempt::Wait::Read};
    case SSL_ERROR_WANT_WRITE: return {0, {}, Attempt::Wait::Write};
    case SSL_ERROR_ZERO_RETURN: return {0, asio::error::eof, Attempt::Wait::None};
    case SSL_ERROR_SYSCALL:
        if (const unsigned long error = ERR_get_error(); error != 0)
            return {0, error_code(int(error), asio::error::get_ssl_category()), Attempt::Wait::None};
        return {0,
                systemError == 0 ? error_code(asio::error::eof)
                                 : error_code(systemError, boost::system::system_category()),
                Attempt::Wait::None};
    default: {
        const unsigned long error = ERR_get_error();
        if (ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
            return {0, asio::error::eof, Attempt::Wait::None};
        return {0, error_code(int(error), asio::error::get_ssl_category()), Attempt::Wait::None};
    }
    }
}

} // namespace vorlinex
