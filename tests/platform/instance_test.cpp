// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user socket a running copy holds: one copy at a time takes a name, a later one reaches it
// and gets its answer, a socket file left by a copy that ended is taken over, and the name is the
// user's and the display session's own.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/folder.h"
#include "platform/instance.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// The environment of one user session: a runtime folder of its own and the displays named.
class Session {
public:
    explicit Session(const std::string& runtime, const char* display = nullptr, const char* wayland = nullptr)
        : runtime_("XDG_RUNTIME_DIR", runtime), display_("DISPLAY", display ? display : ""),
          wayland_("WAYLAND_DISPLAY", wayland ? wayland : "") {}

private:
    test::ScopedEnv runtime_, display_, wayland_;
};

// A name of this test run alone, for the cases that fall back to an abstract name (shared by the
// whole machine).
std::string ownTitle() { return "ZentravTest-" + std::to_string(getpid()); }

TEST(Instance, OneCopyHoldsTheNameAndAnswersTheNext) {
    test::TempDir dir;
    Session session(dir.path().substr(0, dir.path().size() - 1));
    EXPECT_EQ(pokeRunningInstance("Zentrav"), PokeResult::NoCopy);

    InstanceListener first;
    ASSERT_TRUE(first.listen("Zentrav"));
    EXPECT_EQ(instanceAddress("Zentrav"), dir.file("zentrav-Zentrav.socket"));
    EXPECT_TRUE(fileExists(instanceAddress("Zentrav")));
    InstanceListener second;
    EXPECT_FALSE(second.listen("Zentrav")) << "the name is held";

    // The running copy takes the request to come to the front while the new one waits. (The
    // second copy's look at the name left a connection that asks nothing: it is taken first.)
    bool raised = false;
    std::thread running([&] {
        pollfd p{first.descriptor(), POLLIN, 0};
        while (!raised && poll(&p, 1, 5000) > 0) raised = first.acceptRequest();
    });
    EXPECT_EQ(pokeRunningInstance("Zentrav"), PokeResult::Answered);
    running.join();
    EXPECT_TRUE(raised);
}

TEST(Instance, ASocketFileLeftByACopyThatEndedIsTakenOver) {
    test::TempDir dir;
    Session session(dir.path().substr(0, dir.path().size() - 1));
    const std::string path = instanceAddress("Zentrav");
    {
        // A copy that ended without removing its socket file.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(fd, 1), 0);
        close(fd);
    }
    ASSERT_TRUE(fileExists(path));
    EXPECT_EQ(pokeRunningInstance("Zentrav"), PokeResult::NoCopy) << "nobody answers there";
    {
        InstanceListener copy;
        EXPECT_TRUE(copy.listen("Zentrav"));
        EXPECT_EQ(pokeRunningInstance("Zentrav"), PokeResult::Running) << "it listens (and answers nobody here)";
    }
    EXPECT_FALSE(fileExists(path)) << "an orderly end removes the file";
}

TEST(Instance, TheNameIsTheSessionsOwn) {
    test::TempDir one, two;
    const std::string a = one.path().substr(0, one.path().size() - 1);
    const std::string b = two.path().substr(0, two.path().size() - 1);
    const struct {
        const char* name;
        std::string runtime;
        const char* display;
        const char* wayland;
        std::string address;
    } cases[] = {
        {"no display (offscreen)", a, nullptr, nullptr, a + "/zentrav-Zentrav.socket"},
        {"an X display", a, ":5", nullptr, a + "/zentrav-Zentrav-_5.socket"},
        {"another X display", a, ":6", nullptr, a + "/zentrav-Zentrav-_6.socket"},
        {"Wayland with XWayland: one session for both", a, ":0", "wayland-0", a + "/zentrav-Zentrav-wayland-0.socket"},
        {"another runtime folder (a test run)", b, ":5", nullptr, b + "/zentrav-Zentrav-_5.socket"},
    };
    for (const auto& c : cases) {
        Session session(c.runtime, c.display, c.wayland);
        EXPECT_EQ(instanceAddress("Zentrav"), c.address) << c.name;
    }

    // A runtime folder that others may enter is not used: the name is abstract, with the user's id.
    ASSERT_EQ(chmod(a.c_str(), 0755), 0);
    Session open(a);
    const std::string address = instanceAddress(ownTitle());
    EXPECT_EQ(address, "@zentrav-" + ownTitle() + "-" + std::to_string(getuid()));
    InstanceListener copy;
    EXPECT_TRUE(copy.listen(ownTitle()));
    EXPECT_EQ(pokeRunningInstance(ownTitle()), PokeResult::Running);
}

// A connection to the listening copy, as any program of the user can make it.
int connectToCopy(const std::string& title) {
    const std::string path = instanceAddress(title);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path;
    return fd;
}

// Whether the listener has closed its end of a connection (or sent something on it).
bool answeredOrClosed(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// The program's event loop as Qt runs it on the UI thread: a timer ticking every 10 ms and the
// listener's descriptor, served when it is readable. A copy that connects and says nothing (or
// sends its byte late) holds neither the loop nor the copy after it: the timer keeps ticking
// while it waits, a real second copy of the program is answered meanwhile, a late request is
// answered, and the silent one is dropped at its deadline by the loop's own wake-up.
TEST(Instance, ASilentCopyHoldsNeitherTheLoopNorTheNextCopy) {
    test::TempDir dir;
    const std::string runtime = dir.path().substr(0, dir.path().size() - 1);
    Session session(runtime);
    InstanceListener first;
    ASSERT_TRUE(first.listen("Zentrav"));
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const itimerspec every10ms{{0, 10'000'000}, {0, 10'000'000}};
    ASSERT_EQ(timerfd_settime(timer, 0, &every10ms, nullptr), 0);
    int raised = 0;
    // One turn of the loop: waits for the timer or the listener (never for a copy), serves what
    // woke it; true when the timer ticked.
    const auto turn = [&] {
        pollfd fds[2] = {{timer, POLLIN, 0}, {first.descriptor(), POLLIN, 0}};
        if (poll(fds, 2, 1000) <= 0) return false;
        if (fds[1].revents & POLLIN) raised += first.acceptRequest();
        std::uint64_t ticks = 0;
        return (fds[0].revents & POLLIN) && read(timer, &ticks, sizeof ticks) == sizeof ticks;
    };

    const int silent = connectToCopy("Zentrav");
    while (first.waiting() == 0) turn();
    int ticksWhileSilent = 0;
    while (ticksWhileSilent < 3) {
        ASSERT_EQ(first.waiting(), 1u) << "the silent copy was dropped before its deadline";
        ticksWhileSilent += turn();
    }
    EXPECT_FALSE(answeredOrClosed(silent)) << "it still waits, unanswered, while the loop runs";

    // A second copy, while the silent one waits: it is answered and ends.
#ifdef ZENTRAV_REAL_SECOND_COPY
    test::Process second(test::builtProgram("zentrav"), {},
                         {{"QT_QPA_PLATFORM", "offscreen"}, {"ZENTRAV_DIR", dir.path()}});
    for (int turns = 0; second.running() && turns < 30000; ++turns) turn();
    const test::ProcessResult secondEnd = second.wait(15000);
    ASSERT_TRUE(secondEnd.exited);
    EXPECT_EQ(secondEnd.status, 0);
    EXPECT_EQ(secondEnd.out + secondEnd.err, "");
#else
    std::atomic<PokeResult> poked{PokeResult::NoCopy};
    std::atomic<bool> done{false};
    std::thread second([&] {
        poked = pokeRunningInstance("Zentrav");
        done = true;
    });
    for (int turns = 0; !done && turns < 30000; ++turns) turn();
    second.join();
    EXPECT_EQ(poked, PokeResult::Answered);
#endif
    EXPECT_EQ(raised, 1) << "the second copy raised the first";

    // A copy that sends its request late is answered; one that sends anything else is dropped.
    const int late = connectToCopy("Zentrav");
    const int other = connectToCopy("Zentrav");
    while (first.waiting() < 3) turn();
    for (int t = 0; t < 3;) t += turn();
    ASSERT_EQ(send(late, "R", 1, 0), 1);
    ASSERT_EQ(send(other, "?", 1, 0), 1);
    while (first.waiting() > 1) turn();
    char answer = 0;
    EXPECT_EQ(recv(late, &answer, 1, 0), 1);
    EXPECT_EQ(answer, 'R');
    EXPECT_EQ(recv(other, &answer, 1, 0), 0) << "closed without an answer";
    EXPECT_EQ(raised, 2);

    // The silent one goes at its deadline: the listener's descriptor wakes the loop for it.
    for (int turns = 0; first.waiting() > 0 && turns < 30000; ++turns) turn();
    EXPECT_EQ(first.waiting(), 0u);
    EXPECT_EQ(recv(silent, &answer, 1, 0), 0) << "closed without an answer";
    EXPECT_EQ(raised, 2);
    for (const int fd : {silent, late, other, timer}) close(fd);
}

}  // namespace
}  // namespace zentrav
