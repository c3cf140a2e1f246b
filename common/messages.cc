#include "common/messages.h"

#include <cstdio>
#include <string>

namespace quorvane {

void reportError(std::string_view program, std::string_view what, std::string_view reason) {
  std::string message;
  message.reserve(program.size() + what.size() + reason.size() + 5);
  message.append(program).append(": ").append(what).append(": ").append(reason).append("\n");
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void reportUsageError(std::string_view program, std::string_view what) {
  std::string message;
  message.append(program).append(": ").append(what).append("\nTry '").append(program);
  message.append(" --help' for more information.\n");
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void reportLines(std::string_view lines) { std::fwrite(lines.data(), 1, lines.size(), stderr); }

void reportOutOfMemory(const char* program) {
  std::fputs(program, stderr);
  std::fputs(": out of memory\n", stderr);
}

}  // namespace quorvane
