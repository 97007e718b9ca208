#include "tests/safety/tracedrun.h"

#include <sstream>

namespace qb::test {
namespace {

// Leak checking stops the world with ptrace, which strace holds already.
const char* const kTraceeEnvironment = "ASAN_OPTIONS=detect_leaks=0";

std::vector<std::string> straceArguments(std::vector<std::string> options,
                                         const std::string& program,
                                         const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-f", "-qq", "-E", kTraceeEnvironment};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

} // namespace

std::string installedStrace() {
  static const std::string strace = findOnPath("strace");
  return strace;
}

std::string straceProblem() {
  static const std::string problem = [] {
    ScratchDir dir;
    RunResult probe = runProgram(installedStrace(),
                                 {"-qq", "-o", "/dev/null", "/bin/true"}, dir.path());
    if (probe.status == 0)
      return std::string();
    return "strace cannot trace here (status " + std::to_string(probe.status) +
           "): " + probe.err;
  }();
  return problem;
}

namespace {

std::vector<TracedCall> tracedCalls(std::vector<std::string> options,
                                    const std::string& calls, const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::filesystem::path& directory) {
  ScratchDir logDir;
  std::string log = (logDir / "trace").string();
  options.insert(options.end(), {"-o", log, "-e", "trace=" + calls});
  runProgram(installedStrace(), straceArguments(options, program, args), directory);
  std::vector<TracedCall> traced;
  std::istringstream lines(logDir.read("trace"));
  for (std::string line; std::getline(lines, line);) {
    // "[PID ]name(arguments)   = result"
    size_t start = line.find_first_not_of("0123456789 ");
    size_t open = line.find('(', start);
    size_t result = line.rfind(" = ");
    if (start == std::string::npos || open == std::string::npos ||
        result == std::string::npos)
      continue;
    size_t close = line.rfind(')', result);
    traced.push_back({line.substr(start, open - start),
                      line.substr(open + 1, close > open ? close - open - 1 : 0)});
  }
  return traced;
}

} // namespace

std::vector<TracedCall> changingCalls(const std::string& program,
                                      const std::vector<std::string>& args,
                                      const std::filesystem::path& directory) {
  return tracedCalls({}, kChangingCalls, program, args, directory);
}

std::vector<TracedCall> callsWithPaths(const std::string& calls,
                                       const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& directory) {
  return tracedCalls({"-y"}, calls, program, args, directory);
}

RunResult runStoppedAt(const std::string& call, int nth, const std::string& signal,
                       const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, std::string_view input) {
  std::string inject =
      "inject=" + call + ":signal=" + signal + ":when=" + std::to_string(nth);
  return runProgram(
      installedStrace(),
      straceArguments({"-o", "/dev/null", "-e", "trace=" + call, "-e", inject}, program,
                      args),
      directory, input);
}

} // namespace qb::test
