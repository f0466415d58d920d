#pragma once

#include "checkdrive/program/ByteSource.h"

#include <string>
#include <utility>

// Bytes held in memory: a fuzzer's input, a test's fixture.
class BytesInMemory : public ByteSource {
public:
    explicit BytesInMemory(std::string data) : data(std::move(data)) {}

    std::uint64_t Size() const override { return data.size(); }
    bool Read(std::uint64_t offset, std::size_t size, std::string& bytes) const override
    {
        if (offset > data.size() || size > data.size() - offset) {
            return false;
        }
        bytes.assign(data, static_cast<std::size_t>(offset), size);
        return true;
    }

private:
    std::string data;
};
