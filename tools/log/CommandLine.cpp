/*
 * Turns the argument list into a Command, or into the reason it cannot be one. The subcommand is
 * settled first because it decides which options are allowed; one loop then collects the options,
 * and the checks that need the whole line follow it. Time options are held as text until then, so
 * when one is repeated only its last value is parsed.
 */
#include "CommandLine.h"

#include "TimeText.h"

namespace quillmere::logtool {

std::expected<Command, std::string> parseCommandLine(const std::vector<std::string> &args)
{
    if (args.empty())
        return std::unexpected("missing subcommand (stream, show or collect)");
    Command command;
    const std::string &name = args[0];
    if (name == "stream")
        command.subcommand = Subcommand::stream;
    else if (name == "show")
        command.subcommand = Subcommand::show;
    else if (name == "collect")
        command.subcommand = Subcommand::collect;
    else
        return std::unexpected("unknown subcommand: " + name);
    const bool stream = command.subcommand == Subcommand::stream;
    const bool show = command.subcommand == Subcommand::show;
    const bool collect = command.subcommand == Subcommand::collect;

    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> last;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &option = args[i];
        // Whether an option takes a value is decided apart from whether it is allowed here, so the
        // error for a misplaced option comes before any complaint about its value.
        const bool valued = option == "--style" || option == "--level" || option == "--predicate"
            || option == "--archive" || option == "--output" || option == "--start"
            || option == "--end" || option == "--last";
        const bool allowed = (option == "--style" && !collect) || (option == "--level" && stream)
            || option == "--predicate" || (option == "--archive" && show)
            || (option == "--output" && collect)
            || ((option == "--start" || option == "--end" || option == "--last") && !stream)
            || ((option == "--info" || option == "--debug") && !stream)
            || (option == "--source" && !collect);
        // A misspelt option and one that belongs to another subcommand both end here, as with
        // "--level" given to show.
        if (!allowed)
            return std::unexpected("unknown option for " + name + ": " + option);
        if (!valued) {
            if (option == "--info")
                command.levels.info = true;
            else if (option == "--debug")
                command.levels.debug = true;
            else
                command.withSource = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::unexpected("missing value for " + option);
        // Stepping the index here keeps the loop from reading the value as an option: in
        // "--archive --info" the archive is named "--info".
        const std::string &value = args[++i];
        if (option == "--style") {
            if (value != "ndjson")
                return std::unexpected("unsupported style: " + value + " (only ndjson)");
        } else if (option == "--level") {
            // Each --level replaces the whole set, so the last one given wins, whereas --predicate
            // adds to a list.
            if (value == "default")
                command.levels = {};
            else if (value == "info")
                command.levels = {.info = true, .debug = false};
            else if (value == "debug")
                command.levels = {.info = true, .debug = true};
            else
                return std::unexpected(
                    "invalid level: " + value + " (expected default, info or debug)");
        } else if (option == "--predicate") {
            command.predicates.push_back(value);
        } else if (option == "--archive") {
            command.archive = value;
        } else if (option == "--output") {
            command.output = value;
        } else if (option == "--start") {
            start = value;
        } else if (option == "--end") {
            end = value;
        } else {
            last = value;
        }
    }
    if (collect && !command.output)
        return std::unexpected("collect needs --output PATH");
    if (command.output && command.output->empty())
        return std::unexpected("empty --output path");
    if (command.archive && command.archive->empty())
        return std::unexpected("empty --archive path");
    if (start) {
        // The start takes the earlier pick and the end the later one, so an ambiguous time widens
        // the window rather than cutting entries off.
        const auto seconds = parseBoundSeconds(*start, AmbiguousPick::earlier);
        if (!seconds)
            return std::unexpected(
                "invalid --start time: " + *start + " (expected yyyy-MM-dd HH:mm:ss)");
        command.bounds.startMicros = *seconds * 1'000'000;
    }
    if (end) {
        const auto seconds = parseBoundSeconds(*end, AmbiguousPick::later);
        if (!seconds)
            return std::unexpected(
                "invalid --end time: " + *end + " (expected yyyy-MM-dd HH:mm:ss)");
        // The bound is exclusive, so one second is added: an end at second 100 becomes 101000000,
        // and an entry at 100999999 is still inside.
        command.bounds.endMicros = (*seconds + 1) * 1'000'000;
    }
    if (last) {
        const auto micros = parseLastDuration(*last);
        if (!micros)
            return std::unexpected(
                "invalid --last duration: " + *last + " (expected a count and d, h or m)");
        // Stays a duration, because the newest entry is not known yet; resolveBounds subtracts it
        // later and keeps the later of that and any --start.
        command.bounds.lastMicros = *micros;
    }
    return command;
}

} // namespace quillmere::logtool
