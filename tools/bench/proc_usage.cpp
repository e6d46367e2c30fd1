// Memory and processor use of a program with every process it started (a
// web engine's web and network processes, the helpers they spawn): the
// process with the given id and all its descendants, found through the
// parent ids in /proc.
//   proc_usage tree <pid>      the ids, one per line
//   proc_usage memory <pid>    "<processes> <RSS KiB> <PSS KiB>", summed
//   proc_usage idle <pid> <memory-after-ms> <window-ms>
//                              samples the processor time now, the memory
//                              after memory-after-ms, the processor time again
//                              after window-ms; prints
//                              "<processes> <RSS KiB> <PSS KiB> <CPU ms>" with
//                              the processor time used within the window
// RSS counts shared pages in every process; PSS divides them among the
// processes that share them, so it adds up to what the program costs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProcessStat {
  int parent = 0;
  long long cpuTicks = 0;  // user + system, threads that ended included
};

// The fields after the command name, which may itself hold blanks and ')'.
bool ReadStat(int pid, ProcessStat& out) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return false;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // state(0) ppid(1) ... utime(11) stime(12)
  if (values.size() < 13) return false;
  out.parent = std::atoi(values[1].c_str());
  out.cpuTicks = std::atoll(values[11].c_str()) + std::atoll(values[12].c_str());
  return true;
}

std::map<int, ProcessStat> AllProcesses() {
  std::map<int, ProcessStat> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessStat stat;
    if (ReadStat(std::atoi(name.c_str()), stat)) all[std::atoi(name.c_str())] = stat;
  }
  return all;
}

// The root and its descendants, with their statistics.
std::map<int, ProcessStat> Tree(int root) {
  const std::map<int, ProcessStat> all = AllProcesses();
  std::map<int, ProcessStat> tree;
  if (!all.contains(root)) return tree;
  tree[root] = all.at(root);
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, stat] : all) {
      if (!tree.contains(pid) && tree.contains(stat.parent)) {
        tree[pid] = stat;
        grew = true;
      }
    }
  }
  return tree;
}

struct Memory {
  int processes = 0;
  long long rssKib = 0;
  long long pssKib = 0;
};

Memory TreeMemory(int root) {
  Memory total;
  for (const auto& [pid, stat] : Tree(root)) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    bool counted = false;
    for (std::string line; std::getline(file, line);) {
      std::istringstream words(line);
      std::string key;
      long long kib = 0;
      words >> key >> kib;
      if (key == "Rss:") total.rssKib += kib;
      if (key == "Pss:") total.pssKib += kib;
      counted = counted || key == "Rss:";
    }
    if (counted) ++total.processes;
  }
  return total;
}

long long CpuMsSince(const std::map<int, ProcessStat>& before,
                     const std::map<int, ProcessStat>& after) {
  long long ticks = 0;
  for (const auto& [pid, stat] : after) {
    const auto earlier = before.find(pid);
    ticks += stat.cpuTicks - (earlier != before.end() ? earlier->second.cpuTicks : 0);
  }
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

int Usage() {
  std::fprintf(stderr,
               "usage: tavrin-proc-usage tree <pid> | memory <pid> | "
               "idle <pid> <memory-after-ms> <window-ms>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  const int root = std::atoi(argv[2]);
  if (root <= 0) return Usage();
  if (mode == "tree" && argc == 3) {
    for (const auto& [pid, stat] : Tree(root)) std::printf("%d\n", pid);
    return 0;
  }
  if (mode == "memory" && argc == 3) {
    const Memory memory = TreeMemory(root);
    std::printf("%d %lld %lld\n", memory.processes, memory.rssKib, memory.pssKib);
    return 0;
  }
  if (mode == "idle" && argc == 5) {
    const auto start = std::chrono::steady_clock::now();
    const auto memory_at = start + std::chrono::milliseconds(std::atoll(argv[3]));
    const auto end = start + std::chrono::milliseconds(std::atoll(argv[4]));
    const std::map<int, ProcessStat> before = Tree(root);
    std::this_thread::sleep_until(memory_at);
    const Memory memory = TreeMemory(root);
    std::this_thread::sleep_until(end);
    const long long cpu_ms = CpuMsSince(before, Tree(root));
    std::printf("%d %lld %lld %lld\n", memory.processes, memory.rssKib, memory.pssKib, cpu_ms);
    return 0;
  }
  return Usage();
}
