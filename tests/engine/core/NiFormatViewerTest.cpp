/*
 * Compares the text built for names and values of several types with the exact lines expected. The
 * functions return arrays from new[] that the caller must free; Take does so for the plain cases,
 * and the pointer test does it by hand.
 */
#include "engine/core/NiFormatViewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {
std::string Take(char* pcText)
{
    // Ownership is taken first, so the array is freed after the returned string has been built
    // from it.
    std::unique_ptr<char[]> kOwn(pcText);
    return pcText ? std::string(pcText) : std::string("<null>");
}
} // namespace

TEST(NiFormatViewerTest, Lines)
{
    EXPECT_EQ(Take(NiFormatViewerTitle("NiNode")), "--- NiNode ---");
    EXPECT_EQ(Take(NiFormatViewerBool("m_bBounce", false)), "m_bBounce = false");
    EXPECT_EQ(Take(NiFormatViewerBool("m_bOn", true)), "m_bOn = true");
    EXPECT_EQ(Take(NiFormatViewerByte("m_ucLevel", 255)), "m_ucLevel = 255");
    EXPECT_EQ(Take(NiFormatViewerShort("m_sOffset", -32768)), "m_sOffset = -32768");
    EXPECT_EQ(Take(NiFormatViewerUShort("m_usCount", 65535)), "m_usCount = 65535");
    // Written as a subtraction because 2147483648 doesn't fit in an int.
    EXPECT_EQ(Take(NiFormatViewerInt("m_i", -2147483647 - 1)), "m_i = -2147483648");
    EXPECT_EQ(Take(NiFormatViewerUInt("m_uiRefCount", 4294967295u)), "m_uiRefCount = 4294967295");
    EXPECT_EQ(Take(NiFormatViewerFloat("m_fScale", 0.1f)), "m_fScale = 0.1");
    // Floats keep six significant digits, so reading the text back may not give the same value.
    EXPECT_EQ(Take(NiFormatViewerFloat("m_fBig", -3.4028235e38f)), "m_fBig = -3.40282e+38");
}

TEST(NiFormatViewerTest, PointerLineIsSizedToItsText)
{
    // A full 64-bit address is longer than a 32-bit one would be.
    const void* pvAddr = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x7fffdeadbeefULL));
    char* pcText = NiFormatViewerPointer("this", pvAddr);
    ASSERT_NE(pcText, nullptr);
    char acExpect[64];
    std::snprintf(acExpect, sizeof(acExpect), "this = %p", pvAddr);
    EXPECT_STREQ(pcText, acExpect);
    delete[] pcText;
}
