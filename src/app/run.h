#pragma once
namespace nuvra {
// Starts the program; returns the process exit code (101 for a start-up failure).
int run(int argc, char** argv);
}
