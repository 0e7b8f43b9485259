# tools/corpus/prng.py: the seeded generator every program maker draws from.
#
# A fixed algorithm (splitmix64), so that a seed makes the same programs on every Python version.

MASK = (1 << 64) - 1


class Prng:
    def __init__(self, seed):
        self.state = seed & MASK

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next64() % n

    def byte(self):
        return self.next64() & 0xFF

    def bytes(self, n):
        return bytes(self.byte() for _ in range(n))

    def pick(self, items):
        return items[self.below(len(items))]
