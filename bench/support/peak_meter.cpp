// Runs a program in its own place and records the program's peak resident memory. The benchmarks
// start a tool through it because a child of their own reports at least the benchmark's size: the
// memory a child is forked from counts towards its peak until it runs its program.
//
//   QUILLMERE_PEAK_PROGRAM=<program> QUILLMERE_PEAK_FILE=<file> quillmere-peak-meter [args...]
//
// The program gets the arguments, the standard streams and the environment as they are; its peak
// in KiB is appended to the file as one line; the meter ends as the program ended. A termination
// sent to the meter is passed on to the program.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t child = 0;

void passOn(int signal)
{
    if (child > 0)
        ::kill(pid_t(child), signal);
}

} // namespace

int main(int, char **argv)
{
    const char *program = std::getenv("QUILLMERE_PEAK_PROGRAM");
    const char *file = std::getenv("QUILLMERE_PEAK_FILE");
    if (!program || !file) {
        std::fprintf(
            stderr, "peak meter: QUILLMERE_PEAK_PROGRAM and QUILLMERE_PEAK_FILE are needed\n");
        return 70;
    }
    struct sigaction action{};
    action.sa_handler = passOn;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return 71;
    if (pid == 0) {
        // The program ends with the meter, as it would have ended with the meter's parent.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        argv[0] = const_cast<char *>(program);
        ::execv(program, argv);
        _exit(127);
    }
    child = pid;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return 71;
    }
    const int out = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out >= 0) {
        const std::string line = std::to_string(usage.ru_maxrss) + '\n';
        // One short write to a file opened for appending: lines of runs at the same time stay
        // whole.
        (void)!::write(out, line.data(), line.size());
        ::close(out);
    }
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
