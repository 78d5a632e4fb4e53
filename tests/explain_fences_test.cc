// Fenced code blocks: which lines of a document stand inside one.
#include "fences.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// The lines of `document` (one per line feed) marked with 'c' where they
// stand inside a block and '.' where not.
std::string marks(const std::string& document) {
  plumbline::explain::fenceTracker fences;
  std::istringstream in(document);
  std::string line, marked;
  while (std::getline(in, line)) marked += fences.inside(line) ? 'c' : '.';
  return marked;
}

TEST(Fences, BlocksOpenAndCloseAsMarkdownReadsThem) {
  struct {
    const char* document;
    const char* marks;
  } const cases[] = {
      {"a\n```\nb\n```\nc\n", "..c.."},
      {"~~~markdown\nb\n~~~\n", ".c."},
      {"   ```\nb\n   ```\n", ".c."},    // three spaces of indent at most
      {"    ```\nb\n", ".."},            // four make no fence
      {"``\nb\n", ".."},                 // two backticks make none
      {"```\n~~~\nb\n```\n", ".cc."},    // the other character does not close
      {"````\n```\nb\n````\n", ".cc."},  // a shorter fence does not close
      {"```\nb\n````\nc\n", ".c.."},     // a longer one does
      {"```\nb\n``` x\nc\n", ".ccc"},    // text after a closing fence: none
      {"``` a`b\nc\n", ".."},            // a backtick in a backtick fence's text: none
      {"~~~ a`b\nc\n~~~\n", ".c."},      // but in a tilde fence's it may stand
      {"```\nb\nc\n", ".cc"},            // never closed: to the end
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.document), c.marks) << c.document;
}

}  // namespace
