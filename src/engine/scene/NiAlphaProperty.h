// Alpha blending and alpha testing state: blend on/off and the two blend
// modes, test on/off with its function and reference, and the no-sort bit and
// sort group that the renderer's alpha sorting reads.
#pragma once

#include "engine/scene/NiProperty.h"

#include <cstdint>

class NiAlphaProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        // Blend factors of the source and destination blend modes.
        enum AlphaFunction : unsigned int {
        ALPHA_ONE = 0,
        ALPHA_ZERO = 1,
        ALPHA_SRCCOLOR = 2,
        ALPHA_INVSRCCOLOR = 3,
        ALPHA_DESTCOLOR = 4,
        ALPHA_INVDESTCOLOR = 5,
        ALPHA_SRCALPHA = 6,
        ALPHA_INVSRCALPHA = 7,
        ALPHA_DESTALPHA = 8,
        ALPHA_INVDESTALPHA = 9,
        ALPHA_SRCALPHASAT = 10,
        ALPHA_MAX_MODES = 11,
    };

    // Alpha test functions (the values the z-buffer's test uses).
    enum TestFunction : unsigned int {
        TEST_ALWAYS = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_NEVER = 7,
    };

    // Flag-word layout.
    enum : unsigned int {
        ALPHA_BLEND_MASK = 0x0001,
        SRC_BLEND_MASK = 0x001E,
        SRC_BLEND_POS = 1,
        DEST_BLEND_MASK = 0x01E0,
        DEST_BLEND_POS = 5,
        TEST_ENABLE_MASK = 0x0200,
        TEST_FUNC_MASK = 0x1C00,
        TEST_FUNC_POS = 10,
        NO_SORTER_MASK = 0x2000,
        // Bits that comparison looks at: blending, modes, test and function.
        COMPARED_MASK = 0x1FFF,
    };

    NiAlphaProperty();
    ~NiAlphaProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (blending and testing off).
    static NiAlphaProperty* GetDefault();

    unsigned int GetType() const override { return ALPHA; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    bool GetAlphaBlending() const { return (m_usFlags & ALPHA_BLEND_MASK) != 0; }
    void SetAlphaBlending(bool blend) { SetFlagBit16(blend, 0); }
    unsigned int GetSrcBlendMode() const { return (m_usFlags & SRC_BLEND_MASK) >> SRC_BLEND_POS; }
    void SetSrcBlendMode(unsigned int mode)
    {
        SetFlagField16(mode, SRC_BLEND_MASK >> SRC_BLEND_POS, SRC_BLEND_POS);
    }
    unsigned int GetDestBlendMode() const { return (m_usFlags & DEST_BLEND_MASK) >> DEST_BLEND_POS; }
    void SetDestBlendMode(unsigned int mode)
    {
        SetFlagField16(mode, DEST_BLEND_MASK >> DEST_BLEND_POS, DEST_BLEND_POS);
    }
    bool GetAlphaTesting() const { return (m_usFlags & TEST_ENABLE_MASK) != 0; }
    void SetAlphaTesting(bool test) { SetFlagBit16(test, 9); }
    unsigned int GetTestMode() const { return (m_usFlags & TEST_FUNC_MASK) >> TEST_FUNC_POS; }
    void SetTestMode(unsigned int function)
    {
        SetFlagField16(function, TEST_FUNC_MASK >> TEST_FUNC_POS, TEST_FUNC_POS);
    }
    // True when the renderer's alpha sorting may leave the object unsorted.
    bool GetNoSorter() const { return (m_usFlags & NO_SORTER_MASK) != 0; }
    void SetNoSorter(bool noSort) { SetFlagBit16(noSort, 13); }

    std::uint8_t GetTestRef() const { return m_ucTestRef; }
    void SetTestRef(std::uint8_t ref) { m_ucTestRef = ref; }
    // Group of the renderer's alpha sorting; not stored in scene files.
    unsigned int GetSortGroup() const { return m_uiSortGroup; }
    void SetSortGroup(unsigned int group) { m_uiSortGroup = group; }

protected:
    std::uint8_t m_ucTestRef;
    unsigned int m_uiSortGroup;
};
