// gfortran's own OPEN, CLOSE, WRITE and READ on a unit number, for tests in
// C++ (gfortran_statements.f90); each gives the statement's IOSTAT.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

extern "C" {
int gf_open(int unit, const char* path, std::size_t path_len, const char* action,
            std::size_t action_len, const char* position, std::size_t position_len,
            const char* access, std::size_t access_len);
int gf_close(int unit);
int gf_write(int unit, const char* record, std::size_t record_len);
int gf_read(int unit, char* record, std::size_t record_len);
}

namespace gfortran {

// A formatted unit; action 'read', 'write' or 'readwrite', position 'asis',
// 'rewind' or 'append', access 'sequential' or 'stream'.
inline int open(int unit, std::string_view path, std::string_view action,
                std::string_view position = "asis", std::string_view access = "stream") {
  return gf_open(unit, path.data(), path.size(), action.data(), action.size(), position.data(),
                 position.size(), access.data(), access.size());
}

inline int close(int unit) { return gf_close(unit); }

inline int write(int unit, std::string_view record) {
  return gf_write(unit, record.data(), record.size());
}

// One record, its trailing blanks dropped; status gets the IOSTAT.
inline std::string read(int unit, int& status) {
  std::string record(256, ' ');
  status = gf_read(unit, record.data(), record.size());
  record.erase(record.find_last_not_of(' ') + 1);
  return record;
}

}  // namespace gfortran
