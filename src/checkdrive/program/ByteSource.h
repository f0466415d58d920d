#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file's bytes as the checker reads a program: a few at a time, at the offsets its headers
// name, so that a program of any size costs only what is read of it.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t Size() const = 0;
    // The `size` bytes at `offset`; false when they are not all there or cannot be read.
    virtual bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) const = 0;
};
