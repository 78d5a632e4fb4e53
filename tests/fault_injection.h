// Runs the dynamically linked command under the fault injection library
// (fault_inject.cc, which describes the variables set here).
#ifndef PLUMBLINE_TESTS_FAULT_INJECTION_H_
#define PLUMBLINE_TESTS_FAULT_INJECTION_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "binary_runner.h"

struct Fault {
  std::string op = {};    // open, read or write; empty: no fault, only the log
  std::string path = {};  // only this path's opens and descriptor
  int fd = -1;            // only this descriptor's reads or writes
  int err = 0;            // the error number of a hit call
  long at = 1, every = 1, count = 1;
  long shortBytes = 0;  // at most this many bytes per read or write that is not hit
};

// The invocation of the dynamic command with `args` under `fault`, logging to
// `logPath`.
inline Invocation underFault(const Fault& fault, const std::string& logPath,
                             std::vector<std::string> args) {
  Invocation r;
  r.binary = PLUMBLINE_DYNAMIC_BINARY;
  r.args = std::move(args);
  r.env = {
      std::string("LD_PRELOAD=") + PLUMBLINE_FAULT_LIBRARY,
      "PLUMBLINE_FAULT_LOG=" + logPath,
      "PLUMBLINE_FAULT_OP=" + fault.op,
      "PLUMBLINE_FAULT_FD=" + std::to_string(fault.fd),
      "PLUMBLINE_FAULT_ERRNO=" + std::to_string(fault.err),
      "PLUMBLINE_FAULT_AT=" + std::to_string(fault.at),
      "PLUMBLINE_FAULT_EVERY=" + std::to_string(fault.every),
      "PLUMBLINE_FAULT_COUNT=" + std::to_string(fault.count),
      "PLUMBLINE_FAULT_SHORT=" + std::to_string(fault.shortBytes),
  };
  if (!fault.path.empty()) r.env.push_back("PLUMBLINE_FAULT_PATH=" + fault.path);
  // In a build with AddressSanitizer its runtime would refuse to start after a
  // preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  r.env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                  ":verify_asan_link_order=0");
  return r;
}

// The log without what the runtimes do before main, which the command itself
// does not do and cannot steer. Only these lines, and only at the very start of
// the log, before the first thing the command does:
// - "getenv GLIBCXX_TUNABLES": libstdc++ 13 and later read it in a static
//   initializer of their own, to size the emergency pool for exceptions. The
//   command throws none, so the pool's size cannot change what it reads,
//   prints or returns.
inline std::string withoutRuntimeStartUp(std::string log) {
  static const char* const kStartUp[] = {"getenv GLIBCXX_TUNABLES\n"};
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string line : kStartUp) {
      if (log.starts_with(line)) {
        log.erase(0, line.size());
        stripped = true;
      }
    }
  }
  return log;
}

#endif  // PLUMBLINE_TESTS_FAULT_INJECTION_H_
