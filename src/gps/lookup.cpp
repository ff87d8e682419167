// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/lookup.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/text.h"

namespace zentrav {

namespace {

// A function-local static, so the mutex exists the first time any thread asks for it; it guards
// only the resolver that lookups copy and setResolver replaces.
std::mutex& resolverMutex() {
    static std::mutex m;
    return m;
}

// The getaddrinfo resolver until setResolver puts in another; it is read and written only under
// resolverMutex.
Resolver& currentResolver() {
    static Resolver resolver = resolveAddresses;
    return resolver;
}

// The families take turns, the first address's family first.
std::vector<Address> interleaved(std::vector<Address> found) {
    if (found.empty()) return found;
    std::vector<Address> first, other;
    for (Address& a : found) (a.family == found.front().family ? first : other).push_back(a);
    std::vector<Address> order;
    // For example, addresses 6a, 6b, 4a, 6c with 6 first split into first = 6a, 6b, 6c and other =
    // 4a, and come out as 6a, 4a, 6b, 6c; with one family only, the order is unchanged.
    for (std::size_t i = 0; i < first.size() || i < other.size(); ++i) {
        if (i < first.size()) order.push_back(first[i]);
        if (i < other.size()) order.push_back(other[i]);
    }
    return order;
}

}  // namespace

std::vector<Address> resolveAddresses(const std::string& host, const std::string& service, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_ADDRCONFIG asks only for families the machine has an address of, and AI_NUMERICSERV takes
    // the service as a port number with no service lookup; SOCK_STREAM gives one entry per address
    // rather than one per socket type.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (looked != 0) {
        // An unknown name and a name with no addresses read alike; a name server that does not
        // answer gets its own words, and any other failure gets the library's text.
        error = looked == EAI_NONAME || looked == EAI_NODATA ? fromUtf8("No se encuentra la máquina \"" + host + "\"")
                : looked == EAI_AGAIN ? fromUtf8("El servidor de nombres no contesta por \"" + host + "\"")
                                      : fromUtf8("\"" + host + "\": ") + gai_strerror(looked);
        return {};
    }
    std::vector<Address> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // An entry longer than the storage would overrun the copy, so it is left out.
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    // The lookup succeeded but no entry fitted: the caller still gets a reason with the empty
    // answer.
    if (addresses.empty()) error = fromUtf8("No se encuentra la máquina \"" + host + "\"");
    return interleaved(std::move(addresses));
}

void setResolver(Resolver resolver) {
    std::lock_guard lock(resolverMutex());
    currentResolver() = std::move(resolver);
}

// What the lookup's thread and its owner share; the last of the two to let go closes the
// descriptor, so that a late answer never writes to a descriptor that is no longer its own.
struct NameLookup::Shared {
    std::mutex mutex;
    bool done = false;
    std::vector<Address> addresses;
    std::string error;
    int event = -1;
    ~Shared() {
        if (event >= 0) ::close(event);
    }
};

NameLookup::NameLookup(const std::string& host, const std::string& service) : shared_(std::make_shared<Shared>()) {
    // If eventfd fails, event stays -1, so the thread still answers but never signals, and
    // descriptor() gives -1.
    shared_->event = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Resolver resolver;
    {
        std::lock_guard lock(resolverMutex());
        // Copied under the lock, so a concurrent setResolver cannot change the function while it
        // is being copied; the thread then uses its own copy.
        resolver = currentResolver();
    }
    // The thread owns a shared_ptr and copies of the host and service, so it may outlive this
    // object; whichever of the two ends last closes the eventfd.
    auto work = [shared = shared_, resolver, host, service] {
        std::string error;
        std::vector<Address> addresses = resolver(host, service, error);
        // The answer and the signal are written under the mutex, so an owner woken by the
        // descriptor finds done already true and the answer in place.
        std::lock_guard lock(shared->mutex);
        shared->addresses = std::move(addresses);
        shared->error = std::move(error);
        shared->done = true;
        const std::uint64_t one = 1;
        if (shared->event >= 0 && ::write(shared->event, &one, sizeof one) < 0) {
            // A full counter is already readable: nothing is lost.
        }
    };
    try {
        // Detached and never joined, so destroying the lookup never waits for a slow name server.
        std::thread(work).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the lookup is done at once, as a failure the caller reports.
        std::lock_guard lock(shared_->mutex);
        shared_->error = fromUtf8("No se puede buscar la máquina \"" + host + "\": el sistema no da más hilos");
        shared_->done = true;
    }
}

NameLookup::~NameLookup() = default;

int NameLookup::descriptor() const { return shared_->event; }

bool NameLookup::done() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->done;
}

std::vector<Address> NameLookup::addresses() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->addresses;
}

std::string NameLookup::error() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

}  // namespace zentrav
