"""Checks the generator's draws against a model written from its rules alone.

    reference_model.py COUNT DRAWS_PROGRAM [EMULATOR ...]
"""
import subprocess
import sys

MASK = 0xFFFFFFFF
DEGREES = [0, 7, 15, 31, 63]
SEPARATIONS = [0, 3, 1, 3, 1]


def type_for(size):
    for bound, kind in ((32, 0), (64, 1), (128, 2), (256, 3)):
        if size < bound:
            return kind
    return 4


def model_draws(kind, seed, count):
    if kind == 0:
        word = seed
        out = []
        for _ in range(count):
            word = (1103515245 * word + 12345) & MASK & 0x7FFFFFFF
            out.append(word)
        return out
    degree, separation = DEGREES[kind], SEPARATIONS[kind]
    words = [seed]
    for _ in range(degree - 1):
        words.append((1103515245 * words[-1] + 12345) & MASK)
    front, rear = separation, 0
    out = []
    for n in range(10 * degree + count):
        words[front] = (words[front] + words[rear]) & MASK
        if n >= 10 * degree:
            out.append(words[front] >> 1)
        front = (front + 1) % degree
        rear = (rear + 1) % degree
    return out


def main():
    count, program, emulator = sys.argv[1], sys.argv[2], sys.argv[3:]
    lines = subprocess.run(emulator + [program, count], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    failures = 0
    for line in lines:
        fields = line.split()
        if fields[0] == "default":
            what, expected = "unseeded", model_draws(3, 1, int(count))
            got = fields[1:]
        else:
            size, seed = int(fields[0]), int(fields[1])
            what, expected = f"size {size} seed {seed}", model_draws(type_for(size), seed,
                                                                    int(count))
            got = fields[2:]
        got = [int(value) for value in got]
        if got != expected:
            first = next(i for i, (a, b) in enumerate(zip(got + [None], expected)) if a != b)
            print(f"{what}: draw {first} differs")
            failures += 1
    if len(lines) != 1 + 6 * 6:
        print(f"expected 37 sequences, got {len(lines)}")
        failures += 1
    sys.exit(1 if failures else 0)


main()
