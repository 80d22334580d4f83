#include "frame/util.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/status.h"

namespace {

// What a text holds once its trailing blanks are dropped.
enum class text_shape {
  empty,       // no bytes, all blanks, or a NUL first
  terminated,  // a NUL after the first byte: the caller's bytes end there
  plain,       // length bytes to copy
};

struct measured_text {
  text_shape shape;
  std::size_t length;
};

measured_text measure(const char* text, hidden_length length) {
  const std::size_t trimmed = trimmed_length(text, length);
  if (trimmed == 0 || text[0] == '\0') return {text_shape::empty, 0};
  if (std::memchr(text + 1, '\0', trimmed - 1) != nullptr) return {text_shape::terminated, trimmed};
  return {text_shape::plain, trimmed};
}

// The buffer must hold length + 1 bytes; nothing is checked here, so each caller bounds the length
// or sizes the block first.
const char* copy_terminated(const char* text, std::size_t length, char* buffer) {
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

std::size_t trimmed_length(const char* text, hidden_length length) {
  std::size_t end = length > 0 ? static_cast<std::size_t>(length) : 0;
  // Long runs of trailing blanks go by whole blocks through the host's
  // memcmp, which compares many bytes per step on every host; shorter ones
  // by words of eight bytes inline, and the last partial word byte by byte.
  static constexpr auto blanks = [] {
    std::array<char, 256> block{};
    block.fill(' ');
    return block;
  }();
  while (end >= blanks.size() &&
         std::memcmp(text + end - blanks.size(), blanks.data(), blanks.size()) == 0)
    end -= blanks.size();
  constexpr std::uint64_t blank_word = 0x2020202020202020u;
  std::uint64_t word;
  while (end >= sizeof word &&
         (std::memcpy(&word, text + end - sizeof word, sizeof word), word) == blank_word)
    end -= sizeof word;
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

void blank_fill(char* variable, hidden_length length) {
  if (length > 0) std::memset(variable, ' ', static_cast<std::size_t>(length));
}

converted_text strict_path(const char* text, hidden_length length, std::span<char> buffer) {
  // The hidden length is tested as passed: a long variable holding a short
  // blank-padded name is refused.
  if (length_does_not_fit(length, buffer.size())) return {.status = errno_status(ENAMETOOLONG)};
  const measured_text measured = measure(text, length);
  switch (measured.shape) {
    case text_shape::empty:
      return {.status = errno_status(EINVAL)};
    case text_shape::terminated:
      return {.string = text};
    case text_shape::plain:
      break;
  }
  return {.string = copy_terminated(text, measured.length, buffer.data())};
}

converted_text stat_name(const char* text, hidden_length length,
                         std::span<char, path_buffer_size> buffer) {
  if (length <= 0) return {.string = ""};
  if (std::memchr(text, '\0', static_cast<std::size_t>(length)) != nullptr) return {.string = text};
  const std::size_t trimmed = trimmed_length(text, length);
  if (trimmed >= buffer.size()) return {.status = errno_status(ENAMETOOLONG)};
  return {.string = copy_terminated(text, trimmed, buffer.data())};
}

converted_text lenient_path(const char* text, hidden_length length,
                            std::span<char, path_buffer_size> buffer) {
  const measured_text measured = measure(text, length);
  switch (measured.shape) {
    case text_shape::empty:
      return {.status = error_empty_name};
    case text_shape::terminated:
      return {.string = text};
    case text_shape::plain:
      break;
  }
  // Cutting the name would rename to (or from) some other file.
  if (measured.length >= buffer.size()) return {.status = errno_status(ENAMETOOLONG)};
  return {.string = copy_terminated(text, measured.length, buffer.data())};
}

command_string command_text(const char* text, hidden_length length) {
  const measured_text measured = measure(text, length);
  command_string command;
  switch (measured.shape) {
    case text_shape::empty:
      errno = error_empty_name;
      command.status = -error_empty_name;
      return command;
    case text_shape::terminated:
      command.string = text;
      return command;
    case text_shape::plain:
      break;
  }
  command.block.reset(static_cast<char*>(std::malloc(measured.length + 1)));
  if (!command.block) {
    command.status = -1;
    errno = ENOMEM;
    return command;
  }
  command.string = copy_terminated(text, measured.length, command.block.get());
  return command;
}

converted_text home_path(const char* text, hidden_length length,
                         std::span<char, path_buffer_size> buffer) {
  if (length_does_not_fit(length, buffer.size())) return {.status = errno_status(ENAMETOOLONG)};
  if (__f90_g_char(text, length, buffer.data()) == nullptr)
    return {.status = errno_status(ENAMETOOLONG)};
  return {.string = buffer.data()};
}

extern "C" char* __f90_g_char(const char* src, hidden_length length, char* dst) {
  copy_terminated(src, trimmed_length(src, length), dst);
  if (dst[0] != '~') return dst;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return dst;
  // Only the tilde itself is replaced: ~name/x becomes $HOME followed by name/x.
  const std::size_t home_length = std::strlen(home);
  const std::size_t rest_length = std::strlen(dst + 1);
  // The sum may reach 1023 at most, which leaves one byte for the NUL.
  if (home_length + rest_length >= path_buffer_size) return nullptr;
  // The tail moves before HOME is written, or HOME would overwrite it; the ranges can overlap,
  // hence memmove. With HOME "/home/u", "~/a" moves 3 bytes (NUL included) to offset 7, then 7
  // bytes go in front.
  std::memmove(dst + home_length, dst + 1, rest_length + 1);
  std::memcpy(dst, home, home_length);
  return dst;
}

extern "C" void __f90_b_char(const char* src, char* dst, hidden_length length) {
  if (length <= 0) return;
  const std::size_t size = static_cast<std::size_t>(length);
  // The search stops at size, so a longer source is cut without a NUL: "abcdef" into 5 bytes gives
  // "abcde", while "ab" gets three blanks.
  const std::size_t copied = strnlen(src, size);
  std::memcpy(dst, src, copied);
  std::memset(dst + copied, ' ', size - copied);
}
