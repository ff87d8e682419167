// The per-user socket a running copy holds: one copy at a time takes a name, a later one reaches it
// and gets its answer, a socket file left by a copy that ended is taken over, and the name is the
// user's and the display session's own.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/folder.h"
#include "platform/instance.h"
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

}  // namespace
}  // namespace zentrav
