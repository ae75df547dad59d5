#pragma once

// The host's name and addresses, as the HTTP server window shows them.

#include <QString>

struct ifaddrs;

namespace vorlinex {

// The computer's network name, or an empty text when it cannot be read.
QString localComputerName();

// Every IPv4 address of the host's up, non-loopback interfaces in dotted
// form, separated by CR LF, in the order the system lists them; an empty
// text when there is none or the list cannot be read.
QString localAddressListText();

// The text of localAddressListText for the given interface list (the system's list or
// one built by hand).
QString addressListText(const ifaddrs *interfaces);

} // namespace vorlinex
