// SPDX-License-Identifier: GPL-3.0-or-later
// Looking up a host name without waiting for it. The system's resolver blocks for as long as a
// name server takes (seconds, when one does not answer), so it runs on a thread of its own; the
// caller watches a descriptor that turns readable when the answer is in, and may give up at any
// time: an answer that comes after that is dropped with the thread.
#pragma once

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentrav {

struct Address {
    sockaddr_storage addr{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// The addresses of a host and port, in the order to try them: as the resolver gives them, the two
// families taking turns (RFC 8305), so that a host that answers on one family only is reached
// quickly. Nothing, with the reason in `error` (program text), when there are none.
using Resolver = std::function<std::vector<Address>(const std::string& host, const std::string& service,
                                                    std::string& error)>;

// The system's resolver (getaddrinfo).
std::vector<Address> resolveAddresses(const std::string& host, const std::string& service, std::string& error);

// The resolver of every lookup; tests put in one of their own. Set before any lookup starts.
void setResolver(Resolver resolver);

class NameLookup {
public:
    NameLookup(const std::string& host, const std::string& service);
    ~NameLookup();  // gives up: the thread ends on its own and its answer is dropped
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Readable once the answer is in; -1 when no thread could be started (then done() at once).
    int descriptor() const;
    bool done() const;
    // The answer, once done: the addresses, or none with the reason.
    std::vector<Address> addresses() const;
    std::string error() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zentrav
