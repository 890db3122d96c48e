// Stencil-buffer state: enable, test function with reference and mask, the
// actions for the three test outcomes, and which faces to draw.
#pragma once

#include "engine/scene/NiProperty.h"

#include <cstdint>

// Exposes stencil settings through plain getters and setters over protected fields, and overrides
// the property interface for copying, saving, loading and comparing them. The choices are held as
// unsigned int and not as their enum types, so a number from a file or a caller is kept exactly as
// given, without a range check. The renderer-facing meaning of each number comes from the enums.
class NiStencilProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        // Stencil test functions (ordered unlike the depth test's).
        enum TestFunc : unsigned int {
        // These numbers are written to scene files and index the debug name table, so renumbering
        // them would change how existing files are read.
        TEST_NEVER = 0,
        TEST_LESS = 1,
        TEST_EQUAL = 2,
        TEST_LESSEQUAL = 3,
        TEST_GREATER = 4,
        TEST_NOTEQUAL = 5,
        TEST_GREATEREQUAL = 6,
        TEST_ALWAYS = 7,
        // A count and not a test: it sizes the name table and must stay one above the last value.
        TEST_MAX = 8,
    };

    // One set of values for all three outcomes, stored in files in the same way as the tests.
    enum Action : unsigned int {
        ACTION_KEEP = 0,
        ACTION_ZERO = 1,
        ACTION_REPLACE = 2,
        ACTION_INCREMENT = 3,
        ACTION_DECREMENT = 4,
        ACTION_INVERT = 5,
        ACTION_MAX = 6,
    };

    enum DrawMode : unsigned int {
        // Zero is the constructor's choice.
        DRAW_CCW_OR_BOTH = 0,
        DRAW_CCW = 1,
        DRAW_CW = 2,
        DRAW_BOTH = 3,
        DRAW_MAX = 4,
    };

    NiStencilProperty();
    ~NiStencilProperty() override;

    static NiObject* CreateObject();
    // The shared default instance (stencil off).
    static NiStencilProperty* GetDefault();

    unsigned int GetType() const override { return STENCIL; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Any nonzero byte counts as on. A loaded 2 reads as on and is saved as 2 again, until
    // SetStencilOn(true) replaces it with 1.
    bool GetStencilOn() const { return m_bEnable != 0; }
    void SetStencilOn(bool on) { m_bEnable = on ? 1 : 0; }
    unsigned int GetStencilFunction() const { return m_eTest; }
    void SetStencilFunction(unsigned int function) { m_eTest = function; }
    unsigned int GetStencilReference() const { return m_uiRef; }
    void SetStencilReference(unsigned int ref) { m_uiRef = ref; }
    unsigned int GetStencilMask() const { return m_uiMask; }
    void SetStencilMask(unsigned int mask) { m_uiMask = mask; }
    unsigned int GetStencilFailAction() const { return m_eFailAct; }
    void SetStencilFailAction(unsigned int action) { m_eFailAct = action; }
    // This is the outcome where the stencil test passes but the depth test fails.
    unsigned int GetStencilPassZFailAction() const { return m_eZFailAct; }
    void SetStencilPassZFailAction(unsigned int action) { m_eZFailAct = action; }
    unsigned int GetStencilPassAction() const { return m_ePassAct; }
    void SetStencilPassAction(unsigned int action) { m_ePassAct = action; }
    unsigned int GetDrawMode() const { return m_eDrawMode; }
    void SetDrawMode(unsigned int mode) { m_eDrawMode = mode; }

protected:
    // The file's byte as it stands, so that a saved file matches its source.
    std::uint8_t m_bEnable;
    // Kept as a plain number so that the stream can read straight into it.
    unsigned int m_eTest;
    unsigned int m_uiRef;
    unsigned int m_uiMask;
    unsigned int m_eFailAct;
    unsigned int m_eZFailAct;
    unsigned int m_ePassAct;
    unsigned int m_eDrawMode;
};
