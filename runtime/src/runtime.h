// The runtime's operations on units: a hold for a scope, buffers, and the
// work on a unit already held. The table and holds are in units.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qelrt/connect.h"
#include "qelrt/errors.h"
#include "qelrt/protocol.h"
#include "unit_entry.h"

namespace qelrt {

// A unit held for connecting it, its record made if it has none: 0 or an
// error number (as __f90_get_numbered_unit_r).
std::int32_t hold_for_connection(std::int64_t number, unit_record*& unit);

// A hold for the length of a scope, taken by lookup (or for connecting).
class held_unit {
 public:
  struct to_connect {};
  explicit held_unit(std::int64_t number);
  held_unit(std::int64_t number, to_connect);
  ~held_unit();
  held_unit(const held_unit&) = delete;
  held_unit& operator=(const held_unit&) = delete;

  std::int32_t status() const { return status_; }
  unit_entry& entry() const { return *entry_of(record_); }

 private:
  unit_record* record_ = nullptr;
  std::int32_t status_;
};

// Host transfers under the protocol's one retry rule: a call that a
// signal interrupted (EINTR) did nothing and is made again. write_all gives
// 0, or the error that stopped it, with the count written either way.
int write_all(int fd, const char* bytes, std::size_t count, std::size_t& written);
ssize_t read_retrying(int fd, char* bytes, std::size_t count);
// The next byte of a stream: 0, protocol::end_of_file or an error number,
// with the stream's end and error marks cleared.
int read_stream_byte(std::FILE* stream, char& byte);
// Refills the buffer of a unit in reading state with one read of its
// descriptor, the cursor at its start: 0, protocol::end_of_file (the marks
// as they were) or an error number.
int refill_buffer(unit_entry& entry);

// Buffers.
bool ensure_buffer(unit_entry& entry);
void empty_buffer(unit_entry& entry);
void free_buffer(unit_entry& entry);

// Work on a held unit beside the protocol's operations (qelrt/protocol.h).
// Writes what the unit buffer holds in writing state: 0, or the error that
// stopped it, with what the file refused left in the buffer, kept
// (unit_output_kept).
int write_pending_output(unit_entry& entry);
// protocol::flush, which __f90_flush_unit_r also is (and where a test
// arms its failure).
std::int32_t flush_unit(unit_entry& entry);
// Flushes pending output and, for a unit on a stream, the stream itself.
std::int32_t flush_open_unit(unit_entry& entry);
// Connects a held unit to fd (disconnecting it first when it is open).
int attach_descriptor(unit_entry& entry, int fd, access_mode mode, transfer_path path_kind,
                      std::uint32_t buffer_size);
// Connects a held unit to one of the standard streams, which it never closes.
void attach_standard_stream(unit_entry& entry, std::FILE* stream, std::uint32_t access_bits);
int close_unit(unit_entry& entry);

}  // namespace qelrt
