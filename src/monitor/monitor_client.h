// `cherrytumbler --monitor`: the running nodes listed, or one of them watched from this terminal.
#pragma once

#include <string>
#include <vector>

namespace ct {

// The key that detaches a monitor from its node (Ctrl-]).
inline constexpr char kMonitorDetachKey = 0x1D;

// args are the words after --monitor: none lists the running nodes; N attaches to node N;
// N PID picks one of several nodes that share the number N. Returns the exit status.
int RunMonitorCommand(const std::vector<std::string>& args);

}  // namespace ct
