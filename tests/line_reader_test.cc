#include "line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace plumbline {
namespace {

struct Read {
  std::vector<std::string> lines;
  std::string error;
};

// Every line `reader` gives, and its error.
Read readLines(lineReader& reader) {
  Read result;
  std::string_view line;
  while (reader.next(line)) result.lines.emplace_back(line);
  result.error = reader.error();
  return result;
}

Read readAll(const std::string& path) {
  lineReader reader(path);
  return readLines(reader);
}

Read readContent(std::string_view content) {
  TempDir dir;
  return readAll(dir.write("doc.md", content));
}

TEST(lineReader, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\r", {"a", "b"}},
      {"a\r\r\n", {"a\r"}},
      {"\r", {""}},
      {"a\rb\r", {"a\rb"}},  // a carriage return alone ends no line
      {"a\r b\n", {"a\r b"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"\xef\xbb\xbf# x\n\xff\xfe\n", {"\xef\xbb\xbf# x", "\xff\xfe"}},
  };
  for (const Case& c : cases) {
    Read got = readContent(c.content);
    EXPECT_EQ(got.error, "") << c.content;
    EXPECT_EQ(got.lines, c.lines) << c.content;
  }
}

TEST(lineReader, ReadsManyLinesAcrossBufferRefills) {
  std::string content;
  std::vector<std::string> want;
  for (int i = 0; i < 60000; ++i) {
    std::string line(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    want.push_back(line);
    content += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  Read got = readContent(content);
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.lines, want);
}

// The second document is read through the same memory as the first, and
// nothing of the first shows through: not its last line, which had no line
// feed, and not the bytes past the end of the shorter second one.
TEST(lineReader, ABufferLentToOneReaderAfterAnotherGivesEachItsOwnLines) {
  TempDir dir;
  std::string first;
  for (int i = 0; i < 40000; ++i) first += "line " + std::to_string(i) + " of the first\n";
  first += "no line feed";
  const std::string firstPath = dir.write("first.md", first);
  const std::string secondPath = dir.write("second.md", "x\r\ny");
  const readBuffer memory;
  auto readWith = [&memory](const std::string& path) {
    lineReader reader(path, memory.bytes());
    return readLines(reader);
  };
  const Read want = readAll(firstPath);
  EXPECT_EQ(readWith(firstPath).lines, want.lines);
  EXPECT_EQ(readWith(secondPath).lines, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(readWith(dir.path() + "/none").error,
            "open " + dir.path() + "/none: no such file or directory");
  EXPECT_EQ(readWith(firstPath).lines, want.lines);
}

std::string tooLong(int line) {
  return "line " + std::to_string(line) + " is too long (more than 1048575 bytes)";
}

TEST(lineReader, LimitsALineTo1048575BytesCountingItsCarriageReturn) {
  const std::size_t max = lineReader::kMaxLineBytes;
  ASSERT_EQ(max, 1048575u);
  struct Case {
    const char* what;
    std::string content;
    std::string error;
  };
  const std::string x(max, 'x');
  const Case cases[] = {
      {"last line at the limit", x, ""},
      {"last line one over", x + "x", tooLong(1)},
      {"middle line at the limit", "a\n" + x + "\nb\n", ""},
      {"middle line one over", "a\n" + x + "x\nb\n", tooLong(2)},
      {"CRLF line at the limit", x.substr(1) + "\r\n", ""},
      {"CRLF line one over", x + "\r\n", tooLong(1)},
      {"last line with CR one over", "a\n" + x + "\r", tooLong(2)},
      {"far over, after short lines", "a\nb\nc\n" + x + x + "\n", tooLong(4)},
  };
  for (const Case& c : cases) {
    Read got = readContent(c.content);
    EXPECT_EQ(got.error, c.error) << c.what;
  }
  // The line at the limit comes out whole, whatever lies around it.
  Read got = readContent("abc\n" + x.substr(1) + "\r\nz");
  ASSERT_EQ(got.lines.size(), 3u);
  EXPECT_EQ(got.lines[1].size(), max - 1);
  EXPECT_EQ(got.lines[2], "z");
}

Read readWithPrefix(const std::string& path, std::string_view prefix) {
  lineReader reader(path);
  Read result;
  std::string_view line;
  while (reader.nextWithPrefix(prefix, line)) result.lines.emplace_back(line);
  result.error = reader.error();
  return result;
}

// The number of an over-long line after many short ones, spread over many
// refills of the buffer, counted here and not by the reader: lines handed out
// one by one and lines passed over in bulk are counted apart, and each way
// of reading mixes the two.
TEST(lineReader, NumbersAnOverLongLineAfterManyShortOnes) {
  TempDir dir;
  const std::string longLine(lineReader::kMaxLineBytes + 1, '|');
  for (int lines : {1, 63, 64, 65, 1000, 40000, 70001}) {
    std::string content;
    for (int i = 0; i < lines; ++i) {
      content += i % 3 == 0 ? "| row\n" : i % 3 == 1 ? "prose of some length\r\n" : "\n";
    }
    const std::string path = dir.write("doc.md", content + longLine + "\n");
    EXPECT_EQ(readAll(path).error, tooLong(lines + 1)) << lines;
    for (std::string_view prefix : {"|", "#", "p"}) {
      EXPECT_EQ(readWithPrefix(path, prefix).error, tooLong(lines + 1)) << lines << prefix;
    }
  }
}

// Reading with a prefix must give what reading every line and keeping those
// with the prefix gives: the same lines, the same error and line number,
// wherever the lines fall across the buffer's refills.
TEST(lineReader, NextWithPrefixIsNextLessTheOtherLines) {
  const std::size_t max = lineReader::kMaxLineBytes;
  const std::string pieces[] = {"## Milestone",
                                "##",
                                "#",
                                "# code",
                                "|",
                                "| row |",
                                "",
                                "x",
                                "prose with # and |",
                                "\r",
                                "#\r",
                                "##\r",
                                std::string(700000, '#'),
                                std::string(max - 1, 'x') + "#",
                                std::string(max, '|'),
                                std::string(max - 1, '|') + "\r"};
  const std::string_view prefixes[] = {"##", "|", "#", "#\r", "x"};
  std::mt19937 random(11);
  TempDir dir;
  for (int doc = 0; doc < 60; ++doc) {
    std::string content;
    for (int n = std::uniform_int_distribution<int>(0, 400)(random); n > 0; --n) {
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random);
      // Long lines are rarer, so that most documents read to their end.
      if (at >= 12 && std::uniform_int_distribution<int>(0, 30)(random) != 0) at %= 12;
      content += pieces[at] + (std::uniform_int_distribution<int>(0, 9)(random) ? "\n" : "");
    }
    if (doc % 7 == 0) content += std::string(max + 1, '#');  // an over-long last line
    const std::string path = dir.write("doc.md", content);
    const Read all = readAll(path);
    for (std::string_view prefix : prefixes) {
      Read want{{}, all.error};
      for (const std::string& line : all.lines) {
        if (line.starts_with(prefix)) want.lines.push_back(line);
      }
      const Read got = readWithPrefix(path, prefix);
      ASSERT_EQ(got.error, want.error) << "document " << doc << ", prefix " << prefix;
      ASSERT_EQ(got.lines, want.lines) << "document " << doc << ", prefix " << prefix;
    }
  }
}

TEST(lineReader, ReportsOpenAndReadFailuresWithThePathUnquoted) {
  TempDir dir;
  EXPECT_EQ(readAll(dir.path() + "/no \"such\"").error,
            "open " + dir.path() + "/no \"such\": no such file or directory");
  EXPECT_EQ(readAll("").error, "open : no such file or directory");
  EXPECT_EQ(readAll(dir.path()).error, "read " + dir.path() + ": is a directory");
  Read inFile = readAll(dir.write("f", "x") + "/y");
  EXPECT_EQ(inFile.error, "open " + dir.path() + "/f/y: not a directory");
  EXPECT_TRUE(inFile.lines.empty());
}

// A path is taken as its bytes, without the zero after them that opening a
// file needs: the bytes that follow the view are never part of the name.
TEST(lineReader, OpensAPathGivenAsBytesWithNoZeroAfterThem) {
  TempDir dir;
  const std::string path = dir.write("doc.md", "a\nb");
  const std::string longer = path + "/more";
  lineReader reader(std::string_view(longer).substr(0, path.size()));
  EXPECT_EQ(readLines(reader).lines, (std::vector<std::string>{"a", "b"}));
  // A path that does not fit in the read buffer fails as the system fails
  // one that is too long for it.
  for (const std::size_t size : {std::size_t{5000}, lineReader::kBufferSize}) {
    const std::string name(size, 'n');
    EXPECT_EQ(readAll(name).error, "open " + name + ": file name too long") << size;
  }
}

TEST(DescribeErrno, LowersTheFirstLetterAndNamesUnknownNumbers) {
  EXPECT_EQ(describeErrno(ENOENT), "no such file or directory");
  EXPECT_EQ(describeErrno(EIO), "input/output error");
  EXPECT_EQ(describeErrno(ELOOP), "too many levels of symbolic links");
  EXPECT_EQ(describeErrno(ENAMETOOLONG), "file name too long");
  EXPECT_EQ(describeErrno(4242), "errno 4242");
}

}  // namespace
}  // namespace plumbline
