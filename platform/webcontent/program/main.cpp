// The page process: plumora-web-content CHANNEL PARENT. The app starts it (WebContentProcess) with one
// end of a socket pair as CHANNEL and its own process id as PARENT, and it serves pages on the channel
// until the app closes it or goes away.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/webcontent/WebContentServer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plumora-web-content CHANNEL PARENT\n");
        return 2;
    }
    const int channel = std::atoi(argv[1]);
    const pid_t parent = static_cast<pid_t>(std::atol(argv[2]));
    // Gone with the app, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) return 0;
    // The answers go on the channel alone: whatever a library prints goes where errors go.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    signal(SIGPIPE, SIG_IGN);
    return WebContentServer(channel).run();
}
