#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "player/statusReport.h"

// The command port's own status pair: "dropped", the datagrams lost before the program
// read them (its receive buffer or its queue was full), as droppedDatagrams tells.
void addReceiverStatus(std::vector<StatusSource>& sources, std::function<uint64_t()> droppedDatagrams);
