// The additive feedback generator. This file must never include a header
// that declares the C library's srandom, initstate, setstate or random: it
// defines hidden functions of those names.
#include <cstddef>
#include <new>

#include "random/random.h"

namespace {

constexpr std::array<std::int32_t, generator_types> degrees{0, 7, 15, 31, 63};
constexpr std::array<std::int32_t, generator_types> separations{0, 3, 1, 3, 1};
constexpr std::int32_t default_type = 3;

constexpr std::uint32_t congruential_step(std::uint32_t word) {
  return 1103515245u * word + 12345u;
}

// Threads that share the generator without serialising it (irand_ called
// from several at once) change the fields under a draw. Each field that
// becomes an address is read once, whole, and every position is checked
// against the buffer before use, so a stale or lost update costs only the
// numbers, never a word outside the buffer. (The compiler's builtins, as
// <atomic> would bring in the C library's declarations.)
template <class T>
T load(T& field, int order = __ATOMIC_RELAXED) {
  return __atomic_load_n(&field, order);
}
template <class T>
void store(T& field, T value, int order = __ATOMIC_RELAXED) {
  __atomic_store_n(&field, value, order);
}

// The buffer a draw may touch: degree is read before table, and a switch
// stores table before degree (see switch_to), so a draw that sees the new
// degree sees the new table too; one that pairs the old degree with the new
// table stays inside when the new buffer is no smaller, as the library's
// only switch, from the default table to rand_'s buffer, is.
struct state_words {
  std::uint32_t* table;
  std::uint32_t degree;

  // position, or the first state word when position is not one of these.
  std::uint32_t* inside(std::uint32_t* position) const {
    const std::size_t index =
        (reinterpret_cast<std::uintptr_t>(position) - reinterpret_cast<std::uintptr_t>(table)) /
        sizeof *table;
    return table + (index < degree ? index : 0);
  }
  std::uint32_t* after(std::uint32_t* position) const {
    return position + 1 >= table + degree ? table : position + 1;
  }
};

state_words current_words(generator_record& g) {
  const auto degree = static_cast<std::uint32_t>(load(g.degree, __ATOMIC_ACQUIRE));
  return {load(g.table), degree};
}

// The result of one draw in types 1 to 4; moves both positions by one.
// Alone on the generator, rear never wraps when front does; wrapping both
// alike keeps that sequence and keeps rear inside under threads.
std::int32_t feedback_draw(generator_record& g) {
  const state_words words = current_words(g);
  std::uint32_t* const front = words.inside(load(g.front));
  std::uint32_t* const rear = words.inside(load(g.rear));
  const std::uint32_t sum = *front + *rear;
  *front = sum;
  store(g.front, words.after(front));
  store(g.rear, words.after(rear));
  return static_cast<std::int32_t>(sum >> 1);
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

// Two threads may make the first call at once: one record wins, the other
// goes back to the heap.
generator_record* create_record() {
  // The builtins: <cstdlib> declares the C library's generator.
  void* block = __builtin_malloc(sizeof(generator_record));
  if (block == nullptr) return nullptr;
  auto* made = new (block) generator_record(_randominit);
  generator_record* found = nullptr;
  if (__atomic_compare_exchange_n(&__randomjunk, &found, made, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE))
    return made;
  __builtin_free(block);
  return found;
}

generator_record* record() {
  generator_record* g = load(__randomjunk, __ATOMIC_ACQUIRE);
  return g != nullptr ? g : create_record();
}

// Word 0 of the buffer at table: 0 for type 0, else 5 x rear index + type.
void save_position(generator_record& g, std::uint32_t* table) {
  const std::int32_t type = load(g.type);
  const std::uintptr_t rear_index =
      (reinterpret_cast<std::uintptr_t>(load(g.rear)) - reinterpret_cast<std::uintptr_t>(table)) /
      sizeof *table;
  table[-1] = type == 0 ? 0u
                        : static_cast<std::uint32_t>(generator_types * rear_index +
                                                     static_cast<std::uint32_t>(type));
}

// Makes table, of the given type, the current buffer; degree goes last.
void switch_to(generator_record& g, std::uint32_t* table, std::int32_t type, std::int32_t degree,
               std::int32_t separation) {
  store(g.table, table);
  store(g.type, type);
  store(g.separation, separation);
  store(g.table_end, table + degree);
  store(g.degree, degree, __ATOMIC_RELEASE);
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
  if (load(g->type) == 0) {
    std::uint32_t* const word = load(g->table);
    const std::uint32_t value = congruential_step(*word) & 0x7fffffffu;
    *word = value;
    return static_cast<std::int32_t>(value);
  }
  return feedback_draw(*g);
}

extern "C" void __srandom(std::uint32_t seed) noexcept {
  generator_record* g = record();
  if (g == nullptr) return;
  const state_words words = current_words(*g);
  words.table[0] = seed;
  if (load(g->type) == 0) return;
  for (std::uint32_t i = 1; i < words.degree; ++i)
    words.table[i] = congruential_step(words.table[i - 1]);
  store(g->front, words.table + load(g->separation));
  store(g->rear, words.table);
  for (std::uint32_t n = 0; n < 10 * words.degree; ++n) __random();
}

extern "C" std::uint32_t* __initstate(std::uint32_t seed, std::uint32_t* buffer,
                                      std::int32_t size) noexcept {
  generator_record* g = record();
  if (g == nullptr) return nullptr;
  std::uint32_t* const current = load(g->table);
  save_position(*g, current);
  if (size < 8) return nullptr;
  const std::int32_t type = size < 32 ? 0 : size < 64 ? 1 : size < 128 ? 2 : size < 256 ? 3 : 4;
  switch_to(*g, buffer + 1, type, degrees[type], separations[type]);
  __srandom(seed);
  save_position(*g, buffer + 1);
  return current - 1;
}

extern "C" std::uint32_t* __setstate(std::uint32_t* buffer) noexcept {
  generator_record* g = record();
  if (g == nullptr) return nullptr;
  // Read before saving: buffer may be the current one.
  const auto position = static_cast<std::int32_t>(buffer[0]);
  const std::int32_t new_type = position % generator_types;
  const std::int32_t rear_index = position / generator_types;
  std::uint32_t* const current = load(g->table);
  save_position(*g, current);
  // An invalid type keeps the current one; the switch still goes on.
  std::int32_t type = load(g->type), degree = load(g->degree), separation = load(g->separation);
  if (new_type >= 0 && new_type < generator_types) {
    type = new_type;
    degree = g->degree_table[new_type];
    separation = g->separation_table[new_type];
  }
  std::uint32_t* const table = buffer + 1;
  switch_to(*g, table, type, degree, separation);
  if (type != 0) {
    store(g->rear, &table[rear_index]);
    store(g->front, &table[(rear_index + separation) % degree]);
  }
  return current - 1;
}

// The plain names, bound to the same code and as local as the twins.
#define QEL_LOCAL_ALIAS(body, name) \
  extern "C" __typeof__(body) name __attribute__((alias(#body), visibility("hidden")))
QEL_LOCAL_ALIAS(__srandom, srandom);
QEL_LOCAL_ALIAS(__initstate, initstate);
QEL_LOCAL_ALIAS(__setstate, setstate);
QEL_LOCAL_ALIAS(__random, random);
