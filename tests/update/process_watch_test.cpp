#include "platform/process_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrin {
namespace {

TEST(ProcessWatch, RunningUntilTheProcessEnds) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  platform::ProcessWatch watch(child);
  EXPECT_TRUE(watch.Running());
  kill(child, SIGKILL);
  // Ended but not yet collected (a zombie): no longer running.
  for (int i = 0; i < 200 && watch.Running(); ++i) usleep(10000);
  EXPECT_FALSE(watch.Running());
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(watch.Running());
  // Already gone when the watch began, or no process at all.
  EXPECT_FALSE(platform::ProcessWatch(child).Running());
  EXPECT_FALSE(platform::ProcessWatch(0).Running());
  EXPECT_TRUE(platform::ProcessWatch(platform::CurrentProcessId()).Running());
}

}  // namespace
}  // namespace tavrin
