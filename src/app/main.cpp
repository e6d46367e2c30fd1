#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
  try {
    return tavrin::RunApplication(std::vector<std::string>(argv, argv + argc));
  } catch (...) {
    std::fputs("Unexpected error during start-up\n", stderr);
    return 1;
  }
}
