#pragma once

#include <chrono>

// A point in time as entries hold it: microseconds since the Unix epoch, UTC.
using LogTimePoint = std::chrono::sys_time<std::chrono::microseconds>;
