#pragma once

#include "CommandLine.h"
#include "EntrySource.h"

namespace quillmere::logtool {

// Each runs one subcommand to its end and gives the exit status; failures have been written
// to standard error as one "log: ..." line.
int runShow(const Command &command);
int runStream(const Command &command);
int runCollect(const Command &command);

// Writes "log: <message>" to standard error and gives the status.
int report(int status, const std::string &message);

} // namespace quillmere::logtool
