// Chained builder of test files byte by byte: little-endian by default, with
// big-endian words for the formats that use them. Test builders derive from it
// (naming themselves as Self) to add their own format's fields to the chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

template <class Self>
struct ByteBuilder {
    std::string s;

    Self& U8(std::uint32_t v)
    {
        s.push_back(static_cast<char>(v & 0xFF));
        return self();
    }
    Self& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
    Self& U32(std::uint32_t v) { return U16(v).U16(v >> 16); }
    Self& BE16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    Self& BE32(std::uint32_t v) { return BE16(v >> 16).BE16(v); }
    Self& Zeros(std::size_t n)
    {
        s.append(n, '\0');
        return self();
    }
    Self& Raw(const std::string& b)
    {
        s += b;
        return self();
    }
    Self& Raw(const std::vector<std::uint8_t>& b)
    {
        s.append(b.begin(), b.end());
        return self();
    }
    // A NUL-padded fixed-width text field; a longer text is cut.
    Self& Fixed(const std::string& text, std::size_t width)
    {
        std::string f = text.substr(0, width);
        f.resize(width, '\0');
        return Raw(f);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};
