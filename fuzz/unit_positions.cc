// The unit routines on a unit of the runtime's own, against a model of its
// file: any sequence of characters and records written, characters read,
// seeks from the start, the position and the end, and flushes, on either
// path, with fseek_ or fseeko64_ and a small buffer or the default. Every
// status and position must be the model's, and the file must hold the
// model's bytes once the unit is disconnected.
//
// The input: a byte of configuration (bit 0 the descriptor path, bit 1 the
// 64-bit seeks, bits 2 and 3 the buffer size), a byte for the length of the
// file's first contents, then a kind and an argument byte for each step.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <qelrt/connect.h>

#include "file_model.h"
#include "fortran_call.h"
#include "libqel.h"

namespace {

constexpr std::int32_t unit = 30;
constexpr std::size_t most_steps = 96;
constexpr std::uint32_t buffer_sizes[] = {1, 3, 16, qelrt::default_buffer_size};
constexpr char first_contents[] = "0123456789abcdefghijklmnopqrstuvwxyzABCD";

std::string scratch_directory_name;

void remove_scratch() {
  std::remove((scratch_directory_name + "/unit").c_str());
  rmdir(scratch_directory_name.c_str());
}

// The file every run uses, in a directory of its own made at the first run
// and removed when the fuzzer ends.
const std::string& scratch_file() {
  static const std::string path = [] {
    char pattern[] = "/tmp/qel-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fuzz::fail("no scratch directory");
    scratch_directory_name = pattern;
    std::atexit(remove_scratch);
    return scratch_directory_name + "/unit";
  }();
  return path;
}

std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class run {
 public:
  explicit run(bool wide) : wide_(wide) {}

  void step(std::uint8_t kind, std::uint8_t argument) {
    const auto offset = static_cast<std::int8_t>(argument) % 24;
    switch (kind % 8) {
      case 0:
        seek(argument % 48, SEEK_SET);
        break;
      case 1:
      case 2:
        seek(offset, SEEK_CUR);
        break;
      case 3:
        seek(offset, SEEK_END);
        break;
      case 4:
        put(static_cast<char>(argument));
        break;
      case 5:
        record(std::string(argument % 6, static_cast<char>('a' + argument % 26)));
        break;
      case 6:
        get();
        break;
      default:
        fuzz::require(flush_(&unit) == 0, "flush_ failed");
        break;
    }
    fuzz::require(ftello64_(&unit) == model_.position, "ftello64_ is not the model's position");
    if (!wide_)
      fuzz::require(ftell_(&unit) == model_.position, "ftell_ is not the model's position");
  }

  const std::string& image() const { return model_.image; }
  void start(const std::string& text) { model_.image = text; }

 private:
  void seek(std::int64_t offset, int from) {
    const int expected = model_.seek(offset, from);
    std::int32_t status = 0;
    if (wide_) {
      status = fseeko64_(&unit, &offset, &from);
    } else {
      const auto narrow = static_cast<std::int32_t>(offset);
      status = fseek_(&unit, &narrow, &from);
    }
    fuzz::require(status == expected, "a seek's status is not the model's");
  }

  void put(char ch) {
    fuzz::require(fputc_(&unit, &ch, 1) == 0, "fputc_ failed");
    model_.put(ch);
  }

  void record(const std::string& text) {
    fuzz::require(qelrt::write_record(unit, text.data(), text.size()) == 0,
                  "a record write failed");
    model_.put_record(text);
  }

  void get() {
    char got = '?';
    char expected = '?';
    const int status = fgetc_(&unit, &got, 1);
    fuzz::require(status == model_.get(expected), "fgetc_'s status is not the model's");
    fuzz::require(got == expected, "fgetc_ read another byte than the model's");
  }

  bool wide_;
  file_model model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t configuration = data[0];
  const qelrt::transfer_path path =
      (configuration & 1) != 0 ? qelrt::transfer_path::descriptor : qelrt::transfer_path::stream;
  const std::string first(first_contents, data[1] % sizeof first_contents);
  const std::string& file = scratch_file();
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << first; }
  if (qelrt::connect_file(unit, file.c_str(), qelrt::access_mode::read_write, path,
                          buffer_sizes[(configuration >> 2) & 3]) != 0)
    fuzz::fail("connect_file failed");
  run steps((configuration & 2) != 0);
  steps.start(first);
  for (std::size_t at = 2; at + 1 < size && at / 2 <= most_steps; at += 2)
    steps.step(data[at], data[at + 1]);
  fuzz::require(qelrt::disconnect(unit) == 0, "the disconnect failed");
  fuzz::require(contents(file) == steps.image(), "the file does not hold the model's bytes");
  return 0;
}
