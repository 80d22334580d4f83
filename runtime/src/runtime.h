// The runtime's shared machinery: the unit table, holds, buffers and the
// operations that work on a unit already held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "qelrt/connect.h"
#include "unit_entry.h"

namespace qelrt {

// The status of a read that met the end of the file before any byte.
inline constexpr int end_of_file = -1;

// Run-time error numbers of the catalogue that the runtime itself returns.
inline constexpr std::int32_t negative_unit_error = 1001;
inline constexpr std::int32_t not_writable_error = 1028;
inline constexpr std::int32_t not_readable_error = 1029;

// The table. Null when there is no memory for a new entry.
unit_entry* find_or_create_entry(std::int64_t number);
// Every entry created so far, by unit number.
std::vector<unit_entry*> all_entries();

// Fills or empties qelrt_direct_units, for the inline lookup of qelrt/unit.h:
// call after every change of the initialised flag or of the lookup fault.
void allow_direct_lookups();

// Holds. try_hold gives up instead of waiting for another holder.
void hold(unit_entry& entry);
bool try_hold(unit_entry& entry);
void release(unit_entry& entry);
// Makes a stream the runtime attaches during a hold part of that hold.
void adopt_stream(unit_entry& entry, std::FILE* stream);
// Takes the stream out of the unit and out of the hold, unlocked, so that it
// can be closed.
std::FILE* detach_stream(unit_entry& entry);

// Initialises the runtime unless that is done; 0 or an error number.
std::int32_t ensure_initialised();

// A hold for the length of a scope, taken by lookup.
class held_unit {
 public:
  explicit held_unit(std::int64_t number);
  ~held_unit();
  held_unit(const held_unit&) = delete;
  held_unit& operator=(const held_unit&) = delete;

  std::int32_t status() const { return status_; }
  unit_entry& entry() const { return *entry_of(record_); }

 private:
  unit_record* record_ = nullptr;
  std::int32_t status_;
};

// Buffers.
bool ensure_buffer(unit_entry& entry);
void empty_buffer(unit_entry& entry);
void free_buffer(unit_entry& entry);

// Operations on a held unit.
std::int32_t flush_unit(unit_entry& entry);
// Flushes pending output and, for a unit on a stream, the stream itself.
std::int32_t flush_open_unit(unit_entry& entry);
// Connects a held unit to fd (disconnecting it first when it is open).
int attach_descriptor(unit_entry& entry, int fd, access_mode mode,
                      transfer_path path_kind, std::uint32_t buffer_size);
// Connects a held unit to one of the standard streams, which it never closes.
void attach_standard_stream(unit_entry& entry, std::FILE* stream,
                            std::uint32_t access_bits);
int close_unit(unit_entry& entry);

}  // namespace qelrt
