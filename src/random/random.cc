// The additive feedback generator. This file must never include a header
// that declares the C library's srandom, initstate, setstate or random: it
// defines hidden functions of those names.
#include <new>

#include "random/random.h"

namespace {

constexpr std::array<std::int32_t, generator_types> degrees{0, 7, 15, 31, 63};
constexpr std::array<std::int32_t, generator_types> separations{0, 3, 1, 3, 1};
constexpr std::int32_t default_type = 3;

constexpr std::uint32_t congruential_step(std::uint32_t word) { return 1103515245u * word + 12345u; }

// The result of one draw in types 1 to 4; moves both positions by one.
std::int32_t feedback_draw(generator_record& g) {
  *g.front += *g.rear;
  const auto result = static_cast<std::int32_t>(*g.front >> 1);
  if (g.front + 1 >= g.table_end) {
    // The invariant keeps rear inside without a check.
    g.front = g.table;
    ++g.rear;
  } else {
    ++g.front;
    g.rear = g.rear + 1 >= g.table_end ? g.table : g.rear + 1;
  }
  return result;
}

// The default state words: seeding with 1 in the default type, worked out
// by the compiler with the same steps as __srandom.
constexpr std::array<std::uint32_t, 32> seeded_default_table() {
  std::array<std::uint32_t, 32> words{};
  words[0] = static_cast<std::uint32_t>(default_type);
  const std::int32_t degree = degrees[default_type];
  words[1] = 1;
  for (std::int32_t i = 1; i < degree; ++i) words[i + 1] = congruential_step(words[i]);
  std::int32_t front = separations[default_type], rear = 0;
  for (std::int32_t n = 0; n < 10 * degree; ++n) {
    words[front + 1] += words[rear + 1];
    front = (front + 1) % degree;
    rear = (rear + 1) % degree;
  }
  return words;
}

generator_record* record() {
  if (__randomjunk == nullptr) {
    void* block = ::operator new(sizeof(generator_record), std::nothrow);
    if (block == nullptr) return nullptr;
    __randomjunk = new (block) generator_record(_randominit);
  }
  return __randomjunk;
}

// Word 0 of the current buffer: 0 for type 0, else 5 x rear index + type.
void save_position(generator_record& g) {
  const std::int32_t rear_index = g.type == 0 ? 0 : static_cast<std::int32_t>(g.rear - g.table);
  g.table[-1] = g.type == 0 ? 0u
                            : static_cast<std::uint32_t>(generator_types * rear_index + g.type);
}

}  // namespace

// Its pointers lead into its own default_table, so until the first switch
// the generator runs on the template's words, not on the record's copy.
extern "C" {
constinit generator_record _randominit = {
    degrees,
    separations,
    seeded_default_table(),
    _randominit.default_table.data() + 1 + separations[default_type],
    _randominit.default_table.data() + 1,
    _randominit.default_table.data() + 1,
    default_type,
    degrees[default_type],
    separations[default_type],
    _randominit.default_table.data() + 1 + degrees[default_type],
};

generator_record* __randomjunk = nullptr;
}

extern "C" std::int32_t __random() noexcept {
  generator_record* g = record();
  if (g == nullptr) return 0;
  if (g->type == 0) {
    *g->table = congruential_step(*g->table) & 0x7fffffffu;
    return static_cast<std::int32_t>(*g->table);
  }
  return feedback_draw(*g);
}

extern "C" void __srandom(std::uint32_t seed) noexcept {
  generator_record* g = record();
  if (g == nullptr) return;
  g->table[0] = seed;
  if (g->type == 0) return;
  for (std::int32_t i = 1; i < g->degree; ++i) g->table[i] = congruential_step(g->table[i - 1]);
  g->front = &g->table[g->separation];
  g->rear = &g->table[0];
  for (std::int32_t n = 0; n < 10 * g->degree; ++n) __random();
}

extern "C" std::uint32_t* __initstate(std::uint32_t seed, std::uint32_t* buffer, std::int32_t size) noexcept {
  generator_record* g = record();
  if (g == nullptr) return nullptr;
  std::uint32_t* previous = g->table - 1;
  save_position(*g);
  if (size < 8) return nullptr;
  g->type = size < 32 ? 0 : size < 64 ? 1 : size < 128 ? 2 : size < 256 ? 3 : 4;
  g->degree = degrees[g->type];
  g->separation = separations[g->type];
  g->table = buffer + 1;
  g->table_end = g->table + g->degree;
  __srandom(seed);
  save_position(*g);
  return previous;
}

extern "C" std::uint32_t* __setstate(std::uint32_t* buffer) noexcept {
  generator_record* g = record();
  if (g == nullptr) return nullptr;
  // Read before saving: buffer may be the current one.
  const auto position = static_cast<std::int32_t>(buffer[0]);
  const std::int32_t type = position % generator_types;
  const std::int32_t rear_index = position / generator_types;
  std::uint32_t* previous = g->table - 1;
  save_position(*g);
  // An invalid type keeps the current one; the switch still goes on.
  if (type >= 0 && type < generator_types) {
    g->type = type;
    g->degree = g->degree_table[type];
    g->separation = g->separation_table[type];
  }
  g->table = buffer + 1;
  if (g->type != 0) {
    g->rear = &g->table[rear_index];
    g->front = &g->table[(rear_index + g->separation) % g->degree];
  }
  g->table_end = g->table + g->degree;
  return previous;
}

// The plain names, bound to the same code and as local as the twins.
#define QEL_LOCAL_ALIAS(body, name) \
  extern "C" __typeof__(body) name __attribute__((alias(#body), visibility("hidden")))
QEL_LOCAL_ALIAS(__srandom, srandom);
QEL_LOCAL_ALIAS(__initstate, initstate);
QEL_LOCAL_ALIAS(__setstate, setstate);
QEL_LOCAL_ALIAS(__random, random);
