// A scripted stand-in for the child processes that the application starts. It reads its script
// from the environment variable QUILLMERE_FAKE_CHILD_SCRIPT, one command a line:
//   out TEXT        write TEXT to standard output in one write (escapes: \n \r \t \\ \xHH)
//   err TEXT        the same on standard error
//   repeat N TEXT   write TEXT N times to standard output, in large writes
//   repeat-err N TEXT  the same on standard error
//   pause MS        wait MS milliseconds (to let the reader see the writes as separate chunks)
//   ignore-term     ignore SIGTERM from now on
//   hang            wait until killed
//   exit N          exit with status N
//   signal N        die by signal N
// Without an exit command it exits with status 0. When QUILLMERE_FAKE_CHILD_RECORD names a file,
// the child first writes its process ID and its arguments there (the ID on the first line, then
// every argument after the program name followed by a NUL byte); the file appears complete.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(120);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string unescape(std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        case 'x':
            if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            } else {
                result += "\\x";
            }
            break;
        default:
            result += next;
            break;
        }
    }
    return result;
}

void record(const char *path, int argc, char **argv)
{
    std::string content = std::to_string(::getpid()) + "\n";
    for (int i = 1; i < argc; ++i) {
        content += argv[i];
        content += '\0';
    }
    const std::string temporary = std::string(path) + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        std::_Exit(121);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    if (std::rename(temporary.c_str(), path) != 0)
        std::_Exit(122);
}

void repeat(int fd, long count, const std::string &text)
{
    std::string block;
    const size_t perBlock = text.empty() ? 1 : std::max<size_t>(1, 65536 / text.size());
    for (size_t i = 0; i < perBlock; ++i)
        block += text;
    while (count > 0) {
        const long now = std::min<long>(count, static_cast<long>(perBlock));
        writeAll(fd, std::string_view(block).substr(0, static_cast<size_t>(now) * text.size()));
        count -= now;
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_DFL);
    if (const char *path = std::getenv("QUILLMERE_FAKE_CHILD_RECORD"); path && *path)
        record(path, argc, argv);
    const char *script = std::getenv("QUILLMERE_FAKE_CHILD_SCRIPT");
    std::string_view rest = script ? script : "";
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t space = line.find(' ');
        const std::string_view command = line.substr(0, space);
        const std::string_view argument
            = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (command == "out") {
            writeAll(STDOUT_FILENO, unescape(argument));
        } else if (command == "err") {
            writeAll(STDERR_FILENO, unescape(argument));
        } else if (command == "repeat" || command == "repeat-err") {
            const size_t gap = argument.find(' ');
            const long count
                = std::strtol(std::string(argument.substr(0, gap)).c_str(), nullptr, 10);
            repeat(command == "repeat" ? STDOUT_FILENO : STDERR_FILENO, count,
                gap == std::string_view::npos ? std::string() : unescape(argument.substr(gap + 1)));
        } else if (command == "pause") {
            ::usleep(
                static_cast<useconds_t>(std::strtol(std::string(argument).c_str(), nullptr, 10))
                * 1000);
        } else if (command == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (command == "hang") {
            for (;;)
                ::pause();
        } else if (command == "exit") {
            return static_cast<int>(std::strtol(std::string(argument).c_str(), nullptr, 10));
        } else if (command == "signal") {
            const int number
                = static_cast<int>(std::strtol(std::string(argument).c_str(), nullptr, 10));
            std::signal(number, SIG_DFL);
            ::kill(::getpid(), number);
            for (;;)
                ::pause();
        } else if (!command.empty()) {
            const std::string message
                = "fake child: unknown command " + std::string(command) + "\n";
            writeAll(STDERR_FILENO, message);
            return 125;
        }
    }
    return 0;
}
