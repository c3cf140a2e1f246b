#ifndef QUORVANE_TESTS_PROCESS_H
#define QUORVANE_TESTS_PROCESS_H

// Running commands from the tests: quoting for the shell, the exit status,
// standard output and standard error captured.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/temp_dir.h"

namespace quorvane::testing {

/// `text` as one word for the shell, whatever bytes it holds.
inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char byte : text) {
    if (byte == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

/// Runs `command` through the shell; its exit status, or 128 + the signal's
/// number when a signal ended it (as the shell reports it), or -1 when it
/// could not run.
inline int runShell(const std::string& command) {
  const int wait = std::system(command.c_str());
  if (wait == -1) return -1;
  if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs `command` through the shell with standard input from `input` (a
/// path), standard output and standard error captured.
inline RunResult runCaptured(const std::string& command, const std::string& input = "/dev/null") {
  const TempDir capture;
  RunResult result;
  result.status = runShell("(" + command + ") <" + shellQuote(input) + " >" + shellQuote(capture.file("out")) + " 2>" +
                           shellQuote(capture.file("err")));
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

/// The value of the option `--NAME=VALUE` among the test program's
/// arguments, or `fallback` when it is not there: a test suite pointed at
/// another build of the program it runs.
inline std::string programOption(int argc, char** argv, const std::string& name, const std::string& fallback) {
  const std::string option = "--" + name + "=";
  std::string value = fallback;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(option, 0) == 0) value = arg.substr(option.size());
  }
  return value;
}

}  // namespace quorvane::testing

#endif
