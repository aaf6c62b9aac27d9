// quillmere-log: writes log entries as ndjson lines, from the systemd journal (live with
// `stream`, stored with `show`) or from .logarchive archives (`show --archive`), and makes
// archives from the journal (`collect`).

#include "Commands.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace quillmere::logtool;

int main(int argc, char **argv)
{
    // Terminate, interrupt and broken-pipe signals keep their default action, even when the
    // parent ignored them: a terminated `show` must die by the signal so the caller sees a
    // cancellation, never a short success.
    for (int s : {SIGTERM, SIGINT, SIGPIPE, SIGHUP})
        std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        return 1; // the parent is already gone

    std::vector<std::string> args(argv + 1, argv + argc);
    auto command = parseCommandLine(args);
    if (!command)
        return report(exitcode::usage, command.error());
    switch (command->subcommand) {
    case Subcommand::show:
        return runShow(*command);
    case Subcommand::stream:
        return runStream(*command);
    case Subcommand::collect:
        return runCollect(*command);
    }
    return exitcode::other;
}
