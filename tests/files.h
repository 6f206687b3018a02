// Files as the tests read them: whole, byte for byte.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// The bytes of the file at `path`; empty when there is none.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

#ifdef DOPKOD_FIXTURES
// A file of the tests' fixtures folder.
inline std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(DOPKOD_FIXTURES) + "/" + name);
}
#endif

}  // namespace testing_support
