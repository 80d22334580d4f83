// Several threads on one unit that gfortran opened: each character that
// fgetc_, getc_, fputc_ and putc_ move is moved once, as gfortran's own
// FGETC moves it, and a READ in another thread is never read again.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gfortran_statements.h"
#include "libqel.h"
#include "scratch_directory.h"

namespace {

constexpr int end_of_file = -1;

using histogram = std::array<std::int64_t, 256>;

histogram count_bytes(const std::string& text) {
  histogram counts{};
  for (unsigned char byte : text) ++counts[byte];
  return counts;
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Lines "line 000000" and on, as many as make at least size bytes.
std::string numbered_lines(std::size_t size) {
  std::string text;
  char line[32];
  for (int number = 0; text.size() < size; ++number) {
    std::snprintf(line, sizeof line, "line %06d\n", number);
    text += line;
  }
  return text;
}

// Reads until the end of the file from each thread, two with fgetc_ and
// two with getc_ on the default input unit: together they get every byte
// once.
TEST(GfortranUnitThreads, ReadersShareTheBytesOfOneUnit) {
  scratch_directory scratch;
  const std::string text = numbered_lines(200000);
  ASSERT_EQ(gfortran::open(5, scratch.file("input", text), "read"), 0);
  constexpr int readers = 4;
  std::vector<std::string> taken(readers);
  std::vector<int> ends(readers, 0);
  std::vector<std::thread> threads;
  std::latch start(readers);
  for (int r = 0; r < readers; ++r)
    threads.emplace_back([r, &taken, &ends, &start] {
      start.arrive_and_wait();
      const std::int32_t unit = 5;
      char ch = 0;
      int status;
      while ((status = r % 2 == 0 ? fgetc_(&unit, &ch, 1) : getc_(&ch, 1)) == 0)
        taken[static_cast<std::size_t>(r)] += ch;
      ends[static_cast<std::size_t>(r)] = status;
    });
  for (std::thread& thread : threads) thread.join();
  gfortran::close(5);
  std::string all;
  for (int r = 0; r < readers; ++r) {
    EXPECT_EQ(ends[static_cast<std::size_t>(r)], end_of_file) << "reader " << r;
    all += taken[static_cast<std::size_t>(r)];
  }
  EXPECT_EQ(all.size(), text.size());
  EXPECT_EQ(count_bytes(all), count_bytes(text));
}

// Each thread writes its own letter, two with fputc_ and two with putc_ on
// the default output unit: every one reaches the file once.
TEST(GfortranUnitThreads, WritersEachPutEveryCharacterOnce) {
  scratch_directory scratch;
  const std::string path = scratch / "output";
  ASSERT_EQ(gfortran::open(6, path, "write"), 0);
  constexpr int writers = 4, characters = 20000;
  std::vector<std::thread> threads;
  std::latch start(writers);
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([w, &start] {
      start.arrive_and_wait();
      const std::int32_t unit = 6;
      const char letter = static_cast<char>('a' + w);
      for (int i = 0; i < characters; ++i)
        ASSERT_EQ(w % 2 == 0 ? fputc_(&unit, &letter, 1) : putc_(&letter, 1), 0);
    });
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(gfortran::close(6), 0);
  const std::string written = contents(path);
  EXPECT_EQ(written.size(), std::size_t{writers} * characters);
  for (int w = 0; w < writers; ++w)
    EXPECT_EQ(std::count(written.begin(), written.end(), 'a' + w), characters);
}

// One thread READs records while another takes characters with fgetc_: the
// records come in the order of the file, none twice, and no byte is had by
// both. (What the READ has read ahead when fgetc_ takes its character is
// lost, as gfortran's own FGETC loses it.)
TEST(GfortranUnitThreads, ReadBesideFgetcIsNeverReadAgain) {
  scratch_directory scratch;
  const std::string text = numbered_lines(100000);
  constexpr std::int32_t unit = 11;
  ASSERT_EQ(gfortran::open(unit, scratch.file("input", text), "read", "asis", "sequential"), 0);
  std::vector<std::string> records;
  std::string characters;
  std::atomic<bool> reading{true};
  std::latch start(2);
  std::thread reader([&] {
    start.arrive_and_wait();
    int status = 0;
    for (std::string record; (record = gfortran::read(unit, status)), status == 0;)
      records.push_back(record);
    reading.store(false);
  });
  std::thread taker([&] {
    start.arrive_and_wait();
    char ch = 0;
    while (reading.load() && fgetc_(&unit, &ch, 1) == 0) characters += ch;
  });
  reader.join();
  taker.join();
  gfortran::close(unit);
  std::size_t bytes = characters.size();
  int last = -1;
  for (const std::string& record : records) {
    bytes += record.size() + 1;
    int number = -1;
    char tail = 0;
    // A whole line; a part of one that the other thread cut is not checked.
    if (std::sscanf(record.c_str(), "line %6d%c", &number, &tail) != 1 || record.size() != 11)
      continue;
    EXPECT_GT(number, last) << "record " << record << " read again";
    last = number;
  }
  EXPECT_LE(bytes, text.size());
}

}  // namespace
