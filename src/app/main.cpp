/*
 * Copies argv into strings and starts the program with its rebuilt command-line tail; any escaping
 * exception exits with code 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv, argv + argc);
    return tavrin::RunApplication(args, tavrin::CommandLineTail(args));
  } catch (...) {
    std::fputs("Unexpected error during start-up\n", stderr);
    return 1;
  }
}
