#pragma once
// The desktop program's entry: options, the runners and `kezo validate`.
namespace kezo::app {
// Runs the program with the process arguments; returns the exit code.
int RunProgram(int argc, char** argv);
}  // namespace kezo::app
